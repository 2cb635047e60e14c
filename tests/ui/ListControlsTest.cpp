/*
 * Checks how a combo box bound to a field, and a plain one, pass a choice on to the record and to
 * the change handler. SetUp loads three records, shows a form whose bound list follows the open
 * query, and installs a handler that logs the sender's name with the field's value at that moment,
 * so the log also shows whether the write came first. The tests then move the record or pick an
 * item by key, mouse or setter, and compare the shown item, the field and the log. The query
 * starts in browse state, so a test that expects a write calls edit() or turns on automatic
 * editing first.
 */
#include "DataFixture.h"

#include <ui/Application.h>
#include <ui/DBComboBox.h>
#include <ui/MessageResponder.h>

#include <data/DatabaseError.h>
#include <data/Field.h>

#include <QAbstractItemView>
#include <QVBoxLayout>

using uitest::s;
using uitest::sl;

namespace {

class OperatorForm : public ui::Form {
public:
    explicit OperatorForm(data::DataSource* rows)
        : Form(nullptr, s("F_Operador"))
    {
        auto* layout = new QVBoxLayout(this);
        DBComboBox2 = new ui::DBComboBox(s("DBComboBox2"), this);
        // The tests depend on this order: index 0 is DIFERENTE and End lands on NULO at index 3.
        // MAIOR stays out so that the third record holds a value with no item.
        DBComboBox2->setItems(sl({"DIFERENTE", "ENTRE", "IGUAL", "NULO"}));
        DBComboBox2->bind(rows, s("operador"));
        ComboBox1 = new ui::ComboBox(s("ComboBox1"), this);
        ComboBox1->addItems(sl({"E", "OU"}));
        layout->addWidget(DBComboBox2);
        layout->addWidget(ComboBox1);
        create();
    }
    ui::DBComboBox* DBComboBox2;
    ui::ComboBox* ComboBox1;
};

class ListControls : public DataFixture {
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        // operador is padded to its width, as the criteria layout of the filter holds it.
        raw("CREATE TABLE crit (n NUMBER, operador CHAR(15), valor2 VARCHAR2(40));"
            "INSERT INTO crit VALUES (1, 'IGUAL          ', NULL), (2, 'ENTRE          ', '9'),"
            " (3, 'MAIOR          ', NULL);");
        openQuery(rows, rowsDs, "SELECT n, operador, valor2 FROM crit ORDER BY n");
        form = std::make_unique<OperatorForm>(&rowsDs);
        ASSERT_TRUE(uitest::showActive(*form));
        // Installed once the form is up, so events holds only what a test itself causes. The entry
        // is logged before the throw, so an aborted change still counts.
        form->DBComboBox2->onChange = [this](QObject* sender) {
            events << sender->objectName() + s(" ") + rows.fieldByName(s("operador")).asText().trimmed();
            if (abortOnChange)
                throw data::Abort();
        };
    }

    // The user picks the item with the keyboard, as from the closed list.
    void userPicks(QWidget* list, Qt::Key key)
    {
        list->setFocus();
        QTest::keyClick(list, key);
    }

    data::Query rows;
    data::DataSource rowsDs;
    // Declared after rows and rowsDs, so it is destroyed first, while the data source its list is
    // bound to still exists.
    std::unique_ptr<OperatorForm> form;
    QStringList events;
    bool abortOnChange = false;
};

TEST_F(ListControls, ShowsTheItemOfAPaddedFieldAndNothingForAValueOutsideTheItems)
{
    EXPECT_EQ(form->DBComboBox2->currentText(), s("IGUAL"));
    rows.next();
    EXPECT_EQ(form->DBComboBox2->currentText(), s("ENTRE"));
    rows.next();
    EXPECT_EQ(form->DBComboBox2->itemIndex(), -1) << "MAIOR is no item of this list";
    EXPECT_FALSE(form->DBComboBox2->isEditable());
    EXPECT_TRUE(events.isEmpty()) << "following the field is no change";
}

TEST_F(ListControls, UserChoiceWritesTheFieldAtOnceThenRunsTheChange)
{
    rows.edit();
    // The list stands on IGUAL, index 2, so End moves it one item down to NULO.
    userPicks(form->DBComboBox2, Qt::Key_End);
    EXPECT_EQ(rows.fieldByName(s("operador")).asText().trimmed(), s("NULO"));
    EXPECT_EQ(events, sl({"DBComboBox2 NULO"})) << "the handler sees the field already written";
    form->DBComboBox2->showPopup();
    QAbstractItemView* list = form->DBComboBox2->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    // Row 3 is NULO, already chosen by the key above, so the log has to stay at one entry.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(3, 0)).center());
    QTRY_VERIFY(!list->window()->isVisible());
    EXPECT_EQ(events.size(), 1) << "choosing the item already chosen is no change";
}

TEST_F(ListControls, UserChoiceInBrowseStateIsRefusedWithoutEvent)
{
    userPicks(form->DBComboBox2, Qt::Key_End);
    EXPECT_EQ(form->DBComboBox2->currentText(), s("IGUAL"));
    EXPECT_EQ(rows.state(), data::DataSetState::Browse);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(ListControls, CodeChoiceRunsTheChangeAndAcceptsOnlyItems)
{
    rows.edit();
    // Lower case still finds the item, and the field receives the item's own spelling.
    form->DBComboBox2->setText(s("nulo"));
    EXPECT_EQ(rows.fieldByName(s("operador")).asText().trimmed(), s("NULO"));
    EXPECT_EQ(events, sl({"DBComboBox2 NULO"}));

    EXPECT_THROW(form->DBComboBox2->setText(s("MAIOR")), std::invalid_argument);
    EXPECT_EQ(form->DBComboBox2->currentText(), s("NULO"));
    // Empty text clears the choice and counts as a change, while the rejected MAIOR logged
    // nothing: 1 + 0 + 1 gives the two events below.
    form->DBComboBox2->setText(QString());
    EXPECT_TRUE(rows.fieldByName(s("operador")).isNull());
    EXPECT_EQ(events.size(), 2);
}

TEST_F(ListControls, CodeChoiceInBrowseStateFailsUnlessTheDataSourceStartsEditing)
{
    EXPECT_THROW(form->DBComboBox2->setItemIndex(0), data::DatabaseError);
    EXPECT_EQ(form->DBComboBox2->currentText(), s("IGUAL")) << "the refused choice is undone";
    EXPECT_TRUE(events.isEmpty());

    rowsDs.setAutoEdit(true);
    form->DBComboBox2->setItemIndex(0);
    EXPECT_EQ(rows.state(), data::DataSetState::Edit) << "a data source with automatic editing starts the edit";
    EXPECT_EQ(rows.fieldByName(s("operador")).asText().trimmed(), s("DIFERENTE"));
}

// The rule for change events: a change made by code runs the handler as a plain call, so its
// silent abort reaches that code; the user's change ends quietly at the handler boundary.
TEST_F(ListControls, SilentAbortOfTheChangeReachesCodeButEndsTheUsersActionQuietly)
{
    ui::MessageResponder answers;
    int reported = 0;
    // The lambda holds a reference to the local counter, so it has to be removed again before this
    // test returns.
    ui::Application::instance().setExceptionHandler([&](QObject*, const std::exception&) { ++reported; });
    abortOnChange = true;
    rows.edit();

    EXPECT_THROW(form->DBComboBox2->setText(s("ENTRE")), data::Abort);
    userPicks(form->DBComboBox2, Qt::Key_End);
    EXPECT_EQ(events, sl({"DBComboBox2 ENTRE", "DBComboBox2 NULO"}));
    EXPECT_EQ(reported, 0);
    EXPECT_TRUE(answers.asked().isEmpty());
    ui::Application::instance().setExceptionHandler(nullptr);
}

TEST_F(ListControls, PlainListFollowsTheSameRule)
{
    QStringList plain;
    form->ComboBox1->onChange = [&](QObject*) {
        plain << form->ComboBox1->currentText();
        throw data::Abort();
    };
    form->ComboBox1->setCurrentIndex(0); // Qt's own setter shows the item only
    // The setter above logged nothing, so OU is the first entry; Up then goes back from index 1 to
    // 0 and adds E.
    EXPECT_THROW(form->ComboBox1->setItemIndex(1), data::Abort);
    userPicks(form->ComboBox1, Qt::Key_Up);
    EXPECT_EQ(plain, sl({"OU", "E"}));
}

} // namespace
