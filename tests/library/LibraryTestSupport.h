#pragma once

#include <TestBackend.h>

#include <library/Engine.h>
#include <server/Session.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>

class QTimer;
class QWidget;
struct sqlite3;
typedef struct pg_conn PGconn;

namespace data {
class DriverConnection;
}

// Readable values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']'; }

namespace libtest {

inline QString u(const char* utf8) { return QString::fromUtf8(utf8); }

using testbackend::Backend;

// 29 capital letters and digits, chosen at random once per run; tests give it to the
// database and to the library's setting, so no password is written anywhere.
const QString& rolePassword();

// A fresh ERP database with the demo data and the session of one user, opened the way the host
// opens it; the role is enabled with the run's password unless asked not to.
// - SQLite: an in-memory database, the server installed on the connection.
// - PostgreSQL: a database of its own made from the demo template, connected as the user's
//   login, the session started (public.korva_session_start) and the role enabled as erp-host's
//   --postgres does; dropped at the end.
// Give the library `nativeHandle()` and `engine()` (TDataModule_Library::adoptHandle).
//
// Checks and set-ups are Oracle-dialect texts with the ERP's names
// (`SELECT COUNT(*) FROM KORVA_FIS.LANCAMENTO_CONTABIL`), translated as the program's are:
// - exec/text/number/values run as the server itself, past the role and the row-level
//   security: on SQLite on the session's connection under the server's internal scope, on
//   PostgreSQL on a second connection of the server's admin. That second connection sees only
//   what the session committed and its own writes are committed at once: check after a save,
//   set up before the window reads. The session-private tables (KORVA.KORVA_SESSION,
//   KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO) hold each session's own rows: use execInSession.
// - execInSession runs on the session's own connection as its user (role and security as they
//   stand): it sees the session's uncommitted writes and writes its session-private rows.
class ErpSession {
public:
    // On SQLite.
    explicit ErpSession(const QString& user = QStringLiteral("KORVA"), double company = 1.0, bool enableRole = true);
    explicit ErpSession(Backend backend, const QString& user = QStringLiteral("KORVA"), double company = 1.0,
                        bool enableRole = true);
    ~ErpSession();
    ErpSession(const ErpSession&) = delete;
    ErpSession& operator=(const ErpSession&) = delete;

    Backend backend() const { return backend_; }
    library::Engine engine() const;
    // The connection's handle: a sqlite3* or a PGconn*, as engine() says.
    void* nativeHandle() const;
    // The SQLite handle; throws on PostgreSQL.
    sqlite3* handle() const;
    // Whether the engine holds a transaction open on the session's connection.
    bool inTransaction() const;
    // Closes the connection; false when statements were still open on it (SQLite).
    bool closeCleanly();
    // The SQLite server's state of the session (role, company, NLS, pending faults). On
    // PostgreSQL that state lives in the server's settings and tables, so this throws there:
    // check it through SQL on the session's connection (valuesInSession).
    server::Session& server() const;

    // Oracle-dialect texts as the server (see above). text: the first row's first column
    // (null when no row); number: the same as a whole number (-1 when no row); values: the
    // first column of every row.
    void exec(const QString& oracleSql);
    QString text(const QString& oracleSql);
    long long number(const QString& oracleSql);
    QStringList values(const QString& oracleSql);
    // The last value the sequence (`KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL`) handed out; 0 when
    // none yet. Read as the server: nothing is drawn.
    long long sequenceValue(const QString& oracleName);
    // An Oracle-dialect statement on the session's own connection (see above), without
    // parameters; valuesInSession gives the first column of every row.
    void execInSession(const QString& oracleSql);
    QStringList valuesInSession(const QString& oracleSql);

    // The server's own setting (clock_offset_seconds shifts its clock), as the server's admin.
    void setServerSetting(const QString& name, const QString& value);
    // An engine text as the server's admin, past the translation: for a case only the engine's
    // own statements can set up (a server object taken away, say).
    void execNativeAsServer(const QString& engineSql);
    // An engine text on the session's own connection as its user: the first column of its first
    // row (null when no row), for state the session alone holds (its settings, its prepared
    // statements).
    QString nativeInSession(const QString& engineSql);

    // SQLite engine texts (internal table names) under the server's internal scope, for the
    // tests that reach what only the SQLite form has (its temp tables, its records).
    void sqliteExec(const QString& sql);
    QString sqliteText(const QString& sql);
    long long sqliteNumber(const QString& sql);

    // Records the statements the session runs from now on, as the engine receives them (the
    // driver's PRAGMA settings aside). SQLite only, throws on PostgreSQL: what a test learns
    // from it (which statements the library sends, how often) is the library's doing and the
    // same on either engine, while the server's protocol shows a prepared statement once and
    // its runs only as bindings.
    void traceStatements();
    const QStringList& traced() const { return traced_; }

private:
    data::DriverConnection& serverConnection();
    void addLogin(const QString& login);

    Backend backend_ = Backend::Sqlite;
    sqlite3* db_ = nullptr;
    std::unique_ptr<testbackend::ScratchDatabase> scratch_;
    PGconn* pg_ = nullptr;
    std::unique_ptr<data::DriverConnection> admin_;
    QStringList traced_;
};

// The tests of fixture F (taking the backend as its first constructor argument) once per backend of
// the run: TEST_P(Suite, ...) and INSTANTIATE_ON_EACH_BACKEND(Suite). Further arguments go to F
// after the backend.
template <class F>
class OnEachBackend : public F, public testing::WithParamInterface<Backend> {
protected:
    template <class... Args>
    explicit OnEachBackend(Args&&... args)
        : F(testing::WithParamInterface<Backend>::GetParam(), std::forward<Args>(args)...)
    {
    }
};

// The same over a table of cases: `param()` is the case; INSTANTIATE_CASES_ON_EACH_BACKEND names
// each after its backend and the case's `name`.
template <class F, class Case>
class CasesOnEachBackend : public F, public testing::WithParamInterface<std::tuple<Backend, Case>> {
public:
    using Name = typename testbackend::CasesOnEachBackend<Case>::Name;

protected:
    template <class... Args>
    explicit CasesOnEachBackend(Args&&... args)
        : F(std::get<0>(testing::WithParamInterface<std::tuple<Backend, Case>>::GetParam()), std::forward<Args>(args)...)
    {
    }
    static const Case& param() { return std::get<1>(testing::WithParamInterface<std::tuple<Backend, Case>>::GetParam()); }
};

// While it lives, runs `action` with the next modal window as soon as it is up; the action
// must close it.
class ModalProbe {
public:
    explicit ModalProbe(std::function<void(QWidget*)> action);
    ~ModalProbe();
    ModalProbe(const ModalProbe&) = delete;
    ModalProbe& operator=(const ModalProbe&) = delete;

private:
    QTimer* timer_;
};

// Creates a database file with the demo data whose role password is the run's (a file is the
// SQLite form's alone).
void createDemoFile(const QString& path);

// Writes a hand-over row into the session's own table as the host does.
void writeSessionRow(ErpSession& s, const QString& name, const QString& value, double position);

} // namespace libtest
