/*
 * Builds a row of tool buttons from a table and runs the matching query action when one is
 * clicked. Data events and a change of source lead to refresh(), which enables each button by what
 * canRun() says of the query's present state. A click goes through runHandler() to btnClick(),
 * which code may also call directly. The buttons themselves keep no query state, so each refresh
 * asks the query again.
 */
#include "DBNavigator.h"

#include "BuiltinTexts.h"
#include "MessageBox.h"
#include "ModalResult.h"

#include <data/Query.h>

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace ui {

namespace {

struct ButtonLook {
    NavigateButton which;
    const char* name;
    QStyle::StandardPixmap icon;
    const char* glyph; // shown where the style has no picture
};

// The constructor adds the buttons in the order of this table, which makes it their order on the
// bar. An action without an entry gets no button.
constexpr ButtonLook looks[] = {
    {NavigateButton::First, "nbFirst", QStyle::SP_MediaSkipBackward, "|<"},
    {NavigateButton::Prior, "nbPrior", QStyle::SP_MediaSeekBackward, "<"},
    {NavigateButton::Next, "nbNext", QStyle::SP_MediaSeekForward, ">"},
    {NavigateButton::Last, "nbLast", QStyle::SP_MediaSkipForward, ">|"},
    {NavigateButton::Insert, "nbInsert", QStyle::SP_FileDialogNewFolder, "+"},
    {NavigateButton::Delete, "nbDelete", QStyle::SP_TrashIcon, "-"},
    {NavigateButton::Edit, "nbEdit", QStyle::SP_FileDialogDetailedView, "^"},
    {NavigateButton::Post, "nbPost", QStyle::SP_DialogApplyButton, "v"},
    {NavigateButton::Cancel, "nbCancel", QStyle::SP_DialogCancelButton, "x"},
};

bool editing(const data::Query& q)
{
    return q.state() == data::DataSetState::Edit || q.state() == data::DataSetState::Insert;
}

} // namespace

DBNavigator::DBNavigator(const QString& name, QWidget* parent)
    : QWidget(parent)
    , Control(this, name, QStringLiteral("TDBNavigator"))
    , layout_(new QHBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    for (const ButtonLook& look : looks) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(look.name));
        b->setFocusPolicy(Qt::NoFocus);
        const QIcon icon = style()->standardIcon(look.icon);
        if (icon.isNull())
            b->setText(QString::fromLatin1(look.glyph));
        else
            b->setIcon(icon);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout_->addWidget(b);
        const NavigateButton which = look.which;
        connect(b, &QToolButton::clicked, this, [this, which] {
            runHandler(this, [&] { btnClick(which); });
        });
        buttons_[which] = b;
    }
    // No query is bound yet, so this starts the buttons off disabled.
    refresh();
}

void DBNavigator::setDataSource(data::DataSource* source)
{
    DataLink::setDataSource(source);
    refresh();
}

void DBNavigator::setVisibleButtons(const std::vector<NavigateButton>& buttons)
{
    // Buttons are hidden, not removed, so button() still finds them and refresh() keeps them up to
    // date. An empty list hides them all.
    for (auto& [which, b] : buttons_)
        b->setVisible(std::find(buttons.begin(), buttons.end(), which) != buttons.end());
}

QToolButton* DBNavigator::button(NavigateButton which) const
{
    // at() throws std::out_of_range for an action that has no button, instead of adding a null
    // entry to the map.
    return buttons_.at(which);
}

// Without an active query nothing can run. Insert needs no more than that, while Post and Cancel
// need an edit or insert under way, the very states in which Edit is off.
bool DBNavigator::canRun(NavigateButton which) const
{
    const data::Query* q = dataSet();
    if (!q || !q->isActive())
        return false;
    switch (which) {
    case NavigateButton::First:
    case NavigateButton::Prior:
        return !q->bof();
    case NavigateButton::Next:
    case NavigateButton::Last:
        return !q->eof();
    case NavigateButton::Insert:
        return true;
    case NavigateButton::Delete:
        return !q->isEmpty();
    case NavigateButton::Edit:
        return !editing(*q);
    case NavigateButton::Post:
    case NavigateButton::Cancel:
        return editing(*q);
    }
    return false;
}

void DBNavigator::refresh()
{
    for (auto& [which, b] : buttons_)
        b->setEnabled(canRun(which));
}

// Does not ask canRun(), since code can call it whatever the buttons show. Without an active query
// it does nothing; otherwise the query itself judges whether the action fits its state.
void DBNavigator::btnClick(NavigateButton which)
{
    data::Query* q = dataSet();
    if (!q || !q->isActive())
        return;
    switch (which) {
    case NavigateButton::First:
        q->first();
        break;
    case NavigateButton::Prior:
        q->prior();
        break;
    case NavigateButton::Next:
        q->next();
        break;
    case NavigateButton::Last:
        q->last();
        break;
    case NavigateButton::Insert:
        q->insert();
        break;
    case NavigateButton::Delete:
        // Tested before the question, so the user is not asked to confirm deleting from an empty
        // query.
        if (q->isEmpty())
            return;
        // With confirmation off the box is not shown at all; with it on, any answer but mrOk
        // leaves the record alone.
        if (confirmDelete_ && messageBox(builtinText(BuiltinText::NavigatorDeleteRecord), MsgIcon::Confirmation,
                                         MsgButtons::OkCancel) != mrOk)
            return;
        q->deleteRecord();
        break;
    case NavigateButton::Edit:
        q->edit();
        break;
    case NavigateButton::Post:
        q->post();
        break;
    case NavigateButton::Cancel:
        q->cancel();
        break;
    }
}

} // namespace ui
