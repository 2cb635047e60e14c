// Accountants' accounts on a PostgreSQL server, made and ended with korva-db as the firm's
// administrator does: the login with its password, the rows the windows read, and a disabled
// login refused at once, also in the sessions it has open.

#include "KorvaDbRun.h"
#include "ServerTestSupport.h"

#include "data/DatabaseError.h"
#include "server/RolePassword.h"
#include "server/postgres/PgConnection.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace servertest;

namespace {

// user() passes this one unless a test gives another. It holds a space, so it also shows that the
// password reaches the login whole.
const QString loginPassword = QStringLiteral("Contas-2024 segredo");

// Logins belong to the whole server, which every test's database shares: each test's
// accountant has a name of its own, and its login goes with the test.
class NewLogin {
public:
    // Eight hexadecimal digits with leading zeros, so 0x1f gives "dora_0000001f". The name is
    // lower case, as the server stores the login; tests that look for the ERP's user row turn it
    // to upper case.
    NewLogin() : name_(QStringLiteral("dora_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))) {}
    // The tests declare this after the DemoDatabase and before their sessions, so the sessions
    // close first, then the login is dropped, then the database goes. IF EXISTS covers the tests
    // in which the login was never made.
    ~NewLogin()
    {
        try {
            server::pg::Connection admin(QString{});
            admin.exec(QStringLiteral("DROP ROLE IF EXISTS ") + admin.identifier(name_));
        } catch (const std::exception& e) {
            // An exception that left a destructor would end the whole test program, so it is
            // reported as a failure of this test instead.
            ADD_FAILURE() << "the test's login stayed: " << e.what();
        }
    }
    // A copy would drop the login when it ended, while the test still uses it.
    NewLogin(const NewLogin&) = delete;
    NewLogin& operator=(const NewLogin&) = delete;
    const QString& name() const { return name_; }

private:
    QString name_;
};

QProcessEnvironment withPassword(const QString& password)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("KORVA_LOGIN_PASSWORD"), password);
    return env;
}

// Runs "korva-db user" with the connection put right after the subcommand: {add, NAME,
// --companies, 1} becomes user add --postgres <conninfo> NAME --companies 1. args needs at least
// the subcommand. With an empty password the variable is not set at all, which differs from
// setting it to nothing.
ToolRun user(const DemoDatabase& db, const QStringList& args, const QString& password = loginPassword)
{
    QStringList all{QStringLiteral("user"), args.first(), QStringLiteral("--postgres"), db.conninfo(QString())};
    all += args.mid(1);
    return korvaDb(all, QString(), password.isEmpty() ? QProcessEnvironment() : withPassword(password));
}

QString adminValue(const DemoDatabase& db, const QString& sql, const QString& param)
{
    server::pg::Connection admin(db.conninfo(QString()));
    const server::pg::Result r = admin.query(sql, {param});
    return r.rows() ? r.text(0, 0) : QStringLiteral("<none>");
}

// Whether a stored SCRAM-SHA-256 verifier ("SCRAM-SHA-256$i:salt$StoredKey:ServerKey") is the
// one of `password`: its StoredKey is SHA-256 of the HMAC of "Client Key" under the salted
// password.
bool verifierOf(const QString& verifier, const QString& password)
{
    // Base64 uses neither '$' nor ':', so both splits are unambiguous and a different number of
    // parts means another format, such as an MD5 password.
    const QStringList parts = verifier.split(QLatin1Char('$'));
    if (parts.size() != 3 || parts.at(0) != QLatin1String("SCRAM-SHA-256"))
        return false;
    const QStringList iterationsAndSalt = parts.at(1).split(QLatin1Char(':'));
    const QStringList keys = parts.at(2).split(QLatin1Char(':'));
    if (iterationsAndSalt.size() != 2 || keys.size() != 2)
        return false;
    // 32 bytes is the length of a SHA-256 result, as SCRAM requires for the salted password. The
    // password goes in as plain UTF-8; for ASCII text like the one used here, the normalisation
    // SCRAM asks for changes nothing.
    const QByteArray salted = server::role::pbkdf2Sha256(password.toUtf8(), QByteArray::fromBase64(iterationsAndSalt.at(1).toLatin1()),
                                                         iterationsAndSalt.at(0).toInt(), 32);
    // The message comes first and the key second. Swapping them still compiles but gives a
    // different digest.
    const QByteArray clientKey = QMessageAuthenticationCode::hash("Client Key", salted, QCryptographicHash::Sha256);
    // StoredKey is compared with the hash of the client key, not with the key itself. The
    // ServerKey half is not looked at.
    return QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256) == QByteArray::fromBase64(keys.at(0).toLatin1());
}

// The parameter decides whether the tests run and how they are named; their bodies ask for
// Backend::Postgres themselves.
class Accounts : public testbackend::OnEachBackend {};
INSTANTIATE_TEST_SUITE_P(Backends, Accounts, testing::ValuesIn(serverBackends()), testbackend::Name());
// When serverBackends() gives nothing, no test is made from the suite. GoogleTest would report
// that as a failure without this line.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Accounts);

TEST_P(Accounts, ANewAccountantLogsInWithTheRightsAndCompaniesGiven)
{
    DemoDatabase db(Backend::Postgres);
    const NewLogin dora;
    // The name is given in upper case, yet the login is looked up below in lower case, so the tool
    // has to convert it.
    const ToolRun added = user(db, {QStringLiteral("add"), dora.name().toUpper(), QStringLiteral("--full-name"),
                                    QStringLiteral("Dora Reis"), QStringLiteral("--companies"), QStringLiteral("1,3"),
                                    QStringLiteral("--deny"), QStringLiteral("insert,delete")});
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    // The password may not appear in either output stream, not even on success.
    EXPECT_FALSE((added.out + added.err).contains(loginPassword));

    const QString stored = adminValue(db, QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = $1"), dora.name());
    EXPECT_FALSE(stored.contains(loginPassword));
    EXPECT_TRUE(verifierOf(stored, loginPassword)) << stored.toStdString();
    // Differs from the password in the case of its last letter only. It shows that verifierOf does
    // tell passwords apart and that the check above means something.
    EXPECT_FALSE(verifierOf(stored, QStringLiteral("Contas-2024 segredO")));

    Session s(db, dora.name().toUpper());
    const Row row = s.rows(QStringLiteral(
        "SELECT USER, KORVA.PKG_KORVA.get_NO_INSERT, KORVA.PKG_KORVA.get_NO_UPDATE, KORVA.PKG_KORVA.get_NO_DELETE,"
        " U.NOME FROM KORVA.USUARIO U WHERE U.USERNAME = USER")).at(0);
    EXPECT_EQ(row.at(0).toText(), dora.name().toUpper());
    // The rights are stored as denials: --deny insert,delete gives 1 for NO_INSERT, 0 for
    // NO_UPDATE and 1 for NO_DELETE.
    EXPECT_EQ(row.at(1).toInteger(), 1);
    EXPECT_EQ(row.at(2).toInteger(), 0);
    EXPECT_EQ(row.at(3).toInteger(), 1);
    EXPECT_EQ(row.at(4).toText(), QStringLiteral("Dora Reis"));
    QStringList companies;
    for (const Row& r : s.rows(QStringLiteral("SELECT CODIGO_EMPRESA FROM KORVA.EMPRESAS_PERMITIDAS ORDER BY 1")))
        companies << r.at(0).toText();
    EXPECT_EQ(companies, (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
}

// One call of "user" that must fail. NAME in args and message stands for the test's own login
// name, which is not known until the test runs.
struct AddRefusal {
    const char* name;
    QStringList args;
    const char* password;
    const char* message;
};

class AccountRefused : public testing::TestWithParam<std::tuple<Backend, AddRefusal>> {};

TEST_P(AccountRefused, LeavesNoLoginAndNoRow)
{
    const AddRefusal& c = std::get<1>(GetParam());
    DemoDatabase db(Backend::Postgres);
    const NewLogin dora;
    QStringList args = c.args;
    // Replaces inside each argument, so "NAME;drop" becomes the login's name followed by ";drop".
    // It works on a copy because the parameter is const.
    args.replaceInStrings(QStringLiteral("NAME"), dora.name());
    // Gives logins, users and company rights as one string, for instance "0/4/9". An account left
    // half made would show as a different number in one of the three places.
    const auto state = [&] {
        return adminValue(db, QStringLiteral("SELECT (SELECT count(*) FROM pg_roles WHERE rolname = $1)"
                                             " || '/' || (SELECT count(*) FROM korva.usuario)"
                                             " || '/' || (SELECT count(*) FROM korva.usuario_empresa)"),
                          dora.name());
    };
    const QString before = state();
    // The noPassword case passes an empty string, for which user() sets no variable.
    const ToolRun r = user(db, args, QString::fromUtf8(c.password));
    EXPECT_NE(r.exitCode, 0);
    QString message = QString::fromUtf8(c.message);
    message.replace(QStringLiteral("NAME"), dora.name());
    EXPECT_TRUE(r.err.contains(message)) << r.err.toStdString();
    EXPECT_EQ(state(), before);
}

// In unknownCompany the list "1,99" starts with a company the other tests use successfully, so a
// tool that stored rights one by one and stopped at 99 would leave a trace that state() shows.
INSTANTIATE_TEST_SUITE_P(
    Backends, AccountRefused,
    testing::Combine(testing::ValuesIn(serverBackends()),
                     testing::Values(
                         // Not on a terminal and none in the environment: nobody to ask.
                         AddRefusal{"noPassword", {QStringLiteral("add"), QStringLiteral("NAME")}, "", "no password for NAME"},
                         AddRefusal{"existingUser", {QStringLiteral("add"), QStringLiteral("ana")}, "x", "exists already"},
                         AddRefusal{"loginOfAnotherUse", {QStringLiteral("add"), QStringLiteral("postgres")}, "x",
                                    "the server has a login postgres already"},
                         AddRefusal{"nameOfTheServer", {QStringLiteral("add"), QStringLiteral("korva_user")}, "x",
                                    "belongs to the server"},
                         AddRefusal{"nameThatIsNoLogin", {QStringLiteral("add"), QStringLiteral("NAME;drop")}, "x",
                                    "invalid user name"},
                         AddRefusal{"unknownCompany",
                                    {QStringLiteral("add"), QStringLiteral("NAME"), QStringLiteral("--companies"),
                                     QStringLiteral("1,99")},
                                    "x", "there is no company 99"},
                         AddRefusal{"unknownRight",
                                    {QStringLiteral("add"), QStringLiteral("NAME"), QStringLiteral("--deny"),
                                     QStringLiteral("select")},
                                    "x", "usage"})),
    [](const testing::TestParamInfo<std::tuple<Backend, AddRefusal>>& i) {
        return testbackend::nameOf(std::get<0>(i.param)) + "_" + std::get<1>(i.param).name;
    });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AccountRefused);

TEST_P(Accounts, ADisabledLoginIsRefusedAtOnceAlsoInTheSessionItHasOpen)
{
    DemoDatabase db(Backend::Postgres);
    const NewLogin login;
    ASSERT_EQ(user(db, {QStringLiteral("add"), login.name(), QStringLiteral("--companies"), QStringLiteral("1")}).exitCode, 0);
    Session dora(db, login.name());
    Session ana(db, QStringLiteral("ANA"));
    const QString count = QStringLiteral("SELECT COUNT(*) FROM KORVA_FIS.HISTORICO");
    // Shows that the session works before the login is disabled; otherwise the error expected
    // below could have another cause.
    ASSERT_EQ(dora.value(count).toInteger(), 5);

    // Disabling needs no password, so none is put into the environment.
    const ToolRun disabled = user(db, {QStringLiteral("disable"), login.name()}, QString());
    ASSERT_EQ(disabled.exitCode, 0) << disabled.err.toStdString();
    EXPECT_TRUE(disabled.err.contains(QStringLiteral("1 open session(s) ended"))) << disabled.err.toStdString();

    try {
        // The session was opened before the login was disabled and has not been told of it. Its
        // next statement has to meet the ended connection and report it with the Oracle error
        // text.
        dora.value(count);
        ADD_FAILURE() << "the disabled login's open session went on";
    } catch (const data::DatabaseError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("ORA-03113: end-of-file on communication channel"))) << e.text().toStdString();
    }
    try {
        // The login is refused while the Session is being constructed, so the constructor itself
        // throws.
        Session again(db, login.name());
        ADD_FAILURE() << "the disabled login logged in again";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("not permitted to log in"))) << e.what();
    }
    EXPECT_EQ(ana.value(count).toInteger(), 5) << "another accountant's session goes on";
    EXPECT_EQ(adminValue(db, QStringLiteral("SELECT coalesce(rolpassword, '<null>') FROM pg_authid WHERE rolname = $1"),
                         login.name()),
              QStringLiteral("<null>"));
    // The user row stays: entries name their creating user.
    EXPECT_EQ(adminValue(db, QStringLiteral("SELECT count(*) FROM korva.usuario WHERE username = $1"), login.name().toUpper()),
              QStringLiteral("1"));

    // A name the ERP does not know has to fail with its own message instead of passing as already
    // disabled.
    const ToolRun unknown = user(db, {QStringLiteral("disable"), QStringLiteral("zeca")}, QString());
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("zeca is no user of the ERP"))) << unknown.err.toStdString();
}

} // namespace
