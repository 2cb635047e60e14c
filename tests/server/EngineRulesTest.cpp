// The server's own rules on every backend: the day's running number when two users book the
// same company and day at once, the posting control's refusal and its inconsistencies, an
// entry's items going with it, the branch rule, and the session-private tables.

#include "Engines.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <chrono>
#include <thread>

using namespace enginetest;

namespace {

// $1 is the key, $2 the company, $3 the date and $4 the document, in the order entry() returns
// them. The day's running number is left out on purpose of the column list: the server has to fill
// it in.
const QString insertEntry = QStringLiteral(
    "INSERT INTO korva_fis.lancamento_contabil (id_lancamento_contabil, id_historico, codigo_empresa, data, documento,"
    " valor, origem) VALUES ($1, 1, $2, $3, $4, 10, 0)");
// $1 is the item's key, $2 its entry, $3 the account and $4 the branch, in the order item()
// returns them. It books a debit of 10, the amount insertEntry gives its entry.
const QString insertItem = QStringLiteral(
    "INSERT INTO korva_fis.item_lancamento_contabil (id_item_lancamento, id_lancamento_contabil, tipo,"
    " codigo_conta_contabil, id_filial, valor, origem_analitica) VALUES ($1, $2, 'D', $3, $4, 10, '.')");

// The document is derived from the key, so key "100" is booked as "DOC 100" and two entries of one
// test differ in both.
Params entry(const char* key, const char* company, const char* date)
{
    return {QString::fromLatin1(key), QString::fromLatin1(company), QString::fromLatin1(date),
            QStringLiteral("DOC %1").arg(QLatin1String(key))};
}

// Without a branch the last argument holds no value and is bound as NULL.
Params item(const char* key, const char* entryKey, const char* account, Param branch = {})
{
    return {QString::fromLatin1(key), QString::fromLatin1(entryKey), QString::fromLatin1(account), branch};
}

class ServerRules : public testing::TestWithParam<Backend> {};

TEST_P(ServerRules, TwoUsersBookingTheSameCompanyAndDayAtOnceGetTheNextNumbersInTurn)
{
    // Both sessions are opened before the second thread starts, and each is then used by one
    // thread only until the join.
    const auto database = demoDatabase(GetParam());
    const auto ana = database->session(QStringLiteral("ANA"));
    const auto bruno = database->session(QStringLiteral("BRUNO"));
    // Both transactions insert at the same moment and hold their entry a while before they
    // commit: the second must count the first one's entry, not the same entries again.
    std::atomic<int> ready{0};
    // BEGIN comes before the meeting point so that both transactions are already open when the
    // inserts start. A plain BEGIN takes no write lock on SQLite, so neither user is held up
    // before reaching the other.
    const auto book = [&](EngineSession& s, const char* key) {
        s.exec(QStringLiteral("BEGIN"));
        ++ready;
        // The count only grows, and anything from 2 upwards ends the wait.
        while (ready < 2)
            std::this_thread::yield();
        s.exec(insertEntry, entry(key, "1", "2024-03-04 00:00:00"));
        // The pause keeps the first transaction open while the other one tries to insert. Without
        // it the first could commit before the second began, and the test would show nothing about
        // two bookings at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        s.exec(QStringLiteral("COMMIT"));
    };
    // An exception that leaves a thread's function ends the whole program, so each booking stores
    // its own here, ANA's at 0 and BRUNO's at 1, to be thrown again on the test's thread.
    std::exception_ptr failures[2];
    std::thread other([&] {
        try {
            book(*bruno, "101");
        } catch (...) {
            failures[1] = std::current_exception();
        }
    });
    try {
        book(*ana, "100");
    } catch (...) {
        failures[0] = std::current_exception();
        ++ready; // the other booking must not wait for this one
    }
    // The join comes before the failures are looked at: it makes the other thread's slot complete
    // to read, and rethrowing with the thread still joinable would terminate the program.
    other.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);

    const std::vector<Row> rows = ana->rows(QStringLiteral(
        "SELECT sequencial_dia, usuario_criacao FROM korva_fis.lancamento_contabil"
        " WHERE id_lancamento_contabil IN (100, 101) ORDER BY sequencial_dia"));
    // The rows are indexed below, so a missing one must stop the test here.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], QStringLiteral("4")); // after entries 1, 2 and 3 of the day
    // Had both transactions counted the same three entries, this would be 4 again instead of 5.
    EXPECT_EQ(rows[1][0], QStringLiteral("5"));
    // Either user may win the race, so only the pair of names is checked, not who got which
    // number.
    const QStringList users{rows[0][1], rows[1][1]};
    EXPECT_TRUE(users.contains(QStringLiteral("ANA")) && users.contains(QStringLiteral("BRUNO"))) << users.join(QLatin1Char(',')).toStdString();
}

TEST_P(ServerRules, AnEntryMovedToAnotherDayTakesThatDaysNextNumber)
{
    const auto database = demoDatabase(GetParam());
    const auto s = database->session(QStringLiteral("ANA"));
    // The new date carries an hour, 10:00, yet the number expected is the next one of the whole
    // day.
    s->exec(QStringLiteral("UPDATE korva_fis.lancamento_contabil SET data = $1 WHERE id_lancamento_contabil = 3"),
            {QStringLiteral("2024-03-06 10:00:00")});
    EXPECT_EQ(s->value(QStringLiteral("SELECT sequencial_dia FROM korva_fis.lancamento_contabil WHERE id_lancamento_contabil = 3")),
              QStringLiteral("4")); // after entries 7, 8 and 13 of 06/03
}

// A statement the posting control must refuse, with the refusal's full text and the row it must
// leave among the inconsistencies. Texts are held as plain pointers, so whatever they point to has
// to outlive the test run; see refusals().
struct Refusal {
    const char* name;
    const char* statement;
    Params params;
    // Expected twice: as the message of the failed statement and as descricao_erro of the recorded
    // row.
    const char* error;
    const char* company;
    const char* date;
    // The entry's key, also when the statement touches an item: deleting item 19 is recorded under
    // entry 12.
    const char* key;
    const char* document;
};

class PostingControl : public testing::TestWithParam<std::tuple<Backend, Refusal>> {};

// Follows a refusal through its whole life: the statement fails, its transaction is rolled back,
// the fault outlasts the rollback in the session, is written to the inconsistency table on
// request, and is finally cleared.
TEST_P(PostingControl, RefusesWithItsTextAndRecordsTheInconsistency)
{
    const auto& [backend, c] = GetParam();
    const auto database = demoDatabase(backend);
    const auto s = database->session(QStringLiteral("ANA"));
    // A second user's session, opened only to show that the recorded row is not visible there.
    const auto other = database->session(QStringLiteral("BRUNO"));
    const QString statement = QString::fromUtf8(c.statement);
    const QString before = s->value(QStringLiteral("SELECT count(*) FROM korva_fis.item_lancamento_contabil"));

    s->exec(QStringLiteral("BEGIN"));
    EXPECT_EQ(s->error(statement, c.params), QString::fromUtf8(c.error));
    // The rollback must come before afterRefusal(). PostgreSQL rejects further statements in a
    // transaction that has failed, and afterRefusal() sends one there.
    s->exec(QStringLiteral("ROLLBACK"));
    s->afterRefusal();
    EXPECT_EQ(s->value(QStringLiteral("SELECT count(*) FROM korva_fis.item_lancamento_contabil")), before);

    s->exec(QStringLiteral("SELECT korva_fis.pkg_inconsistencia_contabil__grava_inconsistencia()"));
    s->exec(QStringLiteral("SELECT korva_fis.pkg_inconsistencia_contabil__grava_inconsistencia()")); // adds nothing
    const std::vector<Row> rows = s->rows(QStringLiteral(
        "SELECT codigo_empresa, data, chave, especie, documento, descricao_erro FROM korva_fis.inconsistencia_contabilizacao"));
    // front() on an empty result is undefined, so the count has to hold before the row is read. It
    // also shows that the second call above added no duplicate.
    ASSERT_EQ(rows.size(), 1u);
    const Row& r = rows.front();
    EXPECT_EQ(r[0], QString::fromLatin1(c.company));
    EXPECT_EQ(r[1], QString::fromLatin1(c.date));
    EXPECT_EQ(r[2], QString::fromLatin1(c.key));
    EXPECT_EQ(r[3], QStringLiteral("LANÇAMENTO CONTÁBIL"));
    EXPECT_EQ(r[4], QString::fromUtf8(c.document));
    EXPECT_EQ(r[5], QString::fromUtf8(c.error));
    EXPECT_TRUE(other->rows(QStringLiteral("SELECT * FROM korva_fis.inconsistencia_contabilizacao")).empty());

    // The pending faults are cleared first and the table is emptied separately. Writing once more
    // then tells whether anything was still pending: a fault that survived the clearing would come
    // back as a row.
    s->exec(QStringLiteral("SELECT korva_fis.pkg_inconsistencia_contabil__zera_inconsistencia()"));
    s->exec(QStringLiteral("DELETE FROM korva_fis.inconsistencia_contabilizacao"));
    s->exec(QStringLiteral("SELECT korva_fis.pkg_inconsistencia_contabil__grava_inconsistencia()"));
    EXPECT_TRUE(s->rows(QStringLiteral("SELECT * FROM korva_fis.inconsistencia_contabilizacao")).empty());
}

// The common beginning of the closed-period refusals; the entry and date in brackets are added for
// each case.
const char* const januaryClosed = "CTB_ONLINE: período contábil fechado de 01/01/2024 a 31/01/2024 na empresa 1";

// The strings are static because each Refusal keeps only their c_str() pointers and the test
// framework holds the cases long after this function returns. As ordinary locals they would leave
// those pointers dangling.
std::vector<Refusal> refusals()
{
    // Shared by three cases: adding an item to entry 12, deleting its item 19 and deleting the
    // entry itself all report the same entry and date.
    static const std::string closedItem = std::string(januaryClosed) + " (lançamento 12, data 15/01/2024)";
    // The date reported is the one the entry would move to, 10/01/2024, not its present
    // 04/03/2024. The recorded row is expected to carry the new date as well.
    static const std::string movedEntry = std::string(januaryClosed) + " (lançamento 1, data 10/01/2024)";
    static const std::string newEntry = std::string(januaryClosed) + " (lançamento 100, data 20/01/2024)";
    return {
        {"itemInAClosedPeriod", "INSERT INTO korva_fis.item_lancamento_contabil (id_item_lancamento, id_lancamento_contabil,"
         " tipo, codigo_conta_contabil, valor, origem_analitica) VALUES (100, 12, 'D', 103, 1, '.')",
         {}, closedItem.c_str(), "1", "2024-01-15 00:00:00", "12", "TR 1"},
        {"itemOnAParentAccount", "INSERT INTO korva_fis.item_lancamento_contabil (id_item_lancamento, id_lancamento_contabil,"
         " tipo, codigo_conta_contabil, valor, origem_analitica) VALUES (100, 1, 'D', 102, 1, '.')",
         {}, "CTB_ONLINE: a conta contábil 11 (1.1 - ATIVO CIRCULANTE) possui contas filhas e não aceita lançamentos (lançamento 1)",
         "1", "2024-03-04 00:00:00", "1", "NF 1001"},
        {"itemDeletedInAClosedPeriod", "DELETE FROM korva_fis.item_lancamento_contabil WHERE id_item_lancamento = 19", {},
         closedItem.c_str(), "1", "2024-01-15 00:00:00", "12", "TR 1"},
        {"entryDeletedInAClosedPeriod", "DELETE FROM korva_fis.lancamento_contabil WHERE id_lancamento_contabil = 12", {},
         closedItem.c_str(), "1", "2024-01-15 00:00:00", "12", "TR 1"},
        {"entryMovedIntoAClosedPeriod", "UPDATE korva_fis.lancamento_contabil SET data = $1 WHERE id_lancamento_contabil = 1",
         {QStringLiteral("2024-01-10 00:00:00")}, movedEntry.c_str(), "1", "2024-01-10 00:00:00", "1", "NF 1001"},
        {"newEntryInAClosedPeriod", "INSERT INTO korva_fis.lancamento_contabil (id_lancamento_contabil, id_historico,"
         " codigo_empresa, data, documento, valor, origem) VALUES (100, 1, 1, '2024-01-20 00:00:00', 'NEW 1', 10, 0)",
         {}, newEntry.c_str(), "1", "2024-01-20 00:00:00", "100", "NEW 1"},
    };
}

// Joins the backend's name and the case's name with an underscore, which keeps the names unique,
// as the framework requires, when the same case runs on several backends.
std::string refusalName(const testing::TestParamInfo<std::tuple<Backend, Refusal>>& i)
{
    return testbackend::nameOf(std::get<0>(i.param)) + "_" + std::get<1>(i.param).name;
}

// Pairs each chosen backend with each of the six refusals, so two backends make twelve tests.
INSTANTIATE_TEST_SUITE_P(Backends, PostingControl,
                         testing::Combine(testing::ValuesIn(testbackend::chosen()), testing::ValuesIn(refusals())),
                         refusalName);

TEST_P(ServerRules, AnEntryTakesItsItemsWithIt)
{
    const auto database = demoDatabase(GetParam());
    const auto s = database->session(QStringLiteral("ANA"));
    // Only the entry is deleted here; the items have to follow by the server's own rule. The total
    // of 21 below shows that other entries kept theirs, and the flag shows that items removed this
    // way count as a change too.
    s->exec(QStringLiteral("DELETE FROM korva_fis.lancamento_contabil WHERE id_lancamento_contabil = 1"));
    EXPECT_EQ(s->value(QStringLiteral("SELECT count(*) FROM korva_fis.item_lancamento_contabil WHERE id_lancamento_contabil = 1")),
              QStringLiteral("0"));
    EXPECT_EQ(s->value(QStringLiteral("SELECT count(*) FROM korva_fis.item_lancamento_contabil")), QStringLiteral("21"));
    EXPECT_EQ(s->value(QStringLiteral("SELECT korva_fis.pkg_lancamento_contabil__v_alteracao_item_lancamento()")),
              QStringLiteral("1"));
}

TEST_P(ServerRules, ABranchCodeNamingTwoBranchesOfTheCompanyIsRefused)
{
    const auto database = demoDatabase(GetParam());
    const auto s = database->session(QStringLiteral("ANA"));
    s->exec(insertItem, item("100", "1", "103", QStringLiteral("3"))); // branch 5: only the affiliate's record
    // Alfa opens a branch of its own under the number its affiliate is booked as.
    s->exec(QStringLiteral("INSERT INTO korva_fis.filial (id_filial, codigo_empresa, codigo_empresa_filial, codigo_filial,"
                           " coligada) VALUES (4, 1, 12, 5, 0)"));
    // The same branch was accepted for item 100 a moment ago. What changed is the new branch 4,
    // which gives company 1 a second record with code 5. No transaction is open, so this failure
    // does not block the statement after it.
    EXPECT_EQ(s->error(insertItem, item("101", "1", "103", QStringLiteral("3"))),
              QStringLiteral("ORA-01427: single-row subquery returns more than one row"
                             " (the branch code names two branches of the entry's company)"));
    // Changing an existing item's branch must meet the same refusal as inserting one.
    EXPECT_EQ(s->error(QStringLiteral("UPDATE korva_fis.item_lancamento_contabil SET id_filial = 3 WHERE id_item_lancamento = 2")),
              QStringLiteral("ORA-01427: single-row subquery returns more than one row"
                             " (the branch code names two branches of the entry's company)"));
}

// Both users store a row named FILTRO without disturbing each other. One then deletes and the
// other updates, and each time the other session is checked for side effects.
TEST_P(ServerRules, SessionTablesHoldEachSessionsOwnRows)
{
    const auto database = demoDatabase(GetParam());
    const auto ana = database->session(QStringLiteral("ANA"));
    const auto bruno = database->session(QStringLiteral("BRUNO"));
    const QString insert = QStringLiteral("INSERT INTO korva.korva_session (name, c_value) VALUES ($1, $2)");
    ana->exec(insert, {QStringLiteral("FILTRO"), QStringLiteral("ana")});
    bruno->exec(insert, {QStringLiteral("FILTRO"), QStringLiteral("bruno")});
    bruno->exec(insert, {QStringLiteral("ORDEM"), QStringLiteral("bruno")});

    const QString mine = QStringLiteral("SELECT name, c_value FROM korva.korva_session ORDER BY name");
    EXPECT_EQ(ana->rows(mine), (std::vector<Row>{{QStringLiteral("FILTRO"), QStringLiteral("ana")}}));
    bruno->exec(QStringLiteral("DELETE FROM korva.korva_session WHERE name = 'FILTRO'"));
    EXPECT_EQ(bruno->rows(mine), (std::vector<Row>{{QStringLiteral("ORDEM"), QStringLiteral("bruno")}}));
    EXPECT_EQ(ana->rows(mine), (std::vector<Row>{{QStringLiteral("FILTRO"), QStringLiteral("ana")}}));
    // There is no WHERE on purpose: the update reaches whatever rows ANA can see, so BRUNO's
    // remaining row would get a value if the table were shared.
    ana->exec(QStringLiteral("UPDATE korva.korva_session SET n_value = 1"));
    EXPECT_EQ(bruno->value(QStringLiteral("SELECT count(*) FROM korva.korva_session WHERE n_value IS NOT NULL")),
              QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerRules, testing::ValuesIn(testbackend::chosen()), testbackend::Name());

} // namespace
