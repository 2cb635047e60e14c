// korva.pkg_erro.mensagem_erro: the user message the error window shows for an error's text.

#include "ServerTestSupport.h"

#include "data/DatabaseError.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

const QString lookup = QStringLiteral("select korva.pkg_erro.mensagem_erro(:1) mensagem from dual");

QString messageFor(Session& s, const QString& errorText)
{
    return s.value(lookup, {{QStringLiteral("1"), errorText}}).toText();
}

struct MessageCase {
    const char* name;
    const char* error;
    const char* expected; // the exact message
};

class ErrorMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(ErrorMessage, TurnsTheErrorTextIntoTheUsersMessage)
{
    DemoDatabase db;
    Session s(db, QStringLiteral("ANA"));
    EXPECT_EQ(messageFor(s, QString::fromUtf8(GetParam().error)), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, ErrorMessage,
    testing::Values(
        MessageCase{"updateFailed", "Update failed",
                    "O registro foi alterado ou excluído por outro usuário. Atualize a consulta e tente novamente."},
        MessageCase{"uniqueKeyOnASecondLine",
                    "Could not apply the changes of MainTable\nUNIQUE constraint failed: KORVA_FIS__HISTORICO.CODIGO_HISTORICO",
                    "Registro já cadastrado: já existe um registro com esta chave (KORVA_FIS.HISTORICO.CODIGO_HISTORICO)."},
        MessageCase{"stillReferenced", "FOREIGN KEY constraint failed",
                    "Operação não permitida: o registro ainda é referenciado por outros registros ou faz referência a "
                    "um registro que não existe."},
        MessageCase{"childRecordFound", "ORA-02292: integrity constraint violated - child record found",
                    "O registro não pode ser excluído porque outros registros fazem referência a ele."},
        MessageCase{"requiredValue", "NOT NULL constraint failed: KORVA_FIS__ITEM_LANCAMENTO_CONTABIL.VALOR",
                    "Campo obrigatório não informado: KORVA_FIS.ITEM_LANCAMENTO_CONTABIL.VALOR."},
        MessageCase{"lostConnection", "ORA-03113: end-of-file on communication channel",
                    "A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente."},
        MessageCase{"caseIgnored", "update FAILED",
                    "O registro foi alterado ou excluído por outro usuário. Atualize a consulta e tente novamente."},
        MessageCase{"missingSequence", "Sequence KORVA_FIS.SQ_X não existe!", "Sequence KORVA_FIS.SQ_X não existe!"},
        MessageCase{"unknown", "something odd happened\nsecond line",
                    "Erro no banco de dados:\nsomething odd happened\nsecond line"},
        MessageCase{"empty", "", "Erro não identificado no banco de dados."}),
    servertest::CaseName());

TEST(ErrorMessage, ARealUniqueKeyErrorOfTheDriverGetsItsMessage)
{
    DemoDatabase db;
    Session s(db, QStringLiteral("ANA"));
    QString errorText;
    try {
        s.exec(QStringLiteral("INSERT INTO KORVA_FIS.HISTORICO (ID_HISTORICO, CODIGO_HISTORICO, DESCRICAO) VALUES (9, 100, 'x')"));
    } catch (const data::DatabaseError& e) {
        errorText = e.text();
    }
    ASSERT_FALSE(errorText.isEmpty());
    EXPECT_TRUE(messageFor(s, errorText).startsWith(QStringLiteral("Registro já cadastrado"))) << errorText.toStdString();
}

} // namespace
