/*
 * Drives the data-bound controls of a real, active window against an in-memory SQLite database.
 * Each test starts with new tables, opened as two queries whose data sources feed the controls of
 * one form. The test then sends keys and clicks to the controls, or changes the dataset from code,
 * and compares control text, field value and dataset state. Both sources start with auto-edit off,
 * so a control may change its field only after the test calls items.edit(). Much of the testing is
 * this contrast between browsing and editing.
 */
#include "DataFixture.h"

#include <ui/Controls.h>
#include <ui/DataControls.h>
#include <ui/Form.h>

#include <data/Field.h>

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QRadioButton>
#include <QVBoxLayout>

using uitest::s;

namespace {

// The raw pointers need no delete: the layout makes the controls children of the form, and they
// are destroyed with it.
class EntryForm : public ui::Form {
public:
    // The field names bound here are the column aliases of the SELECT statements in SetUp, accents
    // and spaces included, so the two places must change together.
    EntryForm(data::DataSource* items, data::DataSource* companies)
        : Form(nullptr, s("F_Item"))
    {
        auto* layout = new QVBoxLayout(this);
        name = new ui::DBEdit(s("DBEdit1"), this);
        name->bind(items, s("Descrição"));
        // Created straight after the name edit, which makes it the next stop in Qt's tab order.
        // Tests focus this plain edit and press Shift+Tab to enter the name edit as a keyboard
        // user would.
        other = new ui::Edit(s("Edit1"), this);
        kind = new ui::DBRadioGroup(s("rgTipo"), this);
        // Captions and stored values pair up by position: a field holding D shows index 0, and a
        // click on index 1 writes C.
        kind->setItems({s("Débito"), s("Crédito")}, {s("D"), s("C")});
        kind->bind(items, s("Tipo"));
        day = new ui::DBDateEdit(s("cxDateEdit1"), this);
        day->bind(items, s("Data"));
        company = new ui::DBLookupComboBox(s("DBLookupComboBox1"), this);
        // Gets a list but no bind() call, so its key lives in the control alone and tests set it
        // with setKeyValue. Tests that need a lookup bound to a field create their own.
        company->setListSource(companies, s("Codigo Empresa"), s("EMPRESA"));
        shown = new ui::DBText(s("DBText1"), this);
        shown->bind(items, s("Valor"));
        for (QWidget* w : std::initializer_list<QWidget*>{name, other, kind, day, company, shown})
            layout->addWidget(w);
        create();
    }
    ui::DBEdit* name;
    ui::Edit* other;
    ui::DBRadioGroup* kind;
    ui::DBDateEdit* day;
    ui::DBLookupComboBox* company;
    ui::DBText* shown;
};

class DataControls : public DataFixture {
protected:
    // The base SetUp has to run first because it opens the connection that raw() and openQuery()
    // use. The queries are open before the form binds to them, so the controls have a record from
    // the start.
    void SetUp() override
    {
        DataFixture::SetUp();
        raw("CREATE TABLE item (id NUMBER, descricao VARCHAR2(20), tipo VARCHAR2(1), dia DATE, valor NUMBER);"
            "INSERT INTO item VALUES (1, 'Aluguel', 'D', '2024-03-05 00:00:00', 1234.5);"
            "CREATE TABLE empresa (codigo NUMBER, nome VARCHAR2(30));"
            "INSERT INTO empresa VALUES (1, 'Matriz'), (2, 'Filial Sul'), (3, 'Filial Norte');");
        openQuery(items, itemsDs,
                  "SELECT id, descricao \"Descrição\", tipo \"Tipo\", dia \"Data\", valor \"Valor\" FROM item");
        // With this format the value 1234.5 is shown as 1.234,50.
        items.fieldByName(s("Valor")).setDisplayFormat(s(",0.00"));
        // Ordering by code makes record number and key agree: record 2 is key 2, Filial Sul. The
        // lookup tests rely on that when they check recNo().
        openQuery(companies, companiesDs, "SELECT codigo \"Codigo Empresa\", nome EMPRESA FROM empresa ORDER BY codigo");
        form = std::make_unique<EntryForm>(&itemsDs, &companiesDs);
        // Simulated typing goes to the focused control, which needs an active window. A fatal
        // failure here keeps the test body from running.
        ASSERT_TRUE(uitest::showActive(*form));
    }

    data::Query items;
    data::DataSource itemsDs;
    data::Query companies;
    data::DataSource companiesDs;
    // Declared last so that it is destroyed first, while the sources and queries its controls are
    // bound to still exist.
    std::unique_ptr<EntryForm> form;

    // A click on the item's round mark, where a user clicks.
    void clickItem(int index)
    {
        QRadioButton* b = form->kind->button(index);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
};

// Neither a letter nor Backspace may alter the text, and typing must not start an edit by itself
// while auto-edit is off.
TEST_F(DataControls, EditRefusesTypingInBrowseState)
{
    form->name->setFocus();
    uitest::type(s("xyz"));
    uitest::key(Qt::Key_Backspace);
    EXPECT_EQ(form->name->text(), s("Aluguel"));
    EXPECT_EQ(items.state(), data::DataSetState::Browse);
}

TEST_F(DataControls, EditWritesTheFieldOnLeaveNotBefore)
{
    items.edit();
    form->other->setFocus();
    // Entering by keyboard selects the whole text, so typing Luz replaces Aluguel. A bare
    // setFocus() would not select it, and the letters would be added to the old text.
    uitest::key(Qt::Key_Backtab, Qt::ShiftModifier);
    uitest::type(s("Luz"));
    EXPECT_EQ(items.fieldByName(s("Descrição")).asText(), s("Aluguel"));
    uitest::key(Qt::Key_Tab);
    EXPECT_EQ(items.fieldByName(s("Descrição")).asText(), s("Luz"));
}

// The focus never leaves the edit here, so post() itself has to fetch the pending text before it
// saves the record.
TEST_F(DataControls, PostTakesTheTextBeingTyped)
{
    items.edit();
    form->other->setFocus();
    uitest::key(Qt::Key_Backtab, Qt::ShiftModifier);
    uitest::type(s("Água"));
    items.post();
    EXPECT_EQ(items.state(), data::DataSetState::Browse);
    EXPECT_EQ(items.fieldByName(s("Descrição")).asText(), s("Água"));
}

// Escape must also reset the modified flag, not just the text, so that the edit no longer counts
// as holding a change.
TEST_F(DataControls, EscGivesBackTheFieldText)
{
    items.edit();
    form->name->setFocus();
    uitest::type(s("zz"));
    uitest::key(Qt::Key_Escape);
    EXPECT_EQ(form->name->text(), s("Aluguel"));
    EXPECT_FALSE(form->name->isModified());
}

TEST_F(DataControls, EditFollowsTheRecordAndShowsTheDisplayForm)
{
    EXPECT_EQ(form->shown->text(), s("1.234,50"));
    items.edit();
    // A value set from code reaches the bound edit at once, without a post or a focus change.
    items.fieldByName(s("Descrição")).setValue(s("Gás"));
    EXPECT_EQ(form->name->text(), s("Gás"));
}

TEST_F(DataControls, EditClickAndDoubleClickEvents)
{
    QStringList events;
    form->name->onClick = [&](QObject* sender) { events << sender->objectName() + s(" click"); };
    form->name->onDblClick = [&](QObject* sender) { events << sender->objectName() + s(" dblclick"); };
    const QPoint inside(5, form->name->height() / 2);
    QTest::mouseClick(form->name, Qt::LeftButton, {}, inside);
    EXPECT_EQ(events, QStringList{s("DBEdit1 click")});
    EXPECT_EQ(QApplication::focusWidget(), form->name);

    // A double click as the window system delivers it: press, release, press, double click,
    // release. Its first press makes the click; the rest is the double click only.
    events.clear();
    QTest::mouseClick(form->name, Qt::LeftButton, {}, inside);
    // This second press in the same place must not count as another click: the expected list has
    // one click followed by one dblclick.
    QTest::mousePress(form->name, Qt::LeftButton, {}, inside);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(inside), form->name->mapToGlobal(QPointF(inside)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->name, &dbl);
    QTest::mouseRelease(form->name, Qt::LeftButton, {}, inside);
    EXPECT_EQ(events, (QStringList{s("DBEdit1 click"), s("DBEdit1 dblclick")}));

    events.clear();
    QTest::mousePress(form->name, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(form->name, Qt::LeftButton, {}, QPoint(-5, -5));
    QTest::mouseClick(form->name, Qt::RightButton, {}, inside);
    EXPECT_TRUE(events.isEmpty()) << "a press released elsewhere and a right click are no clicks";
}

// Two things make the edit read-only: its own setting and a dataset that is not being edited.
// isReadOnly() reports the two combined, so editing lifts only the second.
TEST_F(DataControls, EditReadOnlySettingOutlivesStateChanges)
{
    form->name->setReadOnly(true);
    items.edit();
    EXPECT_TRUE(form->name->isReadOnly());
    form->name->setFocus();
    uitest::type(s("zz"));
    items.post();
    EXPECT_EQ(items.fieldByName(s("Descrição")).asText(), s("Aluguel"));
    // With auto-edit on, typing would normally put the dataset into edit state; the control's own
    // setting has to win over that.
    itemsDs.setAutoEdit(true);
    uitest::type(s("zz"));
    EXPECT_EQ(items.state(), data::DataSetState::Browse) << "a read-only edit starts no edit";
    itemsDs.setAutoEdit(false);
    form->name->setReadOnly(false);
    form->name->setCursor(Qt::ForbiddenCursor);
    // Still read-only although the setting is off, because the dataset is back in browse state
    // after the post. Only the edit() below lifts it.
    ASSERT_TRUE(form->name->isReadOnly());
    items.edit();
    EXPECT_FALSE(form->name->isReadOnly());
    EXPECT_EQ(form->name->cursor().shape(), Qt::ForbiddenCursor) << "the window's cursor stays";
}

TEST_F(DataControls, RadioGroupClickIsUndoneInBrowseAndWrittenWhileEditing)
{
    EXPECT_EQ(form->kind->itemIndex(), 0);
    clickItem(1);
    EXPECT_EQ(form->kind->itemIndex(), 0);
    // Checks the button as well as the index, since the click lands on the button and its mark
    // could stay moved while the index is right.
    EXPECT_TRUE(form->kind->button(0)->isChecked());
    items.edit();
    clickItem(1);
    EXPECT_EQ(items.fieldByName(s("Tipo")).asText(), s("C"));
}

TEST_F(DataControls, DateEditTypedDateReachesTheFieldOnLeave)
{
    EXPECT_EQ(form->day->text(), s("05/03/2024"));
    form->day->setFocus();
    // Selecting everything lets the eight digits replace the old date. They are typed without
    // slashes, in day, month, year order: 31122023 becomes 31/12/2023.
    form->day->editor()->selectAll();
    uitest::type(s("31122023"));
    EXPECT_EQ(form->day->text(), s("05/03/2024")); // browse: refused
    items.edit();
    form->day->editor()->selectAll();
    uitest::type(s("31122023"));
    uitest::key(Qt::Key_Tab);
    // A typed date carries no time, so the field receives midnight, in UTC.
    EXPECT_EQ(items.fieldByName(s("Data")).asDateTime(), QDateTime(QDate(2023, 12, 31), QTime(0, 0), Qt::UTC));
    items.post();
    EXPECT_EQ(form->day->text(), s("31/12/2023"));
}

// 31022023 has the right number of digits but means 31 February. On leaving, the control goes back
// to the field's date, 5 March 2024.
TEST_F(DataControls, DateEditRejectsATextThatIsNoDate)
{
    items.edit();
    form->day->setFocus();
    form->day->editor()->selectAll();
    uitest::type(s("31022023"));
    uitest::key(Qt::Key_Tab);
    EXPECT_EQ(form->day->date(), QDate(2024, 3, 5));
}

TEST_F(DataControls, DatePickerTodayAndClear)
{
    items.edit();
    form->day->showPicker();
    QTest::mouseClick(form->day->picker()->findChild<QWidget*>(s("Today")), Qt::LeftButton);
    EXPECT_EQ(form->day->date(), QDate::currentDate());
    // The picker is opened again for the second choice. Clear has to leave a null in the field,
    // not some default date.
    form->day->showPicker();
    QTest::mouseClick(form->day->picker()->findChild<QWidget*>(s("Clear")), Qt::LeftButton);
    EXPECT_TRUE(items.fieldByName(s("Data")).isNull());
}

TEST_F(DataControls, LookupChoiceMovesTheListQueryThenClosesUp)
{
    QStringList events;
    // Reads the company from the list query rather than from the control, which proves the query
    // already stands on the chosen row when onChange runs.
    form->company->onChange = [&](QObject*) { events << s("change ") + companies.fieldByName(s("EMPRESA")).asText(); };
    form->company->onCloseUp = [&](QObject*) { events << s("closeup ") + form->company->shownText(); };
    // Setting the key from code moves the list query too, but raises no event: only the two from
    // the mouse choice are expected below.
    form->company->setKeyValue(data::Value(2));
    EXPECT_EQ(form->company->shownText(), s("Filial Sul"));
    EXPECT_EQ(companies.recNo(), 2);

    form->company->showPopup();
    QAbstractItemView* list = form->company->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    // Model rows count from 0, so row 2 is the third company, key 3.
    const QRect third = list->visualRect(list->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
    QTRY_COMPARE(events.size(), 2);
    EXPECT_EQ(events, (QStringList{s("change Filial Norte"), s("closeup Filial Norte")}));
    EXPECT_EQ(companies.recNo(), 3);
    EXPECT_TRUE(ui::sameKey(form->company->keyValue(), data::Value(3)));

    // No row has key 99, so the control shows an empty text instead of keeping the previous
    // company's name.
    form->company->setKeyValue(data::Value(99));
    EXPECT_TRUE(form->company->shownText().isEmpty());
}

TEST_F(DataControls, LookupBoundToAFieldWritesOnlyWhileEditing)
{
    auto* bound = new ui::DBLookupComboBox(s("cxDBLookupComboBox1"), form.get(), s("TcxDBLookupComboBox"));
    bound->setListSource(&companiesDs, s("Codigo Empresa"), s("EMPRESA"));
    bound->bind(&itemsDs, s("id"));
    // A child added to a window that is already visible stays hidden until shown, and a hidden
    // control cannot take the focus.
    bound->show();
    EXPECT_EQ(bound->shownText(), s("Matriz"));
    bound->setFocus();
    uitest::key(Qt::Key_Down);
    EXPECT_EQ(bound->shownText(), s("Matriz"));
    EXPECT_EQ(items.fieldByName(s("id")).asInteger(), 1);
    items.edit();
    // One step down goes from key 1 to key 2, and the field has the new key straight away, without
    // waiting for the focus to leave.
    uitest::key(Qt::Key_Down);
    EXPECT_EQ(items.fieldByName(s("id")).asInteger(), 2);
    EXPECT_EQ(bound->shownText(), s("Filial Sul"));
}

TEST_F(DataControls, DeleteOrBackspaceEmptiesThePlainLookupAndKeepsTheListRow)
{
    for (const Qt::Key k : {Qt::Key_Delete, Qt::Key_Backspace}) {
        int changes = 0;
        form->company->onChange = [&](QObject*) { ++changes; };
        // Setting the key from code does not count as a change, so the single change expected
        // below comes from the key press.
        form->company->setKeyValue(data::Value(2));
        form->company->setFocus();
        uitest::key(k);
        EXPECT_TRUE(form->company->shownText().isEmpty()) << k;
        EXPECT_TRUE(form->company->keyValue().isNull()) << k;
        EXPECT_EQ(changes, 1) << k;
        EXPECT_EQ(companies.recNo(), 2) << "no row stands for an empty choice";
        uitest::key(k);
        EXPECT_EQ(changes, 1) << "an empty list has nothing left to empty";
    }
    // Other keys of the list still choose.
    uitest::key(Qt::Key_Down);
    EXPECT_EQ(form->company->shownText(), s("Matriz"));
}

TEST_F(DataControls, EmptyingABoundLookupClearsTheFieldOnlyWhileEditing)
{
    auto* bound = new ui::DBLookupComboBox(s("DBLookupComboBox2"), form.get());
    bound->setListSource(&companiesDs, s("Codigo Empresa"), s("EMPRESA"));
    bound->bind(&itemsDs, s("id"));
    bound->show();
    bound->setFocus();
    uitest::key(Qt::Key_Delete);
    EXPECT_EQ(bound->shownText(), s("Matriz")) << "not while the record is only browsed";
    EXPECT_EQ(items.fieldByName(s("id")).asInteger(), 1);
    items.edit();
    uitest::key(Qt::Key_Delete);
    EXPECT_TRUE(bound->shownText().isEmpty());
    // Emptying writes a null rather than 0, which would be a key like any other.
    EXPECT_TRUE(items.fieldByName(s("id")).isNull());
}

// The class name passed as third argument makes the difference: without it, as in the test above,
// Delete clears the lookup. setClearedByKeys(true) turns that behaviour on here too.
TEST_F(DataControls, TheToolkitsLookupKeepsItsChoiceOnDeleteUnlessGivenTheKeys)
{
    auto* bound = new ui::DBLookupComboBox(s("cxDBLookupComboBox1"), form.get(), s("TcxDBLookupComboBox"));
    bound->setListSource(&companiesDs, s("Codigo Empresa"), s("EMPRESA"));
    bound->bind(&itemsDs, s("id"));
    bound->show();
    // Editing is on from the start, so the choice surviving both keys cannot be put down to browse
    // state.
    items.edit();
    bound->setFocus();
    uitest::key(Qt::Key_Delete);
    uitest::key(Qt::Key_Backspace);
    EXPECT_EQ(bound->shownText(), s("Matriz"));
    EXPECT_EQ(items.fieldByName(s("id")).asInteger(), 1);
    bound->setClearedByKeys(true);
    uitest::key(Qt::Key_Backspace);
    EXPECT_TRUE(items.fieldByName(s("id")).isNull());
}

// Keys may differ in type and still match: the text 1 equals the number 1, and so does 1.0. A null
// matches another null but not 0, and a text that is no number matches no number.
TEST_F(DataControls, SameKeyComparesNumbersByValue)
{
    EXPECT_TRUE(ui::sameKey(data::Value(1), data::Value(1.0)));
    EXPECT_TRUE(ui::sameKey(data::Value(s("1")), data::Value(1)));
    EXPECT_FALSE(ui::sameKey(data::Value(s("x")), data::Value(1)));
    EXPECT_TRUE(ui::sameKey(data::Value(), data::Value()));
    EXPECT_FALSE(ui::sameKey(data::Value(), data::Value(0)));
}

} // namespace
