/*
 * Opens one libpq connection and runs each statement on it through a helper that binds values as
 * text and turns a failed result into a HostError. The constructor checks the server, logOn starts
 * the session and switches the role, and only then can the users and companies be read and the
 * hand-over rows written. The destructor closes the connection, so whoever borrows handle() must
 * be done with it before this object goes.
 */
#include "PgHostDatabase.h"

#include "HostError.h"

#include <data/RolePasswordRule.h>
#include <library/Settings.h>

#include <libpq-fe.h>

#include <memory>
#include <vector>

namespace {

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Replaces libpq's default processor, which prints server notices to stderr.
void quietNotices(void*, const char*) {}

// Runs a statement with its values bound as text; throws HostError saying `what` failed.
Result run(PGconn* conn, const char* sql, const QStringList& values, const QString& what)
{
    // Owns the UTF-8 text that the pointers below refer to, so it must live until PQexecParams has
    // returned.
    std::vector<QByteArray> bytes;
    std::vector<const char*> pointers;
    for (const QString& v : values)
        bytes.push_back(v.toUtf8());
    for (const QByteArray& b : bytes)
        pointers.push_back(b.constData());
    Result r(PQexecParams(conn, sql, static_cast<int>(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(r.get());
    // A null result counts as a fatal error here; it has no primary message, so the text then
    // comes from the connection.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const char* primary = PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY);
        throw HostError(what + QStringLiteral(": ")
                        + QString::fromUtf8(primary ? primary : PQerrorMessage(conn)).trimmed());
    }
    return r;
}

} // namespace

PgHostDatabase::PgHostDatabase(const QString& conninfo)
{
    conn_ = PQconnectdb(conninfo.toUtf8().constData());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        // The message belongs to the connection and has to be copied before PQfinish frees it.
        const QString reason = conn_ ? QString::fromUtf8(PQerrorMessage(conn_)).trimmed() : QStringLiteral("out of memory");
        PQfinish(conn_);
        conn_ = nullptr;
        throw HostError(QStringLiteral("cannot connect to the database server: %1").arg(reason));
    }
    PQsetNoticeProcessor(conn_, quietNotices, nullptr);
    PQsetClientEncoding(conn_, "UTF8");
    // A server without the ERP's objects fails here rather than half-way through the session.
    const Result r = run(conn_, "SELECT to_regprocedure('public.korva_session_start(text,numeric)') IS NOT NULL", {},
                         QStringLiteral("cannot read the server"));
    // to_regprocedure yields NULL for an unknown function instead of an error, so a foreign
    // database gives "f" here and gets the clearer message.
    if (QByteArray(PQgetvalue(r.get(), 0, 0)) != "t")
        throw HostError(QStringLiteral("the database %1 holds no ERP database (korva-db init --postgres creates one)")
                            .arg(description()));
}

PgHostDatabase::~PgHostDatabase()
{
    PQfinish(conn_);
}

QString PgHostDatabase::description() const
{
    const QString host = QString::fromUtf8(PQhost(conn_));
    // The two-argument arg() fills both places in one pass, so a "%2" inside the database name
    // stays as it is.
    return QStringLiteral("%1 on %2").arg(QString::fromUtf8(PQdb(conn_)), host.isEmpty() ? QStringLiteral("localhost") : host);
}

QString PgHostDatabase::user() const
{
    return QString::fromUtf8(PQuser(conn_)).toUpper();
}

void PgHostDatabase::logOn(double company, const QString& rolePassword)
{
    // Both password checks come before the first statement, so a bad setting leaves the session
    // unstarted.
    if (rolePassword.isEmpty())
        throw HostError(QStringLiteral("no role password is configured: set %1, or role_password in the section "
                                       "[database] of %2 beside the plug-in")
                            .arg(library::settings::rolePasswordVariable(), library::settings::settingsFileName()));
    if (!data::isValidRolePassword(rolePassword))
        throw HostError(QStringLiteral("the configured role password is not 29 capital letters and digits"));
    const QString what = QStringLiteral("cannot start the session of %1").arg(user());
    // Format 'f' with no decimals keeps the code whole: 1234567 would otherwise be sent as
    // "1.23457e+06".
    run(conn_, "SELECT public.korva_session_start($1, $2)", {user(), QString::number(company, 'f', 0)}, what);
    // The password travels as a parameter; the server keeps it out of its error texts.
    run(conn_, "SELECT public.korva_set_role('korva_user', $1)", {rolePassword}, what);
    // Holds for the connection, so the later queries and the user of handle() run under this role
    // too.
    run(conn_, "SET ROLE korva_user", {}, what);
}

bool PgHostDatabase::hasUser(const QString& name) const
{
    // The comparison is exact, so the name is brought to the stored form first: " ana " looks for
    // "ANA".
    const Result r = run(conn_, "SELECT 1 FROM korva.usuario WHERE username = $1", {name.trimmed().toUpper()},
                         QStringLiteral("cannot read the users of the database"));
    return PQntuples(r.get()) > 0;
}

QList<qint64> PgHostDatabase::companyCodes() const
{
    const Result r = run(conn_, "SELECT codigo_empresa FROM korva_fis.empresa ORDER BY codigo_empresa", {},
                         QStringLiteral("cannot read the companies of the database"));
    QList<qint64> codes;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        codes << QByteArray(PQgetvalue(r.get(), i, 0)).toLongLong();
    return codes;
}

void PgHostDatabase::writeHandOver(const QList<QPair<QString, QString>>& parameters)
{
    // Raised before use, so positions start at 1: a first key "LANGUAGE" gives the name
    // "*BDE*LANGUAGE" with n_value 1.
    int position = 0;
    for (const auto& [key, value] : parameters)
        run(conn_, "INSERT INTO korva.korva_session (name, c_value, n_value) VALUES ($1, $2, $3)",
            {QStringLiteral("*BDE*") + key, value, QString::number(++position)},
            QStringLiteral("cannot write the hand-over rows"));
}
