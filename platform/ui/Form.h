#pragma once

#include "Handler.h"
#include "Menu.h"
#include "ModalResult.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>

namespace ui {



enum class CloseAction { None, Hide, Free };
enum class BorderStyle { Sizeable, Single, Dialog, None };
enum class FormPosition { Designed, ScreenCenter };

// The base of every window: components known by name in creation order, caption, modal and
// modeless showing, the close procedure, the window's handlers, key preview, the active
// control with its leave handling, and the window menu whose shortcuts work in the whole
// window (a focused control's own menu wins).
//
// Handlers are plain code that throws; the form runs each of them through the handler
// boundary. A derived window builds its controls in its constructor and calls create() last,
// which runs the create handler.
class Form : public QDialog {
    Q_OBJECT
public:
    explicit Form(QWidget* owner = nullptr, const QString& name = QString());
    ~Form() override;

    QString caption() const { return windowTitle(); }
    void setCaption(const QString& caption) { setWindowTitle(caption); }
    void setClientSize(int width, int height) { resize(width, height); }
    void setBorderStyle(BorderStyle style, bool minimizeBox = false, bool maximizeBox = false);
    void setPosition(FormPosition position) { position_ = position; }

    // ---- components
    struct Component {
        QPointer<QObject> object;
        QString className;
    };
    void registerComponent(QObject* component, const QString& className);
    QList<Component> components() const; // live components in creation order
    QObject* findComponent(const QString& name) const; // name compared without case
    template <class T>
    T* find(const QString& name) const { return dynamic_cast<T*>(findComponent(name)); }

    // ---- showing and closing
    // Shows the window modally and returns its modal result (closing by the frame: Cancel).
    int showModal();
    bool isShowingModal() const { return inModal_; }
    int modalResult() const { return modalResult_; }
    // A non-zero result ends a modal window as soon as the current event is handled, through
    // the close procedure (which may refuse: the result then goes back to 0).
    void setModalResult(int result);
    // Runs the close procedure now: the close query, then the close handler with its action.
    // Returns true when the window closed. Handler exceptions propagate to the caller.
    bool closeForm();
    // The close action a modeless window gets before the close handler runs.
    void setDefaultCloseAction(CloseAction action) { defaultCloseAction_ = action; }

    // Runs the destroy handler, frees the windows this one owns, then deletes it.
    void free();
    // Frees the window once the current event has been handled.
    void release();
    // Runs the create handler (the last statement of a derived window's constructor).
    void create();

    // ---- handlers
    Notify onCreate;
    Notify onShow;
    Notify onActivate;
    Notify onDestroy;
    std::function<void(QObject* sender, bool& canClose)> onCloseQuery;
    std::function<void(QObject* sender, CloseAction& action)> onClose;
    // With key preview on, the window sees each key before the focused control.
    KeyDownHandler onKeyDown;
    KeyPressHandler onKeyPress;
    bool keyPreview() const { return keyPreview_; }
    void setKeyPreview(bool on) { keyPreview_ = on; }

    // ---- focus
    // The control that has (or last had) the focus in this window.
    QWidget* activeControl() const { return active_; }
    // Focuses a control; nullptr removes the focus from every control, which runs the leave
    // handling of the control that had it (exceptions of that propagate to the caller).
    void setActiveControl(QWidget* control);
    // Moves the focus to the next (or previous) control in tab order, as Tab does.
    void selectNext(bool forward = true);

    // The window menu; it opens on a right click and its shortcuts work in the whole window.
    PopupMenu* popupMenu() const { return popup_; }
    void setPopupMenu(PopupMenu* menu) { popup_ = menu; }

    // Called by the key router and the focus tracker of the window layer.
    bool dispatchKey(QWidget* target, QKeyEvent* event);
    void focusArrived(QWidget* widget);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    // A window of fixed border keeps its size, grown to what its layout needs at the least.
    void fixSize();
    bool closeProcedure(int result);
    void checkModalResult();
    QWidget* controlWidget(QWidget* widget) const;

    QList<Component> components_;
    QSet<const QObject*> registered_;
    QPointer<QWidget> active_;
    QPointer<PopupMenu> popup_;
    bool keyPreview_ = false;
    bool inModal_ = false;
    bool leaving_ = false;
    bool freePending_ = false;
    bool checkPending_ = false;
    int modalResult_ = mrNone;
    CloseAction defaultCloseAction_ = CloseAction::Hide;
    FormPosition position_ = FormPosition::Designed;
};

} // namespace ui
