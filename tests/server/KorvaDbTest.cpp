// korva-db as a person runs it: files it refuses, the data sets it builds, and the database
// as the plug-in sees it through `sql`.

#include "KorvaDbRun.h"
#include "ServerTestSupport.h"

#include "server/Server.h"
#include "server/postgres/PgConnection.h"
#include "server/postgres/PgServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include <gtest/gtest.h>

namespace {

using servertest::korvaDb;
using servertest::ToolRun;

// The tests choose their own role password; the file keeps only its hash.
QString takeOverRole(const QString& path)
{
    // Call this once korva-db has finished building the file and before any `sql` run that needs
    // the role. The caller passes the returned text on to korvaDb, which hands it over in the
    // environment.
    const QString password = servertest::randomRolePassword();
    sqlite3* db = nullptr;
    // Opened without the create flag, so a path with no file behind it is not turned into a new
    // empty database here.
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    server::setRolePassword(db, QStringLiteral("KORVA_USER"), password);
    // Closed before korva-db opens the file again. In write-ahead mode SQLite removes its side
    // files when the last connection closes, and the folder listings further down count on finding
    // the database alone.
    sqlite3_close(db);
    return password;
}

struct RefusalCase {
    const char* name;
    // A function instead of a ready list, because the temporary folder and its paths exist only
    // once the test body runs. The lambdas in the table capture nothing, so they convert to this
    // plain pointer.
    QStringList (*args)(const QTemporaryDir&);
    // A fragment that must occur somewhere in the error output, not the whole message.
    const char* message;
};

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, FailsClearlyAndLeavesNoFile)
{
    QTemporaryDir dir;
    // One file serves every case: it is the occupied target for `demo`, the file that is no
    // database for `sql`, and a bystander in the remaining cases, which must not be touched
    // either.
    QFile existing(dir.filePath(QStringLiteral("existing.db")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    // Closing flushes the seven bytes to disk before korva-db looks at the file, and lets the same
    // object be opened again for reading below.
    existing.close();

    const ToolRun r = korvaDb(GetParam().args(dir));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(GetParam().message))) << r.err.toStdString();
    // The whole listing is compared, so a target created before the refusal, or a missing file
    // created by merely opening it, fails the test as surely as a lost existing.db.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("existing.db")});
    // The listing shows names only. Reading the content back catches a file that was truncated or
    // overwritten under the same name.
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep me"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, Refusal,
    testing::Values(
        RefusalCase{"existingFile",
                    [](const QTemporaryDir& d) { return QStringList{QStringLiteral("demo"), d.filePath(QStringLiteral("existing.db"))}; },
                    "already exists"},
        RefusalCase{"missingFolder",
                    [](const QTemporaryDir& d) { return QStringList{QStringLiteral("init"), d.filePath(QStringLiteral("no/such.db"))}; },
                    "does not exist"},
        RefusalCase{"volumeWithoutCount",
                    [](const QTemporaryDir& d) { return QStringList{QStringLiteral("volume"), d.filePath(QStringLiteral("v.db"))}; },
                    "--entries"},
        RefusalCase{"sqlOnMissingFile",
                    [](const QTemporaryDir& d) {
                        // SQLite can create a missing file when it opens one, so this case also
                        // depends on the listing check: none.db must not appear.
                        return QStringList{QStringLiteral("sql"), d.filePath(QStringLiteral("none.db")), QStringLiteral("select 1 from dual")};
                    },
                    "does not exist"},
        RefusalCase{"sqlOnFolder",
                    [](const QTemporaryDir& d) { return QStringList{QStringLiteral("sql"), d.path(), QStringLiteral("select 1 from dual")}; },
                    "is a folder"},
        RefusalCase{"sqlOnFileThatIsNoDatabase",
                    [](const QTemporaryDir& d) {
                        return QStringList{QStringLiteral("sql"), d.filePath(QStringLiteral("existing.db")), QStringLiteral("select 1 from dual")};
                    },
                    "is not a database file"},
        RefusalCase{"absurdVolume",
                    [](const QTemporaryDir& d) {
                        // The largest signed 64-bit number. It is refused for exceeding the limit
                        // of 5000000, which the message states, and no v.db may be left behind.
                        return QStringList{QStringLiteral("volume"), d.filePath(QStringLiteral("v.db")), QStringLiteral("--entries"),
                                           QStringLiteral("9223372036854775807")};
                    },
                    "N <= 5000000"}),
    servertest::CaseName());

TEST(KorvaDb, DemoFileShowsAsThePluginSeesItWithDatesAndNulls)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    const ToolRun made = korvaDb({QStringLiteral("demo"), path});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QString password = takeOverRole(path);

    // The argument ate=2 fills the bind :ate, so entries 1 and 2 come back. The quoted alias
    // "Data" has to keep its case in the header, while the other columns show in capitals.
    const ToolRun r = korvaDb({QStringLiteral("sql"), path,
                           QStringLiteral("SELECT DATA \"Data\", DOCUMENTO, USUARIO_ALTERACAO, VALOR FROM KORVA_FIS.LANCAMENTO_CONTABIL "
                                          "WHERE ID_LANCAMENTO_CONTABIL <= :ate ORDER BY ID_LANCAMENTO_CONTABIL"),
                           QStringLiteral("ate=2"), QStringLiteral("--user"), QStringLiteral("ana")},
                          password);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Columns are separated by tabs and the header comes first. The null USUARIO_ALTERACAO of the
    // first row is an empty field, seen as two tabs in a row. Dates carry their time even at
    // midnight, and 820.5 gets no padding zeros.
    EXPECT_EQ(r.out, QStringLiteral("Data\tDOCUMENTO\tUSUARIO_ALTERACAO\tVALOR\n"
                                    "04/03/2024 00:00:00\tNF 1001\t\t1500\n"
                                    "04/03/2024 00:00:00\tREC 55\tANA\t820.5\n"));

    // The login is typed in lower case and comes back from USER as BRUNO. The value of --company
    // must reach the session, where Get_Empresa returns it as 3.
    const ToolRun who = korvaDb({QStringLiteral("sql"), path, QStringLiteral("select user \"USER\", KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual"),
                             QStringLiteral("--user"), QStringLiteral("bruno"), QStringLiteral("--company"), QStringLiteral("3")},
                            password);
    EXPECT_EQ(who.out, QStringLiteral("USER\tEMPRESA\nBRUNO\t3\n")) << who.err.toStdString();

    // A comment before the statement still makes it a query that prints rows.
    const ToolRun commented = korvaDb({QStringLiteral("sql"), path, QStringLiteral("/* quem */ -- sessão\nselect user \"USER\" from dual"),
                                   QStringLiteral("--user"), QStringLiteral("bruno")},
                                  password);
    // The block comment, the line comment and the line break are all skipped before the statement
    // is classed. Taken for something other than a query, it would lack this header and row.
    EXPECT_EQ(commented.out, QStringLiteral("USER\nBRUNO\n")) << commented.err.toStdString();
}

// A file korva-db made holds everything on its own and is ready to be shared: nothing of the
// write-ahead log stays beside it, also after a statement changed it. While another program
// holds it locked, `sql` waits as long as the busy timeout and then says the database is busy.
TEST(KorvaDb, LeavesItsFilesCompleteAndSaysWhenTheDatabaseIsBusy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    ASSERT_EQ(korvaDb({QStringLiteral("demo"), path}).exitCode, 0);
    const QStringList alone{QStringLiteral("demo.db")};
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), alone);
    const QString password = takeOverRole(path);
    // An UPDATE in write-ahead mode makes SQLite create side files next to the database. They have
    // to be gone again when the process ends, which the second listing checks.
    const ToolRun changed = korvaDb({QStringLiteral("sql"), path,
                                     QStringLiteral("UPDATE KORVA_FIS.LANCAMENTO_CONTABIL SET DOCUMENTO = 'NF 9' "
                                                    "WHERE ID_LANCAMENTO_CONTABIL = 1")},
                                    password);
    // A statement that returns no rows prints the number of rows it changed in place of a header.
    EXPECT_EQ(changed.out, QStringLiteral("1 row(s) affected\n")) << changed.err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), alone);

    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* mode = nullptr;
    // Write-ahead mode is stored in the database file, so a fresh connection reads back what
    // korva-db left there. The answer "wal" shows that the missing side files come from a clean
    // close and not from a different journal mode.
    sqlite3_prepare_v2(holder, "PRAGMA journal_mode", -1, &mode, nullptr);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    // The text compared above belongs to the statement, so it is finalized only afterwards. It
    // must be finalized before the close below, because sqlite3_close refuses a connection that
    // still has open statements.
    sqlite3_finalize(mode);
    // Both parts are needed. In write-ahead mode BEGIN EXCLUSIVE still lets other connections
    // read, and the exclusive locking mode is what shuts out even a plain select.
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const ToolRun busy = korvaDb({QStringLiteral("sql"), path, QStringLiteral("select 1 from dual")}, password);
    // The lock must last for the whole korva-db run, so the holder closes only after korvaDb has
    // returned. Closing also rolls back the open transaction.
    sqlite3_close(holder);
    EXPECT_EQ(busy.exitCode, 1);
    EXPECT_TRUE(busy.err.contains(QStringLiteral("the database %1 is busy").arg(path))) << busy.err.toStdString();
}

TEST(KorvaDb, WithoutTheRolePasswordTheErpTablesStayClosed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("init.db"));
    ASSERT_EQ(korvaDb({QStringLiteral("init"), path}).exitCode, 0);
    // No password is passed, and korvaDb removes KORVA_ROLE_PASSWORD from the inherited
    // environment, so a value set in the developer's shell cannot open the tables and hide a
    // failure. The error has to name the variable the user must set.
    const ToolRun r = korvaDb({QStringLiteral("sql"), path, QStringLiteral("select * from KORVA_FIS.EMPRESA")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("KORVA_ROLE_PASSWORD"))) << r.err.toStdString();
}

TEST(KorvaDb, VolumeBuildsTheRequestedEntriesWithTwoToSixItemsAndReportsProgress)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("volume.db"));
    const ToolRun made = korvaDb({QStringLiteral("volume"), path, QStringLiteral("--entries"), QStringLiteral("300")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // Progress goes to the error stream, which leaves standard output free for results. The last
    // report has to reach the full count.
    EXPECT_TRUE(made.err.contains(QStringLiteral("300 of 300 entries"))) << made.err.toStdString();
    const QString password = takeOverRole(path);

    // The inner query gives one row per entry with its number of items K, and the outer one sums
    // these rows up. The join drops entries without items, so N equals 300 only if each entry has
    // at least one.
    const ToolRun r = korvaDb({QStringLiteral("sql"), path,
                           QStringLiteral("SELECT COUNT(*) N, MIN(K) MENOR, MAX(K) MAIOR, COUNT(DISTINCT E) EMPRESAS FROM "
                                          "(SELECT L.ID_LANCAMENTO_CONTABIL, L.CODIGO_EMPRESA E, COUNT(*) K "
                                          "FROM KORVA_FIS.LANCAMENTO_CONTABIL L, KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I "
                                          "WHERE I.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL "
                                          "GROUP BY L.ID_LANCAMENTO_CONTABIL, L.CODIGO_EMPRESA)")},
                          password);
    // The smallest and largest K must be exactly 2 and 6, so both ends of the range have to occur
    // among the 300 entries, and the entries must be spread over three companies.
    EXPECT_EQ(r.out, QStringLiteral("N\tMENOR\tMAIOR\tEMPRESAS\n300\t2\t6\t3\n")) << r.err.toStdString();
}

// The command line is no place for anything that changes what runs besides the statement.
struct CommandLineCase {
    const char* name;
    // May contain the placeholder <pw>, which the test replaces with the password it then searches
    // for in the output.
    QStringList args; // after "sql FILE"
    const char* message;
};

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, IsRefusedBeforeTheDatabaseIsTouchedAndShowsNoPassword)
{
    // It has the 29 capital letters and digits that korva-db asks of a role password, so the SET
    // ROLE cases cannot be refused for a badly shaped password instead of for the statement
    // itself.
    static const QString typed = QStringLiteral("Q7K2M9X4W8B3N6P1R5T0Y2U4I6O8A");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    ASSERT_EQ(korvaDb({QStringLiteral("demo"), path}).exitCode, 0);
    QStringList args{QStringLiteral("sql"), path};
    for (const QString& a : GetParam().args)
        args << QString(a).replace(QStringLiteral("<pw>"), typed);
    // No role password is in the environment either. The message expected below therefore also
    // shows that the arguments are judged before a missing password is reported.
    const ToolRun r = korvaDb(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(GetParam().message))) << r.err.toStdString();
    // Both streams are searched, because an error that quotes the refused statement would repeat
    // the password in it. In the --company cases nothing was replaced, so this holds trivially.
    EXPECT_FALSE((r.out + r.err).contains(typed)) << r.err.toStdString();
}

// The SET ROLE cases hide the statement behind a comment, inside a block, and in lower case over
// several lines with a comment in between, so comparing the start of the text is not enough. The
// --company cases cover words and exponents that a floating-point parser would accept (nan, inf,
// 1e300), a fraction, a negative number and one with seven digits.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    testing::Values(
        CommandLineCase{"role", {QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY <pw>")}, "not enabled from the command line"},
        CommandLineCase{"roleAfterComment", {QStringLiteral("/* c */ SET ROLE KORVA_USER IDENTIFIED BY <pw>")}, "not enabled from the command line"},
        CommandLineCase{"roleInBlock", {QStringLiteral("BEGIN SET ROLE KORVA_USER IDENTIFIED BY <pw>; END;")}, "not enabled from the command line"},
        CommandLineCase{"roleInLowerCaseOverLines", {QStringLiteral("set\n role korva_user identified -- x\n by <pw>")},
                        "not enabled from the command line"},
        CommandLineCase{"companyNotANumber", {QStringLiteral("select 1 from dual"), QStringLiteral("--company"), QStringLiteral("nan")}, "--company"},
        CommandLineCase{"companyInfinite", {QStringLiteral("select 1 from dual"), QStringLiteral("--company"), QStringLiteral("inf")}, "--company"},
        CommandLineCase{"companyHuge", {QStringLiteral("select 1 from dual"), QStringLiteral("--company"), QStringLiteral("1e300")}, "--company"},
        CommandLineCase{"companyFraction", {QStringLiteral("select 1 from dual"), QStringLiteral("--company"), QStringLiteral("2.5")}, "--company"},
        CommandLineCase{"companyNegative", {QStringLiteral("select 1 from dual"), QStringLiteral("--company"), QStringLiteral("-1")}, "--company"},
        CommandLineCase{"companyTooLong", {QStringLiteral("select 1 from dual"), QStringLiteral("--company"), QStringLiteral("1000000")}, "--company"}),
    servertest::CaseName());

TEST(KorvaDb, TheRolePasswordIsCheckedForItsShapeAndNeverShown)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    ASSERT_EQ(korvaDb({QStringLiteral("demo"), path}).exitCode, 0);
    const QString password = takeOverRole(path);
    const QStringList users{QStringLiteral("sql"), path, QStringLiteral("select count(*) N from KORVA.USUARIO")};

    // The good run comes first: it proves that the file, the statement and the stored role work,
    // so the two failures below can only come from the password.
    const ToolRun right = korvaDb(users, password);
    EXPECT_EQ(right.out, QStringLiteral("N\n4\n")) << right.err.toStdString();

    // Lower case letters and spaces break the required shape, so this value is turned down with a
    // message about the shape and not as a wrong password.
    const QString malformed = QStringLiteral("lower case secret");
    const ToolRun shape = korvaDb(users, malformed);
    EXPECT_EQ(shape.exitCode, 1);
    EXPECT_TRUE(shape.err.contains(QStringLiteral("29 capital letters and digits"))) << shape.err.toStdString();
    EXPECT_FALSE(shape.err.contains(malformed));

    // Well formed but not the password stored in the file, so it passes the shape check and fails
    // at the role itself. Neither error may repeat what was given.
    const QString wrong = servertest::randomRolePassword();
    const ToolRun refused = korvaDb(users, wrong);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("invalid password for role KORVA_USER"))) << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains(wrong));
}

TEST(KorvaDb, AnEmptyFileIsNoErpDatabase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.db"));
    QFile empty(path);
    // Opening for writing and closing again is enough to create a file of zero bytes.
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // A well-formed password is supplied so that the run cannot stop at a missing or misshapen
    // one. SQLite by itself accepts an empty file as a new, empty database, so korva-db has to
    // detect this case on its own.
    const ToolRun r = korvaDb({QStringLiteral("sql"), path, QStringLiteral("select 1 from dual")},
                              servertest::randomRolePassword());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("empty file, not an ERP database"))) << r.err.toStdString();
    // The refusal must come before anything is written. A database header would make the file
    // larger than zero.
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST(KorvaDb, ARefusedStatementSaysWhatTheServerRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    ASSERT_EQ(korvaDb({QStringLiteral("demo"), path}).exitCode, 0);
    const QString password = takeOverRole(path);
    // The password is the right one, so the refusal concerns the statement and not the role. The
    // message has to repeat the statement, so the user sees which one was turned down.
    const ToolRun r = korvaDb({QStringLiteral("sql"), path, QStringLiteral("PRAGMA schema_version = 1")}, password);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("refused: a session may not run PRAGMA schema_version = 1"))) << r.err.toStdString();
}

// A build cut off part-way never leaves a file under the target's name, and a signal that can
// be caught takes the unfinished file with it.
class CutOff : public testing::TestWithParam<int> {};

TEST_P(CutOff, VolumeLeavesNoFileUnderTheTargetsName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("volume.db"));
    QProcess p;
    // Started directly, because korvaDb would block until the process had ended. Two million
    // entries stay under the limit of 5000000 and are meant to keep the build busy long enough for
    // the signal to arrive in the middle.
    p.start(QStringLiteral(KORVA_DB_PATH), {QStringLiteral("volume"), path, QStringLiteral("--entries"), QStringLiteral("2000000")});
    ASSERT_TRUE(p.waitForStarted());
    // Killed once the entries are being written.
    while (!p.readAllStandardError().contains("volume:") && p.state() == QProcess::Running)
        p.waitForReadyRead(5000);
    // A build that has already ended would prove nothing. The check also protects the test run:
    // processId() is 0 for a process that is not running, and kill with 0 signals the caller's
    // whole process group.
    ASSERT_EQ(p.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(p.processId()), GetParam());
    ASSERT_TRUE(p.waitForFinished(30000));
    // Qt reports CrashExit when a signal ended the process. For SIGTERM and SIGINT this means that
    // korva-db, after removing its unfinished file, still has to die by the signal and not return
    // an ordinary exit code.
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);

    EXPECT_FALSE(QFileInfo::exists(path));
    // Hidden files are listed too, so a leftover whose name starts with a dot is found.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // SIGKILL cannot be caught, so no cleanup can run and an unfinished file under another name
    // may remain. For that signal the rule is just that the target's name stays free.
    if (GetParam() != SIGKILL) {
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    }
    // The name is free for the next attempt.
    EXPECT_EQ(korvaDb({QStringLiteral("volume"), path, QStringLiteral("--entries"), QStringLiteral("20")}).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, CutOff, testing::Values(SIGTERM, SIGINT, SIGKILL),
                         [](const testing::TestParamInfo<int>& i) {
                             // GoogleTest puts this into the test's name, so the signals read as
                             // words instead of numbers that differ between platforms.
                             return i.param == SIGKILL ? "killed" : i.param == SIGINT ? "interrupted" : "terminated";
                         });

// korva-db on a PostgreSQL server: the same data sets into an empty database, refused on one
// that holds them already, and `sql` as the login's session.
class OnServer : public testbackend::OnEachBackend {};

// The target is either a file path or --postgres with its connection string, so one statement can
// run against both and the outputs can be compared as text. The exit code is checked with EXPECT
// because the ASSERT macros need a function that returns void; on failure the output is still
// returned.
QString sqlOutput(const QStringList& target, const QString& statement, const QString& password, const QString& user)
{
    const ToolRun r = korvaDb(QStringList{QStringLiteral("sql")} + target
                                  + QStringList{statement, QStringLiteral("--user"), user},
                              password);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.out;
}

TEST_P(OnServer, DemoBuildsOnceAndAnswersAsTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("demo.db"));
    ASSERT_EQ(korvaDb({QStringLiteral("demo"), file}).exitCode, 0);
    const testbackend::ScratchDatabase database(testbackend::Backend::Postgres);
    const QStringList server{QStringLiteral("--postgres"), database.conninfo()};
    const ToolRun built = korvaDb(QStringList{QStringLiteral("demo")} + server);
    ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();

    // `init` is tried after `demo` to show that the refusal depends on the schemas being there,
    // not on repeating the same command.
    const ToolRun again = korvaDb(QStringList{QStringLiteral("init")} + server);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("holds the ERP's schemas already"))) << again.err.toStdString();

    // One password is set for the role in both databases, so the same value opens the file and the
    // server in the comparisons below.
    const QString password = takeOverRole(file);
    {
        server::pg::Connection admin(database.conninfo());
        server::pg::setRolePassword(admin, QStringLiteral("KORVA_USER"), password);
    }
    // The (+) marks an outer join, so an entry without items stays in the result with N = 0. ORDER
    // BY 1 fixes the row order, without which the two outputs could differ though the data agree.
    const QString entries = QStringLiteral(
        "SELECT L.ID_LANCAMENTO_CONTABIL, L.SEQUENCIAL_DIA, L.DATA, L.VALOR, L.USUARIO_CRIACAO, COUNT(I.ID_ITEM_LANCAMENTO) N,"
        " USER U FROM KORVA_FIS.LANCAMENTO_CONTABIL L, KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I"
        " WHERE I.ID_LANCAMENTO_CONTABIL (+) = L.ID_LANCAMENTO_CONTABIL"
        " GROUP BY L.ID_LANCAMENTO_CONTABIL, L.SEQUENCIAL_DIA, L.DATA, L.VALOR, L.USUARIO_CRIACAO ORDER BY 1");
    const QString fromFile = sqlOutput({file}, entries, password, QStringLiteral("BRUNO"));
    // Fourteen line ends are the header and 13 entries. The count guards against two outputs that
    // agree because both are empty.
    EXPECT_EQ(fromFile.count(QLatin1Char('\n')), 14) << fromFile.toStdString();
    // The login is in lower case here and in capitals for the file. As USER is one of the columns,
    // the outputs match only if both sessions report the same name.
    EXPECT_EQ(sqlOutput(server, entries, password, QStringLiteral("bruno")), fromFile);

    // Without the password the login's session reaches no ERP table.
    const ToolRun closed = korvaDb(QStringList{QStringLiteral("sql")} + server
                                   + QStringList{QStringLiteral("SELECT COUNT(*) FROM KORVA_FIS.HISTORICO"),
                                                 QStringLiteral("--user"), QStringLiteral("ana")});
    EXPECT_EQ(closed.exitCode, 1);
    EXPECT_FALSE(closed.out.contains(QLatin1Char('5')));
}

TEST_P(OnServer, VolumeHoldsTheFilesEntries)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("volume.db"));
    // Both builds must get the same --entries value. The file is the reference that the server's
    // content is measured against.
    ASSERT_EQ(korvaDb({QStringLiteral("volume"), file, QStringLiteral("--entries"), QStringLiteral("300")}).exitCode, 0);
    const testbackend::ScratchDatabase database(testbackend::Backend::Postgres);
    const QStringList server{QStringLiteral("--postgres"), database.conninfo()};
    const ToolRun built = korvaDb(QStringList{QStringLiteral("volume")} + server
                                  + QStringList{QStringLiteral("--entries"), QStringLiteral("300")});
    ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();

    const QString password = takeOverRole(file);
    {
        server::pg::Connection admin(database.conninfo());
        server::pg::setRolePassword(admin, QStringLiteral("KORVA_USER"), password);
    }
    // Sums stand in for comparing every row. Multiplying by the ID ties a value to its row: day
    // numbers 1 and 2 on entries 1 and 2 give 5, but 4 when swapped, while a plain sum stays 3.
    // NVL counts nulls as 0, so a column with nothing but nulls still yields a number. The last
    // statement checks that both sequences were left at the same position; it advances them, but
    // runs once on each side.
    for (const char* statement : {
             "SELECT COUNT(*) N, SUM(VALOR) V, SUM(SEQUENCIAL_DIA * ID_LANCAMENTO_CONTABIL) S, MAX(DATA) D,"
             " MIN(USUARIO_CRIACAO) U FROM KORVA_FIS.LANCAMENTO_CONTABIL",
             "SELECT COUNT(*) N, SUM(VALOR) V, SUM(NVL(ID_FILIAL, 0) * ID_ITEM_LANCAMENTO) F,"
             " SUM(NVL(CODIGO_ANALITICO, 0)) A, SUM(CODIGO_CONTA_CONTABIL) C FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL",
             "SELECT KORVA_FIS.SQ_LANCAMENTO_CONTABIL.NEXTVAL E, KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL.NEXTVAL I FROM DUAL"}) {
        const QString fromFile = sqlOutput({file}, QString::fromUtf8(statement), password, QStringLiteral("KORVA"));
        EXPECT_EQ(sqlOutput(server, QString::fromUtf8(statement), password, QStringLiteral("korva")), fromFile) << statement;
    }
}

// When serverBackends() yields no value, no OnServer test is generated. GoogleTest would report
// such a suite as a failure, and the macro on the next line permits it.
INSTANTIATE_TEST_SUITE_P(Backends, OnServer, testing::ValuesIn(servertest::serverBackends()), testbackend::Name());
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(OnServer);

} // namespace
