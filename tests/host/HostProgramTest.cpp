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
    };
    Run run(const QStringList& arguments, bool withPassword = true)
    {
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u("QT_QPA_PLATFORM"), u("offscreen"));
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
            return {-1, u("erp-host did not end")};
        }
        return {host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -2,
                QString::fromLocal8Bit(host.readAllStandardError())};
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
    };
    for (const Case& c : cases) {
        const Run r = run(c.arguments, c.withPassword);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.errors.toStdString();
        EXPECT_TRUE(r.errors.contains(u(c.says))) << c.name << ": " << r.errors.toStdString();
    }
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

TEST_F(HostProgram, OpensTheBrowserAndSavesItsPicture)
{
    const QStringList modes[] = {{}, {u("--modeless")}};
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
