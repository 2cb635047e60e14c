/*
 * Drives the filter builder of a browse window through its own controls and compares the lines
 * written into the main query's statement, the criteria rows the window keeps and the entries it
 * then lists. A test shows the window, opens the builder with filter() and acts on it in a
 * callback, which has to end it by OK, Cancel, Esc or the frame; filterWith() applies whole rows
 * at once. The window, its criteria and the recorded message boxes belong to the fixture, so the
 * steps of one test build on each other.
 */
#include "FilterBuilderTestSupport.h"

#include <server/Sql.h>

#include <QCursor>

using namespace filtertest;

namespace {

// The lines that head the filter's part and the sort's part of the statement. They are compared
// literally, and counted with linesWith() where a repeated filter or sort could double them.
const char* const W = "/* Clausula WHERE */";
const char* const O = "/* Clausula ORDER BY */";

// ---- the window as the user finds it

INSTANTIATE_ON_EACH_BACKEND(FilterWindow);

TEST_P(FilterWindow, BuilderWindowControlsAndTexts)
{
    show();
    filter([&](Builder& b) {
        TF_FiltroGlobal2& f = b.b;
        EXPECT_EQ(f.caption(), u("Filtro"));
        EXPECT_EQ(f.size(), QSize(602, 309));
        EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_EQ(f.B_OK->caption(), u("&OK"));
        EXPECT_EQ(f.B_Cancela->caption(), u("&Cancela"));
        EXPECT_LT(f.B_OK->x(), f.B_Cancela->x());
        EXPECT_EQ(f.B_OK->width(), 76);
        EXPECT_EQ(f.Panel_ToolBar->height(), 37);
        EXPECT_EQ(f.Label1->text(), u("Critério de Seleção"));
        EXPECT_TRUE(f.Label1->font().bold());
        EXPECT_EQ(f.Label2->text(), u("Campo"));
        EXPECT_EQ(f.Label3->text(), u("Operador"));
        EXPECT_EQ(f.Label4->text(), u("Valor"));
        // Criteria are only inserted and deleted through the navigator. isVisibleTo asks whether a
        // button itself is hidden, whatever the state of the window around it.
        for (auto nb : {ui::NavigateButton::First, ui::NavigateButton::Prior, ui::NavigateButton::Next,
                        ui::NavigateButton::Last, ui::NavigateButton::Edit, ui::NavigateButton::Post,
                        ui::NavigateButton::Cancel})
            EXPECT_FALSE(f.DBNavigator1->button(nb)->isVisibleTo(&f));
        EXPECT_TRUE(f.DBNavigator1->button(ui::NavigateButton::Insert)->isVisibleTo(&f));
        EXPECT_TRUE(f.DBNavigator1->button(ui::NavigateButton::Delete)->isVisibleTo(&f));
        EXPECT_EQ(f.DBCtrlGrid1->rowCount(), 8);

        // Reads a list from panel 0, whose controls exist although no criterion has been entered
        // yet.
        const auto items = [&](const char* list) {
            QStringList out;
            auto* l = b.at<ui::DBComboBox>(0, list);
            for (int i = 0; i < l->count(); ++i)
                out << l->itemText(i);
            return out;
        };
        EXPECT_EQ(items("DBComboBox3"), (QStringList{u("E"), u("OU")}));
        // The fields offered are those of the main query, in its order, so a changed query needs
        // no change here.
        EXPECT_EQ(items("DBComboBox1"), window->MainTable->fieldNames());
        // The words are in alphabetical order. Other tests choose by typing a start such as INI or
        // CONT, so a new word with the same start could change what they land on.
        EXPECT_EQ(items("DBComboBox2"),
                  (QStringList{u("CONTENDO"), u("DENTRO"), u("DIFERENTE"), u("ENTRE"), u("FINALIZADO"), u("IGUAL"),
                               u("INICIADO"), u("MAIOR"), u("MAIOR IGUAL"), u("MENOR"), u("MENOR IGUAL"), u("NULO")}));
        // Left to right in a panel: connector, field, operator, value 1, value 2.
        int x = -1;
        // Starting from -1 lets the first control stand at 0; after that each has to be strictly
        // to the right of the one before. The numbers in the names do not follow the positions.
        for (const char* name : {"DBComboBox3", "DBComboBox1", "DBComboBox2", "DBEdit1", "DBEdit2"}) {
            QWidget* w = f.DBCtrlGrid1->control(0, u(name));
            EXPECT_GT(w->x(), x) << name;
            x = w->x();
        }
        EXPECT_EQ(b.at<ui::DBEdit>(0, "DBEdit2")->cursor().shape(), Qt::ForbiddenCursor);
        // The field that a newly inserted row begins with, as the next test sees in campo.
        EXPECT_EQ(f.CampoDefault, u("Número"));
        b.cancel();
    });
}

// ---- the user's way through the builder

TEST_P(FilterWindow, UserBuildsTwoCriteriaAndTheWindowListsWhatTheyChose)
{
    show();
    filter([&](Builder& b) {
        b.insertRow();
        // A new row starts complete except for its values: connector E, operator IGUAL and the
        // default field. Other tests rely on this and choose only what differs.
        EXPECT_EQ(b.b.Q_Criterio().fieldByName(u("conector")).asText(), u("E"));
        EXPECT_EQ(b.b.Q_Criterio().fieldByName(u("operador")).asText(), u("IGUAL"));
        EXPECT_EQ(b.b.Q_Criterio().fieldByName(u("campo")).asText(), u("Número"));
        b.choose(0, "DBComboBox1", "Doc");
        b.choose(0, "DBComboBox2", "INI");
        b.type(0, "DBEdit1", u("NF"));
        // The new row takes panel 0 and pushes the Documento row down to panel 1, so the choices
        // that follow address the new one as 0 again.
        b.insertRow();
        b.choose(0, "DBComboBox1", "Val");
        b.choose(0, "DBComboBox2", "MAIOR");
        b.type(0, "DBEdit1", u("800"));
        // Sets the connector of the older row, now second. The connector of the row in front is
        // not written, so OR appears before Documento.
        b.choose(1, "DBComboBox3", "OU");
        b.ok();
    });
    EXPECT_EQ(clause(), (QStringList{u(W), u("WHERE "), u("  \"Valor\" > 800"), u("OR  \"Documento\" LIKE 'NF%'")}))
        << "a row inserted goes before the current one";
    // Entries 1 and 2 have a Valor above 800; 7 comes in through the OR with its NF document
    // alone.
    EXPECT_EQ(numbers(), (QStringList{u("1"), u("2"), u("7")}));
    EXPECT_EQ(saved(), (QStringList{u("E|Valor|MAIOR|800|"), u("OU|Documento|INICIADO|NF|")}));
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
}


// ---- each operator, as written into the statement and as the server reads it

struct OperatorCase {
    const char* name;
    Row row;
    // The line that follows "WHERE ". A first row has two blanks where later rows have AND or OR.
    const char* line;
    QStringList numbers; // the entries listed
};

void PrintTo(const OperatorCase& c, std::ostream* os) { *os << c.name; }

// One row per case and a fresh fixture for each, so no case sees the clause or criteria of
// another.
class Operators : public libtest::CasesOnEachBackend<FilterWindowFixture, OperatorCase> {};

TEST_P(Operators, WriteTheirLineAndListTheMatchingEntries)
{
    show();
    const OperatorCase& c = param();
    // The row is set as a whole instead of typed, so a value keeps its outer blanks and odd
    // spellings until the builder writes it.
    filterWith({c.row});
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
    EXPECT_EQ(clause(), (QStringList{u(W), u("WHERE "), u(c.line)}));
    EXPECT_EQ(listed(), c.numbers);
}

// The fixture gives the listed entries as texts, so the expected numbers are turned into texts
// too.
QStringList nums(std::initializer_list<int> ns)
{
    QStringList out;
    for (int n : ns)
        out << QString::number(n);
    return out;
}

// The values show what is rewritten. Blanks around NF 1001 are trimmed, while .3 and +8 stay as
// typed. 6/3/2024 is padded to 06/03/2024, so that BETWEEN covers one day. In a list, a pair of
// quotes around an item is dropped and text is quoted anew. The comma splits even inside quotes:
// 'X,Y' becomes two items with one quote apiece, written '''X' and 'Y'''. NULO writes no value and
// ends in a blank; of the ten entries it leaves out only 2.
INSTANTIATE_CASES_ON_EACH_BACKEND(
    Words, Operators,
    testing::Values(
        OperatorCase{"Igual", {"E", "Documento", "IGUAL", u(" NF 1001 ")}, "  \"Documento\" = 'NF 1001'", nums({1})},
        OperatorCase{"Diferente", {"E", "Valor", "DIFERENTE", u("0")}, "  \"Valor\" <> 0",
                     nums({1, 2, 3, 4, 5, 7, 8, 12, 13})},
        OperatorCase{"Maior", {"E", "Valor", "MAIOR", u("497.12")}, "  \"Valor\" > 497.12", nums({1, 2})},
        OperatorCase{"MaiorIgual", {"E", "Valor", "MAIOR IGUAL", u("497.12")}, "  \"Valor\" >= 497.12",
                     nums({1, 2, 8})},
        OperatorCase{"Menor", {"E", "Valor", "MENOR", u("-1")}, "  \"Valor\" < -1", nums({})},
        OperatorCase{"MenorIgual", {"E", "Valor", "MENOR IGUAL", u(".3")}, "  \"Valor\" <= .3", nums({6, 13})},
        OperatorCase{"Iniciado", {"E", "Documento", "INICIADO", u("TR")}, "  \"Documento\" LIKE 'TR%'", nums({4, 12, 13})},
        OperatorCase{"Finalizado", {"E", "Documento", "FINALIZADO", u("1")}, "  \"Documento\" LIKE '%1'",
                     nums({1, 5, 8, 12})},
        OperatorCase{"ContendoDistingueMaiusculas", {"E", "Complemento", "CONTENDO", u("Transferência")},
                     "  \"Complemento\" LIKE '%Transferência%'", nums({4, 12})},
        OperatorCase{"EntreNumeros", {"E", "Valor", "ENTRE", u("100"), u("450")}, "  \"Valor\" BETWEEN 100 AND 450",
                     nums({3, 4, 5, 7})},
        OperatorCase{"EntreDatas", {"E", "Data", "ENTRE", u("06/03/2024"), u("6/3/2024")},
                     "  \"Data\" BETWEEN TO_DATE('06/03/2024', 'DD-MM-YYYY') AND TO_DATE('06/03/2024', 'DD-MM-YYYY')",
                     nums({7, 8, 13})},
        OperatorCase{"IgualData", {"E", "Data", "IGUAL", u("15/01/2024")},
                     "  \"Data\" = TO_DATE('15/01/2024', 'DD-MM-YYYY')", nums({12})},
        OperatorCase{"DentroNumeros", {"E", "Número", "DENTRO", u("1, 3,'5' ,+8")}, "  \"Número\" IN (1,3,5,+8)",
                     nums({1, 3, 5, 8})},
        OperatorCase{"DentroTextos", {"E", "Documento", "DENTRO", u("'NF 1001', AJ 7,'X,Y'")},
                     "  \"Documento\" IN ('NF 1001','AJ 7','''X','Y''')", nums({1, 3})},
        OperatorCase{"Nulo", {"E", "Alterado por", "NULO", u("")}, "  \"Alterado por\" IS NULL ",
                     nums({1, 3, 4, 5, 6, 7, 8, 12, 13})}));


// ---- rows joined by their connectors

TEST_P(FilterWindow, ConnectorsJoinTheRowsWithoutParenthesesAndTheFirstRowsIsIgnored)
{
    show();
    // The rows read A OR B AND C. Entry 1 meets A and entry 2 meets B and C. Grouped from left to
    // right, C would apply to both and entry 1 would drop out. The OU of the first row leaves no
    // trace in the clause.
    filterWith({{"OU", "Documento", "IGUAL", u("NF 1001")},
                {"OU", "Valor", "MAIOR", u("800")},
                {"E", "Número", "IGUAL", u("2")}});
    EXPECT_EQ(clause(), (QStringList{u(W), u("WHERE "), u("  \"Documento\" = 'NF 1001'"), u("OR  \"Valor\" > 800"),
                                     u("AND  \"Número\" = 2")}));
    EXPECT_EQ(listed(), (QStringList{u("1"), u("2")})) << "AND binds tighter than OR";
}

TEST_P(FilterWindow, AFieldNameIsWrittenAsTheQueryNamesItQuoted)
{
    show();
    // The name is found although its case differs, and the query's own spelling is written: Nota
    // "fiscal", with the inner quotes doubled and a pair around the whole.
    filterWith({{"E", "nota \"FISCAL\"", "IGUAL", u("NF 1001")}});
    EXPECT_EQ(clause(), (QStringList{u(W), u("WHERE "), u("  \"Nota \"\"fiscal\"\"\" = 'NF 1001'")}));
    EXPECT_EQ(listed(), QStringList{u("1")});
}

TEST_P(FilterWindow, RemovingEveryCriterionRestoresTheBaseStatement)
{
    show();
    // Taken before the first filter, so the comparison at the end covers the markers too: none may
    // remain.
    const QStringList base = window->MainTable->sql();
    filterWith({{"E", "Valor", "MAIOR", u("800")}});
    // Stops here unless the filter did narrow the list; otherwise the return to ten entries would
    // prove nothing.
    ASSERT_EQ(listed(), (QStringList{u("1"), u("2")}));
    filter([](Builder& b) {
        // The builder opens on the one saved criterion, so this leaves it without rows.
        b.deleteRow();
        b.ok();
    });
    EXPECT_EQ(window->MainTable->sql(), base);
    EXPECT_EQ(window->MainTable->recordCount(), 10);
    EXPECT_TRUE(saved().isEmpty());
    EXPECT_TRUE(answers.asked().isEmpty()) << "the navigator deletes without asking";
}

TEST_P(FilterWindow, CancelOrTheFrameChangesNothingAlsoAfterEdits)
{
    show();
    filterWith({{"E", "Valor", "MAIOR", u("800")}});
    const QStringList text = window->MainTable->sql();
    const QStringList criteria = saved();
    bool opened = false;
    // Hooked after the first filter has been applied, so that only an opening caused by the
    // cancelled builders sets the flag.
    window->MainTable->beforeOpen = [&](data::Query&) { opened = true; };
    filter([](Builder& b) {
        b.insertRow();
        // The row and its value have reached the builder's controls when Cancel comes; saved()
        // below has to show the old criteria regardless.
        b.type(0, "DBEdit1", u("5"));
        b.cancel();
    });
    filter([](Builder& b) {
        // The second builder drops the only row. Were closing by the frame to count as OK, the
        // clause would be removed.
        b.deleteRow();
        b.b.close(); // the frame's close box
    });
    EXPECT_FALSE(opened);
    EXPECT_EQ(window->MainTable->sql(), text);
    EXPECT_EQ(saved(), criteria);
    EXPECT_EQ(listed(), (QStringList{u("1"), u("2")}));
}

// ---- keys: Esc cancels wherever the focus is, Enter moves to the next field

// Presses a key in the builder as the keyboard sends it: to the focused control, or to the
// window itself when no control has the focus. The browse window's own activation, asked for
// just before Ctrl+F, may arrive after the builder's on the offscreen platform: the builder is
// made the active window first, as it is for a user looking at it.
void press(Builder& b, Qt::Key key)
{
    if (QApplication::activeWindow() != &b.b) {
        b.b.activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &b.b; }, 2000))
            << "the builder is not the active window";
    }
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    // ASSERT returns from the function it stands in, which has to be void. The caller carries on,
    // and closes() then ends the builder.
    ASSERT_NE(target, nullptr) << "no window is active";
    QTest::keyClick(target, key);
}

// Whether the builder closed after the keys; one left open is cancelled by its button, so that
// the test goes on to its checks instead of hanging.
bool closes(Builder& b)
{
    // Polls for up to two seconds, since the closing may need further events after the key has
    // been delivered.
    const bool closed = QTest::qWaitFor([&] { return !b.b.isVisible(); }, 2000);
    if (!closed)
        b.cancel();
    // The state from before the fallback is returned: a builder that had to be cancelled still
    // counts as left open.
    return closed;
}

struct EscCase {
    const char* name;
    // Where the user stands when pressing Esc, reached as the user reaches it.
    void (*reach)(Builder&);
    bool noCriteria = false; // the builder opens with no criterion: no control takes the focus
};

void PrintTo(const EscCase& c, std::ostream* os) { *os << c.name; }

class EscKey : public libtest::CasesOnEachBackend<FilterWindowFixture, EscCase> {};

TEST_P(EscKey, CancelsTheBuilderAndChangesNothing)
{
    show();
    filterWith({{"E", "Valor", "MAIOR", u("800")}});
    // Empties the criteria after the filter has been applied. The statement keeps its clause,
    // which is why entries 1 and 2 are expected in this case as well.
    if (param().noCriteria)
        setSaved({});
    // Read after the criteria may have been emptied, so that the comparison is with what the
    // builder really opened on.
    const QStringList text = window->MainTable->sql();
    const QStringList criteria = saved();
    bool opened = false;
    window->MainTable->beforeOpen = [&](data::Query&) { opened = true; };
    bool closed = false;
    filter([&](Builder& b) {
        // Some ways of getting there change rows or values first, so the checks after Esc also
        // show that those changes are dropped.
        param().reach(b);
        press(b, Qt::Key_Escape);
        closed = closes(b);
    });
    EXPECT_TRUE(closed) << "Esc left the builder open";
    EXPECT_FALSE(opened) << "the main query ran again";
    EXPECT_EQ(window->MainTable->sql(), text);
    EXPECT_EQ(saved(), criteria);
    EXPECT_EQ(listed(), (QStringList{u("1"), u("2")}));
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
}

// The case without criteria has nothing to reach and sends Esc to the window itself. The one for
// the second value chooses ENTRE first, because that field takes typing only under an operator
// that uses it.
INSTANTIATE_CASES_ON_EACH_BACKEND(
    Places, EscKey,
    testing::Values(
        EscCase{"TypingAValue", [](Builder& b) { b.type(0, "DBEdit1", u("5")); }},
        EscCase{"InTheOperatorListAfterAChoice", [](Builder& b) { b.choose(0, "DBComboBox2", "MENOR"); }},
        EscCase{"InTheFieldList", [](Builder& b) { b.choose(0, "DBComboBox1", "Doc"); }},
        EscCase{"InTheConnectorListOfANewRow",
                [](Builder& b) {
                    b.insertRow();
                    b.choose(0, "DBComboBox3", "OU");
                }},
        EscCase{"OpenedWithoutCriteriaSoNoControlHasTheFocus", [](Builder&) {}, true},
        EscCase{"AfterDeletingTheOnlyCriterion", [](Builder& b) { b.deleteRow(); }},
        EscCase{"InTheSecondValueOfABetween",
                [](Builder& b) {
                    // MAIOR, set by the test, uses one value; ENTRE opens the second field for
                    // typing.
                    b.choose(0, "DBComboBox2", "ENTRE");
                    b.type(0, "DBEdit2", u("900"));
                }}));

// Esc on an open list is the list's: it closes the list and leaves the builder open (the Esc
// that follows in the list cancels the builder, as above).
TEST_P(FilterWindow, EscOnAnOpenListClosesOnlyTheList)
{
    show();
    filterWith({{"E", "Valor", "MAIOR", u("800")}});
    bool listClosed = false;
    bool builderStayed = false;
    filter([&](Builder& b) {
        b.choose(0, "DBComboBox2", "MAIOR");
        press(b, Qt::Key_F4); // opens the list, as Alt+Down does
        // The open list is a popup window of its own, and it may appear some time after the key.
        if (QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000)) {
            // Sent straight to the popup, since press() addresses the focused control or the
            // active window.
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
            listClosed = QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 2000);
        }
        // Lets a close of the builder that the Esc may have set off take place before its state is
        // read.
        QCoreApplication::processEvents();
        // Both are needed: a builder about to end can still be visible while its result is already
        // set.
        builderStayed = b.b.isVisible() && b.b.modalResult() == ui::mrNone;
        // The modal run has to end in either outcome, but a builder already gone has no button to
        // click.
        if (b.b.isVisible())
            b.cancel();
    });
    EXPECT_TRUE(listClosed) << "the list did not open or did not close";
    EXPECT_TRUE(builderStayed) << "the Esc meant for the list ended the builder";
}

TEST_P(FilterWindow, EnterMovesToTheNextFieldHandingTheTypedValueOver)
{
    show();
    filterWith({{"E", "Valor", "MAIOR", u("800")}});
    filter([&](Builder& b) {
        b.choose(0, "DBComboBox3", "E");
        // Starts in the connector list, the leftmost control, and follows the panel's order up to
        // the first value.
        for (const char* next : {"DBComboBox1", "DBComboBox2", "DBEdit1"}) {
            press(b, Qt::Key_Return);
            EXPECT_EQ(QApplication::focusWidget(), b.at<QWidget>(0, next)) << "Enter did not move to " << next;
        }
        auto* value1 = b.at<ui::DBEdit>(0, "DBEdit1");
        // Selects the old 800 so that the typed 450 replaces it.
        QTest::keyClick(value1, Qt::Key_A, Qt::ControlModifier);
        typeText(value1, u("450"));
        press(b, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), b.at<QWidget>(0, "DBEdit2"));
        // Read from the row itself while the builder is open, before OK could hand the value over
        // in its turn.
        EXPECT_EQ(b.b.Q_Criterio().fieldByName(u("valor1")).asText().trimmed(), u("450"))
            << "the value typed was not handed over when Enter left the field";
        EXPECT_TRUE(b.b.isVisible()) << "Enter closed the builder";
        b.ok();
    });
    EXPECT_EQ(clause(), (QStringList{u(W), u("WHERE "), u("  \"Valor\" > 450")}));
    // Entry 8, at 497.12, joins 1 and 2 now that the limit is down from 800 to 450.
    EXPECT_EQ(listed(), (QStringList{u("1"), u("2"), u("8")}));
}

TEST_P(FilterWindow, CriteriaAreShownAgainUntilTheWindowCloses)
{
    show();
    filterWith({{"E", "Valor", "MAIOR", u("800")}});
    filter([](Builder& b) {
        EXPECT_EQ(b.b.Q_Criterio().recordCount(), 1);
        EXPECT_EQ(b.at<ui::DBComboBox>(0, "DBComboBox1")->currentText(), u("Valor"));
        EXPECT_EQ(b.at<ui::DBComboBox>(0, "DBComboBox2")->currentText(), u("MAIOR"));
        EXPECT_EQ(b.at<ui::DBEdit>(0, "DBEdit1")->text(), u("800"));
        b.cancel();
    });
    // Closing the window discards its criteria but not the text of its main query. After the
    // reopening the two differ: the list is still filtered, while the builder starts with no row.
    window->B_Sair->click();
    show();
    EXPECT_EQ(listed(), (QStringList{u("1"), u("2")})) << "the statement keeps its clause";
    filter([](Builder& b) {
        EXPECT_EQ(b.b.Q_Criterio().recordCount(), 0);
        b.cancel();
    });
}

// ---- the panels

TEST_P(FilterWindow, OperatorChoiceClearsTheValuesItDoesNotUse)
{
    show();
    filterWith({{"E", "Valor", "ENTRE", u("100"), u("450")}});
    filter([](Builder& b) {
        data::Query& q = b.b.Q_Criterio();
        // ENTRE uses two values and MAIOR one, so 100 stays and 450 is cleared. NULO uses none and
        // clears the 100 too, in the row as well as in the edit.
        b.choose(0, "DBComboBox2", "MAIOR");
        EXPECT_EQ(q.fieldByName(u("valor1")).asText(), u("100"));
        EXPECT_TRUE(q.fieldByName(u("valor2")).isNull());
        b.choose(0, "DBComboBox2", "NULO");
        EXPECT_TRUE(q.fieldByName(u("valor1")).isNull());
        EXPECT_TRUE(b.at<ui::DBEdit>(0, "DBEdit1")->text().isEmpty());
        b.ok();
    });
    EXPECT_EQ(clause().last(), u("  \"Valor\" IS NULL "));
    EXPECT_EQ(saved(), QStringList{u("E|Valor|NULO||")});
}

TEST_P(FilterWindow, ValueFieldsTakeTypingOnlyWhereTheOperatorUsesThem)
{
    show();
    // Panel 0 gets an operator without values and panel 1 one with two, so both states are seen
    // side by side in the same builder.
    filterWith({{"E", "Valor", "NULO", u("")}, {"E", "Valor", "ENTRE", u("1"), u("2")}});
    filter([](Builder& b) {
        auto* value1 = b.at<ui::DBEdit>(0, "DBEdit1");
        b.click(value1);
        EXPECT_TRUE(value1->isReadOnly());
        EXPECT_EQ(value1->cursor().shape(), Qt::ForbiddenCursor);
        auto* value2 = b.at<ui::DBEdit>(0, "DBEdit2");
        // A field reached by the Tab key gets no mouse event, so the lock has to come with the
        // focus.
        value2->setFocus(Qt::TabFocusReason); // entered, not clicked
        EXPECT_TRUE(value2->isReadOnly());
        QTest::keyClicks(value2, u("9"));
        EXPECT_TRUE(value2->text().isEmpty());

        auto* between1 = b.at<ui::DBEdit>(1, "DBEdit1");
        b.click(between1);
        EXPECT_FALSE(between1->isReadOnly());
        EXPECT_EQ(between1->cursor().shape(), Qt::IBeamCursor);
        auto* between2 = b.at<ui::DBEdit>(1, "DBEdit2");
        // A double click on a field not entered before: its first press must already unlock the
        // field.
        QTest::mouseDClick(between2, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_FALSE(between2->isReadOnly());
        EXPECT_EQ(between2->cursor().shape(), Qt::IBeamCursor);
        // A double click selects the word under it, so typing at once would replace the 2. With
        // the caret at the end the 0 makes it 20.
        QTest::keyClick(between2, Qt::Key_End);
        QTest::keyClicks(between2, u("0"));
        b.ok();
    });
    // Skips the marker and the "WHERE " line, leaving one line per row.
    EXPECT_EQ(clause().mid(2), (QStringList{u("  \"Valor\" IS NULL "), u("AND  \"Valor\" BETWEEN 1 AND 20")}));
}

// ---- what cannot be written is not applied

struct InvalidCase {
    const char* name;
    // The start of a list item as typed by choose(), not the full name: Val stands for Valor. The
    // same goes for operador.
    const char* campo;
    const char* operador;
    QString valor1;
    QString valor2;
    const char* message;
};

void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }

const char* const kCriterioErrado = "Erro no Critério de Seleção!";
// Compared character by character, with the line feed before the carriage return.
const char* const kDataInvalida = "Data Inválida!\n\rFormato válido : DD/MM/AAAA";

class Invalid : public libtest::CasesOnEachBackend<FilterWindowFixture, InvalidCase> {};

TEST_P(Invalid, UserIsToldAndTheWindowKeepsItsStatementRowsAndCriteria)
{
    const InvalidCase& c = param();
    show();
    // A filter is in force first, so that keeping the statement can be told from falling back to
    // the base one.
    filterWith({{"E", "Valor", "MAIOR", u("800")}});
    const QStringList text = window->MainTable->sql();
    const QStringList criteria = saved();
    filter([&](Builder& b) {
        // The faulty row goes in front of the valid one, which must not be applied by itself
        // either.
        b.insertRow();
        b.choose(0, "DBComboBox1", c.campo);
        b.choose(0, "DBComboBox2", c.operador);
        b.type(0, "DBEdit1", c.valor1);
        // An operator with one value has an empty text here, so the field is just clicked.
        b.type(0, "DBEdit2", c.valor2);
        b.ok();
    });
    // Guards the two lines below, which read the first message, and rules out a second one.
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked().at(0).text, u(c.message));
    EXPECT_EQ(answers.asked().at(0).icon, ui::MsgIcon::Error);
    EXPECT_EQ(window->MainTable->sql(), text);
    EXPECT_EQ(listed(), (QStringList{u("1"), u("2")}));
    EXPECT_EQ(saved(), criteria);
}

// The field decides the message: a Data row gives the date text, the others the general one.
// Numbers take plain digits and a decimal point, so 820,5 and 1e3 fail, as do digits of other
// scripts. With CONT on Valor the 5 is a proper number and the operator is what fails, as with INI
// on a date. 31/02/2024 has the right form but is no day of the calendar.
INSTANTIATE_CASES_ON_EACH_BACKEND(
    Values, Invalid,
    testing::Values(
        InvalidCase{"NumberWithWords", "Val", "IGUAL", u("1 OR 1=1"), u(""), kCriterioErrado},
        InvalidCase{"NumberAndStatement", "Val", "IGUAL", u("1; DELETE FROM KORVA_FIS.HISTORICO"), u(""), kCriterioErrado},
        InvalidCase{"NumberAndComment", "Val", "MAIOR", u("1--"), u(""), kCriterioErrado},
        InvalidCase{"NumberInAnotherScript", "Núm", "IGUAL", u("١٢"), u(""), kCriterioErrado},
        InvalidCase{"FullWidthDigits", "Núm", "IGUAL", u("１２"), u(""), kCriterioErrado},
        InvalidCase{"DecimalComma", "Val", "IGUAL", u("820,5"), u(""), kCriterioErrado},
        InvalidCase{"Exponent", "Val", "IGUAL", u("1e3"), u(""), kCriterioErrado},
        InvalidCase{"TwoSigns", "Val", "IGUAL", u("--1"), u(""), kCriterioErrado},
        InvalidCase{"EmptyNumber", "Val", "IGUAL", u(""), u(""), kCriterioErrado},
        InvalidCase{"BetweenWithoutSecond", "Val", "ENTRE", u("100"), u(""), kCriterioErrado},
        InvalidCase{"LikeOnANumber", "Val", "CONT", u("5"), u(""), kCriterioErrado},
        InvalidCase{"EmptyList", "Núm", "DENTRO", u(" "), u(""), kCriterioErrado},
        InvalidCase{"ListWithAWord", "Núm", "DENTRO", u("1, 2) OR (1=1"), u(""), kCriterioErrado},
        InvalidCase{"NoDate", "Data", "IGUAL", u("31/02/2024"), u(""), kDataInvalida},
        InvalidCase{"IsoDate", "Data", "IGUAL", u("2024-03-04"), u(""), kDataInvalida},
        InvalidCase{"DateAndCondition", "Data", "MAIOR", u("04/03/2024' OR '1'='1"), u(""), kDataInvalida},
        InvalidCase{"LikeOnADate", "Data", "INI", u("04/03/2024"), u(""), kDataInvalida},
        InvalidCase{"SecondDateNoDate", "Data", "ENTRE", u("04/03/2024"), u("amanhã"), kDataInvalida},
        InvalidCase{"DateInAList", "Data", "DENTRO", u("04/03/2024, 5"), u(""), kDataInvalida}));

TEST_P(FilterWindow, ADateThatIsNoDateStopsTheFilterEvenAfterAnInvalidRow)
{
    show();
    // The number row comes first and is invalid too. That only the date message appears shows that
    // the check goes on past it and that the date takes precedence.
    setSaved({{"E", "Valor", "IGUAL", u("x")}, {"E", "Data", "IGUAL", u("x")}});
    filter([](Builder& b) { b.ok(); });
    EXPECT_EQ(answers.texts(), QStringList{u(kDataInvalida)});
}

TEST_P(FilterWindow, WordsTheListsDoNotOfferMakeTheCriteriaInvalid)
{
    show();
    // An unknown operator, an empty one and an unknown connector. The X stands in the second row
    // because the connector of the first is ignored.
    for (const std::vector<Row>& rows : {std::vector<Row>{{"E", "Valor", "PARECIDO", u("1")}},
                                         std::vector<Row>{{"E", "Valor", "", u("1")}},
                                         std::vector<Row>{{"E", "Valor", "IGUAL", u("1")}, {"X", "Valor", "IGUAL", u("2")}}}) {
        // The rounds share one fixture, so an earlier message would otherwise be counted again.
        answers.clear();
        filterWith(rows);
        EXPECT_EQ(answers.texts(), QStringList{u(kCriterioErrado)});
        // All ten entries are still listed: the valid first row of the last round is not applied
        // either.
        EXPECT_EQ(window->MainTable->recordCount(), 10);
    }
}

TEST_P(FilterWindow, AFieldTheMainQueryDoesNotKnowGoesToTheErrorHandlingAndNothingIsApplied)
{
    show();
    QStringList errors;
    // The handler writes to a local of this test, so it is taken out again before that local goes
    // away.
    ui::Application::instance().setExceptionHandler(
        [&](QObject*, const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    const QStringList text = window->MainTable->sql();
    // Only stored, not applied: the error has to come from the OK below. The field lists could not
    // offer this name.
    setSaved({{"E", "Inexistente", "IGUAL", u("1")}});
    filter([](Builder& b) { b.ok(); });
    ui::Application::instance().setExceptionHandler(nullptr);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.at(0).contains(u("Field 'Inexistente' not found"))) << errors.at(0).toStdString();
    EXPECT_EQ(window->MainTable->sql(), text);
    // The criterion stays as it was, so the user would find it in the builder again.
    EXPECT_EQ(saved(), QStringList{u("E|Inexistente|IGUAL|1|")});
}


// ---- values typed by a user never change what the statement does

struct HostileCase {
    const char* name;
    QString value;
    QString literal; // as the criterion's line writes it
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class Hostile : public libtest::CasesOnEachBackend<FilterWindowFixture, HostileCase> {
protected:
    // Counts the whole table past the window and its filter, so entries that are not listed are
    // included.
    long long count(const char* table) { return session.number(u("SELECT COUNT(*) FROM ") + u(table)); }
    // Statements can be traced on the embedded engine alone; the other branch asks the server what
    // was prepared.
    bool tracing() const { return session.backend() == testbackend::Backend::Sqlite; }
};

TEST_P(Hostile, ValueIsMatchedLiterallyAndTheStatementStaysOneQueryWithItsMarkers)
{
    const HostileCase& c = param();
    // An entry whose complement is exactly the value, beside the demo entries.
    const QString quoted = QLatin1Char('\'') + QString(c.value).replace(u("'"), u("''")) + QLatin1Char('\'');
    // The quotes are doubled on a copy, because replace changes a QString in place and the case is
    // const. The number 100 lies outside the demo entries, so it identifies this one in the lists.
    session.exec(u("INSERT INTO KORVA_FIS.LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL, ID_HISTORICO, CODIGO_EMPRESA, DATA,"
                   " COMPLEMENTO, VALOR, ORIGEM) VALUES (100, 1, 1, TO_DATE('07/03/2024', 'DD/MM/YYYY'), ")
                 + quoted + u(", 1, 0)"));
    // Taken after the insertion, so that the counts at the end must be exactly the same.
    const long long entries = count("KORVA_FIS.LANCAMENTO_CONTABIL");
    const long long histories = count("KORVA_FIS.HISTORICO");
    show();
    // Started after the window has opened its query; otherwise that opening would add a third
    // statement on the entries.
    if (tracing())
        session.traceStatements();
    if (c.value.contains(QLatin1Char('\n')))
        filterWith({{"E", "Complemento", "IGUAL", c.value}}); // no key types a line break
    else
        filter([&](Builder& b) {
            b.insertRow();
            // The operator is left at the IGUAL of a new row.
            b.choose(0, "DBComboBox1", "Com");
            b.type(0, "DBEdit1", c.value);
            b.ok();
        });
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
    EXPECT_EQ(clause(), (QStringList{u(W), u("WHERE "), u("  \"Complemento\" = ") + c.literal}));
    EXPECT_EQ(listed(), QStringList{u("100")});
    // Queries only: the criteria tables, then the test query and the main query, which is the
    // test query without its false condition. The statements are read from the embedded
    // engine's trace, on the server from what the connection prepared there.
    if (tracing()) {
        for (const QString& ran : session.traced())
            EXPECT_TRUE(ran.trimmed().startsWith(u("SELECT"), Qt::CaseInsensitive)) << ran.toStdString();
        const QStringList onEntries = session.traced().filter(u("LANCAMENTO_CONTABIL"));
        // One test run and one real run. The filter on the table name leaves out the statements
        // that read the criteria.
        ASSERT_EQ(onEntries.size(), 2) << session.traced().join(u("\n")).toStdString();
        // The added condition is false for every row, so the server checks the whole statement
        // without returning an entry.
        EXPECT_EQ(onEntries.at(0), onEntries.at(1) + u(" AND 1 = 0"));
    } else {
        // The pattern is tied to the start of a statement, so a DELETE inside a quoted value does
        // not match. An empty result means that none was found.
        EXPECT_EQ(preparedMatching(u("^\\s*(insert|update|delete|merge|create|drop|alter|truncate)")), QString());
    }
    EXPECT_EQ(count("KORVA_FIS.LANCAMENTO_CONTABIL"), entries);
    EXPECT_EQ(count("KORVA_FIS.HISTORICO"), histories);

    // A sort and the filter again: still one marker of each, the same criterion, the same entry.
    clickTitle(1);
    // OK without a change writes the clause again from the saved criterion, now with an ordering
    // behind it.
    filter([](Builder& b) { b.ok(); });
    EXPECT_EQ(linesWith(W), 1);
    EXPECT_EQ(linesWith(O), 1);
    // The base statement takes the first six lines; the filter's part and then the sort's follow.
    EXPECT_EQ(window->MainTable->sql().mid(6),
              (QStringList{u(W), u("WHERE "), u("  \"Complemento\" = ") + c.literal, u(O), u("ORDER BY \"Documento\"")}));
    EXPECT_EQ(listed(), QStringList{u("100")});
}

INSTANTIATE_CASES_ON_EACH_BACKEND(
    Values, Hostile,
    testing::Values(
        HostileCase{"Quote", u("O'Brien"), u("'O''Brien'")},
        HostileCase{"AlwaysTrue", u("' OR 1=1 --"), u("''' OR 1=1 --'")},
        HostileCase{"SecondStatement", u("x'); DELETE FROM KORVA_FIS.HISTORICO; --"),
                    u("'x''); DELETE FROM KORVA_FIS.HISTORICO; --'")},
        HostileCase{"Backslash", u("\\'; --"), u("'\\''; --'")},
        HostileCase{"CommentAround", u("*/ OR 1=1 /*"), u("'*/ OR 1=1 /' || '*'")},
        HostileCase{"WhereMarker", u("/* Clausula WHERE */"), u("'/' || '* Clausula WHERE */'")},
        HostileCase{"OrderByMarker", u("/* Clausula ORDER BY */"), u("'/' || '* Clausula ORDER BY */'")},
        HostileCase{"Parameters", u(":EMPRESA :\"X\" ::1"), u("':EMPRESA :\"X\" ::1'")},
        HostileCase{"DoubleQuotes", u("\"Valor\" > 0"), u("'\"Valor\" > 0'")},
        HostileCase{"LineBreak", u("a\nOR 1 = 1"), u("'a\nOR 1 = 1'")},
        HostileCase{"Unicode", u("Ação “aspas” ’ 日本語 ‘x’"), u("'Ação “aspas” ’ 日本語 ‘x’'")},
        HostileCase{"FortyQuotes", QString(40, QLatin1Char('\'')), u("'") + QString(80, QLatin1Char('\'')) + u("'")},
        HostileCase{"FortyCharacters", u("1234567890' OR ''='' OR 'x'='x/*-- ;--;;"),
                    u("'1234567890'' OR ''''='''' OR ''x''=''x/' || '*-- ;--;;'")}));


// ---- the filter and the column sort share the statement's layout

TEST_P(FilterWindow, FilterAndSortInAnyOrderKeepOneMarkerOfEachAndTheirOwnLines)
{
    show();
    const QStringList base = window->MainTable->sql();
    const QStringList criterion{u(W), u("WHERE "), u("  \"Valor\" > 100")};
    const QStringList byDocument{u(O), u("ORDER BY \"Documento\"")};
    const QStringList byValue{u(O), u("ORDER BY \"Valor\"")};

    // Title 1 sorts by Documento and title 3 by Valor. Here the sort comes first, so the filter
    // has to put its lines in front of an ordering already there.
    clickTitle(1);
    filterWith({{"E", "Valor", "MAIOR", u("100")}});
    EXPECT_EQ(clause(), criterion + byDocument) << "the ordering follows the new clause unchanged";
    // Ordered by document. Entry 7 is missing because its Valor is exactly 100 and the comparison
    // is strict.
    EXPECT_EQ(numbers(), (QStringList{u("3"), u("8"), u("1"), u("2"), u("4"), u("5")}));

    clickTitle(3);
    EXPECT_EQ(clause(), criterion + byValue);
    filter([](Builder& b) { b.ok(); });
    EXPECT_EQ(clause(), criterion + byValue);
    // Without criteria the WHERE marker goes along with its lines, while the ordering stays.
    filterWith({});
    EXPECT_EQ(clause(), byValue);
    clickTitle(1);
    // A sort on an unfiltered statement writes the WHERE marker as well, with no condition under
    // it. The next filter must use that marker and not add another.
    EXPECT_EQ(clause(), QStringList{u(W)} + byDocument);
    filterWith({{"E", "Valor", "MAIOR", u("100")}});
    EXPECT_EQ(clause(), criterion + byDocument);

    // Filters and sorts by turns, over three titles, so that a marker or line left behind in any
    // round would add up and show in the counts.
    for (int i = 0; i < 3; ++i) {
        filterWith({{"E", "Valor", "MENOR", u("1000")}});
        clickTitle(i);
        clickTitle(3);
        filter([](Builder& b) { b.ok(); });
    }
    EXPECT_EQ(linesWith(W), 1);
    EXPECT_EQ(linesWith(O), 1);
    EXPECT_EQ(window->MainTable->sql().mid(0, 6), base);
    EXPECT_EQ(clause(), (QStringList{u(W), u("WHERE "), u("  \"Valor\" < 1000")}) + byValue);
    // Ascending by Valor: 6 leads and 8, at 497.12, comes just before 2, which lies above 800.
    // Entry 1 is absent, being at 1000 or more.
    EXPECT_EQ(numbers(), (QStringList{u("6"), u("13"), u("12"), u("7"), u("3"), u("4"), u("5"), u("8"), u("2")}));
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
}

// ---- the main query's parameters

TEST_P(FilterWindow, TestQueryAndMainQueryRunWithTheMainQuerysParameterValues)
{
    // Set before the window opens, so that its first run already uses company 2.
    window->MainTable->paramByName(u("EMPRESA")).setInteger(2);
    show();
    QList<data::Value> tested;
    filter([&](Builder& b) {
        EXPECT_EQ(b.b.ParametersValues.size(), 1u);
        // The value is read at the moment the test query opens. The hook is set in here because
        // that query belongs to the builder, which exists only while it is shown.
        b.b.QryTeste->beforeOpen = [&](data::Query& q) { tested << q.paramByName(u("EMPRESA")).value(); };
        b.insertRow();
        b.choose(0, "DBComboBox1", "Val");
        b.choose(0, "DBComboBox2", "MAIOR");
        b.type(0, "DBEdit1", u("0"));
        b.ok();
    });
    // The test query must have run once, no more and no less, before its value is looked at.
    ASSERT_EQ(tested.size(), 1);
    EXPECT_EQ(tested.at(0).toInteger(), 2);
    EXPECT_EQ(window->MainTable->paramByName(u("EMPRESA")).value().toInteger(), 2);
    // Entries 9 and 10 occur in none of the lists above, which hold entries for the default
    // parameter value. Seeing them shows that the main query also ran with 2.
    EXPECT_EQ(listed(), (QStringList{u("9"), u("10")}));
}

} // namespace
