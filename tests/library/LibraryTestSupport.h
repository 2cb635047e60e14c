#pragma once

#include <server/Session.h>

#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <functional>
#include <ostream>
#include <string>

class QTimer;
class QWidget;

// Readable values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']'; }

namespace libtest {

inline QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// 29 capital letters and digits, chosen at random once per run; tests give it to the
// database and to the library's setting, so no password is written anywhere.
const QString& rolePassword();

// A fresh in-memory ERP database with the demo data and the session of one user, opened the
// way the host opens it; the role is enabled with the run's password unless asked not to.
class ErpSession {
public:
    explicit ErpSession(const QString& user = QStringLiteral("KORVA"), double company = 1.0, bool enableRole = true);
    ~ErpSession();
    ErpSession(const ErpSession&) = delete;
    ErpSession& operator=(const ErpSession&) = delete;

    sqlite3* handle() const { return db_; }
    // Closes the connection; false when statements were still open on it.
    bool closeCleanly();
    server::Session& server() const { return *server::Session::of(db_); }

    // Engine statements (internal table names) run as the server itself, for setting up a
    // case and checking what the library did.
    void exec(const QString& sql);
    QString text(const QString& sql);
    long long number(const QString& sql);

    // Records the statements the session runs from now on (the driver's PRAGMA settings aside).
    void traceStatements();
    const QStringList& traced() const { return traced_; }

private:
    sqlite3* db_ = nullptr;
    QStringList traced_;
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

// Creates a database file with the demo data whose role password is the run's.
void createDemoFile(const QString& path);

// Writes a hand-over row as the host does.
void writeSessionRow(ErpSession& s, const QString& name, const QString& value, double position);

} // namespace libtest
