/*
 * Keeps a set of exclusive radio buttons in step with index_, the accepted choice. The ids in the
 * QButtonGroup equal the positions in captions_ and values_, which lets clicks, button() and
 * value() share one index. A user's click arrives through idClicked, asks canChange(), and is then
 * either undone or stored and announced; setItemIndex() and setValue() change the choice without
 * those events.
 */
#include "RadioGroup.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace ui {

RadioGroup::RadioGroup(const QString& name, QWidget* parent, const QString& caption, const QString& className)
    : QGroupBox(caption, parent)
    , Control(this, name, className)
    , group_(new QButtonGroup(this))
    , grid_(new QGridLayout(this))
{
    group_->setExclusive(true);
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { clicked(id); });
}

void RadioGroup::setItems(const QStringList& captions, const QStringList& values)
{
    // buttons() returns a list of its own, so removing and deleting buttons inside the loop does
    // not disturb the iteration.
    for (QAbstractButton* b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    captions_ = captions;
    values_ = values;
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], this);
        b->setFocusPolicy(tabStop_ ? Qt::StrongFocus : Qt::ClickFocus);
        group_->addButton(b, i);
    }
    index_ = -1;
    layoutButtons();
}

void RadioGroup::layoutButtons()
{
    const auto buttons = group_->buttons();
    // Rounds up and fills column by column: 5 buttons in 2 columns give (5 + 2 - 1) / 2 = 3 rows,
    // and button 3 lands in row 0, column 1.
    const int rows = (static_cast<int>(buttons.size()) + columns_ - 1) / std::max(columns_, 1);
    for (int i = 0; i < buttons.size(); ++i) {
        grid_->removeWidget(buttons[i]);
        grid_->addWidget(buttons[i], rows ? i % rows : 0, rows ? i / rows : 0);
    }
}

QRadioButton* RadioGroup::button(int index) const
{
    return qobject_cast<QRadioButton*>(group_->button(index));
}

void RadioGroup::setColumns(int columns)
{
    columns_ = std::max(columns, 1);
    layoutButtons();
}

void RadioGroup::setShowFrame(bool show)
{
    setFlat(!show);
    setStyleSheet(show ? QString() : QStringLiteral("QGroupBox { border: 0; margin: 0; padding: 0; }"));
    // Without a frame the buttons need no room for one: the group is as tall as a button.
    if (!show)
        grid_->setContentsMargins(0, 0, 0, 0);
}

void RadioGroup::setTabStop(bool on)
{
    tabStop_ = on;
    for (QAbstractButton* b : group_->buttons())
        b->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

void RadioGroup::setItemIndex(int index)
{
    if (index < 0 || index >= captions_.size()) {
        index_ = -1;
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
        // all of them are cleared.
        group_->setExclusive(false);
        for (QAbstractButton* b : group_->buttons())
            b->setChecked(false);
        group_->setExclusive(true);
        return;
    }
    index_ = index;
    group_->button(index)->setChecked(true);
}

QString RadioGroup::value() const
{
    if (index_ < 0)
        return {};
    // A values list shorter than the captions falls back per item: captions A, B, C with values 1,
    // 2 give "C" for index 2. setValue() searches by the same rule.
    return index_ < values_.size() ? values_[index_] : captions_[index_];
}

void RadioGroup::setValue(const QString& value)
{
    for (int i = 0; i < captions_.size(); ++i) {
        const QString v = i < values_.size() ? values_[i] : captions_[i];
        if (v == value) {
            setItemIndex(i);
            return;
        }
    }
    setItemIndex(-1);
}

void RadioGroup::clicked(int index)
{
    if (index == index_)
        return;
    // Starts as false, so a canChange() that ends in an exception refuses the change.
    bool allowed = false;
    runHandler(this, [&] { allowed = canChange(); });
    if (!allowed) {
        // Qt has already checked the clicked button, while index_ still holds the old choice; this
        // restores it, or clears the group when it was -1.
        setItemIndex(index_);
        QApplication::beep();
        return;
    }
    // Stored first, so changed() and the two events already read the new choice through
    // itemIndex() and value().
    index_ = index;
    if (!runHandler(this, [this] { changed(); }))
        return;
    fire(onChange, this);
    fire(onClick, this);
}

} // namespace ui
