/*
 * Drives a navigator bar over a three-record query and checks which buttons show, when they are
 * enabled and what they do to the records. The navigator and the edit share one data source, so a
 * button press and half-typed text meet in the same record. Tests act through mouse clicks or
 * btnClick, then read the outcome from the query's state, its record number or names().
 */
#include "DataFixture.h"

#include <ui/DBNavigator.h>
#include <ui/DataControls.h>
#include <ui/MessageResponder.h>

#include <data/Field.h>

#include <QToolButton>
#include <QVBoxLayout>

using uitest::s;
using uitest::sl;
using ui::NavigateButton;

namespace {

class NavForm : public ui::Form {
public:
    explicit NavForm(data::DataSource* rows)
        : Form(nullptr, s("F_Nav"))
    {
        auto* layout = new QVBoxLayout(this);
        DBNavigator1 = new ui::DBNavigator(s("DBNavigator1"), this);
        DBNavigator1->setDataSource(rows);
        // The other buttons are hidden but still exist: button() returns them and btnClick runs
        // them, which the later tests use.
        DBNavigator1->setVisibleButtons({NavigateButton::Insert, NavigateButton::Delete});
        DBEdit1 = new ui::DBEdit(s("DBEdit1"), this);
        DBEdit1->bind(rows, s("nome"));
        layout->addWidget(DBNavigator1);
        layout->addWidget(DBEdit1);
        create();
    }
    ui::DBNavigator* DBNavigator1;
    ui::DBEdit* DBEdit1;
};

class Navigator : public DataFixture {
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        raw("CREATE TABLE t (n NUMBER, nome VARCHAR2(20));"
            "INSERT INTO t VALUES (1, 'um'), (2, 'dois'), (3, 'tres');");
        openQuery(rows, rowsDs, "SELECT n, nome FROM t ORDER BY n");
        rows.setCachedUpdates(true);
        form = std::make_unique<NavForm>(&rowsDs);
        ASSERT_TRUE(uitest::showActive(*form));
    }

    QToolButton* button(NavigateButton b) const { return form->DBNavigator1->button(b); }
    // Reads by row index instead of moving through the records, so it can be called in the middle
    // of an insert. A new record not yet filled in appears as an empty string.
    QStringList names()
    {
        QStringList out;
        for (int r = 0; r < rows.recordCount(); ++r)
            out << rows.valueAt(r, 1).toText();
        return out;
    }

    data::Query rows;
    data::DataSource rowsDs;
    std::unique_ptr<NavForm> form;
};

TEST_F(Navigator, ShowsOnlyTheChosenButtonsThatTakeNoFocus)
{
    // isVisibleTo asks whether the button would show along with the form, so the answer doesn't
    // depend on the window being on screen.
    EXPECT_TRUE(button(NavigateButton::Insert)->isVisibleTo(form.get()));
    EXPECT_TRUE(button(NavigateButton::Delete)->isVisibleTo(form.get()));
    for (NavigateButton b : {NavigateButton::First, NavigateButton::Prior, NavigateButton::Next, NavigateButton::Last,
                             NavigateButton::Edit, NavigateButton::Post, NavigateButton::Cancel})
        EXPECT_FALSE(button(b)->isVisibleTo(form.get()));
    EXPECT_EQ(button(NavigateButton::Insert)->objectName(), s("nbInsert"));
    EXPECT_EQ(button(NavigateButton::Insert)->focusPolicy(), Qt::NoFocus);
}

// A click leaves the focus in the edit, so the typed text can't rely on the edit losing focus to
// reach the record. Here "dois" becomes "dois!" and is posted, then the empty record takes
// position 2 and pushes it to 3.
TEST_F(Navigator, InsertPostsWhatIsBeingTypedThenInsertsBeforeTheCurrentRecord)
{
    // Lets typing start the edit, as the query is still in browse state.
    rowsDs.setAutoEdit(true);
    rows.setRecNo(2);
    form->DBEdit1->setFocus();
    uitest::key(Qt::Key_End);
    uitest::type(s("!"));
    QTest::mouseClick(button(NavigateButton::Insert), Qt::LeftButton);
    EXPECT_EQ(rows.state(), data::DataSetState::Insert);
    EXPECT_EQ(names(), sl({"um", "", "dois!", "tres"}));
    EXPECT_EQ(form->DBEdit1->text(), QString());
}

TEST_F(Navigator, DeleteWithoutConfirmationAsksNothing)
{
    ui::MessageResponder answers;
    form->DBNavigator1->setConfirmDelete(false);
    rows.setRecNo(2);
    QTest::mouseClick(button(NavigateButton::Delete), Qt::LeftButton);
    EXPECT_EQ(names(), sl({"um", "tres"}));
    EXPECT_TRUE(answers.asked().isEmpty());
}

TEST_F(Navigator, DeleteWithConfirmationDeletesOnlyOnOk)
{
    ui::MessageResponder answers;
    // Answers are used in the order given: the first click gets Cancel and keeps all three
    // records, the second gets Ok. Both aim at record 1, so "um" is the one that goes.
    answers.answer(ui::mrCancel);
    answers.answer(ui::mrOk);
    QTest::mouseClick(button(NavigateButton::Delete), Qt::LeftButton);
    EXPECT_EQ(names(), sl({"um", "dois", "tres"}));
    QTest::mouseClick(button(NavigateButton::Delete), Qt::LeftButton);
    EXPECT_EQ(names(), sl({"dois", "tres"}));
    EXPECT_EQ(answers.texts(), sl({"Excluir registro?", "Excluir registro?"}));
}

TEST_F(Navigator, ButtonsFollowTheQueryState)
{
    // The steps run one after another on the same query, so their order matters. Editing begins on
    // the last record, which is why Next and Last are off there, and the empty case has to cancel
    // that edit before it deletes the records.
    struct Case {
        const char* name;
        std::function<void(data::Query&)> step;
        std::vector<NavigateButton> enabled;
    };
    const std::vector<Case> cases{
        {"first record", [](data::Query& q) { q.first(); },
         {NavigateButton::Next, NavigateButton::Last, NavigateButton::Insert, NavigateButton::Delete, NavigateButton::Edit}},
        {"last record", [](data::Query& q) { q.last(); },
         {NavigateButton::First, NavigateButton::Prior, NavigateButton::Insert, NavigateButton::Delete, NavigateButton::Edit}},
        {"editing", [](data::Query& q) { q.edit(); },
         {NavigateButton::First, NavigateButton::Prior, NavigateButton::Insert, NavigateButton::Delete,
          NavigateButton::Post, NavigateButton::Cancel}},
        {"empty", [](data::Query& q) { q.cancel(); while (!q.isEmpty()) q.deleteRecord(); },
         {NavigateButton::Insert, NavigateButton::Edit}},
        {"closed", [](data::Query& q) { q.close(); }, {}},
    };
    for (const Case& c : cases) {
        c.step(rows);
        // Each button up to Cancel is checked, and one missing from the list must be disabled; the
        // empty list of the closed case therefore expects all of them off. A button numbered after
        // Cancel would go unchecked.
        for (int b = 0; b <= static_cast<int>(NavigateButton::Cancel); ++b) {
            const auto which = static_cast<NavigateButton>(b);
            const bool expected = std::find(c.enabled.begin(), c.enabled.end(), which) != c.enabled.end();
            EXPECT_EQ(button(which)->isEnabled(), expected) << c.name << ", button " << b;
        }
    }
}

// Each move starts where the one before ended, giving records 3, 2, 1 and 2, so the edits that
// follow work on "dois". The same change is first cancelled, which must bring "dois" back, and
// then posted, which must keep "2".
TEST_F(Navigator, EveryButtonRunsItsAction)
{
    auto* nav = form->DBNavigator1;
    nav->btnClick(NavigateButton::Last);
    EXPECT_EQ(rows.recNo(), 3);
    nav->btnClick(NavigateButton::Prior);
    EXPECT_EQ(rows.recNo(), 2);
    nav->btnClick(NavigateButton::First);
    EXPECT_EQ(rows.recNo(), 1);
    nav->btnClick(NavigateButton::Next);
    EXPECT_EQ(rows.recNo(), 2);
    nav->btnClick(NavigateButton::Edit);
    rows.fieldByName(s("nome")).setText(s("2"));
    nav->btnClick(NavigateButton::Cancel);
    EXPECT_EQ(rows.fieldByName(s("nome")).asText(), s("dois"));
    nav->btnClick(NavigateButton::Edit);
    rows.fieldByName(s("nome")).setText(s("2"));
    nav->btnClick(NavigateButton::Post);
    EXPECT_EQ(rows.state(), data::DataSetState::Browse);
    EXPECT_EQ(names(), sl({"um", "2", "tres"}));
}

} // namespace
