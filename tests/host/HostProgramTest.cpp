// erp-host as its users run it: a separate process, its status, what it says on the error
// stream, the picture it saves.

#include "LibraryTestSupport.h"
#include "TestBackend.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include <sqlite3.h>

using libtest::u;

namespace {

// Runs erp-host in a folder of its own, as its user would.
class HostRunner {
protected:
    struct Outcome {
        int status;
        QString errors;
        QString output;
    };
    enum class Display { Offscreen, None };
    // The role password setting erp-host is started with.
    enum class Password { Right, Wrong, None };

    static QString wrongPassword()
    {
        QString wrong = libtest::rolePassword();
        wrong[5] = wrong[5] == QLatin1Char('Q') ? QLatin1Char('R') : QLatin1Char('Q');
        return wrong;
    }

    Outcome run(const QStringList& arguments, Password password = Password::Right, Display display = Display::Offscreen)
    {
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (display == Display::Offscreen) {
            env.insert(u("QT_QPA_PLATFORM"), u("offscreen"));
        } else {
            // As on a server without a desktop: Qt would look for one and abort without it.
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(u(name));
        }
        if (password == Password::None)
            env.remove(u("LANCAMENTO_ROLE_PASSWORD"));
        else
            env.insert(u("LANCAMENTO_ROLE_PASSWORD"), password == Password::Right ? libtest::rolePassword() : wrongPassword());
        host.setProcessEnvironment(env);
        host.setWorkingDirectory(dir.path());
        host.start(u(ERP_HOST_PATH), arguments);
        if (!host.waitForFinished(30000)) {
            host.kill();
            host.waitForFinished();
            return {-1, u("erp-host did not end"), QString()};
        }
        return {host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -2,
                QString::fromLocal8Bit(host.readAllStandardError()), QString::fromLocal8Bit(host.readAllStandardOutput())};
    }
    Outcome run(const QStringList& arguments, bool withPassword, Display display = Display::Offscreen)
    {
        return run(arguments, withPassword ? Password::Right : Password::None, display);
    }

    QTemporaryDir dir;
};

// erp-host on the demo database of the test's backend: a file, or a database of its own on the
// server reached as the login of the ERP user ANA, the file's default user.
class HostOnEachBackend : public HostRunner, public testbackend::OnEachBackend {
protected:
    void SetUp() override
    {
        if (backend() == testbackend::Backend::Postgres) {
            server = std::make_unique<testbackend::ScratchDatabase>(backend(),
                                                                     testbackend::demoTemplate(libtest::rolePassword()));
            target = {u("--postgres"), server->conninfo(u("ana"))};
        } else {
            const QString file = dir.filePath(u("erp.db"));
            libtest::createDemoFile(file);
            target = {u("--db"), file};
        }
    }
    bool onPostgres() const { return backend() == testbackend::Backend::Postgres; }

    std::unique_ptr<testbackend::ScratchDatabase> server;
    QStringList target; // the options that name the database
};
INSTANTIATE_ON_EACH_BACKEND(HostOnEachBackend);

TEST_P(HostOnEachBackend, RefusesWithAClearMessage)
{
    // A run that is wrongly let through ends by itself with the picture of its window.
    const QString picture = dir.filePath(u("browser.png"));
    const QStringList shot{u("--screenshot"), picture};
    struct Case {
        const char* name;
        QStringList arguments;
        Password password;
        int status;
        const char* says;
    };
    std::vector<Case> cases = {
        {"missing plug-in", target + QStringList{u("--plug-in"), dir.filePath(u("liblancamento.so"))}, Password::Right, 1,
         "plug-in not found"},
        {"no password setting", target + shot, Password::None, 1, "no role password is configured"},
        {"wrong password", target + shot, Password::Wrong, 1, "invalid password for role KORVA_USER"},
        {"bad language", target + QStringList{u("--language"), u("4")}, Password::Right, 2, "--language must be 1, 2 or 3"},
        {"no such company", target + QStringList{u("--company"), u("999")} + shot, Password::Right, 1,
         "unknown company 999 (companies of"},
        {"company not a number", target + QStringList{u("--company"), u("nan")} + shot, Password::Right, 2, "(not nan)"},
        {"company infinite", target + QStringList{u("--company"), u("inf")} + shot, Password::Right, 2, "(not inf)"},
        {"company too large", target + QStringList{u("--company"), u("1e300")} + shot, Password::Right, 2, "(not 1e300)"},
        {"company not whole", target + QStringList{u("--company"), u("2.5")} + shot, Password::Right, 2, "(not 2.5)"},
        {"empty picture name", target + QStringList{u("--screenshot"), QString()}, Password::Right, 2,
         "--screenshot needs a file name"},
    };
    if (onPostgres()) {
        const std::vector<Case> onServer = {
            {"user other than the login", target + QStringList{u("--user"), u("korva")} + shot, Password::Right, 1,
             "the session's user is the connection's login role (ANA), not KORVA"},
            {"a file as well", target + QStringList{u("--db"), dir.filePath(u("erp.db"))}, Password::Right, 2,
             "--postgres runs on a server: --db and --create-demo name files"},
            {"no such database", {u("--postgres"), u("dbname=lancamento_none_such")}, Password::Right, 1,
             "cannot connect to the database server"},
            {"a database without the ERP", QStringList{u("--postgres"), u("dbname=postgres")} + shot, Password::Right, 1,
             "holds no ERP database"},
            {"no such login", QStringList{u("--postgres"), server->conninfo(u("zed"))} + shot, Password::Right, 1,
             "cannot connect to the database server"},
        };
        cases.insert(cases.end(), onServer.begin(), onServer.end());
    } else {
        QFile text(dir.filePath(u("notes.db")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("these are notes, not a database\n");
        text.close();
        QFile empty(dir.filePath(u("empty.db")));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        empty.close();
        const std::vector<Case> onFile = {
            {"missing database", {u("--db"), dir.filePath(u("none.db"))}, Password::Right, 1, "database file not found"},
            {"not a database", {u("--db"), text.fileName()}, Password::Right, 1, "cannot read the database file"},
            {"empty file", {u("--db"), empty.fileName()}, Password::Right, 1, "is an empty file, not an ERP database"},
            {"folder", {u("--db"), dir.path()}, Password::Right, 1, "is a folder, not a database file"},
            {"unknown user", target + QStringList{u("--user"), u("zed")}, Password::Right, 1, "unknown user ZED"},
            {"empty database name", {u("--db"), QString()}, Password::Right, 2, "--db needs a file name"},
        };
        cases.insert(cases.end(), onFile.begin(), onFile.end());
    }
    for (const Case& c : cases) {
        const Outcome r = run(c.arguments, c.password);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.errors.toStdString();
        EXPECT_TRUE(r.errors.contains(u(c.says))) << c.name << ": " << r.errors.toStdString();
        // Failure messages name the case only: not even a test's password is printed.
        EXPECT_FALSE((r.errors + r.output).contains(libtest::rolePassword())) << c.name;
        EXPECT_FALSE((r.errors + r.output).contains(wrongPassword())) << c.name;
    }
    EXPECT_FALSE(QFile::exists(picture)) << "a refused run opened its window";
}

TEST_P(HostOnEachBackend, OpensTheBrowserAndSavesItsPicture)
{
    const QStringList modes[] = {{}, {u("--modeless"), u("--company"), u("2")}};
    for (const QStringList& mode : modes) {
        const QString picture = dir.filePath(u("browser.png"));
        QFile::remove(picture);
        const Outcome r = run(target + QStringList{u("--language"), u("3"), u("--screenshot"), picture} + mode);
        EXPECT_EQ(r.status, 0) << r.errors.toStdString();
        EXPECT_TRUE(r.errors.contains(u("saved a picture of F_Lancamento"))) << r.errors.toStdString();
        const QImage image(picture);
        EXPECT_EQ(image.size(), QSize(808, 546));
    }
}

// What concerns the database file itself, and erp-host's options before any database.
class HostProgram : public HostRunner, public testing::Test {
protected:
    HostProgram()
    {
        database = dir.filePath(u("erp.db"));
        libtest::createDemoFile(database);
    }

    QString database;
};

TEST_F(HostProgram, WhatOpensNoWindowNeedsNoDisplay)
{
    const QString made = dir.filePath(u("made.db"));
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
        const char* says; // on the error stream, or for the help on the output
    };
    const Case cases[] = {
        {"help", {u("--help")}, 0, "--create-demo <file>"},
        {"create a demo database", {u("--create-demo"), made}, 0, "created the demo database"},
        {"empty demo file name", {u("--create-demo"), QString()}, 2, "--create-demo needs a file name"},
        {"blank demo file name", {u("--create-demo"), u("  ")}, 2, "--create-demo needs a file name"},
        {"unknown option", {u("--colour")}, 2, "Unknown option 'colour'"},
        // Qt's own options still reach it, here one that makes the display unnecessary.
        {"window system option", {u("-platform"), u("offscreen"), u("--help")}, 0, "--create-demo <file>"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.arguments, false, Display::None);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.errors.toStdString();
        EXPECT_TRUE((r.errors + r.output).contains(u(c.says))) << c.name << ": " << r.errors.toStdString();
    }
    EXPECT_TRUE(QFile::exists(made));
    EXPECT_EQ(QDir(dir.path()).entryList({u("*.db")}, QDir::Files).size(), 2) << "only the asked-for file is new";
}

TEST_F(HostProgram, ADemoDatabaseItCreatesBringsItsOwnPassword)
{
    const QString picture = dir.filePath(u("browser.png"));
    const QString made = dir.filePath(u("made/erp.db"));
    // The default database on first use, and one made on request: neither run is told a password.
    const Outcome first = run({u("--screenshot"), picture}, false);
    EXPECT_EQ(first.status, 0) << first.errors.toStdString();
    EXPECT_TRUE(first.errors.contains(u("created the demo database out/demo.db"))) << first.errors.toStdString();
    const Outcome again = run({u("--screenshot"), picture}, false);
    EXPECT_EQ(again.status, 0) << again.errors.toStdString();
    EXPECT_FALSE(again.errors.contains(u("created"))) << again.errors.toStdString();

    ASSERT_TRUE(QDir().mkpath(dir.filePath(u("made"))));
    EXPECT_EQ(run({u("--create-demo"), made}, false).status, 0);
    const Outcome refused = run({u("--create-demo"), made}, false);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.errors.contains(u("exists already"))) << refused.errors.toStdString();
    const Outcome opened = run({u("--db"), made, u("--screenshot"), picture}, false);
    EXPECT_EQ(opened.status, 0) << opened.errors.toStdString();

    // Nothing of the write-ahead log stays beside a database once erp-host is done with it.
    for (const char* left : {"out/demo.db-wal", "out/demo.db-shm", "made/erp.db-wal", "made/erp.db-shm"})
        EXPECT_FALSE(QFile::exists(dir.filePath(u(left)))) << left;

    // Each demo database has a password of its own, readable by its owner only.
    QStringList passwords;
    for (const char* settings : {"out/demo.ini", "made/erp.ini"}) {
        QFile file(dir.filePath(u(settings)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << settings;
        EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions())
            << settings;
        const QString text = QString::fromLatin1(file.readAll());
        EXPECT_TRUE(QRegularExpression(u("^\\[database\\]\nrole_password=[A-Z][A-Z0-9]{28}\n$")).match(text).hasMatch())
            << settings;
        passwords << text;
    }
    EXPECT_NE(passwords.first(), passwords.last());
}

// A demo that cannot be finished (here its settings file cannot be written) leaves nothing under
// its name nor beside it: it was built under a temporary name of its own.
TEST_F(HostProgram, ADemoThatCannotBeFinishedLeavesNoFile)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u("half/erp.ini"))));
    const Outcome r = run({u("--create-demo"), dir.filePath(u("half/erp.db"))}, false);
    EXPECT_EQ(r.status, 1) << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains(u("cannot write the demo settings file"))) << r.errors.toStdString();
    EXPECT_EQ(QDir(dir.filePath(u("half"))).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

// Another program holds the file locked: erp-host waits for it as long as its busy timeout,
// then says the database is busy instead of calling the file unreadable.
TEST_F(HostProgram, SaysTheDatabaseIsBusyWhileAnotherProgramHoldsItLocked)
{
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(database.toUtf8().constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(holder);
    const Outcome r = run({u("--db"), database, u("--screenshot"), dir.filePath(u("browser.png"))});
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(r.status, 1) << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains(u("the database %1 is busy").arg(database))) << r.errors.toStdString();
    EXPECT_FALSE(r.errors.contains(u("cannot read"))) << r.errors.toStdString();
}

} // namespace
