// korva.pkg_erro.mensagem_erro: the user message the error window shows for an error's text.

#include "ServerTestSupport.h"

#include "data/DatabaseError.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

// Selecting from dual runs the function as an ordinary query. The error text is bound as a
// parameter, so its quotes and line breaks need no escaping.
const QString lookup = QStringLiteral("select korva.pkg_erro.mensagem_erro(:1) mensagem from dual");

QString messageFor(Session& s, const QString& errorText)
{
    return s.value(lookup, {{QStringLiteral("1"), errorText}}).toText();
}

struct MessageCase {
    const char* name;
    // Read as UTF-8 by the test, as is the expected text, so the accents in these literals survive
    // the conversion to QString.
    const char* error;
    const char* expected; // the exact message
};

class ErrorMessage : public testbackend::CasesOnEachBackend<MessageCase> {};

// No error is raised in the database here: the text is made up and handed straight to the
// function. That is why SQLite wording and ORA- codes can both be checked on each backend.
TEST_P(ErrorMessage, TurnsTheErrorTextIntoTheUsersMessage)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    EXPECT_EQ(messageFor(s, QString::fromUtf8(param().error)), QString::fromUtf8(param().expected));
}

// The function has to find its pattern anywhere in the text, as the unique key on a second line
// shows, and without regard to case. A table name in the SQLite form is turned back, so
// KORVA_FIS__HISTORICO.CODIGO_HISTORICO appears as KORVA_FIS.HISTORICO.CODIGO_HISTORICO. Unknown
// text is kept whole, both lines, behind a general heading, while the missing-sequence text passes
// unchanged and an empty text still gets a message.
INSTANTIATE_CASES_ON_EACH_BACKEND(Patterns, ErrorMessage, testing::Values(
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
        MessageCase{"oracleConstraintName", "ORA-00001: unique constraint (KORVA_FIS.SYS_C0012) violated",
                    "Registro já cadastrado: já existe um registro com esta chave (KORVA_FIS.SYS_C0012)."},
        MessageCase{"postingDetailKeepsItsParentheses", "CTB_ONLINE: período fechado (lançamento 12)",
                    "A contabilização foi recusada pelo controle contábil: período fechado (lançamento 12)"},
        MessageCase{"lostConnection", "ORA-03113: end-of-file on communication channel",
                    "A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente."},
        MessageCase{"caseIgnored", "update FAILED",
                    "O registro foi alterado ou excluído por outro usuário. Atualize a consulta e tente novamente."},
        MessageCase{"missingSequence", "Sequence KORVA_FIS.SQ_X não existe!", "Sequence KORVA_FIS.SQ_X não existe!"},
        MessageCase{"unknown", "something odd happened\nsecond line",
                    "Erro no banco de dados:\nsomething odd happened\nsecond line"},
        MessageCase{"empty", "", "Erro não identificado no banco de dados."}));

// Errors as the driver raises them on the demo database, in the server's words, each finds its
// message, which names the field or key where the error names one.
struct DriverCase {
    const char* name;
    const char* statement;
    // Compared with the end of the driver's text, so it must be the last line and complete.
    const char* technical; // the error's line from the engine
    const char* expected;  // the message the window shows
};

class DriverErrorMessage : public testbackend::CasesOnEachBackend<DriverCase> {};

// Takes the text from a real failure and feeds it to the lookup on the same session, so the
// session must still answer queries after a refused statement.
TEST_P(DriverErrorMessage, FindsTheUsersMessage)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    QString errorText;
    try {
        // If the statement is accepted, errorText stays empty and the check below fails, because
        // even the line break it looks for is absent.
        s.exec(QString::fromUtf8(param().statement));
    } catch (const data::DatabaseError& e) {
        errorText = e.text();
    }
    // The leading line break demands that the driver puts at least one line of its own before the
    // engine's. Being an EXPECT, it lets the message check run too, so one run shows both
    // mismatches.
    EXPECT_TRUE(errorText.endsWith(QLatin1Char('\n') + QString::fromUtf8(param().technical))) << errorText.toStdString();
    EXPECT_EQ(messageFor(s, errorText), QString::fromUtf8(param().expected));
}

// The two duplicate cases each break one key: id 9 with the existing code 100 hits the code's
// constraint, and id 1 with the new code 999 hits the named index. An omitted value and a cleared
// one raise different codes, ORA-01400 and ORA-01407, but lead to the same message. A missing
// parent and a remaining child get separate messages here, unlike the bare "FOREIGN KEY constraint
// failed" above, which has to cover both.
INSTANTIATE_CASES_ON_EACH_BACKEND(Constraints, DriverErrorMessage, testing::Values(
        DriverCase{"missingValue",
                   "INSERT INTO KORVA_FIS.LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL, CODIGO_EMPRESA, DATA) VALUES (900, 1, SYSDATE)",
                   "ORA-01400: cannot insert NULL into (\"KORVA_FIS\".\"LANCAMENTO_CONTABIL\".\"ID_HISTORICO\")",
                   "Campo obrigatório não informado: KORVA_FIS.LANCAMENTO_CONTABIL.ID_HISTORICO."},
        DriverCase{"valueCleared",
                   "UPDATE KORVA_FIS.LANCAMENTO_CONTABIL SET ID_HISTORICO = NULL WHERE ID_LANCAMENTO_CONTABIL = 1",
                   "ORA-01407: cannot update (\"KORVA_FIS\".\"LANCAMENTO_CONTABIL\".\"ID_HISTORICO\") to NULL",
                   "Campo obrigatório não informado: KORVA_FIS.LANCAMENTO_CONTABIL.ID_HISTORICO."},
        DriverCase{"duplicateKey",
                   "INSERT INTO KORVA_FIS.HISTORICO (ID_HISTORICO, CODIGO_HISTORICO, DESCRICAO) VALUES (9, 100, 'x')",
                   "ORA-00001: unique constraint (KORVA_FIS.HISTORICO.CODIGO_HISTORICO) violated",
                   "Registro já cadastrado: já existe um registro com esta chave (KORVA_FIS.HISTORICO.CODIGO_HISTORICO)."},
        DriverCase{"duplicateNamedIndex",
                   "INSERT INTO KORVA_FIS.HISTORICO (ID_HISTORICO, CODIGO_HISTORICO, DESCRICAO) VALUES (1, 999, 'x')",
                   "ORA-00001: unique constraint (KORVA_FIS.FIS0248_0005) violated",
                   "Registro já cadastrado: já existe um registro com esta chave (KORVA_FIS.FIS0248_0005)."},
        DriverCase{"missingParent",
                   "UPDATE KORVA_FIS.LANCAMENTO_CONTABIL SET ID_HISTORICO = 999 WHERE ID_LANCAMENTO_CONTABIL = 1",
                   "ORA-02291: integrity constraint (KORVA_FIS.LANCAMENTO_CONTABIL) violated - parent key not found",
                   "O registro faz referência a um registro que não existe."},
        DriverCase{"stillReferenced", "DELETE KORVA_FIS.HISTORICO WHERE CODIGO_HISTORICO = 100",
                   "ORA-02292: integrity constraint (KORVA_FIS.HISTORICO) violated - child record found",
                   "O registro não pode ser excluído porque outros registros fazem referência a ele."},
        DriverCase{"invalidValue", "UPDATE KORVA_FIS.ITEM_LANCAMENTO_CONTABIL SET TIPO = 'X' WHERE ID_ITEM_LANCAMENTO = 1",
                   "ORA-02290: check constraint (KORVA_FIS.ITEM_LANCAMENTO_CONTABIL) violated", "Valor inválido para o campo."}));

} // namespace
