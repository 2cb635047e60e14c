/*
 * Builds the concrete controls by pairing a Qt widget with Control, and forwards Qt signals to the
 * events that windows bind. In ComboBox, choices by code and by the user meet in change(), which
 * shows the item, runs changed() and restores the earlier item if that throws. User input first
 * records the choice in beforeUser_, because Qt reports an activation only after the index has
 * moved. ToolBar lays its buttons out in a row in the order they are added.
 */
#include "Controls.h"

#include "TextColour.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QRegularExpression>

#include <stdexcept>
#include <string>

namespace ui {

Panel::Panel(const QString& name, QWidget* parent)
    : QFrame(parent)
    , Control(this, name, QStringLiteral("TPanel"))
{
}

void Panel::setColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    // Without this a child widget does not paint its Window colour.
    setAutoFillBackground(true);
}

Bevel::Bevel(const QString& name, QWidget* parent, Shape shape)
    : QFrame(parent)
    , Control(this, name, QStringLiteral("TBevel"))
{
    if (shape == Shape::Box) {
        setFrameShape(QFrame::Box);
    } else {
        setFrameShape(QFrame::HLine);
        setFixedHeight(2);
    }
    setFrameShadow(QFrame::Sunken);
}

GroupBox::GroupBox(const QString& name, QWidget* parent, const QString& caption)
    : QGroupBox(caption, parent)
    , Control(this, name, QStringLiteral("TGroupBox"))
{
}

Label::Label(const QString& name, QWidget* parent, const QString& caption)
    : QLabel(caption, parent)
    , Control(this, name, QStringLiteral("TLabel"))
{
}

Splitter::Splitter(const QString& name, QWidget* parent, Qt::Orientation orientation)
    : QSplitter(orientation, parent)
    , Control(this, name, QStringLiteral("TSplitter"))
{
    setChildrenCollapsible(false);
}

Edit::Edit(const QString& name, QWidget* parent)
    : QLineEdit(parent)
    , Control(this, name, QStringLiteral("TEdit"))
{
    // textChanged is also emitted when code sets the text, so onChange is not limited to typing.
    connect(this, &QLineEdit::textChanged, this, [this] { fire(onChange, this); });
}

Memo::Memo(const QString& name, QWidget* parent)
    : QPlainTextEdit(parent)
    , Control(this, name, QStringLiteral("TMemo"))
{
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { fire(onChange, this); });
}

CheckBox::CheckBox(const QString& name, QWidget* parent, const QString& caption)
    : QCheckBox(caption, parent)
    , Control(this, name, QStringLiteral("TCheckBox"))
{
    // clicked, unlike toggled, is not emitted by setChecked(), so code that sets the state runs no
    // onClick.
    connect(this, &QCheckBox::clicked, this, [this] { fire(onClick, this); });
}

RadioButton::RadioButton(const QString& name, QWidget* parent, const QString& caption)
    : QRadioButton(caption, parent)
    , Control(this, name, QStringLiteral("TRadioButton"))
{
    connect(this, &QRadioButton::clicked, this, [this] { fire(onClick, this); });
}

ComboBox::ComboBox(const QString& name, QWidget* parent)
    : ComboBox(name, parent, QStringLiteral("TComboBox"))
{
}

ComboBox::ComboBox(const QString& name, QWidget* parent, const QString& className)
    : QComboBox(parent)
    , Control(this, name, className)
{
    setEditable(false);
    // Qt reports the user's choice (list, keys, wheel) as activated, after the index changed.
    connect(this, &QComboBox::activated, this, [this](int index) { userChose(index); });
}

// Only trailing blanks are dropped: "sp" finds the item "SP  ", but " SP" does not. Of several
// equal items the first wins.
int ComboBox::indexOfText(const QString& text) const
{
    static const QRegularExpression trailingBlanks(QStringLiteral("\\s+$"));
    QString wanted = text;
    wanted.remove(trailingBlanks);
    for (int i = 0; i < count(); ++i) {
        QString item = itemText(i);
        item.remove(trailingBlanks);
        if (item.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void ComboBox::showItem(int index)
{
    setCurrentIndex(index);
    // Kept in step with the display, so that the next user action is not compared with an outdated
    // choice.
    beforeUser_ = currentIndex();
}

void ComboBox::change(int index)
{
    const int before = currentIndex();
    showItem(index);
    try {
        changed();
    } catch (...) {
        showItem(before);
        throw;
    }
}

void ComboBox::setItemIndex(int index)
{
    // With three items, -1 to 2 is accepted.
    if (index < -1 || index >= count())
        throw std::out_of_range(objectName().toStdString() + ": no item " + std::to_string(index));
    if (index == currentIndex())
        return;
    change(index);
    // Runs after change() has settled the choice, so an exception from onChange leaves the new
    // item chosen.
    if (onChange)
        onChange(this);
}

void ComboBox::setText(const QString& text)
{
    const int index = text.trimmed().isEmpty() ? -1 : indexOfText(text);
    if (index < 0 && !text.trimmed().isEmpty())
        throw std::invalid_argument(objectName().toStdString() + ": '" + text.toStdString() + "' is not an item of the list");
    setItemIndex(index);
}

void ComboBox::showPopup()
{
    // Taken afresh on each action, since setCurrentIndex() moves the choice without updating
    // beforeUser_.
    beforeUser_ = currentIndex();
    QComboBox::showPopup();
}

void ComboBox::keyPressEvent(QKeyEvent* event)
{
    beforeUser_ = currentIndex();
    QComboBox::keyPressEvent(event);
}

void ComboBox::wheelEvent(QWheelEvent* event)
{
    beforeUser_ = currentIndex();
    QComboBox::wheelEvent(event);
}

// Say the user goes from item 1 to item 3: Qt already shows 3 while beforeUser_ is 1. A refusal
// puts 1 back. Otherwise 1 is shown again first, so that change(3) records 1 as the item to return
// to if changed() fails.
void ComboBox::userChose(int index)
{
    const int before = beforeUser_;
    if (index == before)
        return;
    // Starts as false so that a canChange() that throws does not count as permission.
    bool allowed = false;
    runHandler(this, [&] { allowed = canChange(); });
    if (!allowed) {
        showItem(before);
        QApplication::beep();
        return;
    }
    // The choice is already shown: change() settles it with the hooks of a derived list.
    showItem(before);
    runHandler(this, [&] {
        change(index);
        if (onChange)
            onChange(this);
    });
}

SpeedButton::SpeedButton(const QString& name, QWidget* parent, const QString& caption, const QString& hint)
    : QToolButton(parent)
    , Control(this, name, QStringLiteral("TSpeedButton"))
{
    setText(caption);
    setHint(hint);
    setAutoRaise(true);
    // A click leaves the focus in the control being edited.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    // Navy only while enabled: a disabled command shows the style's grey caption (and a picture,
    // where it has one, greyed by the icon's disabled mode).
    setEnabledColour(this, QPalette::ButtonText, QColor(0, 0, 128));
    setEnabledColour(this, QPalette::WindowText, QColor(0, 0, 128));
    // The user's click: through the handler boundary.
    connect(this, &QToolButton::clicked, this, [this] { fire(onClick, this); });
}

// Hides QAbstractButton::click(), which does nothing on a disabled button.
void SpeedButton::click()
{
    if (onClick)
        onClick(this);
}

ToolBar::ToolBar(const QString& name, QWidget* parent, QSize buttonSize)
    : QWidget(parent)
    , Control(this, name, QStringLiteral("TToolBar"))
    , layout_(new QHBoxLayout(this))
    , buttonSize_(buttonSize)
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // This stretch stays the last item and keeps the buttons together at the start of the bar;
    // additions go in at count() - 1, just before it.
    layout_->addStretch(1);
}

SpeedButton* ToolBar::addButton(const QString& name, const QString& caption, const QString& hint)
{
    auto* b = new SpeedButton(name, this, caption, hint);
    // The bar's width for a button, or more where the caption (translated, say) needs it.
    b->setMinimumSize(buttonSize_);
    // With a 65x26 button size and a size hint of 90x40, the button becomes 90x26: the width may
    // grow, the height may not.
    b->setMaximumHeight(buttonSize_.height());
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A button hidden from the start is never laid out: it keeps this size.
    b->resize(buttonSize_.expandedTo(b->sizeHint()).boundedTo(QSize(QWIDGETSIZE_MAX, buttonSize_.height())));
    layout_->insertWidget(layout_->count() - 1, b);
    return b;
}

QWidget* ToolBar::addSeparator(const QString& name, int width)
{
    auto* gap = new QWidget(this);
    // A plain QWidget has no Control part to register it, so it is done here, once the parent is
    // set.
    registerComponent(gap, name, QStringLiteral("TToolButton"));
    gap->setFixedSize(width, buttonSize_.height());
    layout_->insertWidget(layout_->count() - 1, gap);
    return gap;
}

} // namespace ui
