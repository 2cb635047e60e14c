#include "SqlCommand.h"

#include "DatabaseFile.h"
#include "OpenDatabase.h"
#include "Server.h"
#include "Sql.h"

#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "data/RolePasswordRule.h"
#include "data/StatementText.h"
#include "platform/postgres/PgConnection.h"
#include "server/postgres/PgConnection.h"
#include "sqlite/SqliteConnection.h"

#include <QDateTime>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace server {

namespace {

// Company codes are NUMBER(6).
constexpr qint64 largestCompany = 999999;

const char* const rolePasswordVariable = "KORVA_ROLE_PASSWORD";

struct Options {
    QString user = QStringLiteral("KORVA");
    qint64 company = 1;
    QString statement;
    QList<QPair<QString, QString>> bindings;
};

// A parameter typed the way a person writes it: a number, a date ("dd/mm/yyyy [hh:mm[:ss]]"
// or ISO), nothing (NULL) or text.
data::Value typedValue(const QString& text)
{
    if (text.isEmpty())
        return data::Value();
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    if (isNumber)
        return data::Value(number);
    static const QRegularExpression shown(QStringLiteral(R"(^(\d{2})/(\d{2})/(\d{4})(?: (\d{2}):(\d{2})(?::(\d{2}))?)?$)"));
    const QRegularExpressionMatch m = shown.match(text);
    if (m.hasMatch()) {
        const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (d.isValid() && t.isValid())
            return data::Value(QDateTime(d, t, Qt::UTC));
    }
    const QDateTime iso = data::Value::fromIsoText(text);
    if (iso.isValid())
        return data::Value(iso);
    return data::Value(text);
}

// One cell of the printed table: dates as the windows show them, nulls empty, and no tab or
// line break inside a cell so that each row stays one line.
QString cell(const data::Value& v)
{
    if (v.isNull())
        return QString();
    if (v.type() == data::FieldType::DateTime)
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (v.type() == data::FieldType::Blob)
        return QStringLiteral("<%1 bytes>").arg(v.toBlob().size());
    QString text = v.toText();
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return text;
}

void print(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

Options parse(const QStringList& args)
{
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if ((a == QLatin1String("--user") || a == QLatin1String("--company")) && i + 1 < args.size()) {
            const QString value = args.at(++i);
            if (a == QLatin1String("--user")) {
                o.user = value;
            } else {
                // A whole number as digits only: "2.5", "1e3", "nan" and "inf" name no company.
                static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
                if (!digits.match(value).hasMatch())
                    throw data::DatabaseError(QStringLiteral("--company needs a company code, a whole number from 0 to %1, not %2")
                                                  .arg(largestCompany)
                                                  .arg(value));
                o.company = value.toLongLong();
            }
        } else if (o.statement.isNull()) {
            o.statement = a;
        } else {
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            if (eq <= 0)
                throw data::DatabaseError(QStringLiteral("parameters are written name=value, not %1").arg(a));
            o.bindings.append({a.left(eq), a.mid(eq + 1)});
        }
    }
    if (o.statement.trimmed().isEmpty())
        throw data::DatabaseError(QStringLiteral("no statement given"));
    if (data::switchesRole(o.statement))
        throw data::DatabaseError(QStringLiteral("a role is not enabled from the command line, where its password would "
                                                 "show in the process list and the shell's history: put the password "
                                                 "in the environment variable %1")
                                      .arg(QLatin1String(rolePasswordVariable)));
    return o;
}

bool returnsRows(const QString& statement)
{
    // Leading comments (a program tag, a hint) do not make a query a change statement.
    static const QRegularExpression query(
        QStringLiteral(R"(^\s*(?:(?:/\*.*?\*/|--[^\n]*(?:\n|$))\s*)*(\(\s*)*(SELECT|WITH)\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return query.match(statement).hasMatch();
}

// The raw handle stays ours: the data layer adopts it and releases it before we close it.
struct Handle {
    sqlite3* db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
};

// The role password of the environment, checked for its shape; empty when it is not set (the
// ERP tables then stay closed).
QString rolePassword()
{
    const QString password = qEnvironmentVariable(rolePasswordVariable);
    if (password.isEmpty()) {
        std::fprintf(stderr, "korva-db: %s is not set: the ERP tables stay closed\n", rolePasswordVariable);
        return password;
    }
    if (!data::isValidRolePassword(password))
        throw data::DatabaseError(QStringLiteral("%1 is not a role password: it must be 29 capital letters and digits")
                                      .arg(QLatin1String(rolePasswordVariable)));
    return password;
}

// Enables the role with the password bound as a value, so that it appears in no statement text.
void enableRole(sqlite3* db)
{
    const QString password = rolePassword();
    if (password.isEmpty())
        return;
    sql::Statement role(db, QStringLiteral("SELECT set_role('KORVA_USER', ?1)"));
    role.bind(1, password);
    role.run();
}

void printResult(data::Query& q, const QString& statement)
{
    if (!returnsRows(statement)) {
        const std::int64_t rows = q.execSql();
        print(QStringLiteral("%1 row(s) affected").arg(rows));
        return;
    }
    q.open();
    print(q.fieldNames().join(QLatin1Char('\t')));
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << cell(q.field(i).value());
        print(cells.join(QLatin1Char('\t')));
    }
}

// Runs the statement on a connection the data layer adopted; `refusal` tells why the engine
// refused it, where it knows.
void runStatement(data::Connection& connection, const Options& o, const std::function<QString()>& refusal)
{
    data::Query q;
    q.setConnection(&connection);
    q.setSql(o.statement);
    for (const auto& [name, value] : o.bindings)
        q.paramByName(name).setValue(typedValue(value));
    refusal(); // whatever the connection's setup was refused is not this statement's
    try {
        printResult(q, o.statement);
    } catch (const data::DatabaseError& e) {
        // The engine only says "not authorized"; the server knows what was refused.
        const QString why = refusal();
        if (why.isEmpty())
            throw;
        throw data::DatabaseError(e.message(), e.engineText() + QStringLiteral("\nrefused: ") + why, e.engineCode());
    }
}

struct Release {
    data::Connection& c;
    ~Release() { c.release(); }
};

int run(const QString& path, const Options& o)
{
    Handle handle;
    handle.db = openErpDatabase(path);
    install(handle.db, {o.user, static_cast<double>(o.company)});
    enableRole(handle.db);

    data::Connection connection;
    connection.adopt(handle.db, [](void* h) { return sqlite::adopt(static_cast<sqlite3*>(h)); });
    Release release{connection};
    runStatement(connection, o, [&] { return takeRefusal(handle.db); });
    return 0;
}

// On a PostgreSQL server the session's user is the login: --user names the login to connect as.
int runOnServer(const QString& conninfo, const Options& o, bool userGiven)
{
    QStringList keys;
    QStringList values;
    if (userGiven) {
        keys << QStringLiteral("user");
        values << o.user.trimmed().toLower();
    }
    pg::Connection server(conninfo, keys, values);
    const QString user = QString::fromUtf8(PQuser(server.handle()));
    server.query(QStringLiteral("SELECT public.korva_session_start($1, $2)"), {user, QString::number(o.company)});
    const QString password = rolePassword();
    if (!password.isEmpty()) {
        server.query(QStringLiteral("SELECT public.korva_set_role('korva_user', $1)"), {password});
        server.exec(QStringLiteral("SET ROLE korva_user"));
    }

    data::Connection connection;
    connection.adopt(server.handle(), [](void* h) { return postgres::adopt(static_cast<PGconn*>(h)); });
    Release release{connection};
    runStatement(connection, o, [] { return QString(); });
    return 0;
}

} // namespace

int runSqlCommandOnServer(const QString& conninfo, const QStringList& args)
{
    return runOnServer(conninfo, parse(args), args.contains(QStringLiteral("--user")));
}

int runSqlCommand(const QString& path, const QStringList& args)
{
    const Options o = parse(args);
    try {
        return run(path, o);
    } catch (const data::DatabaseError& e) {
        if (!isBusy(e.engineCode()))
            throw;
        // Another user kept writing for longer than the busy timeout; nothing of ours stayed.
        throw data::DatabaseError(QStringLiteral("the database %1 is busy: another user is writing to it; try again in a moment")
                                      .arg(path),
                                  e.engineText(), e.engineCode());
    }
}

} // namespace server
