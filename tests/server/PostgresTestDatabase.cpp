/*
 * Gives each test a PostgreSQL database of its own by copying a filled template, which is cheaper
 * than building the demo each time. The first object constructed triggers the template: schema,
 * demo rows and a random role password, in that order. Later objects only copy it, so all of them
 * share that one password. Databases are created and dropped over short-lived administrator
 * connections, while connect() opens sessions on the copy itself.
 */
#include "PostgresTestDatabase.h"

#include "ServerTestSupport.h"

#include "server/postgres/PgServer.h"

#include <QCoreApplication>

#include <atomic>

namespace enginetest {

namespace {

// The process id separates runs sharing a server, and the atomic counter separates calls within
// one: the second call of process 4711 might give korva_test_4711_2.
QString uniqueName(const char* kind)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("korva_%1_%2_%3").arg(QLatin1String(kind)).arg(QCoreApplication::applicationPid()).arg(++counter);
}

// The demo built once per run; each test copies it. Dropped when the run ends.
class Template {
public:
    Template() : name_(uniqueName("template")), password_(servertest::randomRolePassword())
    {
        auto admin = PostgresTestDatabase::admin();
        admin->exec(QStringLiteral("CREATE DATABASE %1").arg(name_));
        try {
            // This connection ends with the block, because PostgreSQL refuses to copy a database
            // while another session is connected to it.
            server::pg::Connection c(QString(), {QStringLiteral("dbname")}, {name_});
            server::pg::createSchema(c);
            server::pg::loadDemo(c);
            server::pg::setRolePassword(c, QStringLiteral("KORVA_USER"), password_);
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the
            // half-built database is dropped here.
            admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
            throw;
        }
    }
    ~Template()
    {
        try {
            PostgresTestDatabase::admin()->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
        } catch (...) {
            // The server may be gone at the end of the run; its folder goes with it.
        }
    }
    const QString& name() const { return name_; }
    const QString& password() const { return password_; }

private:
    QString name_;
    QString password_;
};

const Template& demoTemplate()
{
    // Built at the first call; if that throws, the next call tries again.
    static const Template t;
    return t;
}

} // namespace

std::unique_ptr<server::pg::Connection> PostgresTestDatabase::admin()
{
    return std::make_unique<server::pg::Connection>(QString());
}

PostgresTestDatabase::PostgresTestDatabase() : name_(uniqueName("test"))
{
    const QString from = demoTemplate().name();
    admin()->exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name_, from));
}

PostgresTestDatabase::~PostgresTestDatabase()
{
    try {
        admin()->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
    } catch (...) {
        // A database left behind goes with the throw-away server.
    }
}

const QString& PostgresTestDatabase::rolePassword() const
{
    return demoTemplate().password();
}

std::unique_ptr<server::pg::Connection> PostgresTestDatabase::connect(const QString& login) const
{
    QStringList keys{QStringLiteral("dbname")};
    QStringList values{name_};
    if (!login.isEmpty()) {
        keys << QStringLiteral("user");
        // PostgreSQL does not fold the case of a user name given as a connection parameter, so ANA
        // has to become ana here.
        values << login.toLower();
    }
    return std::make_unique<server::pg::Connection>(QString(), keys, values);
}

} // namespace enginetest
