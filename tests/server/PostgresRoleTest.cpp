// The role on a PostgreSQL server: korva_user is a real role whose password only the server
// checks against its salted hash; a login that takes the role without it sees and writes no
// row, and the password shows in no error and in no statement the server lists.

#include "Engines.h"
#include "ServerTestSupport.h"

#include "server/postgres/PgConnection.h"

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <memory>

using namespace enginetest;

namespace {

// One statement through libpq; the error's whole text when it fails, else empty.
QString run(server::pg::Connection& c, const QString& text, const QStringList& params = {})
{
    std::vector<QByteArray> storage;
    std::vector<const char*> values;
    storage.reserve(static_cast<std::size_t>(params.size()));
    for (const QString& p : params) {
        storage.push_back(p.toUtf8());
        values.push_back(storage.back().constData());
    }
    std::unique_ptr<PGresult, void (*)(PGresult*)> r(
        PQexecParams(c.handle(), text.toUtf8().constData(), static_cast<int>(values.size()), nullptr, values.data(),
                     nullptr, nullptr, 0),
        PQclear);
    const ExecStatusType status = PQresultStatus(r.get());
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        return QString();
    return QString::fromUtf8(PQresultErrorMessage(r.get()));
}

QString single(server::pg::Connection& c, const QString& text)
{
    return c.query(text).text(0, 0);
}

class PostgresRole : public testing::TestWithParam<Backend> {
protected:
    // A login's connection; the administrator's (the PG* environment's user) without one.
    std::unique_ptr<server::pg::Connection> connect(const QString& login = QString()) const
    {
        return std::make_unique<server::pg::Connection>(database_.conninfo(login));
    }

    servertest::DemoDatabase database_{Backend::Postgres};
};

TEST_P(PostgresRole, ALoginWithoutTheRoleReachesNoTable)
{
    auto ana = connect(QStringLiteral("ana"));
    run(*ana, QStringLiteral("SELECT public.korva_session_start('ana', 1)"));
    EXPECT_TRUE(run(*ana, QStringLiteral("SELECT count(*) FROM korva_fis.lancamento_contabil"))
                    .contains(QStringLiteral("permission denied")));
    EXPECT_TRUE(run(*ana, QStringLiteral("SELECT * FROM korva_server.role_password")).contains(QStringLiteral("permission denied")));
    EXPECT_TRUE(run(*ana, QStringLiteral("SELECT korva.pkg_korva__get_empresa()")).contains(QStringLiteral("permission denied")));
}

TEST_P(PostgresRole, TakingTheRoleWithoutThePasswordShowsAndWritesNothing)
{
    auto ana = connect(QStringLiteral("ana"));
    ASSERT_EQ(run(*ana, QStringLiteral("SELECT public.korva_session_start('ana', 1)")), QString());
    ASSERT_EQ(run(*ana, QStringLiteral("SET ROLE korva_user")), QString());
    EXPECT_EQ(single(*ana, QStringLiteral("SELECT count(*) FROM korva_fis.lancamento_contabil")), QStringLiteral("0"));
    EXPECT_EQ(single(*ana, QStringLiteral("SELECT count(*) FROM korva.empresas_permitidas")), QStringLiteral("0"));
    EXPECT_EQ(single(*ana, QStringLiteral("WITH d AS (DELETE FROM korva_fis.item_lancamento_contabil RETURNING 1)"
                                          " SELECT count(*) FROM d")),
              QStringLiteral("0"));
    EXPECT_TRUE(run(*ana, QStringLiteral("INSERT INTO korva_fis.historico (id_historico, codigo_historico, descricao)"
                                         " VALUES (9, 900, 'x')"))
                    .contains(QStringLiteral("row-level security")));
    // The posting rules tell nothing of the rows either (entry 12 lies in the closed January).
    const QString refused = run(*ana, QStringLiteral(
        "INSERT INTO korva_fis.item_lancamento_contabil (id_item_lancamento, id_lancamento_contabil, tipo,"
        " codigo_conta_contabil, valor, origem_analitica) VALUES (900, 12, 'D', 102, 1, '.')"));
    EXPECT_TRUE(refused.contains(QStringLiteral("row-level security"))) << refused.toStdString();
    EXPECT_FALSE(refused.contains(QStringLiteral("CTB_ONLINE"))) << refused.toStdString();
    // The role's password given on another connection of the same login enables only that one.
    auto other = connect(QStringLiteral("ana"));
    ASSERT_EQ(run(*other, QStringLiteral("SELECT public.korva_set_role('korva_user', $1)"), {database_.rolePassword()}),
              QString());
    EXPECT_EQ(single(*ana, QStringLiteral("SELECT count(*) FROM korva_fis.lancamento_contabil")), QStringLiteral("0"));
    ASSERT_EQ(run(*other, QStringLiteral("SET ROLE korva_user")), QString());
    EXPECT_EQ(single(*other, QStringLiteral("SELECT count(*) FROM korva_fis.lancamento_contabil")), QStringLiteral("13"));

    auto admin = connect();
    EXPECT_EQ(single(*admin, QStringLiteral("SELECT count(*) FROM korva_fis.historico")), QStringLiteral("5"));
}

TEST_P(PostgresRole, AWrongPasswordIsRefusedWithoutShowingIt)
{
    auto ana = connect(QStringLiteral("ana"));
    const QString wrong = QStringLiteral("WRONGPASSWORD7Q");
    for (const QString& password : {wrong, QString(), database_.rolePassword().toLower()}) {
        const QString error = run(*ana, QStringLiteral("SELECT public.korva_set_role('korva_user', $1)"), {password});
        EXPECT_TRUE(error.startsWith(QStringLiteral("ERROR:  invalid password for role KORVA_USER\n"))) << error.toStdString();
        if (!password.isEmpty()) {
            EXPECT_FALSE(error.contains(password, Qt::CaseInsensitive)) << error.toStdString();
        }
    }
    ASSERT_EQ(run(*ana, QStringLiteral("SET ROLE korva_user")), QString());
    EXPECT_EQ(single(*ana, QStringLiteral("SELECT count(*) FROM korva_fis.lancamento_contabil")), QStringLiteral("0"));
}

TEST_P(PostgresRole, ThePasswordAppearsInNoStatementTheServerListsNorInItsRecords)
{
    auto ana = connect(QStringLiteral("ana"));
    ASSERT_EQ(run(*ana, QStringLiteral("SELECT public.korva_set_role('korva_user', $1)"), {database_.rolePassword()}),
              QString());
    const QString pid = QString::number(PQbackendPID(ana->handle()));
    auto admin = connect();
    const QString listed = single(*admin, QStringLiteral("SELECT query FROM pg_stat_activity WHERE pid = %1").arg(pid));
    EXPECT_TRUE(listed.contains(QStringLiteral("korva_set_role"))) << listed.toStdString();
    EXPECT_FALSE(listed.contains(database_.rolePassword())) << listed.toStdString();
    // Nor in the server's log, should it log statements: their values are never written.
    EXPECT_EQ(single(*ana, QStringLiteral("SHOW log_parameter_max_length")), QStringLiteral("0"));
    EXPECT_EQ(single(*ana, QStringLiteral("SHOW log_parameter_max_length_on_error")), QStringLiteral("0"));
    EXPECT_EQ(single(*admin, QStringLiteral("SELECT count(*) FROM korva_server.role_password"
                                            " WHERE position(convert_to('%1', 'UTF8') IN salt || hash) > 0"
                                            "    OR name LIKE '%%1%'")
                                 .arg(database_.rolePassword())),
              QStringLiteral("0"));
}

TEST_P(PostgresRole, ASessionIsTheLoginsOwn)
{
    auto ana = connect(QStringLiteral("ana"));
    EXPECT_TRUE(run(*ana, QStringLiteral("SELECT public.korva_session_start('bruno', 1)"))
                    .contains(QStringLiteral("the session user BRUNO is not the login ANA")));
}

// The policies' check is a constant of each statement and the key comparisons are leakproof,
// so a lookup by a number key reaches its index under row-level security (a seq scan here
// would read every item of the ERP for each entry the browser lists).
TEST_P(PostgresRole, AnEnabledSessionsLookupByANumberKeyUsesItsIndex)
{
    auto ana = connect(QStringLiteral("ana"));
    ASSERT_EQ(run(*ana, QStringLiteral("SELECT public.korva_session_start('ana', 1)")), QString());
    ASSERT_EQ(run(*ana, QStringLiteral("SELECT public.korva_set_role('korva_user', $1)"), {database_.rolePassword()}),
              QString());
    ASSERT_EQ(run(*ana, QStringLiteral("SET ROLE korva_user")), QString());
    // The demo tables are small enough for a scan to win on cost alone.
    ASSERT_EQ(run(*ana, QStringLiteral("SET enable_seqscan = off")), QString());
    const server::pg::Result plan = ana->query(QStringLiteral(
        "EXPLAIN SELECT valor FROM korva_fis.item_lancamento_contabil WHERE id_item_lancamento = 3"));
    QString text;
    for (int row = 0; row < plan.rows(); ++row)
        text += plan.text(row, 0) + QLatin1Char('\n');
    EXPECT_TRUE(text.contains(QStringLiteral("Index"))) << text.toStdString();
    EXPECT_EQ(single(*ana, QStringLiteral("SELECT count(*) FROM korva_fis.item_lancamento_contabil WHERE id_item_lancamento = 3")),
              QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Backends, PostgresRole, testing::ValuesIn(chosenOf(Backend::Postgres)), testbackend::Name());
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PostgresRole);

} // namespace
