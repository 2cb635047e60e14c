// Per-connection session state, the role check, rights and the server clock, through the
// driver with the statement texts the library uses.

#include "ServerTestSupport.h"

#include "data/DatabaseError.h"
#include "server/Server.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace servertest;

namespace {

// Runs the library's statement texts through Session and checks what belongs to one connection,
// what the user's name decides, what the role opens and how the server clock is shifted. Each test
// builds its own DemoDatabase, so changes made in one do not reach another. The fixtures repeat
// the tests on each chosen backend, and the expected results are the same for all of them.
// Sessions have the role enabled unless the fourth constructor argument is false, which the
// password tests use to start without it.
const QString getCompany = QStringLiteral("select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual");
const QString setCompany = QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;");
const QString userName = QStringLiteral("select user \"USER\" from dual");
// NVL turns a missing value into 0, so a user with nothing recorded reads the same as one with an
// explicit 0. The Rights test relies on the column order: insert, update, delete.
const QString rights = QStringLiteral(
    "SELECT NVL(korva.pkg_korva.get_NO_INSERT,0) NO_INSERT, NVL(korva.pkg_korva.get_NO_UPDATE,0) NO_UPDATE, "
    "NVL(korva.pkg_korva.get_NO_DELETE,0) NO_DELETE from DUAL");
// Sorted so that the tests can compare the whole list with a fixed vector.
const QString permitted = QStringLiteral(
    "SELECT CODIGO_EMPRESA FROM KORVA.EMPRESAS_PERMITIDAS ORDER BY CODIGO_EMPRESA");
const QString changedFlag = QStringLiteral(
    "SELECT korva_fis.pkg_lancamento_contabil.v_alteracao_item_lancamento V FROM DUAL");
// The block carries its own commit, which is why the session is expected to be outside a
// transaction after it.
const QString resetFlag = QStringLiteral(
    " begin \n korva_fis.pkg_lancamento_contabil.v_alteracao_item_lancamento ::= 0; \n commit;\n end;");

// Takes the first column of each row as integers; at(0) throws on a row without columns.
std::vector<qint64> column(const std::vector<Row>& rows)
{
    std::vector<qint64> out;
    for (const Row& r : rows)
        out.push_back(r.at(0).toInteger());
    return out;
}

} // namespace

class SessionState : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(SessionState);

TEST_P(SessionState, TwoConnectionsKeepTheirOwnCompanyUserCompaniesAndHandOverRows)
{
    DemoDatabase db(backend());
    Session ana(db, QStringLiteral("ana"), 1.0);
    Session bruno(db, QStringLiteral("BRUNO"), 3.0);

    // The name was given as "ana" but is reported in capitals, as Oracle does with unquoted names.
    EXPECT_EQ(ana.value(userName).toText(), QStringLiteral("ANA"));
    EXPECT_EQ(bruno.value(userName).toText(), QStringLiteral("BRUNO"));

    ana.exec(setCompany, {{QStringLiteral("empresa"), 2.0}});
    EXPECT_EQ(ana.value(getCompany).toInteger(), 2);
    EXPECT_EQ(bruno.value(getCompany).toInteger(), 3);

    // The list follows the user and not the current company: Ana is on company 2 by now and still
    // sees all five of hers, while Bruno sees three.
    EXPECT_EQ(column(ana.rows(permitted)), (std::vector<qint64>{1, 2, 3, 11, 12}));
    EXPECT_EQ(column(bruno.rows(permitted)), (std::vector<qint64>{1, 3, 11}));

    // The host's hand-over rows are private to the session that wrote them.
    ana.exec(QStringLiteral("insert into korva.korva_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '3', 1)"));
    EXPECT_EQ(ana.rows(QStringLiteral("select * from korva.korva_session where name like '*BDE*%'")).size(), 1u);
    EXPECT_TRUE(bruno.rows(QStringLiteral("select * from korva.korva_session where name like '*BDE*%'")).empty());
    // The delete has to succeed although Bruno has no such row, and must leave Ana's row in place.
    // The count after it has no name filter, so it also shows that her session holds nothing else.
    bruno.exec(QStringLiteral("delete korva.korva_session where name like '*BDE*%'"));
    EXPECT_EQ(ana.rows(QStringLiteral("select * from korva.korva_session")).size(), 1u);
}

TEST_P(SessionState, CompanyIsNullUntilSetWhenTheOpenerGaveNone)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"), std::nullopt);
    // The missing company must arrive as NULL and not as 0, on SQLite through install and on
    // PostgreSQL through a null parameter.
    EXPECT_TRUE(s.value(getCompany).isNull());
    s.exec(setCompany, {{QStringLiteral("empresa"), 3.0}});
    EXPECT_EQ(s.value(getCompany).toInteger(), 3);
}

TEST_P(SessionState, ChangedItemsFlagIsPerSessionResetByTheHeaderBlockAndRaisedByItemChanges)
{
    DemoDatabase db(backend());
    Session ana(db, QStringLiteral("ANA"));
    Session bruno(db, QStringLiteral("BRUNO"));

    EXPECT_EQ(ana.value(changedFlag).toInteger(), 0);
    // The update touches no flag itself; changing the item is what raises it from 0 to 1, and only
    // in the session that made the change.
    ana.exec(QStringLiteral("UPDATE KORVA_FIS.ITEM_LANCAMENTO_CONTABIL SET COMPLEMENTO = 'x' WHERE ID_ITEM_LANCAMENTO = 1"));
    EXPECT_EQ(ana.value(changedFlag).toInteger(), 1);
    EXPECT_EQ(bruno.value(changedFlag).toInteger(), 0);

    ana.exec(resetFlag);
    EXPECT_EQ(ana.value(changedFlag).toInteger(), 0);
    EXPECT_FALSE(ana.connection().inTransaction());
}

TEST_P(SessionState, AssigningAnUndeclaredPackageVariableFails)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    // The same package and block form as in resetFlag, with another variable name, so the unknown
    // name is what has to cause the error.
    EXPECT_THROW(s.exec(QStringLiteral("begin korva_fis.pkg_lancamento_contabil.v_nao_existe ::= 1; end;")),
                 data::DatabaseError);
}

TEST_P(SessionState, NlsBlockRunsInTheSession)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    EXPECT_NO_THROW(s.exec(QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;")));
}

struct RightsCase {
    // 1 means the right is denied and 0 that it is not.
    const char* name; // the user
    qint64 noInsert, noUpdate, noDelete;
};

class Rights : public testbackend::CasesOnEachBackend<RightsCase> {};

TEST_P(Rights, DeniedRightsComeFromTheUsersRow)
{
    DemoDatabase db(backend());
    Session s(db, QString::fromLatin1(param().name));
    const Row row = s.rows(rights).at(0);
    EXPECT_EQ(row.at(0).toInteger(), param().noInsert);
    EXPECT_EQ(row.at(1).toInteger(), param().noUpdate);
    EXPECT_EQ(row.at(2).toInteger(), param().noDelete);
}

// CARLA is the one with denials; NOBODY expects the same zeros as ANA.
INSTANTIATE_CASES_ON_EACH_BACKEND(Users, Rights, testing::Values(RightsCase{"ANA", 0, 0, 0}, RightsCase{"CARLA", 1, 1, 1},
                                         RightsCase{"NOBODY", 0, 0, 0}));

class Role : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(Role);

TEST_P(Role, WithoutTheRoleTheErpTablesAreClosed)
{
    DemoDatabase db(backend());
    // The role is left off here so that the refusals can be seen before it is enabled.
    Session s(db, QStringLiteral("ANA"), 1.0, false);
    EXPECT_THROW(s.rows(QStringLiteral("select RAZAO_SOCIAL from KORVA_FIS.EMPRESA")), data::DatabaseError);
    EXPECT_THROW(s.exec(QStringLiteral("delete from KORVA_FIS.HISTORICO")), data::DatabaseError);
    EXPECT_THROW(s.rows(permitted), data::DatabaseError);

    // Enabled in the same session that was just refused. The first select now returns five rows,
    // which shows that the missing role caused its error and that the failed statements left the
    // session usable.
    s.exec(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + db.rolePassword());
    EXPECT_EQ(s.rows(QStringLiteral("select RAZAO_SOCIAL from KORVA_FIS.EMPRESA")).size(), 5u);
}

TEST_P(Role, AWrongPasswordFailsWithoutShowingItAndGrantsNothing)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"), 1.0, false);
    // Drawn like the real password, so it has the same length and alphabet. The chance that both
    // are equal is 1 in 26 times 36 to the power 28.
    const QString wrong = randomRolePassword();
    try {
        s.exec(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + wrong);
        FAIL() << "the wrong password was accepted";
    } catch (const data::DatabaseError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("invalid password for role KORVA_USER"))) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(wrong)) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(db.rolePassword())) << e.text().toStdString();
    }
    // After the failed attempt the role must not be open to a statement without a password either,
    // and the table stays closed.
    EXPECT_THROW(s.exec(QStringLiteral("SET ROLE KORVA_USER")), data::DatabaseError);
    EXPECT_THROW(s.rows(QStringLiteral("select * from KORVA_FIS.EMPRESA")), data::DatabaseError);
}

// However the statement wraps it, a password never reaches an error text.
struct Wrapping {
    const char* name;
    const char* statement;
};

// Runs each wrapping on each backend, in a session without the role.
class PasswordInStatement : public testbackend::CasesOnEachBackend<Wrapping> {};

TEST_P(PasswordInStatement, NeverShowsInTheError)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"), 1.0, false);
    // Fixed instead of random so that a known beginning of it can be searched for below. It has 29
    // characters, like the generated ones.
    const QString wrong = QStringLiteral("W7K2M9X4Q8B3N6P1R5T0Y2U4I6O8A");
    const QString statement = QString::fromUtf8(param().statement).arg(wrong);
    try {
        s.exec(statement);
        FAIL() << "the wrong password was accepted";
    } catch (const data::DatabaseError& e) {
        // Letter case is ignored because an error text could repeat the password folded to lower
        // case.
        EXPECT_FALSE(e.text().contains(wrong, Qt::CaseInsensitive)) << e.text().toStdString();
        // The first six characters are searched for as well, to catch a message that quotes the
        // statement but cuts it off inside the password.
        EXPECT_FALSE(e.text().contains(QStringLiteral("W7K2M9"), Qt::CaseInsensitive)) << e.text().toStdString();
    }
}

// The cases vary what stands before the statement, its letter case, comments and line breaks
// between its words, quotes round the password and an enclosing block. Each %1 is replaced by the
// wrong password.
INSTANTIATE_CASES_ON_EACH_BACKEND(Wrappings, PasswordInStatement,
                                  testing::Values(Wrapping{"plain", "SET ROLE KORVA_USER IDENTIFIED BY %1"},
                                                  Wrapping{"afterComment", "/* c */ SET ROLE KORVA_USER IDENTIFIED BY %1"},
                                                  Wrapping{"afterLineComment", "-- c\nSET ROLE KORVA_USER IDENTIFIED BY %1"},
                                                  Wrapping{"lowerCase", "set role korva_user identified by %1"},
                                                  Wrapping{"commentInside", "SET ROLE KORVA_USER IDENTIFIED\n  /* x */ BY\n%1"},
                                                  Wrapping{"quoted", "SET ROLE KORVA_USER IDENTIFIED BY \"%1\""},
                                                  Wrapping{"inBlock", "BEGIN SET ROLE KORVA_USER IDENTIFIED BY %1; END;"},
                                                  Wrapping{"inLowerBlock", "begin\n  set role korva_user identified by %1;\nend;"}));

TEST_P(Role, TheServersOwnRecordsStayClosedWithTheRole)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    // The two backends keep these records under different table names, so the statements are
    // chosen by backend; the refusal expected is the same.
    const bool server = backend() == Backend::Postgres;
    EXPECT_THROW(s.rows(server ? QStringLiteral("select hash from korva_server.role_password")
                               : QStringLiteral("select hash from server_role")),
                 data::DatabaseError);
    EXPECT_THROW(s.exec(server ? QStringLiteral("update korva_server.setting set value = '0'")
                               : QStringLiteral("update server_setting set value = '0'")),
                 data::DatabaseError);
    // The role opens the ERP tables for their data, but not for dropping them.
    EXPECT_THROW(s.exec(QStringLiteral("drop table KORVA_FIS.HISTORICO")), data::DatabaseError);
}

class ServerClock : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(ServerClock);

TEST_P(ServerClock, SysdateFollowsTheMachineClockShiftedByTheDatabasesSetting)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    const QString now = QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL");
    const auto secondsAway = [&] {
        // Read before the query, so the time the query takes counts as the server being ahead.
        const QDateTime local = QDateTime::currentDateTime();
        const QDateTime server = s.value(now).toDateTime();
        // Keeps the local clock reading and only relabels it as UTC, so that no zone conversion
        // enters on this side. A local 14:30:00 against a SYSDATE of 14:30:01 gives 1.
        const QDateTime localNaive(local.date(), local.time(), Qt::UTC);
        return localNaive.secsTo(server);
    };
    // Two seconds allow for whole-second values and for the time between the two readings.
    EXPECT_LE(std::abs(secondsAway()), 2);

    // Three hours back: at 14:30 local time SYSDATE should read 11:30. The session is already
    // open, so the setting has to take effect without a new connection.
    db.setSetting(s, QStringLiteral("clock_offset_seconds"), QStringLiteral("-10800"));
    EXPECT_NEAR(static_cast<double>(secondsAway()), -10800.0, 2.0);
}
