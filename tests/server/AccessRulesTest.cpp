// What a session may do to the shared file: the ERP's tables with the role, its own
// session tables, sequences drawn by NEXTVAL, transactions and its connection's settings;
// nothing else, with the role or without it.

#include "ServerTestSupport.h"

#include "data/DatabaseError.h"
#include "server/Server.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using servertest::DemoDatabase;
using servertest::Session;

// A connection of its own, without the server: sees the file as it is on disk.
class RawFile {
public:
    explicit RawFile(const QString& path)
    {
        // Without SQLITE_OPEN_CREATE a wrong path gives an error instead of leaving a new, empty
        // database behind.
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~RawFile() { sqlite3_close(db_); }
    // The destructor closes db_, so a copy would close the same handle twice.
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Joins the cells of all rows with '|' and keeps no mark between rows: (a,1) and (b,2) give
    // "a|1|b|2". A statement that fails to prepare leaves st null, which sqlite3_step answers with
    // an error code, so the result is then empty.
    QString text(const char* sql) const
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
        QStringList cells;
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        sqlite3_finalize(st);
        return cells.join(QLatin1Char('|'));
    }
    // Empty on success, else the engine's message.
    QString exec(const char* sql) const
    {
        char* message = nullptr;
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
        // The message is copied into a QString before sqlite3_free releases it.
        const QString text = rc == SQLITE_OK ? QString() : QString::fromUtf8(message ? message : "failed");
        sqlite3_free(message);
        return text;
    }

private:
    sqlite3* db_ = nullptr;
};

// Everything a refused statement could have changed.
QString fingerprint(const DemoDatabase& db)
{
    // Opens a connection of its own for each call, so a change the session has made but not
    // committed does not show here. The folder's file list is part of the result because ATTACH
    // and VACUUM INTO could leave a new file while the database itself stays the same.
    RawFile raw(db.path());
    return raw.text("PRAGMA schema_version") + QLatin1Char('/') + raw.text("PRAGMA journal_mode") + QLatin1Char('/')
        + raw.text("SELECT name, last_value, increment FROM oracle_sequence ORDER BY name") + QLatin1Char('/')
        + raw.text("SELECT count(*) FROM sqlite_master") + QLatin1Char('/')
        + raw.text("SELECT name, value FROM server_setting") + QLatin1Char('/')
        + QDir(QFileInfo(db.path()).absolutePath()).entryList(QDir::Files).join(QLatin1Char(','));
}

// One statement to refuse. When withoutRole stays null, the same reason is expected with the role
// and without it.
struct RefusedCase {
    const char* name;
    const char* statement; // %1 is the folder of the database
    const char* reason;    // part of the reason the session is given
    const char* withoutRole = nullptr; // the reason without the role, when another
};

// The bool says whether the session is opened with the role.
class Refused : public testing::TestWithParam<std::tuple<RefusedCase, bool>> {};

TEST_P(Refused, WithOrWithoutTheRoleChangesNothingAndSaysWhy)
{
    const auto& [c, withRole] = GetParam();
    DemoDatabase db;
    Session s(db, QStringLiteral("ANA"), 1.0, withRole);
    // Taken after the session is open, so that whatever opening it does to the file is not counted
    // as a change by the statement.
    const QString before = fingerprint(db);
    const QString folder = QFileInfo(db.path()).absolutePath();
    // Only the ATTACH and VACUUM INTO cases hold a %1; for the others arg() returns the text
    // unchanged.
    const QString statement = QString::fromUtf8(c.statement).arg(folder);

    QString why;
    try {
        s.exec(statement);
        ADD_FAILURE() << c.statement << " was let through";
    } catch (const data::DatabaseError& e) {
        // The reason may stand in the error's text or in the refusal kept for this connection.
        // Both are joined, so the check below finds it in either.
        why = e.text() + QLatin1Char('\n') + server::takeRefusal(s.handle());
    }
    EXPECT_EQ(fingerprint(db), before);
    // sequenceDeleted, for example, expects "NEXTVAL" with the role and "not enabled" without it,
    // while createTable expects "definition" both times.
    const char* reason = !withRole && c.withoutRole ? c.withoutRole : c.reason;
    EXPECT_TRUE(why.contains(QString::fromUtf8(reason))) << why.toStdString();
}

// Combine runs each of the 17 statements with false and with true, which makes 34 tests.
INSTANTIATE_TEST_SUITE_P(
    Statements, Refused,
    testing::Combine(
        testing::Values(
            RefusedCase{"sequenceMovedBack", "UPDATE oracle_sequence SET last_value = 0", "only moves forward",
                        "not enabled"},
            RefusedCase{"sequenceDeleted", "DELETE FROM oracle_sequence", "NEXTVAL", "not enabled"},
            RefusedCase{"sequenceIncrement", "UPDATE oracle_sequence SET increment = -1", "NEXTVAL", "not enabled"},
            RefusedCase{"sequenceAdded", "INSERT INTO oracle_sequence (name) VALUES ('x')", "NEXTVAL", "not enabled"},
            RefusedCase{"schemaVersion", "PRAGMA schema_version = 1", "PRAGMA schema_version"},
            RefusedCase{"journalMode", "PRAGMA journal_mode = DELETE", "PRAGMA journal_mode"},
            RefusedCase{"foreignKeysOff", "PRAGMA foreign_keys = OFF", "PRAGMA foreign_keys"},
            RefusedCase{"writableSchema", "PRAGMA writable_schema = ON", "PRAGMA writable_schema"},
            RefusedCase{"createTable", "CREATE TABLE X (A NUMBER)", "definition"},
            RefusedCase{"dropTable", "DROP TABLE KORVA_FIS.HISTORICO", "definition"},
            RefusedCase{"createIndex", "CREATE INDEX KORVA_FIS__X ON KORVA_FIS__HISTORICO (CODIGO)", "definition"},
            RefusedCase{"attach", "ATTACH DATABASE '%1/other.db' AS other", "attach"},
            RefusedCase{"vacuumInto", "VACUUM INTO '%1/copy.db'", "attach"},
            RefusedCase{"readSchema", "SELECT sql FROM sqlite_master", "definition"},
            RefusedCase{"serverRecords", "SELECT hash FROM server_role", "server_role"},
            RefusedCase{"serverSetting", "UPDATE server_setting SET value = '99999'", "server_setting"},
            RefusedCase{"postingSignal", "SELECT server_ctb_online(1, 1, NULL, NULL, NULL) X FROM DUAL",
                        "posting control"}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<RefusedCase, bool>>& i) {
        // GoogleTest needs a different name for each parameter, so the role is part of it:
        // "attach_withRole" and "attach_withoutRole".
        return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "_withRole" : "_withoutRole");
    });

TEST(Allowed, WhatThePluginAndTheConnectionsSetupNeedStillRuns)
{
    DemoDatabase db;
    Session s(db, QStringLiteral("ANA"));
    // The connection's own settings, whenever its opener makes them.
    for (const char* setting : {"PRAGMA journal_mode = WAL", "PRAGMA busy_timeout = 5000", "PRAGMA synchronous = NORMAL",
                                "PRAGMA case_sensitive_like = ON", "PRAGMA foreign_keys = ON"})
        EXPECT_EQ(sqlite3_exec(s.handle(), setting, nullptr, nullptr, nullptr), SQLITE_OK) << setting;
    s.exec(QStringLiteral("PRAGMA journal_mode = WAL"));

    s.exec(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(2); END;"));
    EXPECT_EQ(s.value(QStringLiteral("SELECT KORVA.PKG_KORVA.GET_EMPRESA E FROM DUAL")).toInteger(), 2);
    // The first draw in a new demo database gives 14; the Sequence test below starts from the same
    // number.
    EXPECT_EQ(s.value(QStringLiteral("SELECT KORVA_FIS.SQ_LANCAMENTO_CONTABIL.NEXTVAL N FROM DUAL")).toInteger(), 14);
    s.exec(QStringLiteral("INSERT INTO KORVA.KORVA_SESSION (NAME, C_VALUE) VALUES ('A', 'B')"));
    EXPECT_EQ(s.value(QStringLiteral("SELECT COUNT(*) N FROM KORVA.KORVA_SESSION")).toInteger(), 1);
    EXPECT_EQ(s.value(QStringLiteral("SELECT COUNT(*) N FROM KORVA.EMPRESAS_PERMITIDAS")).toInteger(), 5);
    // Statements that ran must not leave a refusal behind either, or a later, unrelated error
    // could be explained with it.
    EXPECT_TRUE(server::takeRefusal(s.handle()).isEmpty());
}

TEST(Sequence, AValueHandedOutIsNeverHandedOutAgain)
{
    DemoDatabase db;
    Session s(db, QStringLiteral("ANA"));
    const QString draw = QStringLiteral("SELECT KORVA_FIS.SQ_LANCAMENTO_CONTABIL.NEXTVAL N FROM DUAL");
    EXPECT_EQ(s.value(draw).toInteger(), 14);
    // The refused update stands between two draws: 14 before it and 15 after it show that it
    // neither moved the sequence back nor used up a value.
    EXPECT_THROW(s.exec(QStringLiteral("UPDATE oracle_sequence SET last_value = 0")), data::DatabaseError);
    EXPECT_EQ(s.value(draw).toInteger(), 15);

    // Not even a connection without the server's rules moves it back.
    RawFile raw(db.path());
    // This connection has none of the server's code, so the refusal has to come from the database
    // file itself.
    EXPECT_TRUE(raw.exec("UPDATE oracle_sequence SET last_value = 3").contains(QStringLiteral("only moves forward")));
    // Moving forward is allowed: 15 + 10 stores 25, and the session's next draw gives 26. The
    // session therefore has to read the stored value again for each draw and may not count on from
    // a remembered one.
    EXPECT_EQ(raw.exec("UPDATE oracle_sequence SET last_value = last_value + 10"), QString());
    EXPECT_EQ(s.value(draw).toInteger(), 26);
}

TEST(Sequence, ADrawThatCannotBeStoredFailsInsteadOfGivingTheValue)
{
    DemoDatabase db;
    Session s(db, QStringLiteral("ANA"));
    const QString draw = QStringLiteral("SELECT KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL.NEXTVAL N FROM DUAL");
    RawFile raw(db.path());
    // A trigger that silently skips the update: the value would never be stored.
    ASSERT_EQ(raw.exec("CREATE TRIGGER skip_draw BEFORE UPDATE ON oracle_sequence BEGIN SELECT RAISE(IGNORE); END"),
              QString());
    EXPECT_THROW(s.value(draw), data::DatabaseError);
    ASSERT_EQ(raw.exec("DROP TRIGGER skip_draw"), QString());
    // 24 is the sequence's first value here, so the failed draw has used up none.
    EXPECT_EQ(s.value(draw).toInteger(), 24);

    // The largest signed 64-bit integer. Setting it is a move forward and passes that rule, but
    // the next value would overflow, so the draw has to fail and not wrap round to a negative
    // number.
    ASSERT_EQ(raw.exec("UPDATE oracle_sequence SET last_value = 9223372036854775807"
                       " WHERE name = 'korva_fis.sq_item_lancamento_contabil'"),
              QString());
    // A try block instead of EXPECT_THROW, because the message has to name the cause as well.
    try {
        s.value(draw);
        FAIL() << "an exhausted sequence gave a value";
    } catch (const data::DatabaseError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("exhausted"))) << e.text().toStdString();
    }
}

struct CraftedCase {
    const char* name;
    const char* view; // the body of a view a crafted file holds
};

// Each case puts a view into the file before the server opens it and then reads that view through
// a session.
class CraftedFile : public testing::TestWithParam<CraftedCase> {};

TEST_P(CraftedFile, ItsViewsCannotCallTheServerOrReadItsRecords)
{
    DemoDatabase db;
    {
        // SQLite stores a view without looking up the functions and tables it names, so this
        // connection can create one that calls functions it does not have. The block closes the
        // connection before the session opens.
        RawFile raw(db.path());
        ASSERT_EQ(raw.exec((QStringLiteral("CREATE VIEW KORVA__CRAFTED AS ") + QString::fromUtf8(GetParam().view))
                               .toUtf8()
                               .constData()),
                  QString());
    }
    Session s(db, QStringLiteral("ANA"));
    // The session writes KORVA.CRAFTED for the view stored as KORVA__CRAFTED.
    EXPECT_THROW(s.rows(QStringLiteral("SELECT * FROM KORVA.CRAFTED")), data::DatabaseError);
    // An error alone would not show that the function was never run: had switchesCompany's call
    // taken effect before the error, this would give 2.
    EXPECT_EQ(s.value(QStringLiteral("SELECT KORVA.PKG_KORVA.GET_EMPRESA E FROM DUAL")).toInteger(), 1);
}

// These bodies use the stored names, such as korva__pkg_korva__set_empresa, because SQLite reads
// them straight from the file without the session's translation.
INSTANTIATE_TEST_SUITE_P(
    Views, CraftedFile,
    testing::Values(CraftedCase{"switchesCompany", "SELECT korva__pkg_korva__set_empresa(2) X"},
                    CraftedCase{"triesTheRole", "SELECT set_role('korva_user', 'X') X"},
                    CraftedCase{"readsTheRoleHash", "SELECT hash X FROM server_role"},
                    CraftedCase{"readsTheSchema", "SELECT sql X FROM sqlite_master"},
                    CraftedCase{"looksUpRights", "SELECT korva__pkg_korva__get_no_insert() X"},
                    CraftedCase{"drawsASequence", "SELECT nextval('korva_fis.sq_lancamento_contabil') X"}),
    servertest::CaseName());

} // namespace
