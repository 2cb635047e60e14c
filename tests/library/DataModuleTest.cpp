#include "LibraryTestSupport.h"

#include <library/U_Datamodule_Library.h>

#include <data/DatabaseError.h>
#include <postgres/PgConnection.h>
#include <sqlite/SqliteConnection.h>
#include <ui/BuiltinTexts.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <memory>

using libtest::u;

namespace {

// Sets the library's role password setting for one test.
class PasswordSetting {
public:
    explicit PasswordSetting(const QString& value) { qputenv("LANCAMENTO_ROLE_PASSWORD", value.toUtf8()); }
    ~PasswordSetting() { qunsetenv("LANCAMENTO_ROLE_PASSWORD"); }
};

// A driver connection over the session's own, as a program that connects by itself has one.
std::unique_ptr<data::DriverConnection> driverOf(const libtest::ErpSession& s)
{
    if (s.backend() == testbackend::Backend::Postgres)
        return postgres::adopt(static_cast<PGconn*>(s.nativeHandle()));
    return sqlite::adopt(s.handle());
}

// What the server holds for a session: the role enabled, the NLS settings made, its company.
struct ServerState {
    bool roleEnabled;
    bool nlsSet;
    double company;
};

ServerState stateOf(libtest::ErpSession& s)
{
    if (s.backend() == testbackend::Backend::Postgres) {
        const QString company = s.nativeInSession(u("SELECT current_setting('korva.company', true)"));
        // Only the role itself may ask whether its password was given.
        const bool asRole = s.nativeInSession(u("SELECT current_user")) == u("korva_user");
        return {asRole && s.nativeInSession(u("SELECT public.korva_role_enabled()")) == u("t"),
                !s.nativeInSession(u("SELECT current_setting('korva.nls_date_format', true)")).isEmpty(),
                company.isEmpty() ? -1 : company.toDouble()};
    }
    return {s.server().roleEnabled, !s.server().nls.isEmpty(), s.server().company.value_or(-1)};
}

// Whether any statement reached the session's connection since the trace began: the embedded
// engine's trace, or on the server the statements the driver prepared there (it prepares each
// one it runs).
bool statementsRan(libtest::ErpSession& s)
{
    if (s.backend() == testbackend::Backend::Postgres)
        return s.nativeInSession(u("SELECT count(*) FROM pg_prepared_statements")) != u("0");
    return !s.traced().isEmpty();
}

void traceFromNow(libtest::ErpSession& s)
{
    if (s.backend() == testbackend::Backend::Sqlite)
        s.traceStatements();
}

// A session whose role is still off, and the data module about to log on to it by itself.
class AfterConnectFixture : public testing::Test {
protected:
    explicit AfterConnectFixture(testbackend::Backend backend)
        : session(backend, QStringLiteral("ANA"), 2.0, false)
    {
    }
    void logOn(const QStringList& params)
    {
        dm->Database1->setParams(params);
        dm->logOn(driverOf(session));
    }
    QString logOnError(const QStringList& params = {})
    {
        try {
            logOn(params);
        } catch (const data::DatabaseError& e) {
            return e.text();
        }
        return QString();
    }

    libtest::ErpSession session;
    std::unique_ptr<TDataModule_Library> dm = std::make_unique<TDataModule_Library>(nullptr);
};
class AfterConnect : public libtest::OnEachBackend<AfterConnectFixture> {};
INSTANTIATE_ON_EACH_BACKEND(AfterConnect);

TEST_P(AfterConnect, EnablesTheRoleSetsTheServerAndTheDefaultCompany)
{
    struct Case {
        const char* name;
        QStringList params;
        double company;
    };
    const Case cases[] = {
        {"given", {u("SERVER NAME=x"), u("DEFAULT COMPANY=3")}, 3},
        {"not a number", {u("DEFAULT COMPANY=abc")}, 1},
        {"missing", {}, 1},
    };
    PasswordSetting password(libtest::rolePassword());
    for (const Case& c : cases) {
        libtest::ErpSession fresh(session.backend(), u("ANA"), 2.0, false);
        dm->Database1->setParams(c.params);
        dm->logOn(driverOf(fresh));
        const ServerState state = stateOf(fresh);
        EXPECT_TRUE(state.roleEnabled) << c.name;
        EXPECT_TRUE(state.nlsSet) << c.name;
        EXPECT_EQ(state.company, c.company) << c.name;
        dm->disconnect();
    }
}

TEST_P(AfterConnect, RefusesAMalformedPasswordBeforeAnyStatement)
{
    const QString good = libtest::rolePassword();
    const QString cases[] = {
        QString(),
        good.toLower(),
        good.left(28),
        good + QLatin1Char('A'),
        good.left(20) + u("' OR 1=1"),
    };
    // Failure messages name the case by its number: not even a test's password is printed.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QString& candidate = cases[i];
        PasswordSetting password(candidate);
        traceFromNow(session);
        const QString error = logOnError();
        EXPECT_TRUE(error.startsWith(u("A senha do papel do banco de dados não está configurada ou não tem 29 letras "
                                       "maiúsculas e dígitos (configuração LANCAMENTO_ROLE_PASSWORD ou lancamento.ini)")))
            << "case " << i;
        EXPECT_TRUE(candidate.isEmpty() || !error.contains(candidate)) << "case " << i;
        EXPECT_FALSE(statementsRan(session)) << "case " << i;
        EXPECT_FALSE(stateOf(session).roleEnabled) << "case " << i;
        dm->disconnect();
    }
}

TEST_P(AfterConnect, AWrongPasswordNeverShowsInTheError)
{
    QString wrong = libtest::rolePassword();
    wrong[5] = wrong[5] == QLatin1Char('Q') ? QLatin1Char('R') : QLatin1Char('Q');
    PasswordSetting password(wrong);
    const QString error = logOnError();
    EXPECT_TRUE(error.startsWith(u("Não foi possível habilitar o papel KORVA_USER do banco de dados")));
    EXPECT_FALSE(error.contains(wrong));
    EXPECT_FALSE(stateOf(session).roleEnabled);
}

TEST_P(AfterConnect, AdoptingTheHostsHandleNeverLogsOn)
{
    PasswordSetting password(libtest::rolePassword());
    traceFromNow(session);
    dm->adoptHandle(session.nativeHandle(), session.engine());
    EXPECT_TRUE(dm->adopted());
    EXPECT_FALSE(statementsRan(session));
    EXPECT_FALSE(stateOf(session).roleEnabled);
    dm->disconnect();
    // Released, not closed: the host's connection still works.
    EXPECT_EQ(session.nativeInSession(u("SELECT 41 + 1")), u("42"));
}

TEST(DataModuleCreate, LoadsTheGridTranslationFileBesideTheProgram)
{
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(u("traducaodevexpress.ini"));
    const QString builtIn = ui::builtinText(ui::BuiltinText::MessageYes);
    {
        TDataModule_Library without(nullptr);
        EXPECT_FALSE(without.localizerActive());
        EXPECT_EQ(ui::builtinText(ui::BuiltinText::MessageYes), builtIn);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[English]\nMessageBox.Yes=&Yes\n[Portugu\xc3\xaas]\nMessageBox.Yes=&Sim, claro\n");
    file.close();
    {
        TDataModule_Library with(nullptr);
        EXPECT_TRUE(with.localizerActive());
        EXPECT_EQ(ui::builtinText(ui::BuiltinText::MessageYes), u("&Sim, claro"));
    }
    QFile::remove(path);
    ui::resetBuiltinTexts();
}

} // namespace
