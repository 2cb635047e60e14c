#include "Menu.h"

#include "Control.h"

#include <QMenu>
#include <QTimer>

namespace ui {

namespace {

QKeySequence normalized(const QKeySequence& key)
{
    if (key.isEmpty())
        return key;
    return keySequenceOf(key[0].key(), key[0].keyboardModifiers());
}

} // namespace

MenuItem::MenuItem(const QString& name, PopupMenu* menu, const QString& caption, const QKeySequence& shortcut)
    : QAction(menu)
    , shortcut_(normalized(shortcut))
{
    registerComponent(this, name, QStringLiteral("TMenuItem"));
    setCaption(caption);
    // The user's choice in the shown menu: through the handler boundary.
    connect(this, &QAction::triggered, this, [this] { runHandler(this, [this] { click(); }); });
}

void MenuItem::setCaption(const QString& caption)
{
    caption_ = caption;
    setSeparator(caption == QLatin1String("-"));
    refreshText();
}

void MenuItem::setShortcutKey(const QKeySequence& key)
{
    shortcut_ = normalized(key);
    refreshText();
}

void MenuItem::refreshText()
{
    // The shortcut is shown but not registered with Qt: the form routes menu keys itself, so
    // that a control's own menu wins over the window's.
    QString text = caption_;
    if (!shortcut_.isEmpty())
        text += QLatin1Char('\t') + shortcut_.toString(QKeySequence::NativeText);
    setText(text);
}

void MenuItem::click()
{
    if (!isEnabled())
        return;
    if (onClick)
        onClick(this);
}

PopupMenu::PopupMenu(const QString& name, QObject* owner)
    : QObject(owner)
{
    registerComponent(this, name, QStringLiteral("TPopupMenu"));
}

PopupMenu::~PopupMenu()
{
    delete menu_.data();
}

MenuItem* PopupMenu::addItem(const QString& name, const QString& caption, const QKeySequence& shortcut)
{
    auto* item = new MenuItem(name, this, caption, shortcut);
    items_.append(item);
    if (menu_)
        menu_->addAction(item);
    return item;
}

MenuItem* PopupMenu::findShortcut(const QKeySequence& key) const
{
    if (key.isEmpty())
        return nullptr;
    for (const auto& item : items_) {
        if (item && !item->isSeparator() && item->shortcutKey() == key)
            return item;
    }
    return nullptr;
}

QMenu* PopupMenu::menu()
{
    if (!menu_) {
        menu_ = new QMenu();
        menu_->setObjectName(objectName());
        for (const auto& item : items_)
            if (item)
                menu_->addAction(item);
        // The chosen item runs right after the menu hides: the control it was opened on is
        // forgotten only once that has happened.
        connect(menu_, &QMenu::aboutToHide, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (!menu_ || !menu_->isVisible())
                    component_ = nullptr;
            });
        });
    }
    return menu_;
}

void PopupMenu::popup(const QPoint& globalPos, QWidget* component)
{
    component_ = component;
    menu()->popup(globalPos);
}

QKeySequence keySequenceOf(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    if (key == Qt::Key_unknown || key == 0 || key == Qt::Key_Shift || key == Qt::Key_Control
        || key == Qt::Key_Alt || key == Qt::Key_Meta)
        return {};
    const auto mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}

} // namespace ui
