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
void createLogins(Connection& c)
{
    c.exec(QStringLiteral(R"sql(
DO $$
DECLARE
  u record;
BEGIN
  FOR u IN SELECT lower(username) AS login FROM korva.usuario LOOP
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = u.login) THEN
      EXECUTE format('CREATE ROLE %I LOGIN NOINHERIT', u.login);
    END IF;
    EXECUTE format('GRANT korva_user TO %I', u.login);
    -- A server that logs statements writes their bound values too, the role's password among
    -- them: never for these logins.
    EXECUTE format('ALTER ROLE %I SET log_parameter_max_length = 0', u.login);
    EXECUTE format('ALTER ROLE %I SET log_parameter_max_length_on_error = 0', u.login);
  END LOOP;
END $$;
)sql"));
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
