#include "DataSets.h"
#include "PgServer.h"

#include "PgConnection.h"
#include "SqliteText.h"

#include "server/SharedSql.h"

namespace server::pg {

void loadRegisters(Connection& c)
{
    c.exec(fromSqliteText(QString::fromUtf8(shared::registers())));
    const shared::RoleRecordText& role = shared::demoRole;
    storeRoleRecord(c, QString::fromLatin1(role.name), QString::fromLatin1(role.salt), role.iterations,
                    QString::fromLatin1(role.hash));
}

// Every ERP user logs in as the role of its name; the role holds no right of its own and
// reaches the ERP's tables only by SET ROLE korva_user after giving the role's password.
void prepareLogin(Connection& c, const QString& login)
{
    const QString role = c.identifier(login);
    c.exec(QStringLiteral("GRANT korva_user TO %1").arg(role));
    // A server that logs statements writes their bound values too, the role's password among
    // them: never for these logins.
    c.exec(QStringLiteral("ALTER ROLE %1 SET log_parameter_max_length = 0").arg(role));
    c.exec(QStringLiteral("ALTER ROLE %1 SET log_parameter_max_length_on_error = 0").arg(role));
}

void createLogins(Connection& c)
{
    const Result users = c.query(QStringLiteral("SELECT lower(username) FROM korva.usuario ORDER BY 1"));
    for (int i = 0; i < users.rows(); ++i) {
        const QString login = users.text(i, 0);
        const Result known = c.query(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = $1"), {login});
        if (known.text(0, 0) == QLatin1String("0"))
            c.exec(QStringLiteral("CREATE ROLE %1 LOGIN NOINHERIT").arg(c.identifier(login)));
        prepareLogin(c, login);
    }
}

void setSequence(Connection& c, const QString& name, std::int64_t lastValue)
{
    // A sequence that has handed out nothing yet starts at 1.
    c.query(QStringLiteral("SELECT setval($1::regclass, greatest($2::bigint, 1), $2::bigint > 0)"),
            {name, QString::number(lastValue)});
}

void loadDemo(Connection& c)
{
    Transaction transaction(c);
    loadRegisters(c);
    c.exec(fromSqliteText(QString::fromUtf8(shared::demoEntries())));
    for (const shared::SequencePosition& p : shared::demoSequences)
        setSequence(c, QString::fromLatin1(p.name), p.lastValue);
    c.exec(fromSqliteText(QString::fromUtf8(shared::demoClosedPeriods())));
    createLogins(c);
    transaction.commit();
}

} // namespace server::pg
