/*
 * Runs Query through its whole life on each backend: opening, reading and converting fields,
 * moving, editing, posting, deleting, executing and failing. Each test takes a fresh query from
 * the fixture, opens it, and then checks state, record number and field values after every kind of
 * step. Values can be assigned only between edit, insert or append and the post or cancel that
 * ends it, and several tests rest on a move posting such an edit by itself. EventLog hooks into a
 * query to show in which order its events fire and what a throwing one stops.
 */
#include "DataFixture.h"

#include "data/DataSource.h"
#include "data/StatementText.h"

#include <string>
#include <vector>

using data::DataSetState;
using data::DatabaseError;
using data::FieldType;
using data::Query;
using data::Value;

namespace datatest {
namespace {

class QueryTest : public DataFixture {};
INSTANTIATE_ON_EACH_BACKEND(QueryTest);

TEST_P(QueryTest, FieldsComeInStatementOrderAndAreFoundWithoutRegardToCase)
{
    auto q = items();
    q->open();
    EXPECT_EQ(q->fieldNames(), (QStringList{QStringLiteral("ID"), QStringLiteral("Histórico"), QStringLiteral("VALOR"),
                                            QStringLiteral("DATA"), QStringLiteral("GRUPO")}));
    // The accented letter must fold as well, Ó to ó, so a comparison that folds only ASCII would
    // fail on HISTÓRICO.
    for (const char* name : {"Histórico", "histórico", "HISTÓRICO", "hIsTóRiCo"})
        EXPECT_EQ(q->findField(QString::fromUtf8(name)), &q->field(1)) << name;
    // Case is ignored but accents are not: o does not stand for ó.
    EXPECT_EQ(q->findField(QStringLiteral("Historico")), nullptr);
    try {
        q->fieldByName(QStringLiteral("Nada"));
        FAIL() << "an unknown field was found";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Q: Field 'Nada' not found"));
    }
}


// Names alike but for case: whichever spelling is asked for, the first of them answers, as a
// case-blind search from the first column finds it.
TEST_P(QueryTest, OfNamesAlikeButForCaseTheFirstIsFound)
{
    // Quoted aliases keep their case in the engine, so three columns really do arrive under names
    // that differ only in case.
    auto q = query(QStringLiteral("SELECT ID AS \"Valor\", VALOR AS \"VALOR\", HIST AS \"valor\" FROM ITEM ORDER BY ID"));
    q->open();
    ASSERT_EQ(q->fieldCount(), 3);
    for (const char* name : {"Valor", "VALOR", "valor"})
        EXPECT_EQ(q->findField(QString::fromUtf8(name)), &q->field(0)) << name;
}
TEST_P(QueryTest, FieldTypesComeFromTheDeclaredColumnsAlsoForAnEmptyResult)
{
    // ID < 0 matches no item, so types and widths can come only from the statement's columns, not
    // from a value that was read.
    auto q = query(QStringLiteral("SELECT ID, HIST, VALOR, DATA, VALOR * 2 AS DOBRO FROM ITEM WHERE ID < 0"));
    q->open();
    ASSERT_TRUE(q->isEmpty());
    EXPECT_EQ(q->field(0).type(), FieldType::Number);
    EXPECT_EQ(q->field(1).type(), FieldType::Text);
    EXPECT_EQ(q->field(1).size(), 5);
    EXPECT_EQ(q->field(2).type(), FieldType::Number);
    EXPECT_EQ(q->field(3).type(), FieldType::DateTime);
    // An expression over a number column stays a number with no row to show it.
    EXPECT_EQ(q->field(4).type(), FieldType::Number);
    EXPECT_TRUE(q->field(2).isNull());
    // With no record to stand on, a field reads as null and its text is empty; it does not throw.
    EXPECT_EQ(q->field(2).asText(), QString());

    auto withRows = query(QStringLiteral("SELECT VALOR * 2 AS DOBRO, ID + 1 AS PROXIMO FROM ITEM ORDER BY ID"));
    withRows->open();
    EXPECT_EQ(withRows->field(0).type(), FieldType::Number);
    EXPECT_EQ(withRows->field(1).type(), FieldType::Number);
}

TEST_P(QueryTest, ConversionsAndDisplayFormats)
{
    auto q = items();
    q->open();
    data::Field& valor = q->fieldByName(QStringLiteral("VALOR"));
    data::Field& dataField = q->fieldByName(QStringLiteral("DATA"));
    // The pattern is written with a comma for grouping and a point for decimals, but the output
    // uses the decimal comma: 10.5 shows as 10,50.
    valor.setDisplayFormat(QStringLiteral(",0.00"));

    EXPECT_DOUBLE_EQ(valor.asNumber(), 10.5);
    // 10.5 gives 11, which rules out both cutting off the fraction and rounding a half to the even
    // neighbour.
    EXPECT_EQ(valor.asInteger(), 11);
    EXPECT_EQ(valor.asText(), QStringLiteral("10,5"));
    EXPECT_EQ(valor.displayText(), QStringLiteral("10,50"));
    EXPECT_EQ(dataField.asDateTime(), QDateTime(QDate(2024, 1, 31), QTime(0, 0), Qt::UTC));
    // A time of exactly midnight is left out of the text; the next record, at 10:30, shows its
    // time in full.
    EXPECT_EQ(dataField.asText(), QStringLiteral("31/01/2024"));
    EXPECT_EQ(q->field(0).asText(), QStringLiteral("1"));

    q->next();
    EXPECT_EQ(dataField.asText(), QStringLiteral("01/02/2024 10:30:00"));
    dataField.setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    // The display format shortens only displayText; the value keeps its time of day.
    EXPECT_EQ(dataField.displayText(), QStringLiteral("01/02/2024"));

    q->next(); // the row of nulls
    EXPECT_TRUE(valor.isNull());
    EXPECT_EQ(valor.asText(), QString());
    EXPECT_EQ(valor.displayText(), QString());
    // A null number reads as 0.0, so only isNull tells it from a real zero; a null date reads as
    // an invalid QDateTime.
    EXPECT_EQ(valor.asNumber(), 0.0);
    EXPECT_FALSE(dataField.asDateTime().isValid());
    EXPECT_EQ(q->field(1).asText(), QString());
}

TEST_P(QueryTest, AssignedValuesTakeTheFieldsTypeAndWidth)
{
    auto q = items();
    q->open();
    q->edit();
    data::Field& hist = q->field(1);
    data::Field& valor = q->field(2);
    data::Field& dataField = q->field(3);

    hist.setValue(QStringLiteral("abcdefgh"));
    EXPECT_EQ(hist.asText(), QStringLiteral("abcde")); // the statement's width, as the column declares
    // Empty text is stored as null, not as a text of length zero.
    hist.setText(QString());
    EXPECT_TRUE(hist.isNull());

    // Text is read with a point for thousands and a comma for decimals, so 1.234,56 becomes
    // 1234.56.
    valor.setText(QStringLiteral("1.234,56"));
    EXPECT_EQ(valor.value(), Value(1234.56));
    valor.setValue(QStringLiteral("7,5"));
    EXPECT_DOUBLE_EQ(valor.asNumber(), 7.5);
    // Text that is no number is refused before anything changes: the 7.5 assigned just above is
    // still there afterwards.
    EXPECT_THROW(valor.setText(QStringLiteral("doze")), DatabaseError);
    EXPECT_DOUBLE_EQ(valor.asNumber(), 7.5);

    dataField.setText(QStringLiteral("15/03/2024"));
    EXPECT_EQ(dataField.value(), Value(QDateTime(QDate(2024, 3, 15), QTime(0, 0), Qt::UTC)));
    EXPECT_THROW(dataField.setText(QStringLiteral("32/13/2024")), DatabaseError);
}

TEST_P(QueryTest, APaddedLiteralColumnKeepsItsWidthInMemory)
{
    // An in-memory table: the layout from a statement without rows, changes cached and never applied.
    auto q = query(QStringLiteral("SELECT '   ' conector, '          ' campo FROM DUAL WHERE 1 = 0"));
    // Set before open, so that post keeps the record in memory and sends no INSERT to DUAL.
    q->setCachedUpdates(true);
    q->open();
    // The width comes from the ten blanks of the literal. The assignments below are cut to it, so
    // a wrong width here would make their results meaningless.
    ASSERT_EQ(q->field(1).size(), 10);
    q->append();
    q->fieldByName(QStringLiteral("CONECTOR")).setValue(QStringLiteral("OU NAO"));
    q->fieldByName(QStringLiteral("Campo")).setValue(QStringLiteral("Código Empresa"));
    q->post();
    // The cut is made at three characters and keeps the blank at the end; trimming would give OU.
    EXPECT_EQ(q->field(0).asText(), QStringLiteral("OU "));
    // Width counts characters, not bytes: Código Emp is ten characters but eleven bytes in UTF-8.
    EXPECT_EQ(q->field(1).asText(), QStringLiteral("Código Emp"));
    q->close();
    q->open(); // reopening empties it
    EXPECT_TRUE(q->isEmpty());
}

TEST_P(QueryTest, AssigningInBrowseStateFailsAndDoesNotStartEditing)
{
    auto q = items();
    q->open();
    // The value has to be refused by the field itself, since nothing has called edit; state and
    // value are checked afterwards to show that neither moved.
    EXPECT_THROW(q->field(2).setValue(99), DatabaseError);
    EXPECT_EQ(q->state(), DataSetState::Browse);
    EXPECT_EQ(q->field(2).value(), Value(10.5));

    q->close();
    EXPECT_THROW(q->fieldByName(QStringLiteral("VALOR")), DatabaseError); // no fields while closed
}

TEST_P(QueryTest, NavigationAndLocate)
{
    auto q = items();
    q->open();
    EXPECT_EQ(q->recordCount(), 3);
    EXPECT_TRUE(q->bof());
    EXPECT_FALSE(q->eof());
    EXPECT_EQ(q->recNo(), 1);

    std::vector<std::int64_t> seen;
    // eof turns true only when next finds no further record, so the loop body also sees the last
    // one. The cursor then stays on record 3 rather than passing it.
    for (q->first(); !q->eof(); q->next())
        seen.push_back(q->field(0).asInteger());
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(q->recNo(), 3);

    q->prior();
    EXPECT_EQ(q->recNo(), 2);
    // moveBy returns the distance really moved: from record 2 a request for five back stops at
    // record 1 and gives -1.
    EXPECT_EQ(q->moveBy(-5), -1);
    EXPECT_TRUE(q->bof());
    // last sets eof at once, with no further next needed, unlike setRecNo, which only goes to a
    // record by its number.
    q->last();
    EXPECT_TRUE(q->eof());
    EXPECT_EQ(q->recNo(), 3);
    q->setRecNo(2);
    EXPECT_EQ(q->field(0).asInteger(), 2);

    // Several fields are separated by semicolons and pair with the values by position. The text 1
    // matches the numeric ID, so values are compared after conversion.
    EXPECT_TRUE(q->locate(QStringLiteral("grupo;ID"), {Value(1), Value(QStringLiteral("1"))}));
    EXPECT_EQ(q->recNo(), 1);
    EXPECT_TRUE(q->locate(QStringLiteral("Histórico"), {Value(QStringLiteral("DE"))}, {true, true}));
    EXPECT_EQ(q->recNo(), 2);
    // A null value looks for a null field, which here only record 3 has.
    EXPECT_TRUE(q->locate(QStringLiteral("VALOR"), {Value()}));
    EXPECT_EQ(q->recNo(), 3);
    // A search that finds nothing leaves the cursor on the record where it stood.
    EXPECT_FALSE(q->locate(QStringLiteral("ID"), {Value(42)}));
    EXPECT_EQ(q->recNo(), 3);

    auto empty = query(QStringLiteral("SELECT ID FROM ITEM WHERE ID < 0"));
    empty->open();
    EXPECT_TRUE(empty->bof());
    EXPECT_TRUE(empty->eof());
    // Record numbers start at 1, so 0 means there is no current record; bof and eof are then both
    // true.
    EXPECT_EQ(empty->recNo(), 0);
    EXPECT_TRUE(empty->field(0).isNull());
    EXPECT_THROW(empty->deleteRecord(), DatabaseError);
}

// Writes every event of a query into a list, and can make one of them throw.
struct EventLog {
    // The handlers capture this, so the log must stay where it was built, and the query must fire
    // nothing once the log is gone. Both tests using it end with the query closed. Hooking
    // replaces any handler set before.
    explicit EventLog(Query& q)
    {
        const auto hook = [this](Query::Event& e, const char* name) {
            e = [this, name](Query&) {
                // Recorded before the throw, so an event that refuses its operation still shows up
                // in the list.
                events.push_back(name);
                if (failOn == name)
                    throw data::Abort();
            };
        };
        hook(q.beforeOpen, "BeforeOpen");
        hook(q.afterOpen, "AfterOpen");
        hook(q.beforeClose, "BeforeClose");
        hook(q.afterClose, "AfterClose");
        hook(q.beforeInsert, "BeforeInsert");
        hook(q.onNewRecord, "OnNewRecord");
        hook(q.afterInsert, "AfterInsert");
        hook(q.beforeEdit, "BeforeEdit");
        hook(q.afterEdit, "AfterEdit");
        hook(q.beforePost, "BeforePost");
        hook(q.afterPost, "AfterPost");
        hook(q.beforeCancel, "BeforeCancel");
        hook(q.afterCancel, "AfterCancel");
        hook(q.beforeDelete, "BeforeDelete");
        hook(q.afterDelete, "AfterDelete");
        hook(q.beforeScroll, "BeforeScroll");
        hook(q.afterScroll, "AfterScroll");
    }
    // Hands the list over and leaves it empty, so the next call returns only what fired since this
    // one.
    std::vector<std::string> take() { return std::exchange(events, {}); }

    std::vector<std::string> events;
    std::string failOn;
};

using Strings = std::vector<std::string>;

TEST_P(QueryTest, EventsFireInTheOriginalOrder)
{
    auto q = items();
    EventLog log(*q);
    struct Step {
        const char* action;
        std::function<void(Query&)> run;
        Strings expected;
    };
    // All steps run on the same query, each starting from the state the one before left, so they
    // cannot be reordered or removed singly. A cancelled insert tells no scroll, although
    // inserting did. In the step that moves while editing, the first scroll pair belongs to first,
    // and the post events come before the second pair, which belongs to next.
    const Step steps[] = {
        {"open", [](Query& x) { x.open(); }, {"BeforeOpen", "AfterOpen", "AfterScroll"}},
        {"next", [](Query& x) { x.next(); }, {"BeforeScroll", "AfterScroll"}},
        {"edit", [](Query& x) { x.edit(); }, {"BeforeEdit", "AfterEdit"}},
        {"post", [](Query& x) { x.field(2).setValue(1); x.post(); }, {"BeforePost", "AfterPost"}},
        {"insert", [](Query& x) { x.insert(); }, {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
        {"cancel", [](Query& x) { x.cancel(); }, {"BeforeCancel", "AfterCancel"}},
        {"append and post", [](Query& x) { x.append(); x.field(0).setValue(9); x.post(); },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforePost", "AfterPost"}},
        {"delete", [](Query& x) { x.deleteRecord(); }, {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
        {"next while editing posts first",
         [](Query& x) { x.first(); x.edit(); x.field(2).setValue(5); x.next(); },
         {"BeforeScroll", "AfterScroll", "BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
        {"close", [](Query& x) { x.close(); }, {"BeforeClose", "AfterClose"}},
    };
    for (const Step& s : steps) {
        s.run(*q);
        EXPECT_EQ(log.take(), s.expected) << s.action;
    }
}

TEST_P(QueryTest, AThrowingBeforeEventStopsTheOperation)
{
    auto q = items();
    q->open();
    EventLog log(*q);

    log.failOn = "BeforePost";
    q->edit();
    q->field(2).setValue(77);
    EXPECT_THROW(q->post(), data::Abort);
    // A refused post keeps the query in Edit with 77 still in the field, so the user's input is
    // not lost.
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_EQ(q->field(2).value(), Value(77));
    EXPECT_THROW(q->next(), data::Abort); // the move posts first, and the post is refused
    EXPECT_EQ(q->recNo(), 1);
    // The edit has to end here, or the delete and insert below would start from a record still
    // being edited.
    q->cancel();

    log.failOn = "BeforeDelete";
    EXPECT_THROW(q->deleteRecord(), data::Abort);
    EXPECT_EQ(q->recordCount(), 3);

    log.failOn = "BeforeInsert";
    EXPECT_THROW(q->insert(), data::Abort);
    EXPECT_EQ(q->state(), DataSetState::Browse);
    EXPECT_EQ(q->recordCount(), 3);

    log.failOn = "BeforeOpen";
    // Closing still works, since only BeforeOpen throws now; the refused open then has to leave
    // the query closed.
    q->close();
    EXPECT_THROW(q->open(), data::Abort);
    EXPECT_FALSE(q->isActive());
}

TEST_P(QueryTest, MovingTheCursorPostsAnEditAndDropsAnUntouchedInsert)
{
    auto q = items();
    q->open();
    q->edit();
    q->field(1).setValue(QStringLiteral("novo"));
    // next posts the pending edit before it moves, which the return to the first record confirms.
    q->next();
    EXPECT_EQ(q->state(), DataSetState::Browse);
    q->first();
    EXPECT_EQ(q->field(1).asText(), QStringLiteral("novo"));

    q->insert();
    q->last(); // nothing was assigned: the new record goes away
    EXPECT_EQ(q->recordCount(), 3);

    q->append();
    // One assignment is enough to make the new record worth keeping: the move to the first record
    // now posts it, and the count goes from 3 to 4.
    q->field(0).setValue(4);
    q->first();
    EXPECT_EQ(q->recordCount(), 4);
    q->last();
    EXPECT_EQ(q->field(0).asInteger(), 4);
}

TEST_P(QueryTest, OldValueIsTheValueAsReadAndAssignmentsAreTracked)
{
    auto q = items();
    // With cached updates a post stays in memory, so the value as read remains available across
    // several posts.
    q->setCachedUpdates(true);
    q->open();
    q->edit();
    EXPECT_FALSE(q->modified());
    q->field(2).setValue(11);
    EXPECT_TRUE(q->modified());
    EXPECT_TRUE(q->field(2).assignedInEdit());
    // Tracking is per field: assigning VALOR marks the record as modified, but not the field
    // beside it.
    EXPECT_FALSE(q->field(1).assignedInEdit());
    q->post();
    EXPECT_DOUBLE_EQ(q->field(2).asNumber(), 11.0);
    EXPECT_EQ(q->field(2).oldValue(), Value(10.5));
    q->edit();
    q->field(2).setValue(12);
    q->post();
    EXPECT_EQ(q->field(2).oldValue(), Value(10.5)); // still the value as read

    q->insert();
    // An inserted record was never read, so its old value is null.
    EXPECT_TRUE(q->field(2).oldValue().isNull());
}

TEST_P(QueryTest, ChangingTheStatementClosesTheQueryAndKeepsRemainingParameterValues)
{
    auto q = query(QStringLiteral("SELECT ID FROM ITEM WHERE GRUPO = :grupo AND ID >= :minimo"));
    q->paramByName(QStringLiteral("GRUPO")).setInteger(1);
    q->paramByName(QStringLiteral("minimo")).setInteger(2);
    q->open();
    // Group 1 holds items 1 and 2, and the lower bound of 2 leaves one of them.
    EXPECT_EQ(q->recordCount(), 1);

    // The parameter is respelled Grupo and minimo disappears. The value 1 is not set again, so the
    // two records found below prove that it was carried over.
    q->setSql(QStringList{QStringLiteral("SELECT ID FROM ITEM"), QStringLiteral("WHERE GRUPO = :Grupo")});
    EXPECT_FALSE(q->isActive());
    EXPECT_EQ(q->params().names(), QStringList{QStringLiteral("Grupo")});
    q->open();
    EXPECT_EQ(q->recordCount(), 2);

    // Adds a third line to the statement text and closes the query, just as replacing the text
    // does.
    q->addSql(QStringLiteral("AND ID = 99"));
    EXPECT_FALSE(q->isActive());
    EXPECT_EQ(q->sql().size(), 3);
}

TEST_P(QueryTest, ExecSqlReturnsRowsAffected)
{
    auto q = query(QStringLiteral("UPDATE ITEM SET VALOR = :v WHERE GRUPO = :g"));
    q->paramByName(QStringLiteral("v")).setNumber(1.25);
    q->paramByName(QStringLiteral("g")).setInteger(1);
    // The count is of rows changed: both items of group 1 get 1.25, and the sum of 2.5 holds
    // because item 3 has a null VALOR, which SUM leaves out.
    EXPECT_EQ(q->execSql(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(VALOR) FROM ITEM")), Value(2.5));
}

// A block reads the number of rows its last INSERT, UPDATE or DELETE changed, and fails with an
// error of its own when it finds none; the failed block keeps none of its work.
TEST_P(QueryTest, ABlockReadsItsOwnRowCountAndRaisesItsOwnError)
{
    auto q = query(QStringLiteral("BEGIN\n"
                                  "  UPDATE ITEM SET VALOR = VALOR + 1 WHERE GRUPO = :g;\n"
                                  "  IF SQL%ROWCOUNT = 0 THEN\n"
                                  "    RAISE_APPLICATION_ERROR(-20101, 'Nenhum item do grupo');\n"
                                  "  END IF;\n"
                                  "  INSERT INTO ITEM (ID, GRUPO) VALUES (:id, SQL%ROWCOUNT);\n"
                                  "  INSERT INTO ITEM (ID, GRUPO) VALUES (:id + 1, SQL%ROWCOUNT);\n"
                                  "END;"));
    // id occurs twice in the block but is listed once, and the words after the percent signs are
    // not taken for parameters.
    EXPECT_EQ(q->params().names(), (QStringList{QStringLiteral("g"), QStringLiteral("id")}));
    q->paramByName(QStringLiteral("g")).setInteger(1);
    q->paramByName(QStringLiteral("id")).setInteger(10);
    q->execSql();
    // The first INSERT stores the count left by the UPDATE, 2. The second stores the count left by
    // the first INSERT, 1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT GRUPO FROM ITEM WHERE ID = 10")), Value(std::int64_t{2})) << "the update's rows";
    EXPECT_EQ(scalar(QStringLiteral("SELECT GRUPO FROM ITEM WHERE ID = 11")), Value(std::int64_t{1})) << "the insert's row";

    // No item belongs to group 9, so the UPDATE changes nothing and the block raises its error
    // before either INSERT.
    q->paramByName(QStringLiteral("g")).setInteger(9);
    q->paramByName(QStringLiteral("id")).setInteger(20);
    try {
        q->execSql();
        FAIL() << "a block that found no item of the group went through";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.engineText().contains(QStringLiteral("ORA-20101: Nenhum item do grupo"))) << e.text().toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE ID >= 20")), Value(std::int64_t{0}));
    // The first run raised 10.5 and 20 by 1 each, giving 32.5; the new items have no VALOR. An
    // unchanged sum shows that the failed run added nothing.
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(VALOR) FROM ITEM")), Value(32.5));
}

TEST_P(QueryTest, FailuresNameTheQueryAndTheStatementsFirstLine)
{
    auto q = query(QStringLiteral("SELECT NADA\nFROM ITEM"));
    try {
        q->open();
        FAIL() << "a bad statement opened";
    } catch (const DatabaseError& e) {
        // Only the first line of the statement goes into the message; FROM ITEM stays out.
        EXPECT_EQ(e.message(), QStringLiteral("Error opening Q: SELECT NADA"));
        // Each engine words the error its own way, and PostgreSQL folds the unquoted name to lower
        // case.
        const QString engineWords = onPostgres() ? QStringLiteral("column \"nada\" does not exist")
                                                 : QStringLiteral("no such column");
        EXPECT_TRUE(e.engineText().contains(engineWords)) << e.text().toStdString();
    }
    EXPECT_FALSE(q->isActive());

    auto role = query(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY S3CR3TPASSWORD"));
    try {
        role->execSql();
        FAIL() << "the role statement ran on a plain engine";
    } catch (const DatabaseError& e) {
        // Compared without regard to case, since an engine may quote the statement in another
        // spelling.
        EXPECT_FALSE(e.text().contains(QStringLiteral("S3CR3TPASSWORD"), Qt::CaseInsensitive)) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(QStringLiteral("KORVA_USER"))) << e.text().toStdString();
    }

    // Whatever the engine quotes of a role statement loses its password.
    const DatabaseError quoted = data::wrapError(QStringLiteral("Error executing"),
                                                 QStringLiteral("SET ROLE R IDENTIFIED BY pw123"),
                                                 DatabaseError(QStringLiteral("prepare failed"),
                                                               QStringLiteral("near \"pw123\": syntax error")));
    EXPECT_FALSE(quoted.text().contains(QStringLiteral("pw123"))) << quoted.text().toStdString();
    // A role statement is cut down to its first two words, rather than to its first line, which
    // would contain the password.
    EXPECT_EQ(quoted.message(), QStringLiteral("Error executing: SET ROLE"));

    // Built without the fixture and pointed at a database name that this test sets up nowhere, so
    // opening must throw.
    auto orphan = std::make_unique<Query>();
    orphan->setDatabaseName(QStringLiteral("Outro"));
    orphan->setSql(QStringLiteral("SELECT 1"));
    EXPECT_THROW(orphan->open(), DatabaseError);
}

} // namespace
} // namespace datatest
