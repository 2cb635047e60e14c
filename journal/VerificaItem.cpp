/*
 * Tests single facts about an accounting item, most of them by opening a query for the values
 * given and judging the row that comes back. A check stops at its first failed condition, so the
 * order of the tests decides which message the user reads. The functions share no state and set no
 * order among themselves; the caller chooses which to run and when. An empty result is a refusal
 * in some checks and a pass or a separate answer in others.
 */
#include "VerificaItem.h"

#include "ItemLookups.h"
#include "LancamentoStatements.h"

#include <data/Field.h>

namespace lancamento::verifica {

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Without the third argument the refusal counts as an error; the checks for a missing value pass
// true to make it a warning.
Resultado falha(const char* texto, Campo campo, bool aviso = false)
{
    return Falha{u(texto), campo, aviso};
}

} // namespace

Resultado filial(const data::Value& empresa, double filial)
{
    items::OneOff branch(items::branchNameLookup(true));
    branch.paramByName(QStringLiteral("FILIAL")).setValue(filial);
    branch.paramByName(QStringLiteral("EMPRESA")).setValue(empresa);
    branch.open();
    if (branch.isEmpty())
        return falha("Filial inexistente nesta empresa !", Campo::Filial);
    return std::nullopt;
}

QString contaInexistente(bool debito)
{
    return u(debito ? "Conta débito inexistente nesta empresa !" : "Conta crédito inexistente nesta empresa !");
}

// Existence comes first because the later tests read the row's fields. An account that needs both
// a cost object and an analytic code, given neither, reports only the cost object.
Resultado contaDoLado(const data::Value& empresa, double conta, bool debito, bool comObjeto, bool comAnalitico)
{
    items::OneOff account(items::sideAccountLookup(true));
    account.paramByName(QStringLiteral("EMPRESA")).setValue(empresa);
    account.paramByName(QStringLiteral("CONTA")).setValue(conta);
    account.open();
    if (account.isEmpty())
        return Falha{contaInexistente(debito), Campo::Conta};
    const QString side = debito ? u("Lançamento Débito: ") : u("Lançamento Crédito: ");
    if (account.fieldByName(QStringLiteral("POSSUI_CENTRO_CUSTO")).asInteger() == 1 && !comObjeto)
        return Falha{side + u("Objeto Custo é um campo necessário!"), Campo::ObjetoCusto, true};
    // A single dot marks an account without analytic origin; any other text, even an empty one,
    // demands the code.
    if (account.fieldByName(QStringLiteral("ORIGEM_ANALITICA")).asText() != QLatin1String(".") && !comAnalitico)
        return Falha{side + u("Código Analítico é um campo necessário!"), Campo::OrigemAnalitica, true};
    return std::nullopt;
}

Resultado contaDoItem(const data::Value& empresa, const data::Value& conta, bool comObjeto, bool comAnalitico)
{
    items::OneOff account(sql::accountFacts());
    account.paramByName(QStringLiteral("conta")).setValue(conta.toNumber());
    account.paramByName(QStringLiteral("empresa")).setValue(empresa.toNumber());
    account.open();
    // Unlike contaDoLado, an account that is not found passes, and the return keeps the tests
    // below from reading a missing row.
    if (account.isEmpty())
        return std::nullopt;
    if (account.fieldByName(QStringLiteral("possui_centro_custo")).asInteger() == 1 && !comObjeto)
        return falha("Objeto Custo é um campo necessário!", Campo::ObjetoCusto, true);
    if (account.fieldByName(QStringLiteral("origem_analitica")).asText() != QLatin1String(".") && !comAnalitico)
        return falha("Código Analítico é um campo necessário!", Campo::CodigoAnalitico, true);
    // Tested last, so an inactive account that also lacks a required cost object is reported for
    // the cost object first.
    if (account.fieldByName(QStringLiteral("ativa")).asInteger() != 1)
        return falha("A conta informada não está ativa !", Campo::Conta);
    return std::nullopt;
}

Resultado objetoCusto(const data::Value& objeto, bool desconhecidoRecusado)
{
    items::OneOff active({QStringLiteral("SELECT /*PRG# 4826*/ ativo from KORVA_ger.objeto_custo "),
                          QStringLiteral("where codigo_objeto_custo = :codigo_objeto_custo ")});
    active.paramByName(QStringLiteral("codigo_objeto_custo")).setValue(objeto);
    active.open();
    // The flag counts only when there is no row; for a known code only the value 0 refuses.
    const bool refused = active.isEmpty() ? desconhecidoRecusado
                                          : active.fieldByName(QStringLiteral("Ativo")).asInteger() == 0;
    if (refused)
        return falha("Objeto de Custo não está Ativo!!", Campo::ObjetoCusto, true);
    return std::nullopt;
}

Resultado objetoPermitido(const data::Value& codigoContaContabil, const data::Value& objeto)
{
    items::OneOff permitted(sql::permittedCostObject());
    permitted.paramByName(QStringLiteral("codigo_conta_contabil")).setValue(codigoContaContabil);
    permitted.paramByName(QStringLiteral("codigo_objeto_custo")).setValue(objeto);
    permitted.open();
    if (permitted.isEmpty())
        return falha("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ",
                     Campo::ObjetoCusto);
    return std::nullopt;
}

Resultado cambio(double valorCambio, double moedaEstrangeira)
{
    // The rule runs one way: rate 0 with amount 100 is refused, while rate 5 with amount 0 passes,
    // as do two zeros.
    if (valorCambio == 0 && moedaEstrangeira != 0)
        return falha("Se informar a moeda estrangeira, é necessário informar data e valor de câmbio!", Campo::Cambio);
    return std::nullopt;
}

Resultado valorPositivo(double valor)
{
    if (valor <= 0)
        return falha("O valor deve ser maior que ZERO !", Campo::Valor);
    return std::nullopt;
}

// Three answers: an optional holding false is still true in a condition, so callers must test for
// a value and then read it.
std::optional<bool> permitePartidaSimples(const data::Value& historico)
{
    items::OneOff rule(sql::historyRule());
    rule.paramByName(QStringLiteral("codigo_historico")).setValue(historico.toNumber());
    rule.open();
    if (rule.isEmpty())
        return std::nullopt;
    return rule.fieldByName(QStringLiteral("permite_partida_simples")).asInteger() != 0;
}

// Kept apart from the rule because permitePartidaSimples returns no Falha; the caller builds the
// refusal with this text.
QString partidaSimplesRecusada()
{
    return u("Não é permitido partida simples para este histórico !");
}

} // namespace lancamento::verifica
