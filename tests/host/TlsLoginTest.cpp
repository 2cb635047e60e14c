// The server as a firm runs it on its network (scripts/pg-server start --tls): the ERP's
// programs reach it over TLS only, check its certificate against the firm's CA
// (sslmode=verify-full) and log in with a SCRAM password. korva-db and erp-host are run as an
// accountant runs them; every refusal says why, and neither prints a password.

#include "KorvaDbRun.h"
#include "LibraryTestSupport.h"
#include "OwnServer.h"
#include "ServerTestSupport.h"

#include "server/postgres/PgConnection.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <memory>
#include <vector>

using libtest::u;

namespace {

// Starts a private PostgreSQL server with TLS, runs two client programs against it with varied
// connection strings and passwords, and checks who gets in and what a refusal says. SetUpTestSuite
// builds the shared state in order: the temporary directory, the server, the login, a foreign CA
// certificate and a password file that contains the server's port. The client programs run as
// child processes in an environment from which accountantsEnvironment has removed several libpq
// variables. The last test connects from within the test process and asks the server how the
// session is protected and how the password is stored.
const QString accountant = u("marta");
const QString rightPassword = u("Contas-2024 segredo");
// Differs from the right password in its last letter only.
const QString wrongPassword = u("Contas-2024 segredx");

// A server of scripts/pg-server --tls with the ERP's database "erp" (the demo data, the role's
// password the tests' own). The administrator works over the socket; the accountants over
// 127.0.0.1.
class TlsServer {
public:
    TlsServer() : server_(u("--tls"), u("tls-test")) { server_.createDemoDatabase(u("erp"), libtest::rolePassword()); }

    // The superuser over the socket, on the ERP's database.
    QString adminConninfo() const { return server_.adminConninfo(u("erp")); }
    // What the firm gives its accountants, with `extra` keywords after it (the later wins).
    QString networkConninfo(const QString& extra) const
    {
        // The values go into one arg call, which fills the five places in a single pass, so a
        // percent sign inside a value is not taken for another place.
        return u("host=%1 port=%2 dbname=erp user=%3 sslmode=verify-full sslrootcert=%4 %5")
            .arg(server_.value(u("LANCAMENTO_PG_TLS_HOST")), port(), accountant,
                 server_.value(u("LANCAMENTO_PG_TLS_ROOTCERT")), extra);
    }
    QString port() const { return server_.value(u("LANCAMENTO_PG_TLS_PORT")); }

private:
    testbackend::OwnServer server_;
};

// Stays null if the constructor throws, which SetUp checks before a test uses it.
// TearDownTestSuite resets both pointers, so the server is gone before its files and neither waits
// for the destruction of globals.
std::unique_ptr<TlsServer> server;
std::unique_ptr<QTemporaryDir> files;

class TlsLogins : public testbackend::OnEachBackend {
protected:
    static void SetUpTestSuite()
    {
        files = std::make_unique<QTemporaryDir>();
        server = std::make_unique<TlsServer>();
        const servertest::ToolRun add = servertest::korvaDb(
            {u("user"), u("add"), u("--postgres"), server->adminConninfo(), accountant, u("--companies"), u("1")}, QString(),
            [] {
                QProcessEnvironment e;
                // The new login's password travels in the environment and does not appear among
                // the arguments.
                e.insert(u("KORVA_LOGIN_PASSWORD"), rightPassword);
                return e;
            }());
        ASSERT_EQ(add.exitCode, 0) << add.err.toStdString();
        // A CA of someone else's, which never signed the server's certificate.
        QProcess openssl;
        // The key and certificate names below are relative, so this is what puts them into the
        // temporary directory.
        openssl.setWorkingDirectory(files->path());
        openssl.start(u("openssl"), {u("req"), u("-x509"), u("-newkey"), u("ec"), u("-pkeyopt"), u("ec_paramgen_curve:prime256v1"),
                                     u("-nodes"), u("-days"), u("1"), u("-subj"), u("/CN=another CA"), u("-keyout"),
                                     u("other-ca.key"), u("-out"), u("other-ca.crt")});
        // waitForFinished is also false when openssl could not be started, so a machine without it
        // fails here with a clear place.
        ASSERT_TRUE(openssl.waitForFinished(30000) && openssl.exitCode() == 0) << openssl.readAllStandardError().toStdString();
        // The password file the administrator's page recommends, readable by its owner only.
        QFile pass(files->filePath(u("pgpass")));
        ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
        // Colons separate the fields of this format. The password contains a space, which may
        // stand as it is; a colon or backslash would have to be escaped.
        pass.write(u("127.0.0.1:%1:erp:%2:%3\n").arg(server->port(), accountant, rightPassword).toUtf8());
        // On Unix, libpq ignores a password file that group or others can access, and the File
        // case would then end with "no password supplied". The text reaches the disk at the latest
        // when the QFile is destroyed at the end of this function.
        pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    static void TearDownTestSuite()
    {
        server.reset();
        files.reset();
    }
    void SetUp() override { ASSERT_TRUE(server) << "the TLS server did not start"; }

    // The accountant's environment: nothing of the suite's own server, a password (or none) as
    // libpq reads it.
    enum class Password { Right, Wrong, None, File };
    static QProcessEnvironment accountantsEnvironment(Password password)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // libpq takes from these variables what a connection string leaves out. A PGPASSWORD left
        // over from the test run, for instance, would give the None case a password.
        for (const char* name : {"PGHOST", "PGPORT", "PGUSER", "PGDATABASE", "PGPASSWORD", "PGTARGETSESSIONATTRS", "PGSSLMODE"})
            env.remove(u(name));
        // Nothing creates "no-pgpass". Naming it keeps libpq from falling back to the password
        // file in the home directory of whoever runs the tests.
        env.insert(u("PGPASSFILE"), files->filePath(password == Password::File ? u("pgpass") : u("no-pgpass")));
        // File and None leave PGPASSWORD unset. libpq prefers it to the password file, so setting
        // it would mean that the file is not tested.
        if (password == Password::Right || password == Password::Wrong)
            env.insert(u("PGPASSWORD"), password == Password::Right ? rightPassword : wrongPassword);
        env.insert(u("QT_QPA_PLATFORM"), u("offscreen"));
        return env;
    }

    struct Run {
        // The exit code, or for erp-host -1 when it did not end in time and -2 when it crashed. A
        // refusal expected as 1 is thus told apart from both.
        int status;
        QString said; // standard output and error
    };
    static Run erpHost(const QString& conninfo, Password password, const QString& picture)
    {
        QProcess host;
        QProcessEnvironment env = accountantsEnvironment(password);
        env.insert(u("LANCAMENTO_ROLE_PASSWORD"), libtest::rolePassword());
        host.setProcessEnvironment(env);
        host.setWorkingDirectory(files->path());
        host.start(u(ERP_HOST_PATH), {u("--postgres"), conninfo, u("--screenshot"), picture});
        if (!host.waitForFinished(60000)) {
            host.kill();
            // Waits for the killed process, so that the QProcess is not destroyed while its
            // program still runs.
            host.waitForFinished();
            return {-1, u("erp-host did not end")};
        }
        return {host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -2,
                QString::fromLocal8Bit(host.readAllStandardOutput() + host.readAllStandardError())};
    }
    static Run korvaDbSql(const QString& conninfo, Password password)
    {
        const servertest::ToolRun r = servertest::korvaDb(
            {u("sql"), u("--postgres"), conninfo, u("SELECT USER FROM DUAL")}, libtest::rolePassword(),
            accountantsEnvironment(password));
        return {r.exitCode, r.out + r.err};
    }
};
INSTANTIATE_TEST_SUITE_P(Backends, TlsLogins, testing::ValuesIn(servertest::serverBackends()), testbackend::Name());
// Without a server backend the list of values is empty and no test is generated, which GoogleTest
// would otherwise report as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TlsLogins);

TEST_P(TlsLogins, OnlyTheErpsLoginsOverVerifiedTlsWithTheirPasswordGetIn)
{
    struct Case {
        const char* name;
        QString extra; // keywords after the firm's connection string
        Password password;
        const char* says; // nullptr: let in
    };
    const QString otherCa = files->filePath(u("other-ca.crt"));
    // Each refused case changes one thing in the first, accepted one. For the foreign host name,
    // hostaddr says where to connect and host is what the certificate is compared with, so
    // erp.invalid needs no name lookup. The pg_hba.conf messages end with the state of encryption,
    // which shows that the last two cases did reach the server over TLS.
    const std::vector<Case> cases = {
        {"the firm's connection string", QString(), Password::Right, nullptr},
        {"the password from the password file", QString(), Password::File, nullptr},
        {"without TLS", u("sslmode=disable"), Password::Right,
         "pg_hba.conf rejects connection for host \"127.0.0.1\", user \"marta\", database \"erp\", no encryption"},
        {"a certificate of another CA", u("sslrootcert=") + otherCa, Password::Right, "certificate verify failed"},
        {"a certificate of another host", u("host=erp.invalid hostaddr=127.0.0.1"), Password::Right,
         "does not match host name \"erp.invalid\""},
        {"a wrong password", QString(), Password::Wrong, "password authentication failed for user \"marta\""},
        {"no password", QString(), Password::None, "no password supplied"},
        {"a login that is not the ERP's", u("user=postgres"), Password::Right,
         "pg_hba.conf rejects connection for host \"127.0.0.1\", user \"postgres\", database \"erp\", SSL encryption"},
        {"another database", u("dbname=postgres"), Password::Right,
         "pg_hba.conf rejects connection for host \"127.0.0.1\", user \"marta\", database \"postgres\", SSL encryption"},
    };
    for (const Case& c : cases) {
        const QString conninfo = server->networkConninfo(c.extra);
        const QString picture = files->filePath(u("browser.png"));
        // The cases share one picture name. Without this, the picture of an accepted login would
        // still be there when a refused one is checked.
        QFile::remove(picture);
        const Run tool = korvaDbSql(conninfo, c.password);
        const Run host = erpHost(conninfo, c.password, picture);
        if (!c.says) {
            EXPECT_EQ(tool.status, 0) << c.name << ": " << tool.said.toStdString();
            // The line break in front requires the name to begin a line of the output, as a result
            // row does.
            EXPECT_TRUE(tool.said.contains(u("\nMARTA"))) << c.name << ": " << tool.said.toStdString();
            EXPECT_EQ(host.status, 0) << c.name << ": " << host.said.toStdString();
            EXPECT_FALSE(QImage(picture).isNull()) << c.name << ": erp-host opened no browser";
        } else {
            EXPECT_NE(tool.status, 0) << c.name;
            EXPECT_TRUE(tool.said.contains(u("Cannot connect to the PostgreSQL server"))) << c.name << ": " << tool.said.toStdString();
            EXPECT_TRUE(tool.said.contains(u(c.says))) << c.name << ": " << tool.said.toStdString();
            EXPECT_EQ(host.status, 1) << c.name << ": " << host.said.toStdString();
            EXPECT_TRUE(host.said.contains(u("cannot connect to the database server: "))) << c.name << ": " << host.said.toStdString();
            EXPECT_TRUE(host.said.contains(u(c.says))) << c.name << ": " << host.said.toStdString();
            EXPECT_FALSE(QFile::exists(picture)) << c.name << ": a refused login opened the browser";
        }
        // Runs for accepted and refused logins alike, over the combined output of both programs.
        for (const QString& password : {rightPassword, wrongPassword, libtest::rolePassword()})
            EXPECT_FALSE((tool.said + host.said).contains(password)) << c.name << ": a password was printed";
    }
}

TEST_P(TlsLogins, TheSessionIsEncryptedAndThePasswordKeptAsAScramVerifier)
{
    // The password is passed as a keyword and value of its own; inside the connection string its
    // space would need quoting.
    server::pg::Connection login(server->networkConninfo(QString()), {u("password")}, {rightPassword});
    EXPECT_EQ(PQsslInUse(login.handle()), 1);
    // What the server itself records of the accountant's open session.
    server::pg::Connection admin(server->adminConninfo());
    // Both views list live sessions only, so login must still be open here. The server's answer,
    // such as "true TLSv1.3", is compared with the protocol the client side reports for the same
    // connection.
    EXPECT_EQ(admin.query(u("SELECT s.ssl::text || ' ' || s.version FROM pg_stat_ssl s JOIN pg_stat_activity a USING (pid) "
                            "WHERE a.usename = 'marta'"))
                  .text(0, 0),
              u("true ") + QString::fromUtf8(PQsslAttribute(login.handle(), "protocol")));
    EXPECT_TRUE(QString::fromUtf8(PQsslAttribute(login.handle(), "protocol")).startsWith(u("TLSv1.")));
    // "SCRAM-SHA-256$" is 14 characters long, hence the length given to left. Reading pg_authid
    // takes a superuser, which is why the administrator's connection asks.
    EXPECT_EQ(admin.query(u("SELECT left(rolpassword, 14) FROM pg_authid WHERE rolname = 'marta'")).text(0, 0),
              u("SCRAM-SHA-256$"));
}

} // namespace
