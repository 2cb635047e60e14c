// What the server does with the journal tables on its own: the day's running number and the
// creating user, the items of a deleted entry, and the posting control "CTB_ONLINE".

#include "EntryStatements.h"
#include "ServerTestSupport.h"

#include "data/DatabaseError.h"
#include "journal/LancamentoStatements.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace servertest;

namespace {

// The row is found by its old key, which lets the same statement change the key. The altering user
// and time are not bound: the server fills them from the session and its own clock.
const QString updateEntry = QStringLiteral(
    "UPDATE /*PRG #4827*/ KORVA_FIS.LANCAMENTO_CONTABIL SET ID_LANCAMENTO_CONTABIL = :ID_LANCAMENTO_CONTABIL,\n"
    " CODIGO_EMPRESA = :\"Código Empresa\", DATA = :\"Data\", DOCUMENTO = :\"Documento\",\n"
    " USUARIO_ALTERACAO = TRIM(USER), DATA_ALTERACAO = SYSDATE\n"
    " WHERE ID_LANCAMENTO_CONTABIL = :OLD_ID_LANCAMENTO_CONTABIL");

const QString deleteEntry = QStringLiteral(
    "delete from /*PRG #4827*/ KORVA_FIS.LANCAMENTO_CONTABIL where ID_LANCAMENTO_CONTABIL = :OLD_ID_LANCAMENTO_CONTABIL");

const QString recordInconsistencies = QStringLiteral(
    "BEGIN  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;");
// Two steps are needed: the procedure forgets the refusals the session has collected, and the
// DELETE empties the table they were recorded in. With the DELETE alone, the next recording could
// bring them back.
const QString clearInconsistencies = QStringLiteral(
    "BEGIN  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;");
// The added column repeats the start of the error text, cut at 250 characters, after the table's
// own columns.
const QString inconsistencies = QStringLiteral(
    "select i.*,\n       substr(i.descricao_erro, 1, 250) descricao\n  from korva_fis.inconsistencia_contabilizacao i\n"
    "order by i.data,\n         i.especie");

// Table and condition are pasted into the statement as they stand, so pass fixed text only. The
// condition cannot be left out; "1 = 1" counts the whole table.
qint64 count(Session& s, const QString& table, const QString& where)
{
    return s.value(QStringLiteral("SELECT COUNT(*) N FROM %1 WHERE %2").arg(table, where)).toInteger();
}

struct DayNumberCase {
    const char* name;
    double company;
    int month, dayOfMonth;
    qint64 expected;
};

class DayNumber : public testbackend::CasesOnEachBackend<DayNumberCase> {};

// No transaction is opened, so the insert is committed by the time the row is read. That matters
// on PostgreSQL, where the number is given at the commit. The login is written in lower case and
// must be stored as BRUNO.
TEST_P(DayNumber, ANewEntryTakesTheNextNumberOfItsCompanyAndDayAndTheSessionUser)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("bruno"));
    const auto& c = param();
    ASSERT_EQ(s.exec(insertEntry, newEntry(100, c.company, day(2024, c.month, c.dayOfMonth))), 1);
    const Row row = s.rows(QStringLiteral(
        "SELECT SEQUENCIAL_DIA, USUARIO_CRIACAO FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 100")).at(0);
    EXPECT_EQ(row.at(0).toInteger(), c.expected);
    EXPECT_EQ(row.at(1).toText(), QStringLiteral("BRUNO"));
}

// Numbers run per company and per day. On 4 March company 1 already has three entries, so the new
// one gets 4, while company 2 has one and gets 2. On 20 March there are none, so counting starts
// at 1.
INSTANTIATE_CASES_ON_EACH_BACKEND(Days, DayNumber, testing::Values(DayNumberCase{"afterThreeOfTheDay", 1, 3, 4, 4},
                                         DayNumberCase{"otherCompanySameDay", 2, 3, 4, 2},
                                         DayNumberCase{"emptyDay", 1, 3, 20, 1}));

class EntryUpdate : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(EntryUpdate);

TEST_P(EntryUpdate, StampsTheAlteringUserAndRenumbersOnAnotherDay)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    Bindings moved = newEntry(3, 1, day(2024, 3, 6));
    // Keeps the first four bindings, which have to be the key, company, date and document that
    // updateEntry names. This relies on the order in which newEntry lists them.
    moved.erase(moved.begin() + 4, moved.end()); // the update names none of the rest
    // Old and new key are both 3, so the entry only changes its day.
    moved.emplace_back(QStringLiteral("OLD_ID_LANCAMENTO_CONTABIL"), 3.0);
    ASSERT_EQ(s.exec(updateEntry, moved), 1);
    const Row row = s.rows(QStringLiteral(
        "SELECT SEQUENCIAL_DIA, USUARIO_ALTERACAO, DATA_ALTERACAO FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 3")).at(0);
    EXPECT_EQ(row.at(0).toInteger(), 4); // after entries 7, 8 and 13 of 06/03
    EXPECT_EQ(row.at(1).toText(), QStringLiteral("ANA"));
    EXPECT_TRUE(row.at(2).toDateTime().isValid());
}

class EntryDelete : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(EntryDelete);

// The statement names only the entry table, so the items disappear by the server's own doing. The
// rollback half shows that this belongs to the caller's transaction: the count goes from 2 to 0
// and back to 2. Only then is the delete repeated and committed.
TEST_P(EntryDelete, TakesItsItemsInTheSameTransaction)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    const QString itemsOfEntry1 = QStringLiteral("ID_LANCAMENTO_CONTABIL = 1");
    ASSERT_EQ(count(s, QStringLiteral("KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"), itemsOfEntry1), 2);

    s.connection().startTransaction();
    EXPECT_EQ(s.exec(deleteEntry, {{QStringLiteral("OLD_ID_LANCAMENTO_CONTABIL"), 1.0}}), 1);
    EXPECT_EQ(count(s, QStringLiteral("KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"), itemsOfEntry1), 0);
    s.connection().rollback();
    EXPECT_EQ(count(s, QStringLiteral("KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"), itemsOfEntry1), 2);

    s.connection().startTransaction();
    s.exec(deleteEntry, {{QStringLiteral("OLD_ID_LANCAMENTO_CONTABIL"), 1.0}});
    s.connection().commit();
    EXPECT_EQ(count(s, QStringLiteral("KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"), itemsOfEntry1), 0);
    // The demo has 23 items and entry 1 owned two of them, so 21 shows that no other entry lost
    // any.
    EXPECT_EQ(count(s, QStringLiteral("KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"), QStringLiteral("1 = 1")), 21);
}

// Each case is a posting the control refuses; the error names the fault after "CTB_ONLINE".
struct RefusalCase {
    const char* name;
    // A function rather than a statement, because the cases are built before any test has a
    // database; it runs later on the session the test opens.
    std::function<void(Session&)> post;
    const char* fault;
};

class PostingControl : public testbackend::CasesOnEachBackend<RefusalCase> {};

// Both tables are counted before the posting and again after the refusal, through the same
// session, so rows it had written but not committed would show up too.
TEST_P(PostingControl, RefusesWithCtbOnlineAndChangesNothing)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    const qint64 items = count(s, QStringLiteral("KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"), QStringLiteral("1 = 1"));
    const qint64 entries = count(s, QStringLiteral("KORVA_FIS.LANCAMENTO_CONTABIL"), QStringLiteral("1 = 1"));
    try {
        param().post(s);
        // FAIL() records the failure and returns from the test, so an accepted posting never
        // reaches the checks below.
        FAIL() << "the posting was accepted";
    } catch (const data::DatabaseError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("CTB_ONLINE"))) << e.text().toStdString();
        // The fault is only a part of the message and holds accented letters, so it is decoded as
        // UTF-8 before the search.
        EXPECT_TRUE(e.text().contains(QString::fromUtf8(param().fault))) << e.text().toStdString();
    }
    EXPECT_EQ(count(s, QStringLiteral("KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"), QStringLiteral("1 = 1")), items);
    EXPECT_EQ(count(s, QStringLiteral("KORVA_FIS.LANCAMENTO_CONTABIL"), QStringLiteral("1 = 1")), entries);
}

// Each item case breaks one rule only, so the fault found is the one meant. Entry 12 lies in the
// closed January but 1101 is a leaf account; entry 1 lies in an open period but account 11 has
// accounts below it.
INSTANTIATE_CASES_ON_EACH_BACKEND(Faults, PostingControl, testing::Values(
        RefusalCase{"itemIntoClosedPeriod", [](Session& s) { s.exec(insertItem, newItem(900, 12, 1, 1101)); },
                    "período contábil fechado de 01/01/2024 a 31/01/2024"},
        RefusalCase{"itemToParentAccount", [](Session& s) { s.exec(insertItem, newItem(900, 1, 1, 11)); },
                    "conta contábil 11 (1.1 - ATIVO CIRCULANTE) possui contas filhas"},
        RefusalCase{"itemOfClosedPeriodChanged",
                    [](Session& s) {
                        // Changing nothing but the value is enough to be refused when the item's
                        // entry lies in a closed period.
                        s.exec(QStringLiteral("UPDATE KORVA_FIS.ITEM_LANCAMENTO_CONTABIL SET VALOR = 61 WHERE ID_ITEM_LANCAMENTO = 19"));
                    },
                    "período contábil fechado"},
        RefusalCase{"entryOfClosedPeriodDeleted",
                    [](Session& s) { s.exec(deleteEntry, {{QStringLiteral("OLD_ID_LANCAMENTO_CONTABIL"), 12.0}}); },
                    "período contábil fechado"},
        RefusalCase{"entryMovedIntoClosedPeriod",
                    [](Session& s) {
                        // 31 January is the last day of the closed period, so this also checks
                        // that the end day counts as closed. The message names the new date, not
                        // the one the entry is moved from.
                        Bindings b = newEntry(6, 1, day(2024, 1, 31));
                        b.erase(b.begin() + 4, b.end());
                        b.emplace_back(QStringLiteral("OLD_ID_LANCAMENTO_CONTABIL"), 6.0);
                        s.exec(updateEntry, b);
                    },
                    "lançamento 6, data 31/01/2024"},
        RefusalCase{"newEntryInClosedPeriod", [](Session& s) { s.exec(insertEntry, newEntry(100, 1, day(2024, 1, 2))); },
                    "período contábil fechado"}));

class PostingFreely : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(PostingFreely);

// The counterpart of PostingControl: it shows that the control does not refuse too much. The
// period is closed per company, and entry 1 accepts an item once the account is a leaf.
TEST_P(PostingFreely, OtherCompaniesAndOpenDaysPostFreely)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    EXPECT_EQ(s.exec(insertEntry, newEntry(100, 2, day(2024, 1, 15))), 1); // January is closed for company 1 only
    EXPECT_EQ(s.exec(insertItem, newItem(900, 100, 2, 1101)), 1);
    EXPECT_EQ(s.exec(insertItem, newItem(901, 1, 1, 1101)), 1);
}

class Inconsistencies : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(Inconsistencies);

TEST_P(Inconsistencies, RecordedForTheRefusedPostingListedThenCleared)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    Session other(db, QStringLiteral("BRUNO"));
    // This one insert breaks two rules at once: entry 12 lies in the closed January and account 11
    // has accounts below it. Each fault must get a row of its own.
    EXPECT_THROW(s.exec(insertItem, newItem(900, 12, 1, 11)), data::DatabaseError);

    s.exec(recordInconsistencies);
    const auto rows = s.rows(inconsistencies);
    ASSERT_EQ(rows.size(), 2u); // closed period and parent account
    const QStringList names = s.fieldNames(inconsistencies);
    ASSERT_EQ(names.size(), 7) << names.join(QLatin1Char(',')).toStdString();
    // Looks a column up by name without regard to case, so the checks do not depend on how a
    // server spells its column names. An unknown name gives one past the last index, which is no
    // valid column.
    const auto col = [&](const char* name) {
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return static_cast<std::size_t>(i);
        return static_cast<std::size_t>(names.size());
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.at(col("CODIGO_EMPRESA")).toInteger(), 1);
        // Date, key and document describe the entry the item was meant for: the key below is 12,
        // not the refused item's 900.
        EXPECT_EQ(r.at(col("DATA")).toDateTime(), day(2024, 1, 15));
        EXPECT_EQ(r.at(col("CHAVE")).toInteger(), 12);
        EXPECT_EQ(r.at(col("ESPECIE")).toText(), QStringLiteral("LANÇAMENTO CONTÁBIL"));
        EXPECT_EQ(r.at(col("DOCUMENTO")).toText(), QStringLiteral("TR 1"));
        EXPECT_TRUE(r.at(col("DESCRICAO_ERRO")).toText().startsWith(QStringLiteral("CTB_ONLINE: ")));
        EXPECT_EQ(r.at(col("DESCRICAO")).toText(), r.at(col("DESCRICAO_ERRO")).toText().left(250));
    }
    // Recording twice adds nothing; another session sees none of it.
    s.exec(recordInconsistencies);
    EXPECT_EQ(s.rows(inconsistencies).size(), 2u);
    EXPECT_TRUE(other.rows(inconsistencies).empty());

    s.exec(clearInconsistencies);
    EXPECT_TRUE(s.rows(inconsistencies).empty());
    // Recording again after the clearing must find nothing, which shows that the collected
    // refusals are gone and not just the rows of the table.
    s.exec(recordInconsistencies);
    EXPECT_TRUE(s.rows(inconsistencies).empty());
}

// A refused posting of a new entry, written as the edit window writes one: inside a transaction
// that the refusal rolls back, taking the refused rows with it. The report lists the same rows
// on both engines, the new entry's document included, though it was never stored.
struct RefusedNewEntryCase {
    const char* name;
    std::function<void(Session&)> post; // runs inside the transaction, throws the refusal
    // All rows joined as text, so a missing, extra or differently worded row fails the comparison.
    const char* report;                 // company|date|key|kind|document|error, one row
};

class RefusedNewEntry : public testbackend::CasesOnEachBackend<RefusedNewEntryCase> {};

// The order is the point: the refusal comes first, then the rollback, and only then the recording.
// What the session knows of the refusal therefore has to outlive the transaction in which it
// happened.
TEST_P(RefusedNewEntry, IsReportedWithItsDocumentAfterTheRollback)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    s.connection().startTransaction();
    EXPECT_THROW(param().post(s), data::DatabaseError);
    s.connection().rollback();
    // With the entry shown to be gone, the document in the report cannot have been read from the
    // entry table.
    EXPECT_EQ(count(s, QStringLiteral("KORVA_FIS.LANCAMENTO_CONTABIL"), QStringLiteral("ID_LANCAMENTO_CONTABIL = 100")), 0);

    s.exec(recordInconsistencies);
    QStringList listed;
    // The date is formatted by the statement itself, so its text does not hang on a server's or
    // session's default date format.
    for (const Row& r : s.rows(QStringLiteral(
             "SELECT CODIGO_EMPRESA, TO_CHAR(DATA, 'DD/MM/YYYY HH24:MI:SS'), CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO"
             " FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO"))) {
        QStringList fields;
        for (const data::Value& v : r)
            fields << v.toText();
        listed << fields.join(QLatin1Char('|'));
    }
    EXPECT_EQ(listed.join(QLatin1Char('\n')).toStdString(), param().report);
}

// In the first case the entry itself is refused. In the second the entry goes in, since 11 March
// is open, and its item on parent account 11 is refused; the report still carries key 100 and DOC
// 100, those of the entry.
INSTANTIATE_CASES_ON_EACH_BACKEND(Postings, RefusedNewEntry, testing::Values(
        RefusedNewEntryCase{"inAClosedPeriod",
                            [](Session& s) { s.exec(insertEntry, newEntry(100, 1, day(2024, 1, 2))); },
                            "1|02/01/2024 00:00:00|100|LANÇAMENTO CONTÁBIL|DOC 100|CTB_ONLINE: período contábil "
                            "fechado de 01/01/2024 a 31/01/2024 na empresa 1 (lançamento 100, data 02/01/2024)"},
        // The item is refused on its own; the entry it belonged to goes with the rollback after.
        RefusedNewEntryCase{"itsItemOnAParentAccount",
                            [](Session& s) {
                                s.exec(insertEntry, newEntry(100, 1, day(2024, 3, 11)));
                                s.exec(insertItem, newItem(900, 100, 1, 11));
                            },
                            "1|11/03/2024 00:00:00|100|LANÇAMENTO CONTÁBIL|DOC 100|CTB_ONLINE: a conta contábil 11 "
                            "(1.1 - ATIVO CIRCULANTE) possui contas filhas e não aceita lançamentos (lançamento 100)"}));

class PeriodTotals : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(PeriodTotals);

// The third total is the second less the first: 3867.92 - 3657.92 = 210.00. The comparison allows
// only the last few bits of a double to differ, so a sum that gathers rounding errors over many
// items could fail.
TEST_P(PeriodTotals, SumTheCompanysItemsOfThePeriodExactly)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    const QString totals = lancamento::sql::periodTotals().join(QLatin1Char('\n'));
    // Branch 0 stands for all branches of the company, as in the allBranches case of the branch
    // selector.
    const Bindings march = {{QStringLiteral("DATA_INICIAL"), day(2024, 3, 1)},
                            {QStringLiteral("DATA_FINAL"), day(2024, 3, 31)},
                            {QStringLiteral("empresa"), 1.0},
                            {QStringLiteral("ID_FILIAL"), 0.0}};
    const Row row = s.rows(totals, march).at(0);
    EXPECT_DOUBLE_EQ(row.at(0).toNumber(), 3657.92);
    EXPECT_DOUBLE_EQ(row.at(1).toNumber(), 3867.92);
    EXPECT_DOUBLE_EQ(row.at(2).toNumber(), 210.0);
}

} // namespace
