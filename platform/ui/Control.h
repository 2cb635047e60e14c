#pragma once

#include "Handler.h"
#include "Menu.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace ui {

class Form;


// What every control of a form adds to its Qt widget: the events that windows bind by name,
// its own context menu and the leave step that the form runs when the focus moves on.
// A control is created with its parent already in place; it then registers itself with its
// form under its component name (the Qt object name) and class name.
class Control {
public:
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    QWidget* widget() const { return self_; }

    Notify onEnter;
    Notify onExit;
    Notify onClick;
    Notify onDblClick;
    KeyDownHandler onKeyDown;   // before the control's own key handling
    KeyPressHandler onKeyPress; // idem, for character keys

    // The control's own menu; its shortcuts win over the window's menu while the control has
    // the focus, and it opens on a right click.
    PopupMenu* popupMenu() const { return popup_; }
    void setPopupMenu(PopupMenu* menu) { popup_ = menu; }

    // Called by the form when the focus moves from this control to another control of the
    // same window, or the window clears its active control (never when the whole window
    // merely loses activation). The default runs the exit event; data-aware controls first
    // hand their text to the field. Exceptions propagate to the caller.
    virtual void leave();
    // Called by the form when the control becomes its active control: runs beforeEnter, then
    // the enter event.
    virtual void enter();
    // Set by a container that must act first when one of its controls gains the focus (a
    // control grid makes the panel's row the current record). Exceptions propagate.
    std::function<void()> beforeEnter;

    // A control in which Enter makes a new line (windows leave Enter to it).
    virtual bool isMultiLine() const { return false; }

protected:
    Control(QWidget* self, const QString& name, const QString& className);

private:
    QWidget* self_;
    QPointer<PopupMenu> popup_;
};

// Registers a component with the form that owns it (the first form up its parent chain) and
// gives it its component name. Returns that form, or nullptr when it has none (yet).
Form* registerComponent(QObject* component, const QString& name, const QString& className);

// The form a component or widget belongs to, or nullptr.
Form* formOf(const QObject* object);

// The class name a component was registered with ("TSpeedButton", "TMenuItem", "TDBGrid").
QString componentClass(const QObject* component);

// The control a widget is part of (an inner editor of a date edit belongs to the date edit).
Control* controlOf(QWidget* widget);

} // namespace ui
