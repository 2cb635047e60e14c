// The day's running number on a PostgreSQL server: given when the entry's transaction commits,
// under the day's lock for no longer than the commit, and read from the end of the day's index.

#include "EntryStatements.h"
#include "ServerTestSupport.h"

#include "server/postgres/PgConnection.h"

#include <libpq-fe.h>

#include <gtest/gtest.h>

using namespace servertest;

namespace {

std::vector<Backend> postgresIfChosen()
{
    std::vector<Backend> out;
    for (const Backend b : testbackend::chosen())
        if (b == Backend::Postgres)
            out.push_back(b);
    return out;
}

class PostgresNumbering : public testing::TestWithParam<Backend> {
protected:
    data::Value dayNumber(Session& s, int entry)
    {
        return s.value(QStringLiteral("SELECT SEQUENCIAL_DIA FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = %1")
                           .arg(entry));
    }

    DemoDatabase database_{Backend::Postgres};
};

TEST_P(PostgresNumbering, AnEntryIsNumberedAtItsCommitAndAnotherSessionDoesNotWaitForIt)
{
    Session ana(database_, QStringLiteral("ANA"));
    Session bruno(database_, QStringLiteral("BRUNO"));
    // Were the day's lock taken by the insert, Bruno's entry would wait for Ana's commit, which
    // this thread never reaches: the server gives up on it instead.
    PQclear(PQexec(static_cast<PGconn*>(bruno.connection().driver().nativeHandle()), "SET lock_timeout = '5s'"));

    ana.connection().startTransaction();
    ana.exec(insertEntry, newEntry(100, 1, day(2024, 6, 14)));
    // Its key changes before the commit: the entry is numbered under the new one.
    ana.exec(QStringLiteral("UPDATE KORVA_FIS.LANCAMENTO_CONTABIL SET ID_LANCAMENTO_CONTABIL = 200"
                            " WHERE ID_LANCAMENTO_CONTABIL = 100"));
    EXPECT_TRUE(dayNumber(ana, 200).isNull());

    ASSERT_NO_THROW(bruno.exec(insertEntry, newEntry(101, 1, day(2024, 6, 14))));
    EXPECT_EQ(dayNumber(bruno, 101).toInteger(), 1);

    ana.connection().commit();
    EXPECT_EQ(dayNumber(ana, 200).toInteger(), 2); // in the order of the commits
    EXPECT_EQ(dayNumber(bruno, 200).toInteger(), 2);
}

TEST_P(PostgresNumbering, TheDaysLastNumberIsReadFromTheEndOfItsIndex)
{
    server::pg::Connection admin(database_.conninfo(QString()));
    admin.exec(QStringLiteral("BEGIN"));
    admin.exec(QStringLiteral(
        "INSERT INTO korva_fis.lancamento_contabil (id_lancamento_contabil, sequencial_dia, codigo_empresa, data,"
        " documento, valor, origem, id_historico, data_criacao)"
        " SELECT 1000 + n, n, 1, timestamp '2024-06-14 09:00:00', 'DOC', 10, 0, 1, now() FROM generate_series(1, 300) n"));
    admin.exec(QStringLiteral(
        "INSERT INTO korva_fis.lancamento_contabil (id_lancamento_contabil, codigo_empresa, data, documento, valor,"
        " origem, id_historico, data_criacao) VALUES (2000, 1, timestamp '2024-06-14 10:00:00', 'DOC', 10, 0, 1, now())"));
    const QString rowsRead = QStringLiteral(
        "SELECT seq_tup_read + coalesce(idx_tup_fetch, 0) FROM pg_stat_xact_user_tables"
        " WHERE relid = 'korva_fis.lancamento_contabil'::regclass");
    const qint64 before = admin.query(rowsRead).text(0, 0).toLongLong();
    admin.exec(QStringLiteral("SET CONSTRAINTS ALL IMMEDIATE")); // the commit's numbering, now
    const qint64 read = admin.query(rowsRead).text(0, 0).toLongLong() - before;
    EXPECT_EQ(admin.query(QStringLiteral("SELECT sequencial_dia FROM korva_fis.lancamento_contabil"
                                         " WHERE id_lancamento_contabil = 2000"))
                  .text(0, 0),
              QStringLiteral("301"));
    EXPECT_LT(read, 20) << "the numbering read " << read << " rows of a day of 300 entries";
    admin.exec(QStringLiteral("COMMIT"));
}

INSTANTIATE_TEST_SUITE_P(Server, PostgresNumbering, testing::ValuesIn(postgresIfChosen()), testbackend::Name());
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PostgresNumbering);

} // namespace
