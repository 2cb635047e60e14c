/*
 * Runs PostgreSQL-style statements on either backend and returns the answers in one common text
 * form, so that a test can hold both to the same expected values. demoDatabase() gives a database,
 * which opens sessions; their rows(), value() and error() all go through the backend's run(),
 * which reports failure through its message argument. SQLite gets the statement rewritten by
 * sqliteText(), PostgreSQL gets it as it stands. Constructors start the session and take the role.
 * After a refusal inside a transaction the caller rolls back first and then calls afterRefusal(),
 * for which the PostgreSQL session remembers its last error.
 */
#include "Engines.h"

#include "ServerTestSupport.h"

#include "server/DatabaseFile.h"
#include "server/Server.h"
#include "server/postgres/PgConnection.h"

#include <QFile>
#include <QRegularExpression>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <stdexcept>

namespace enginetest {

// Filters the run's choice instead of simply returning the backend asked for, so the list is empty
// when that backend was not chosen.
std::vector<Backend> chosenOf(Backend only)
{
    std::vector<Backend> backends;
    for (Backend b : testbackend::chosen())
        if (b == only)
            backends.push_back(b);
    return backends;
}

// Turns schema-qualified names into the flat ones used on SQLite: korva_fis.lancamento_contabil
// becomes korva_fis__lancamento_contabil, and the public schema is dropped.
QString sqliteText(const QString& postgresText)
{
    static const QRegularExpression qualified(QStringLiteral(R"(\b(korva(?:_[a-z]+)?)\.(\w+))"),
                                              QRegularExpression::CaseInsensitiveOption);
    // Quoted strings alternate with the text around them.
    QStringList parts = postgresText.split(QLatin1Char('\''));
    // Even parts lie outside quotes, odd ones inside, and only the former are rewritten: a package
    // variable's name passed as a string keeps its dot. A doubled quote inside a string yields an
    // empty even part, so the count stays right.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        // Must precede the general removal of "public.", after which this text would no longer be
        // found.
        parts[i].replace(QStringLiteral("public.ora_user()"), QStringLiteral("user()"));
        parts[i].replace(QStringLiteral("public."), QString());
        parts[i].replace(qualified, QStringLiteral("\\1__\\2"));
    }
    return parts.join(QLatin1Char('\''));
}

// Drops the zeros after the decimal point: "4.971200" becomes "4.9712" and "100.000000" becomes
// "100".
QString normalNumber(const QString& text)
{
    // Without a point the zeros are part of the value, as in "100", and with an exponent the last
    // zeros belong to the exponent, so both stay untouched.
    if (!text.contains(QLatin1Char('.')) || text.contains(QLatin1Char('e')) || text.contains(QLatin1Char('E')))
        return text;
    QString t = text;
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

std::vector<Row> EngineSession::rows(const QString& postgresText, const Params& params)
{
    QString message;
    std::vector<Row> result = run(postgresText, params, message);
    // A null message means success. An error whose text is empty but not null still counts as one.
    if (!message.isNull())
        throw std::runtime_error(message.toStdString());
    return result;
}

QString EngineSession::error(const QString& postgresText, const Params& params)
{
    QString message;
    run(postgresText, params, message);
    return message;
}

// Returns the first cell of the first row. A missing row throws, whereas a NULL cell comes back as
// a null string.
QString EngineSession::value(const QString& postgresText, const Params& params)
{
    const std::vector<Row> result = rows(postgresText, params);
    if (result.empty() || result.front().empty())
        throw std::runtime_error("no row from: " + postgresText.toStdString());
    return result.front().front();
}

namespace {

// ---- SQLite: the file, the server installed on the connection, the role by set_role().

class SqliteSession : public EngineSession {
public:
    SqliteSession(const servertest::DemoDatabase& database, const QString& user, std::optional<double> company,
                  bool enableRole)
    {
        // Opened without the create flag, so a wrong path fails instead of producing a new, empty
        // database.
        if (sqlite3_open_v2(QFile::encodeName(database.path()).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr)
            != SQLITE_OK)
            throw std::runtime_error("cannot open the demo database");
        server::shareFile(db_);
        server::install(db_, {user, company});
        // Comes after install(), since set_role() is one of the functions the server adds to the
        // connection. A refused password throws from rows().
        if (enableRole)
            rows(QStringLiteral("SELECT set_role('korva_user', $1)"), {database.rolePassword()});
    }
    ~SqliteSession() override { sqlite3_close(db_); }

    void afterRefusal() override {} // the session kept the faults itself

private:
    std::vector<Row> run(const QString& postgresText, const Params& params, QString& message) override
    {
        const QByteArray text = sqliteText(postgresText).toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &st, nullptr) != SQLITE_OK) {
            message = QString::fromUtf8(sqlite3_errmsg(db_));
            return {};
        }
        // Finalizes the statement on each way out; sqlite3_close() would refuse to close a
        // connection that still had one open.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owner(st, sqlite3_finalize);
        // SQLite treats $1 as a name and numbers parameters by first appearance. Statements must
        // therefore mention $1, $2 and so on in ascending order for the positions to match.
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int index = static_cast<int>(i) + 1;
            if (!params[i]) {
                sqlite3_bind_null(st, index);
                continue;
            }
            // A number binds as one, as the driver binds a number parameter.
            bool isNumber = false;
            // "102" is bound as the number 102, while "2024-03-04 15:30:00" does not convert as a
            // whole and is bound as text.
            const double d = params[i]->toDouble(&isNumber);
            if (isNumber) {
                sqlite3_bind_double(st, index, d);
            } else {
                const QByteArray utf8 = params[i]->toUtf8();
                // SQLite has to copy the bytes, because utf8 is gone at the end of this block,
                // before the statement is stepped.
                sqlite3_bind_text(st, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
            }
        }
        std::vector<Row> result;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            Row row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL: row.push_back(QString()); break;
                case SQLITE_INTEGER: row.push_back(QString::number(sqlite3_column_int64(st, c))); break;
                // Six fixed decimals and then the trimming: 4.9712 passes through "4.971200", and
                // a whole number loses its point.
                case SQLITE_FLOAT: row.push_back(normalNumber(QString::number(sqlite3_column_double(st, c), 'f', 6))); break;
                default:
                    row.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                    sqlite3_column_bytes(st, c)));
                }
            }
            result.push_back(row);
        }
        // The loop also ends on an error, possibly after some rows. The text is read here, before
        // the statement is finalized.
        if (rc != SQLITE_DONE)
            message = QString::fromUtf8(sqlite3_errmsg(db_));
        return result;
    }

    sqlite3* db_ = nullptr;
};


// ---- PostgreSQL: a login per ERP user, the session started, the role by its password.

constexpr Oid numericType = 1700;

class PostgresSession : public EngineSession {
public:
    PostgresSession(const servertest::DemoDatabase& database, const QString& user, std::optional<double> company,
                    bool enableRole)
        : connection_(std::make_unique<server::pg::Connection>(database.conninfo(user)))
    {
        // A company that was not given is passed as NULL.
        rows(QStringLiteral("SELECT public.korva_session_start($1, $2)"),
             {user, company ? Param(QString::number(*company)) : Param()});
        // The password is checked first; if it is refused, rows() throws and SET ROLE is not
        // reached.
        if (enableRole) {
            rows(QStringLiteral("SELECT public.korva_set_role('korva_user', $1)"), {database.rolePassword()});
            rows(QStringLiteral("SET ROLE korva_user"));
        }
    }

    // The driver's step: the faults from the whole text of the refusal and the facts of its detail.
    void afterRefusal() override
    {
        if (!lastError_.isEmpty())
            rows(QStringLiteral("SELECT public.korva_pending_faults($1, $2)"), {lastError_, lastFacts_});
    }

private:
    std::vector<Row> run(const QString& postgresText, const Params& params, QString& message) override
    {
        // Owns the bytes that values points to, so it has to live until the call below returns. A
        // null pointer means NULL, while an empty string keeps a valid pointer.
        std::vector<QByteArray> storage;
        storage.reserve(params.size());
        std::vector<const char*> values;
        for (const Param& p : params) {
            storage.push_back(p ? p->toUtf8() : QByteArray());
            values.push_back(p ? storage.back().constData() : nullptr);
        }
        // No parameter types are given, so the server infers them from the statement. Arguments
        // and results both travel as text.
        std::unique_ptr<PGresult, void (*)(PGresult*)> r(
            PQexecParams(connection_->handle(), postgresText.toUtf8().constData(), static_cast<int>(values.size()),
                         nullptr, values.data(), nullptr, nullptr, 0),
            PQclear);
        const ExecStatusType status = PQresultStatus(r.get());
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            // Only the primary message goes to the caller, which makes it comparable with
            // SQLite's. The complete text is kept for afterRefusal().
            message = QString::fromUtf8(PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY));
            lastError_ = QString::fromUtf8(PQresultErrorMessage(r.get()));
            const char* facts = PQresultErrorField(r.get(), PG_DIAG_MESSAGE_DETAIL);
            lastFacts_ = facts ? Param(QString::fromUtf8(facts)) : Param();
            return {};
        }
        std::vector<Row> result;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            Row row;
            for (int c = 0; c < PQnfields(r.get()); ++c) {
                // PQgetvalue() returns an empty string for NULL, so NULL has to be asked for
                // separately.
                if (PQgetisnull(r.get(), i, c)) {
                    row.push_back(QString());
                    continue;
                }
                const QString v = QString::fromUtf8(PQgetvalue(r.get(), i, c), PQgetlength(r.get(), i, c));
                // Trimming is limited to numeric columns; a text that happens to read "1.10" keeps
                // its zero.
                row.push_back(PQftype(r.get(), c) == numericType ? normalNumber(v) : v);
            }
            result.push_back(row);
        }
        return result;
    }

    std::unique_ptr<server::pg::Connection> connection_;
    // Replaced only by the next failure, so a successful ROLLBACK in between leaves it in place.
    QString lastError_;
    Param lastFacts_; // the refusal's detail, which the driver hands on with its text
};

class DemoDatabase : public EngineDatabase {
public:
    explicit DemoDatabase(Backend backend) : database_(backend) {}
    std::unique_ptr<EngineSession> session(const QString& user, std::optional<double> company, bool enableRole) override
    {
        if (database_.backend() == Backend::Postgres)
            return std::make_unique<PostgresSession>(database_, user, company, enableRole);
        return std::make_unique<SqliteSession>(database_, user, company, enableRole);
    }

private:
    // The qualification is needed: inside this class the plain name means the class itself.
    servertest::DemoDatabase database_;
};

} // namespace

std::unique_ptr<EngineDatabase> demoDatabase(Backend backend)
{
    return std::make_unique<DemoDatabase>(backend);
}

} // namespace enginetest
