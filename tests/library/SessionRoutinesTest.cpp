/*
 * Runs the library's session functions against a fresh demo database, once per backend. The
 * fixture opens a session and hands its native connection to the data module; the functions,
 * called without any session argument, then work through that module. Tests arrange and check data
 * through the session object, and disconnect the module where an answer must not depend on the
 * database. A second fixture adds a query on one company and walks it through its edit states to
 * see when a record counts as changed.
 */
#include "LibraryTestSupport.h"

#include <library/SessionRoutines.h>
#include <library/U_Datamodule_Library.h>
#include <server/Server.h>

#include <data/DatabaseError.h>
#include <data/Field.h>
#include <data/Query.h>

#include <gtest/gtest.h>

#include <QDateTime>

#include <functional>
#include <memory>

using libtest::u;

namespace {

// The library's data module on a fresh session, as after DBSync.
class SessionRoutinesFixture : public testing::Test {
protected:
    // Members are built before this body runs, so both the open connection and the module exist
    // when the handle is passed over.
    explicit SessionRoutinesFixture(testbackend::Backend backend)
        : session(backend)
    {
        dm->adoptHandle(session.nativeHandle(), session.engine());
    }

    // Declared before dm and therefore destroyed after it: the module goes away while the
    // connection it adopted still exists.
    libtest::ErpSession session;
    std::unique_ptr<TDataModule_Library> dm = std::make_unique<TDataModule_Library>(nullptr);
};
class SessionRoutines : public libtest::OnEachBackend<SessionRoutinesFixture> {};
INSTANTIATE_ON_EACH_BACKEND(SessionRoutines);

// Turns a thrown DatabaseError into its text so that messages compare with EXPECT_EQ. A missing
// error yields a text that matches no expected message; exceptions of other types pass through and
// fail the test.
QString errorText(const std::function<void()>& code)
{
    try {
        code();
    } catch (const data::DatabaseError& e) {
        return e.text();
    }
    return QStringLiteral("(no error)");
}

TEST_P(SessionRoutines, NomeEmpresaNamesCompaniesInCapitals)
{
    EXPECT_EQ(NomeEmpresa(1), u("ALFA DISTRIBUIDORA LTDA"));
    EXPECT_EQ(NomeEmpresa(2), u("BETA INDÚSTRIA S.A."));
    EXPECT_EQ(NomeEmpresa(999), QString());
}

TEST_P(SessionRoutines, NomeEmpresaOfNoCompanyNeedsNoDatabase)
{
    // With the connection gone, the answer for zero and negative codes cannot come from a query.
    dm->disconnect();
    EXPECT_EQ(NomeEmpresa(0), u("<Todas>"));
    EXPECT_EQ(NomeEmpresa(-3), u("<Todas>"));
}

TEST_P(SessionRoutines, ProximoSequencialIgnoresBlanksAroundTheName)
{
    const double first = ProximoSequencial(u("  KORVA_FIS.SQ_LANCAMENTO_CONTABIL "));
    const double second = ProximoSequencial(u("KORVA_FIS.SQ_LANCAMENTO_CONTABIL"));
    EXPECT_GT(first, 13);
    // Exactly one higher shows that the padded and the plain name draw from the same sequence.
    EXPECT_EQ(second, first + 1);
}

TEST_P(SessionRoutines, ProximoSequencialTurnsEveryFailureIntoItsMessage)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {" KORVA_FIS.SQ_NAO_EXISTE ", "Sequence KORVA_FIS.SQ_NAO_EXISTE não existe!"},
        // Not an identifier: refused before any statement, with the same message.
        {"DUAL; DELETE KORVA_FIS.EMPRESA", "Sequence DUAL; DELETE KORVA_FIS.EMPRESA não existe!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorText([&] { ProximoSequencial(u(c.name)); }), u(c.expected)) << c.name;
    // The five companies are still there, so the DELETE inside the second name was not executed.
    EXPECT_EQ(session.number(u("SELECT COUNT(*) FROM KORVA_FIS.EMPRESA")), 5);

    // This sequence exists, yet a lost connection must give the same message as an unknown name.
    dm->disconnect();
    EXPECT_EQ(errorText([] { ProximoSequencial(u("KORVA_FIS.SQ_LANCAMENTO_CONTABIL")); }),
              u("Sequence KORVA_FIS.SQ_LANCAMENTO_CONTABIL não existe!"));
}

TEST_P(SessionRoutines, BuscaValorAndLeConfiguracaoGiveNullWithoutARow)
{
    EXPECT_EQ(BuscaValor(u("KORVA_FIS.HISTORICO"), u("DESCRICAO"), u("CODIGO_HISTORICO"), QString(), 300).toText(),
              u("Ajuste de saldo"));
    EXPECT_TRUE(BuscaValor(u("KORVA_FIS.HISTORICO"), u("DESCRICAO"), u("CODIGO_HISTORICO"), QString(), 301).isNull());
    // Code 300 was found above, so the null here comes from the extra condition alone.
    EXPECT_TRUE(BuscaValor(u("KORVA_FIS.HISTORICO"), u("DESCRICAO"), u("CODIGO_HISTORICO"), u("TIPO = 'X'"), 300)
                    .isNull());
    EXPECT_EQ(LeConfiguracao(u("tela_item_lancamento_contabil")).toText(), u("S"));

    // The setting was just read as S; null after the delete also shows that the function does not
    // answer from a remembered value.
    session.exec(u("DELETE FROM KORVA.CONFIG_KORVA"));
    EXPECT_TRUE(LeConfiguracao(u("tela_item_lancamento_contabil")).isNull());
}

TEST_P(SessionRoutines, NamesWrittenIntoStatementsMustBeIdentifiers)
{
    // The refusal reaches the error window, so it speaks the user's language.
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* error;
    };
    const QString company = u("KORVA_FIS.EMPRESA");
    // Each case spoils one name and keeps the others valid, so the message shows which argument
    // was refused.
    const Case cases[] = {
        {"configuration column", [] { LeConfiguracao(u("1 FROM DUAL UNION SELECT RAZAO_SOCIAL")); },
         "Nome de coluna inválido: 1 FROM DUAL UNION SELECT RAZAO_SOCIAL"},
        {"table", [] { BuscaValor(u("KORVA_FIS.EMPRESA e"), u("RAZAO_SOCIAL"), u("CODIGO_EMPRESA"), QString(), 1); },
         "Nome de tabela inválido: KORVA_FIS.EMPRESA e"},
        {"result column", [&] { BuscaValor(company, u("RAZAO_SOCIAL, LOGOTIPO"), u("CODIGO_EMPRESA"), QString(), 1); },
         "Nome de coluna inválido: RAZAO_SOCIAL, LOGOTIPO"},
        {"key column", [&] { BuscaValor(company, u("RAZAO_SOCIAL"), u("1=1 OR CODIGO_EMPRESA"), QString(), 1); },
         "Nome de coluna inválido: 1=1 OR CODIGO_EMPRESA"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorText(c.call), u(c.error)) << c.name;
}

TEST_P(SessionRoutines, SessionFactsComeFromTheServerEachTime)
{
    EXPECT_EQ(UsuarioBanco(), u("KORVA"));
    EXPECT_EQ(EmpresaAtual().toInteger(), 1);
    dm->SetEmpresa(3);
    EXPECT_EQ(EmpresaAtual().toInteger(), 3);

    // 86400 seconds are one day, which matches the addDays(1) below.
    session.setServerSetting(u("clock_offset_seconds"), u("86400"));
    const QDateTime expected = QDateTime::currentDateTime().addDays(1);
    const QDateTime server = DataHoraServidor();
    // The local wall-clock digits are relabelled as UTC before comparing. At three hours behind
    // UTC, 14:00 local would otherwise differ from the server's 14:00 by three hours. Five seconds
    // allow for the time between the two readings.
    EXPECT_LE(std::abs(server.secsTo(QDateTime(expected.date(), expected.time(), Qt::UTC))), 5)
        << server.toString(Qt::ISODate).toStdString();
}

TEST_P(SessionRoutines, LogotipoEmpresaNeverFails)
{
    EXPECT_NE(LogotipoEmpresa(), nullptr);
    dm->SetEmpresa(2); // no logo
    EXPECT_EQ(LogotipoEmpresa(), nullptr);
    dm->disconnect();
    EXPECT_EQ(LogotipoEmpresa(), nullptr);
}

// Rows are written out of order, at positions 2, 1, 3 and 4, and must come back as 1 to 4. The
// marker *BDE* is removed wherever it stands, so "*BDE*USER*BDE* NAME" becomes "USER NAME", and a
// null value leaves "EMPTY=". OTHER has no marker and stays, although its position 0 sorts first.
TEST_P(SessionRoutines, LeParametrosSessaoReadsInPositionOrderAndDeletesOnlyItsRows)
{
    libtest::writeSessionRow(session, u("*BDE*SERVER NAME"), u("demo.db"), 2);
    libtest::writeSessionRow(session, u("*BDE*LANGUAGE"), u("3"), 1);
    libtest::writeSessionRow(session, u("*BDE*USER*BDE* NAME"), u("ANA"), 3);
    libtest::writeSessionRow(session, u("*BDE*EMPTY"), QString(), 4);
    libtest::writeSessionRow(session, u("OTHER"), u("kept"), 0);

    EXPECT_EQ(LeParametrosSessao(),
              (QStringList{u("LANGUAGE=3"), u("SERVER NAME=demo.db"), u("USER NAME=ANA"), u("EMPTY=")}));
    EXPECT_EQ(session.values(u("SELECT NAME FROM KORVA.KORVA_SESSION")), QStringList{u("OTHER")});
    EXPECT_EQ(LeParametrosSessao(), QStringList());
}

TEST(IIf, ChoosesByTheConditionsTruth)
{
    EXPECT_EQ(IIf(true, 1, 2).toInteger(), 1);
    EXPECT_EQ(IIf(false, 1, 2).toInteger(), 2);
    // A null condition counts as false.
    EXPECT_EQ(IIf(data::Value(), u("a"), u("b")).toText(), u("b"));
}

// RegistroAlterado over the states of a query on the companies.
class RegistroAlteradoQuery : public SessionRoutinesFixture {
protected:
    explicit RegistroAlteradoQuery(testbackend::Backend backend)
        : SessionRoutinesFixture(backend)
    {
        q.setDatabaseName(u("Data_Base"));
        q.setSql(u("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO FROM KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"));
    }
    // Destroyed before the base fixture's module and session, so the query never outlives its
    // connection.
    data::Query q;
};
class RegistroAlteradoTest : public libtest::OnEachBackend<RegistroAlteradoQuery> {};
INSTANTIATE_ON_EACH_BACKEND(RegistroAlteradoTest);

TEST_P(RegistroAlteradoTest, FollowsTheEditState)
{
    EXPECT_FALSE(RegistroAlterado(nullptr));
    EXPECT_FALSE(RegistroAlterado(&q)) << "closed";
    q.open();
    EXPECT_FALSE(RegistroAlterado(&q)) << "browse";

    q.edit();
    q.fieldByName(u("RAZAO_SOCIAL")).setValue(u("Alfa Distribuidora Ltda"));
    q.fieldByName(u("CODIGO_EMPRESA")).setValue(1.0);
    // Assigning a field is not enough to count as a change; ordinary values are compared with the
    // record's old ones.
    EXPECT_FALSE(RegistroAlterado(&q)) << "typed over with the same values";
    q.fieldByName(u("RAZAO_SOCIAL")).setValue(u("Alfa"));
    EXPECT_TRUE(RegistroAlterado(&q)) << "one value changed";
    q.cancel();

    q.edit();
    // A large object is the exception: writing back its own value already counts as a change.
    q.fieldByName(u("LOGOTIPO")).setValue(q.fieldByName(u("LOGOTIPO")).value());
    EXPECT_TRUE(RegistroAlterado(&q)) << "a large object written in this edit";
    q.cancel();

    q.append();
    // A new record is measured against nulls, so it counts as changed only once a field holds a
    // value.
    EXPECT_FALSE(RegistroAlterado(&q)) << "new record, all null";
    q.fieldByName(u("CODIGO_EMPRESA")).setValue(50.0);
    EXPECT_TRUE(RegistroAlterado(&q)) << "new record with a value";
    q.cancel();
}

TEST_P(RegistroAlteradoTest, AnEmptyQueryHasNoCurrentRecord)
{
    // The query opens but has no row, a state apart from the closed one tested above.
    q.setSql(u("SELECT CODIGO_EMPRESA FROM KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 999"));
    q.open();
    EXPECT_FALSE(RegistroAlterado(&q));
}

} // namespace
