// The server functions answer the same on every backend: one table of calls, each run on a
// fresh demo database of the backend and checked against the SQLite server's answers.

#include "Engines.h"

#include <QDateTime>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace enginetest;

namespace {

// One row of the table. The name only labels a failure; the other fields say who logs in, what the
// session does beforehand, the call with its arguments, and the answer in the form joined()
// writes.
struct Call {
    const char* name;
    const char* user;
    std::vector<const char*> before; // statements of the session before the call
    const char* statement;           // PostgreSQL form; every row, columns joined by "|"
    Params params;
    const char* expected;            // rows joined by ";", NULL cells as "<null>"
};

// Makes an argument that holds a value. The literal is decoded as UTF-8 because some arguments
// carry accents, such as "período fechado".
Param p(const char* text)
{
    return QString::fromUtf8(text);
}

// An argument without a value, which both kinds of session bind as SQL NULL. p("") would be an
// empty string instead.
const Param null;

const std::vector<Call>& calls()
{
    // Numbers are expected without trailing zeros, as the sessions return them: 4.965, not
    // 4.965000. The rate rows depend on the calendar: 2024-03-03 is a Sunday and answers with
    // Friday's 4.9712, while Monday the 4th has its own 4.965 even when asked at 15:30.
    static const std::vector<Call> table = {
        {"parentAccountHasChildren", "ANA", {}, "SELECT korva_fis.pkg_conta_contabil__possui_filhos($1)", {p("102")}, "1"},
        {"leafAccountHasNone", "ANA", {}, "SELECT korva_fis.pkg_conta_contabil__possui_filhos($1)", {p("103")}, "0"},
        {"unknownAccountHasNone", "ANA", {}, "SELECT korva_fis.pkg_conta_contabil__possui_filhos($1)", {p("9999")}, "0"},
        {"noAccountHasNone", "ANA", {}, "SELECT korva_fis.pkg_conta_contabil__possui_filhos($1)", {null}, "0"},
        {"chosenBranchOfTheCompany", "ANA", {}, "SELECT korva_fis.pkg_filial__empresa_filial($1, $2)", {p("1"), p("3")}, "2"},
        {"headOfficeChosen", "ANA", {}, "SELECT korva_fis.pkg_filial__empresa_filial($1, $2)", {p("1"), p("1")}, "0"},
        {"affiliateBookedAsBranch", "ANA", {}, "SELECT korva_fis.pkg_filial__empresa_filial($1, $2)", {p("3"), p("0")}, "5"},
        {"affiliateChoosingItsRecord", "ANA", {}, "SELECT korva_fis.pkg_filial__empresa_filial($1, $2)", {p("3"), p("4")}, "5"},
        {"branchOfAnotherCompany", "ANA", {}, "SELECT korva_fis.pkg_filial__empresa_filial($1, $2)", {p("2"), p("3")}, "0"},
        {"noCompany", "ANA", {}, "SELECT korva_fis.pkg_filial__empresa_filial($1, $2)", {null, p("2")}, "0"},
        {"rateOfAWeekendFromFriday", "ANA", {}, "SELECT korva_fin.valor_indice($1, $2)", {p("2"), p("2024-03-03 00:00:00")}, "4.9712"},
        {"rateOfTheDayAtAnHour", "ANA", {}, "SELECT korva_fin.valor_indice($1, $2)", {p("2"), p("2024-03-04 15:30:00")}, "4.965"},
        {"noRateBeforeTheFirst", "ANA", {}, "SELECT korva_fin.valor_indice($1, $2)", {p("2"), p("2024-02-29 00:00:00")}, "<null>"},
        {"noRateOfTheHomeCurrency", "ANA", {}, "SELECT korva_fin.valor_indice($1, $2)", {p("1"), p("2024-03-04 00:00:00")}, "<null>"},
        {"insertDenied", "CARLA", {}, "SELECT korva.pkg_korva__get_no_insert()", {}, "1"},
        {"deleteDenied", "CARLA", {}, "SELECT korva.pkg_korva__get_no_delete()", {}, "1"},
        {"updateAllowed", "ANA", {}, "SELECT korva.pkg_korva__get_no_update()", {}, "0"},
        {"companyOfTheSessionStart", "ANA", {}, "SELECT korva.pkg_korva__get_empresa()", {}, "1"},
        {"companySwitched", "ANA", {"SELECT korva.pkg_korva__set_empresa(2)"}, "SELECT korva.pkg_korva__get_empresa()", {}, "2"},
        {"companiesOfTheUser", "BRUNO", {}, "SELECT codigo_empresa FROM korva.empresas_permitidas ORDER BY 1", {}, "1;3;11"},
        {"sessionUser", "bruno", {}, "SELECT public.ora_user()", {}, "BRUNO"},
        {"itemsUnchangedAtStart", "ANA", {},
         "SELECT korva_fis.pkg_lancamento_contabil__v_alteracao_item_lancamento()", {}, "0"},
        {"itemChangeRaisesTheFlag", "ANA",
         {"UPDATE korva_fis.item_lancamento_contabil SET complemento = 'x' WHERE id_item_lancamento = 1"},
         "SELECT korva_fis.pkg_lancamento_contabil__v_alteracao_item_lancamento()", {}, "1"},
        {"flagSetByTheSession", "ANA",
         {"SELECT public.package_variable_set('korva_fis.pkg_lancamento_contabil.v_alteracao_item_lancamento', '0')"},
         "SELECT korva_fis.pkg_lancamento_contabil__v_alteracao_item_lancamento()", {}, "0"},
        {"emptyError", "ANA", {}, "SELECT korva.pkg_erro__mensagem_erro($1)", {p(" \n ")},
         "Erro não identificado no banco de dados."},
        {"uniqueKeyNamesTheIndex", "ANA", {}, "SELECT korva.pkg_erro__mensagem_erro($1)",
         {p("ORA-00001: unique constraint (KORVA_FIS.FIS0248_0005) violated")},
         "Registro já cadastrado: já existe um registro com esta chave (KORVA_FIS.FIS0248_0005)."},
        {"missingValueNamesTheColumn", "ANA", {}, "SELECT korva.pkg_erro__mensagem_erro($1)",
         {p("ORA-01400: cannot insert NULL into (\"KORVA_FIS\".\"HISTORICO\".\"CODIGO_HISTORICO\")")},
         "Campo obrigatório não informado: KORVA_FIS.HISTORICO.CODIGO_HISTORICO."},
        {"postingRefusalOnItsLine", "ANA", {}, "SELECT korva.pkg_erro__mensagem_erro($1)",
         {p("Could not save\nctb_online: - período fechado")},
         "A contabilização foi recusada pelo controle contábil: período fechado"},
        {"engineNamesShownWithSchema", "ANA", {}, "SELECT korva.pkg_erro__mensagem_erro($1)",
         {p("NOT NULL constraint failed: KORVA_FIS__HISTORICO.DESCRICAO")},
         "Campo obrigatório não informado: KORVA_FIS.HISTORICO.DESCRICAO."},
        {"wholeLineMessage", "ANA", {}, "SELECT korva.pkg_erro__mensagem_erro($1)",
         {p("first\nO histórico 7 não existe! \nlast")}, "O histórico 7 não existe!"},
        {"unknownError", "ANA", {}, "SELECT korva.pkg_erro__mensagem_erro($1)", {p("  something odd  ")},
         "Erro no banco de dados:\nsomething odd"},
    };
    return table;
}

// Flattens a result into one string, so that a table row can state it as a literal: three rows of
// one cell become "1;3;11". No rows at all give an empty string, the same as a single empty cell,
// so a call that may answer nothing needs another way to tell the two apart.
QString joined(const std::vector<Row>& rows)
{
    QStringList lines;
    for (const Row& row : rows) {
        QStringList cells;
        // A null QString stands for SQL NULL and an empty one for empty text, so the test is
        // isNull(), not isEmpty().
        for (const QString& cell : row)
            cells << (cell.isNull() ? QStringLiteral("<null>") : cell);
        lines << cells.join(QLatin1Char('|'));
    }
    return lines.join(QLatin1Char(';'));
}

class ServerFunctions : public testing::TestWithParam<Backend> {};

TEST_P(ServerFunctions, AnswerAsTheSqliteServer)
{
    // A wrong answer is recorded and the loop goes on to the next call, with the trace naming the
    // row. A statement that fails outright throws from rows() and ends the test for this backend.
    for (const Call& call : calls()) {
        SCOPED_TRACE(call.name);
        // Each call on a database of its own: the calls that change something change nothing else.
        const auto database = demoDatabase(GetParam());
        const auto session = database->session(QString::fromUtf8(call.user));
        // These run on the same session as the call because their effect is looked for there:
        // companySwitched sets company 2 first and then expects 2, where companyOfTheSessionStart
        // expects 1.
        for (const char* statement : call.before)
            session->exec(QString::fromUtf8(statement));
        EXPECT_EQ(joined(session->rows(QString::fromUtf8(call.statement), call.params)), QString::fromUtf8(call.expected));
    }
}

// error() gives back the refusal's text, or a null string when the statement succeeds, so an
// accepted variable fails the comparison too. The wording must be the same on each backend.
TEST_P(ServerFunctions, RefuseAnUndeclaredPackageVariable)
{
    const auto database = demoDatabase(GetParam());
    const auto session = database->session(QStringLiteral("ANA"));
    EXPECT_EQ(session->error(QStringLiteral("SELECT public.package_variable_set('korva.pkg_x.nothing', '1')")),
              QStringLiteral("package variable korva.pkg_x.nothing must be declared"));
}

TEST_P(ServerFunctions, SysdateIsTheServersClockToTheSecond)
{
    const auto database = demoDatabase(GetParam());
    const auto session = database->session(QStringLiteral("ANA"));
    // The format has no place for fractions of a second or a zone, so a clock text that carries
    // either does not parse. The result is taken as local time, which means a server answering in
    // another time zone would be off by whole hours.
    const QDateTime now = QDateTime::fromString(session->value(QStringLiteral("SELECT public.sysdate()")),
                                                QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // This has to stop the test: secsTo() returns 0 for an invalid date, and the check below would
    // then pass without having compared anything.
    ASSERT_TRUE(now.isValid());
    // The absolute value allows either clock to be ahead, by up to a minute.
    EXPECT_LE(std::abs(now.secsTo(QDateTime::currentDateTime())), 60);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerFunctions, testing::ValuesIn(testbackend::chosen()), testbackend::Name());

} // namespace
