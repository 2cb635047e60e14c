#include "Form.h"

#include "Control.h"
#include "DataTableView.h"
#include "GridExport.h"
#include "Menu.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

namespace ui {

namespace {

// Sees every key and context-menu request of the application before the widget does, and
// every focus change, and hands them to the form they belong to. An event filter on the form
// itself would see only the keys its focused control ignores, never letters.
class Router : public QObject {
public:
    static void install()
    {
        static Router* router = nullptr;
        if (router)
            return;
        router = new Router(qApp);
        qApp->installEventFilter(router);
        connect(qApp, &QApplication::focusChanged, router, [](QWidget*, QWidget* now) {
            if (!now)
                return;
            if (Form* form = formOf(now))
                form->focusArrived(now);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // A key the focused widget ignores travels on to its parents; it is routed once.
            // While no control has the focus (a dialog whose controls are all hidden), the
            // window itself receives the key, and its menu and key preview still see it.
            QWidget* receiver = QApplication::focusWidget();
            if (!receiver)
                receiver = QApplication::activeWindow();
            if (!watched->isWidgetType() || watched != receiver)
                return false;
            auto* widget = static_cast<QWidget*>(watched);
            Form* form = formOf(widget);
            if (form && isMenuKey(*static_cast<QKeyEvent*>(event)))
                return openMenuFromKeyboard(widget);
            return form && form->dispatchKey(widget, static_cast<QKeyEvent*>(event));
        }
        case QEvent::ContextMenu: {
            if (!watched->isWidgetType())
                return false;
            auto* request = static_cast<QContextMenuEvent*>(event);
            if (auto* grid = gridOf(static_cast<QWidget*>(watched)))
                return gridMenu(grid, *request);
            Control* control = menuOwner(static_cast<QWidget*>(watched));
            if (!control || !control->popupMenu())
                return false;
            control->popupMenu()->popup(request->globalPos());
            return true;
        }
        default:
            return false;
        }
    }

private:
    using QObject::QObject;

    // The control whose menu a right click on this widget opens. On a memo or a grid the
    // click lands on the scroll area's viewport, which would otherwise open Qt's own menu.
    static Control* menuOwner(QWidget* widget)
    {
        if (auto* control = dynamic_cast<Control*>(widget))
            return control;
        auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
        if (area && area->viewport() == widget)
            return dynamic_cast<Control*>(area);
        return nullptr;
    }

    // The data grid a context-menu request on this widget is for: the grid or its viewport.
    static DataTableView* gridOf(QWidget* widget)
    {
        if (auto* grid = qobject_cast<DataTableView*>(widget))
            return grid;
        auto* grid = qobject_cast<DataTableView*>(widget->parentWidget());
        return grid && grid->viewport() == widget ? grid : nullptr;
    }

    // A grid's menu is its own, else the nearest one up its parents, else its window's; it
    // always offers the export of that grid. A grid without any menu gets one for it.
    static bool gridMenu(DataTableView* grid, const QContextMenuEvent& request)
    {
        PopupMenu* menu = nullptr;
        Form* form = formOf(grid);
        for (QWidget* w = grid; w && !menu; w = w->parentWidget()) {
            if (w == form)
                menu = form->popupMenu();
            else if (auto* c = dynamic_cast<Control*>(w))
                menu = c->popupMenu();
            if (w == form)
                break;
        }
        if (!menu) {
            auto* control = dynamic_cast<Control*>(grid);
            if (!control)
                return false;
            menu = new PopupMenu(grid->objectName() + QStringLiteral("Menu"), grid);
            control->setPopupMenu(menu);
        }
        offerExport(menu);
        QPoint at = request.globalPos();
        // From the keyboard the menu opens at the current cell, not where the mouse happens to be.
        if (request.reason() == QContextMenuEvent::Keyboard) {
            const QRect cell = grid->visualRect(grid->currentIndex());
            at = grid->viewport()->mapToGlobal(cell.isValid() ? cell.bottomLeft() : QPoint(0, 0));
        }
        menu->popup(at, grid);
        return true;
    }

    // Shift+F10 opens the focused control's menu, as the menu key does where the platform
    // turns that key into a context-menu request itself.
    static bool isMenuKey(const QKeyEvent& e)
    {
        return e.key() == Qt::Key_F10 && (e.modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
    }
    static bool openMenuFromKeyboard(QWidget* widget)
    {
        QWidget* target = widget;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
            target = area->viewport();
        const QPoint at = target->rect().center();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &request);
        return true;
    }
};

QChar keyChar(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QLatin1Char('\r');
    case Qt::Key_Escape:
        return QChar(27);
    case Qt::Key_Backspace:
        return QLatin1Char('\b');
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return {};
    default:
        break;
    }
    if (e->modifiers() & Qt::AltModifier)
        return {};
    if ((e->modifiers() & Qt::ControlModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
        return QChar(e->key() - Qt::Key_A + 1);
    const QString text = e->text();
    if (text.size() == 1)
        return text.at(0);
    return {};
}

} // namespace

Form::Form(QWidget* owner, const QString& name)
    : QDialog(owner)
{
    Router::install();
    setObjectName(name);
    setBorderStyle(BorderStyle::Sizeable, true, true);
}

Form::~Form()
{
    // The children outlive this part of the window: their destroyed signals must not reach it.
    for (const Component& c : components_)
        if (c.object)
            disconnect(c.object, nullptr, this, nullptr);
}

void Form::setBorderStyle(BorderStyle style, bool minimizeBox, bool maximizeBox)
{
    Qt::WindowFlags flags = Qt::Window;
    switch (style) {
    case BorderStyle::None:
        flags |= Qt::FramelessWindowHint;
        break;
    case BorderStyle::Dialog:
        flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        break;
    case BorderStyle::Single:
    case BorderStyle::Sizeable:
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (minimizeBox)
            flags |= Qt::WindowMinimizeButtonHint;
        if (maximizeBox)
            flags |= Qt::WindowMaximizeButtonHint;
        break;
    }
    setWindowFlags(flags);
    setProperty("fixedBorder", style != BorderStyle::Sizeable);
}

void Form::registerComponent(QObject* component, const QString& className)
{
    if (registered_.contains(component))
        return;
    registered_.insert(component);
    components_.append({component, className});
    connect(component, &QObject::destroyed, this, [this](QObject* gone) { registered_.remove(gone); });
}

QList<Form::Component> Form::components() const
{
    QList<Component> live;
    for (const Component& c : components_)
        if (c.object)
            live.append(c);
    return live;
}

QObject* Form::findComponent(const QString& name) const
{
    for (const Component& c : components_)
        if (c.object && c.object->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return c.object;
    return nullptr;
}

void Form::create()
{
    fire(onCreate, this);
}

int Form::showModal()
{
    modalResult_ = mrNone;
    inModal_ = true;
    QDialog::exec();
    inModal_ = false;
    const int result = modalResult_;
    if (freePending_) {
        freePending_ = false;
        release();
    }
    return result;
}

void Form::setModalResult(int result)
{
    modalResult_ = result;
    if (result == mrNone || !inModal_ || checkPending_)
        return;
    checkPending_ = true;
    QTimer::singleShot(0, this, [this] {
        checkPending_ = false;
        checkModalResult();
    });
}

void Form::checkModalResult()
{
    if (!inModal_ || modalResult_ == mrNone)
        return;
    const int result = modalResult_;
    runHandler(this, [&] { closeProcedure(result); });
}

bool Form::closeForm()
{
    return closeProcedure(mrCancel);
}

bool Form::closeProcedure(int result)
{
    CloseAction action = inModal_ ? CloseAction::Hide : defaultCloseAction_;
    try {
        bool canClose = true;
        if (onCloseQuery)
            onCloseQuery(this, canClose);
        if (canClose && onClose)
            onClose(this, action);
        if (!canClose || action == CloseAction::None) {
            modalResult_ = mrNone;
            return false;
        }
    } catch (...) {
        modalResult_ = mrNone;
        throw;
    }
    modalResult_ = result;
    if (inModal_)
        QDialog::done(result);
    else
        QWidget::hide();
    if (action == CloseAction::Free)
        release();
    return true;
}

void Form::free()
{
    if (inModal_) {
        // Never delete a window under its own modal loop: it goes once the loop has ended.
        freePending_ = true;
        return;
    }
    fire(onDestroy, this);
    onDestroy = nullptr;
    const auto owned = children();
    for (QObject* child : owned)
        if (auto* form = qobject_cast<Form*>(child))
            form->free();
    delete this;
}

void Form::release()
{
    if (inModal_) {
        freePending_ = true;
        return;
    }
    QTimer::singleShot(0, qApp, [self = QPointer<Form>(this)] {
        if (self)
            self->free();
    });
}

void Form::setActiveControl(QWidget* control)
{
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
        if (!isVisible())
            active_ = controlWidget(control);
        return;
    }
    QPointer<QWidget> old = active_;
    active_ = nullptr;
    if (QWidget* focused = focusWidget()) {
        leaving_ = true;
        focused->clearFocus();
        leaving_ = false;
    }
    if (auto* c = dynamic_cast<Control*>(old.data()))
        c->leave();
}

void Form::selectNext(bool forward)
{
    focusNextPrevChild(forward);
}

QWidget* Form::controlWidget(QWidget* widget) const
{
    for (QWidget* w = widget; w && w != this; w = w->parentWidget())
        if (registered_.contains(w))
            return w;
    return widget;
}

void Form::focusArrived(QWidget* widget)
{
    QWidget* control = controlWidget(widget);
    if (control == this || control == active_)
        return;
    if (leaving_) {
        active_ = control;
        return;
    }
    QPointer<QWidget> old = active_;
    active_ = control;
    if (auto* c = dynamic_cast<Control*>(old.data())) {
        leaving_ = true;
        runHandler(old, [c] { c->leave(); });
        leaving_ = false;
    }
    if (active_ == control)
        if (auto* c = dynamic_cast<Control*>(control))
            runHandler(control, [c] { c->enter(); });
}

bool Form::dispatchKey(QWidget* target, QKeyEvent* e)
{
    // 1. Menu shortcuts: the focused control's own menu, then its parents', then the window's.
    const QKeySequence seq = keySequenceOf(e->key(), e->modifiers());
    for (QWidget* w = target; w; w = w->parentWidget()) {
        PopupMenu* menu = nullptr;
        if (w == this)
            menu = popup_;
        else if (auto* c = dynamic_cast<Control*>(w))
            menu = c->popupMenu();
        if (menu) {
            if (MenuItem* item = menu->findShortcut(seq)) {
                runHandler(item, [item] { item->click(); });
                return true;
            }
        }
        if (w == this)
            break;
    }

    QWidget* controlW = controlWidget(target);
    Control* control = dynamic_cast<Control*>(controlW);
    int key = e->key();
    QChar ch = keyChar(e);

    // 2. The window previews the key; 3. the control's own key events. Either may consume it.
    if (keyPreview_ && onKeyDown) {
        if (!runHandler(this, [&] { onKeyDown(this, key, e->modifiers()); }) || key == 0)
            return true;
    }
    if (keyPreview_ && onKeyPress && !ch.isNull()) {
        if (!runHandler(this, [&] { onKeyPress(this, ch); }) || ch.isNull())
            return true;
    }
    if (control && control->onKeyDown) {
        if (!runHandler(controlW, [&] { control->onKeyDown(controlW, key, e->modifiers()); }) || key == 0)
            return true;
    }
    if (control && control->onKeyPress && !ch.isNull()) {
        if (!runHandler(controlW, [&] { control->onKeyPress(controlW, ch); }) || ch.isNull())
            return true;
    }
    return false;
}

void Form::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        if (property("fixedBorder").toBool())
            fixSize();
        if (position_ == FormPosition::ScreenCenter) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                QRect frame = frameGeometry();
                frame.moveCenter(screen->availableGeometry().center());
                move(frame.topLeft());
            }
        }
        fire(onShow, this);
    }
    QDialog::showEvent(event);
    if (!event->spontaneous())
        activateWindow(); // without a window manager a shown window does not activate itself
}

void Form::closeEvent(QCloseEvent* event)
{
    bool closed = false;
    runHandler(this, [&] { closed = closeProcedure(mrCancel); });
    if (closed)
        event->accept();
    else
        event->ignore();
}

void Form::keyPressEvent(QKeyEvent* event)
{
    // Not QDialog's: Esc does not close and Enter presses no default button; windows bind
    // those keys themselves.
    QWidget::keyPressEvent(event);
}

void Form::contextMenuEvent(QContextMenuEvent* event)
{
    if (popup_)
        popup_->popup(event->globalPos());
    else
        QDialog::contextMenuEvent(event);
}

bool Form::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        fire(onActivate, this);
    const bool handled = QDialog::event(event);
    // A fixed size no longer lets the layout grow the window: a panel shown after the window
    // was fixed (a group taller than the one it replaces) would be squeezed into the old size.
    if (event->type() == QEvent::LayoutRequest && isVisible() && property("fixedBorder").toBool())
        fixSize();
    return handled;
}

void Form::fixSize()
{
    const QSize needed = size().expandedTo(minimumSizeHint());
    if (needed != minimumSize() || needed != maximumSize())
        setFixedSize(needed);
}

} // namespace ui
