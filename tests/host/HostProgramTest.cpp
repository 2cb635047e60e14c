// erp-host as its users run it: a separate process, its status, what it says on the error
// stream, the picture it saves.

#include "LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

using libtest::u;

namespace {

class HostProgram : public testing::Test {
protected:
    HostProgram()
    {
        database = dir.filePath(u("erp.db"));
        libtest::createDemoFile(database);
    }

    struct Run {
        int status;
        QString errors;
        QString output;
    };
    enum class Display { Offscreen, None };
    Run run(const QStringList& arguments, bool withPassword = true, Display display = Display::Offscreen)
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
        if (withPassword)
            env.insert(u("LANCAMENTO_ROLE_PASSWORD"), libtest::rolePassword());
        else
            env.remove(u("LANCAMENTO_ROLE_PASSWORD"));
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

    QTemporaryDir dir;
    QString database;
};

TEST_F(HostProgram, RefusesWithAClearMessage)
{
    QFile text(dir.filePath(u("notes.db")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("these are notes, not a database\n");
    text.close();
    QFile empty(dir.filePath(u("empty.db")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    // A run that is wrongly let through ends by itself with the picture of its window.
    const QString picture = dir.filePath(u("browser.png"));
    struct Case {
        const char* name;
        QStringList arguments;
        bool withPassword;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"missing database", {u("--db"), dir.filePath(u("none.db"))}, true, 1, "database file not found"},
        {"not a database", {u("--db"), text.fileName()}, true, 1, "cannot read the database file"},
        {"empty file", {u("--db"), empty.fileName()}, true, 1, "is an empty file, not an ERP database"},
        {"folder", {u("--db"), dir.path()}, true, 1, "is a folder, not a database file"},
        {"missing plug-in", {u("--db"), database, u("--plug-in"), dir.filePath(u("liblancamento.so"))}, true, 1,
         "plug-in not found"},
        {"unknown user", {u("--db"), database, u("--user"), u("zed")}, true, 1, "unknown user ZED"},
        {"no password setting", {u("--db"), database}, false, 1, "no role password is configured"},
        {"bad language", {u("--db"), database, u("--language"), u("4")}, true, 2, "--language must be 1, 2 or 3"},
        {"no such company", {u("--db"), database, u("--company"), u("999"), u("--screenshot"), picture}, true, 1,
         "unknown company 999 (companies of"},
        {"company not a number", {u("--db"), database, u("--company"), u("nan"), u("--screenshot"), picture}, true, 2, "(not nan)"},
        {"company infinite", {u("--db"), database, u("--company"), u("inf"), u("--screenshot"), picture}, true, 2, "(not inf)"},
        {"company too large", {u("--db"), database, u("--company"), u("1e300"), u("--screenshot"), picture}, true, 2, "(not 1e300)"},
        {"company not whole", {u("--db"), database, u("--company"), u("2.5"), u("--screenshot"), picture}, true, 2, "(not 2.5)"},
        {"empty database name", {u("--db"), QString()}, true, 2, "--db needs a file name"},
        {"empty picture name", {u("--db"), database, u("--screenshot"), QString()}, true, 2,
         "--screenshot needs a file name"},
    };
    for (const Case& c : cases) {
        const Run r = run(c.arguments, c.withPassword);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.errors.toStdString();
        EXPECT_TRUE(r.errors.contains(u(c.says))) << c.name << ": " << r.errors.toStdString();
    }
}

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
        const Run r = run(c.arguments, false, Display::None);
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
    const Run first = run({u("--screenshot"), picture}, false);
    EXPECT_EQ(first.status, 0) << first.errors.toStdString();
    EXPECT_TRUE(first.errors.contains(u("created the demo database out/demo.db"))) << first.errors.toStdString();
    const Run again = run({u("--screenshot"), picture}, false);
    EXPECT_EQ(again.status, 0) << again.errors.toStdString();
    EXPECT_FALSE(again.errors.contains(u("created"))) << again.errors.toStdString();

    ASSERT_TRUE(QDir().mkpath(dir.filePath(u("made"))));
    EXPECT_EQ(run({u("--create-demo"), made}, false).status, 0);
    const Run refused = run({u("--create-demo"), made}, false);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.errors.contains(u("exists already"))) << refused.errors.toStdString();
    const Run opened = run({u("--db"), made, u("--screenshot"), picture}, false);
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
    const Run r = run({u("--create-demo"), dir.filePath(u("half/erp.db"))}, false);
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
    const Run r = run({u("--db"), database, u("--screenshot"), dir.filePath(u("browser.png"))});
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(r.status, 1) << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains(u("the database %1 is busy").arg(database))) << r.errors.toStdString();
    EXPECT_FALSE(r.errors.contains(u("cannot read"))) << r.errors.toStdString();
}

TEST_F(HostProgram, OpensTheBrowserAndSavesItsPicture)
{
    const QStringList modes[] = {{}, {u("--modeless"), u("--company"), u("2")}};
    for (const QStringList& mode : modes) {
        const QString picture = dir.filePath(u("browser.png"));
        QFile::remove(picture);
        const Run r = run(QStringList{u("--db"), database, u("--language"), u("3"), u("--screenshot"), picture} + mode);
        EXPECT_EQ(r.status, 0) << r.errors.toStdString();
        EXPECT_TRUE(r.errors.contains(u("saved a picture of F_Lancamento"))) << r.errors.toStdString();
        const QImage image(picture);
        EXPECT_EQ(image.size(), QSize(808, 546));
    }
}

} // namespace
