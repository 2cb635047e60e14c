#pragma once

#include "Handler.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QPointer>

class QMenu;

namespace ui {

class PopupMenu;

// An item of a context menu ("TMenuItem"): caption, shortcut, enabled, visible; a caption of
// "-" makes it a separator. Its shortcut works anywhere in the window that owns the menu (or,
// for a control's own menu, while that control has the focus).
class MenuItem : public QAction {
    Q_OBJECT
public:
    MenuItem(const QString& name, PopupMenu* menu, const QString& caption,
             const QKeySequence& shortcut = QKeySequence());

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    QKeySequence shortcutKey() const { return shortcut_; }
    void setShortcutKey(const QKeySequence& key);

    // Runs the click handler; does nothing while the item is disabled. Exceptions of the
    // handler propagate to the caller (a user's choice runs it through the handler boundary).
    void click();

    Notify onClick;

private:
    void refreshText();

    QString caption_;
    QKeySequence shortcut_;
};

// A context menu ("TPopupMenu") of a window or a control.
class PopupMenu : public QObject {
    Q_OBJECT
public:
    PopupMenu(const QString& name, QObject* owner);
    ~PopupMenu() override;

    MenuItem* addItem(const QString& name, const QString& caption, const QKeySequence& shortcut = QKeySequence());
    const QList<QPointer<MenuItem>>& items() const { return items_; }

    // The item whose shortcut is this key, or nullptr. Hidden and disabled items count: the
    // key then belongs to the menu even though a disabled item does nothing with it.
    MenuItem* findShortcut(const QKeySequence& key) const;

    // Shows the menu at a global position (the user's right click, or the menu key) for the
    // control it was opened on, if any.
    void popup(const QPoint& globalPos, QWidget* component = nullptr);
    // The control the menu was opened on, while it is open and while the item chosen in it
    // runs; nullptr otherwise (an item run by its shortcut).
    QWidget* popupComponent() const { return component_; }
    QMenu* menu(); // the Qt menu shown, built on first use

private:
    QList<QPointer<MenuItem>> items_;
    QPointer<QMenu> menu_;
    QPointer<QWidget> component_;
};

// The key sequence of a key event as menus compare it: Enter of the keypad is Enter.
QKeySequence keySequenceOf(int key, Qt::KeyboardModifiers modifiers);

} // namespace ui
