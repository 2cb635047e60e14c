// The program's statements through the PostgreSQL generator: each translates as it does for
// SQLite, and what the generator writes is one the engine can parse and whose calls of the
// Oracle functions name an overload that exists.

#include "Backends.h"
#include "PgTestDatabase.h"
#include "StatementCorpus.h"

#include "postgres/PostgresTranslator.h"
#include "sqlite/Translation.h"

#include "data/DatabaseError.h"

#include <gtest/gtest.h>

namespace {

void collect(const std::vector<postgres::BlockOp>& ops, QStringList& out)
{
    for (const postgres::BlockOp& op : ops) {
        if (!op.sql.isEmpty())
            out.append(op.sql);
        collect(op.then, out);
        collect(op.otherwise, out);
    }
}

// Whether the missing function a message names ("function public.ora_nvl(text, integer) does
// not exist") is one of the Oracle functions: a call the generator wrote with wrong types.
bool ourFunction(const QString& message)
{
    const QString name = message.section(QLatin1Char(' '), 1, 1).section(QLatin1Char('('), 0, 0);
    return postgres::oracleFunctionsSql().contains(QStringLiteral("FUNCTION %1(").arg(name), Qt::CaseInsensitive);
}

QStringList engineStatements(const postgres::Translation& t)
{
    QStringList out;
    if (t.block)
        collect(t.ops, out);
    else
        out.append(t.sql);
    return out;
}

TEST(PostgresCorpus, EveryProgramStatementTranslatesAsForSqlite)
{
    const QStringList entries = statementCorpus();
    ASSERT_GE(entries.size(), 60) << "corpus file missing or cut short";
    for (const QString& text : entries) {
        try {
            sqlite::translate(text);
        } catch (const data::DatabaseError&) {
            EXPECT_THROW(postgres::translate(text), data::DatabaseError) << text.toStdString();
            continue;
        }
        try {
            postgres::translate(text);
        } catch (const data::DatabaseError& e) {
            ADD_FAILURE() << e.what() << "\n--- in:\n" << text.toStdString();
        }
    }
}

// Only the engine's parser and our functions are checked: the tables and the server's own
// functions are not in the test database, so the analysis stops at the first of them.
TEST(PostgresCorpus, EveryEngineStatementParses)
{
    if (!oracletest::backendNames().contains(QLatin1String("postgres")))
        GTEST_SKIP() << "LANCAMENTO_TEST_BACKENDS does not name postgres";
    oracletest::PgTestDatabase* db = nullptr;
    try {
        db = &oracletest::postgresDatabase();
    } catch (const std::exception& e) {
        FAIL() << "backend postgres unavailable: " << e.what();
    }
    for (const QString& text : statementCorpus()) {
        postgres::Translation t;
        try {
            t = postgres::translate(text);
        } catch (const data::DatabaseError&) {
            continue;
        }
        for (const QString& sql : engineStatements(t)) {
            if (sql.startsWith(QLatin1String("SET ROLE")))
                continue;
            try {
                db->exec(QStringLiteral("PREPARE corpus_check AS ") + sql);
                db->exec(QStringLiteral("DEALLOCATE corpus_check"));
            } catch (const oracletest::PgError& e) {
                const bool ours = e.state == QLatin1String("42883") && ourFunction(e.message);
                EXPECT_FALSE(e.state == QLatin1String("42601") || ours)
                    << e.what() << "\n--- " << sql.toStdString() << "\n--- from:\n" << text.toStdString();
            }
        }
    }
}

} // namespace
