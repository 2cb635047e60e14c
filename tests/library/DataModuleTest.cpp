#include "FixtureOnEachBackend.h"
#include "LibraryTestSupport.h"

#include <library/U_Datamodule_Library.h>

#include <data/DatabaseError.h>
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

// A session whose role is still off, and the data module about to log on to it by itself.
class AfterConnect : public testing::Test {
protected:
    void logOn(const QStringList& params)
    {
        dm->Database1->setParams(params);
        dm->logOn(sqlite::adopt(session.handle()));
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

    libtest::ErpSession session{QStringLiteral("ANA"), 2.0, false};
    std::unique_ptr<TDataModule_Library> dm = std::make_unique<TDataModule_Library>(nullptr);
};

TEST_F(AfterConnect, EnablesTheRoleSetsTheServerAndTheDefaultCompany)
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
        libtest::ErpSession fresh(u("ANA"), 2.0, false);
        dm->Database1->setParams(c.params);
        dm->logOn(sqlite::adopt(fresh.handle()));
        EXPECT_TRUE(fresh.server().roleEnabled) << c.name;
        EXPECT_FALSE(fresh.server().nls.isEmpty()) << c.name;
        EXPECT_EQ(fresh.server().company.value_or(-1), c.company) << c.name;
        dm->disconnect();
    }
}

TEST_F(AfterConnect, RefusesAMalformedPasswordBeforeAnyStatement)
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
        session.traceStatements();
        const QString error = logOnError();
        EXPECT_TRUE(error.startsWith(u("A senha do papel do banco de dados não está configurada ou não tem 29 letras "
                                       "maiúsculas e dígitos (configuração LANCAMENTO_ROLE_PASSWORD ou lancamento.ini)")))
            << "case " << i;
        EXPECT_TRUE(candidate.isEmpty() || !error.contains(candidate)) << "case " << i;
        EXPECT_EQ(session.traced(), QStringList()) << "case " << i;
        EXPECT_FALSE(session.server().roleEnabled) << "case " << i;
        dm->disconnect();
    }
}

TEST_F(AfterConnect, AWrongPasswordNeverShowsInTheError)
{
    QString wrong = libtest::rolePassword();
    wrong[5] = wrong[5] == QLatin1Char('Q') ? QLatin1Char('R') : QLatin1Char('Q');
    PasswordSetting password(wrong);
    const QString error = logOnError();
    EXPECT_TRUE(error.startsWith(u("Não foi possível habilitar o papel KORVA_USER do banco de dados")));
    EXPECT_FALSE(error.contains(wrong));
    EXPECT_FALSE(session.server().roleEnabled);
}

TEST_F(AfterConnect, AdoptingTheHostsHandleNeverLogsOn)
{
    PasswordSetting password(libtest::rolePassword());
    session.traceStatements();
    dm->adoptHandle(session.nativeHandle(), session.engine());
    EXPECT_TRUE(dm->adopted());
    EXPECT_EQ(session.traced(), QStringList());
    EXPECT_FALSE(session.server().roleEnabled);
    dm->disconnect();
    // Released, not closed: the host's connection still works.
    EXPECT_EQ(session.sqliteNumber(u("SELECT 41 + 1")), 42);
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
