#include "DataSets.h"
#include "PgServer.h"

#include "PgConnection.h"

#include "data/DatabaseError.h"

#include <QRegularExpression>

namespace server::pg {

namespace {

// An ERP user name is also its login's name (lower case) and the session's USER (upper case):
// a letter, then letters, digits or underscores, as long as the user table's column allows.
QString checkedName(const QString& name)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,29}$"));
    if (!shape.match(name).hasMatch())
        throw data::DatabaseError(QStringLiteral("invalid user name \"%1\": a letter, then up to 29 letters, digits or "
                                                 "underscores").arg(name));
    // The server's own roles are no accountant's.
    const QString login = name.toLower();
    if (login.startsWith(QLatin1String("pg_")) || login == QLatin1String("korva_owner")
        || login == QLatin1String("korva_user") || login == QLatin1String("public"))
        throw data::DatabaseError(QStringLiteral("the name %1 belongs to the server").arg(name));
    return login;
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

void addUser(Connection& c, const Account& account, const QString& password)
{
    const QString login = checkedName(account.name);
    if (password.isEmpty())
        throw data::DatabaseError(QStringLiteral("no password given for %1").arg(account.name));
    Transaction transaction(c);
    if (c.query(QStringLiteral("SELECT count(*) FROM korva.usuario WHERE username = $1"), {login.toUpper()}).text(0, 0)
        != QLatin1String("0"))
        throw data::DatabaseError(QStringLiteral("the user %1 exists already").arg(account.name));
    // Logins belong to the whole server: one of that name may serve another database.
    if (c.query(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = $1"), {login}).text(0, 0) != QLatin1String("0"))
        throw data::DatabaseError(QStringLiteral("the server has a login %1 already").arg(login));

    // The server stores a SCRAM verifier made here: the statement, which a server may log,
    // holds no clear password.
    const QByteArray pass = password.toUtf8();
    const QByteArray user = login.toUtf8();
    char* verifier = PQencryptPasswordConn(c.handle(), pass.constData(), user.constData(), "scram-sha-256");
    if (!verifier)
        throw data::DatabaseError(QStringLiteral("cannot encrypt the password"), QString::fromUtf8(PQerrorMessage(c.handle())));
    const QString stored = QString::fromUtf8(verifier);
    PQfreemem(verifier);
    c.exec(QStringLiteral("CREATE ROLE %1 LOGIN NOINHERIT PASSWORD %2").arg(c.identifier(login), c.literal(stored)));
    prepareLogin(c, login);

    const QString username = login.toUpper();
    c.query(QStringLiteral("INSERT INTO korva.usuario (username, nome) VALUES ($1, $2)"),
            {username, account.fullName.isEmpty() ? Param() : Param(account.fullName)});
    c.query(QStringLiteral("INSERT INTO korva.usuario_direito (username, no_insert, no_update, no_delete)"
                           " VALUES ($1, $2, $3, $4)"),
            {username, flag(account.noInsert), flag(account.noUpdate), flag(account.noDelete)});
    for (const QString& company : account.companies) {
        if (c.query(QStringLiteral("SELECT count(*) FROM korva_fis.empresa WHERE codigo_empresa = $1::numeric"), {company})
                .text(0, 0) == QLatin1String("0"))
            throw data::DatabaseError(QStringLiteral("there is no company %1").arg(company));
        c.query(QStringLiteral("INSERT INTO korva.usuario_empresa (username, codigo_empresa) VALUES ($1, $2::numeric)"),
                {username, company});
    }
    transaction.commit();
}

int disableUser(Connection& c, const QString& name)
{
    const QString login = checkedName(name);
    {
        Transaction transaction(c);
        const Result member = c.query(QStringLiteral(
            "SELECT count(*) FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.member"
            " JOIN pg_roles g ON g.oid = m.roleid WHERE r.rolname = $1 AND g.rolname = 'korva_user'"), {login});
        if (member.text(0, 0) == QLatin1String("0"))
            throw data::DatabaseError(QStringLiteral("%1 is no user of the ERP").arg(name));
        // No new session from now on, whatever the server's authentication says; the password
        // goes too, so that enabling the login again needs a new one.
        c.exec(QStringLiteral("ALTER ROLE %1 NOLOGIN PASSWORD NULL").arg(c.identifier(login)));
        transaction.commit();
    }
    // A login is checked when a session starts only: the sessions open now end here, as the
    // server ends a session (their next statement finds the connection lost). Those that were
    // starting meanwhile are refused by the committed NOLOGIN or ended here.
    const Result ended = c.query(QStringLiteral(
        "SELECT count(*) FILTER (WHERE pg_terminate_backend(pid)) FROM pg_stat_activity"
        " WHERE usename = $1 AND pid <> pg_backend_pid()"), {login});
    return ended.text(0, 0).toInt();
}

} // namespace server::pg
