#pragma once

#include <data/Value.h>

#include <QString>

#include <optional>

// The checks an item passes before it is written, whichever window (or file) it comes from:
// each looks up what it needs and answers with the refusal the user reads, or nothing. The
// windows show the refusal and put the focus on the field it names; the import lists it.
namespace lancamento::verifica {

// The field a refusal is about.
enum class Campo { Filial, Conta, ObjetoCusto, OrigemAnalitica, CodigoAnalitico, Valor, Cambio };

struct Falha {
    QString texto;
    Campo campo;
    // A value that is missing (a warning) rather than one that is wrong (an error).
    bool aviso = false;
};
using Resultado = std::optional<Falha>;

// The branch code within the company: an ordinary branch of it, the company's own record as an
// affiliated company, or branch 0 for a company that has no branch record.
Resultado filial(const data::Value& empresa, double filial);

QString contaInexistente(bool debito);

// The side's account among the active accounts of the company or of the companies it is a
// branch of, and what that account asks of the item: a cost object, an analytic origin.
Resultado contaDoLado(const data::Value& empresa, double conta, bool debito, bool comObjeto, bool comAnalitico);

// The account in the entry company's own chart (one outside it is not checked here): what it
// asks of the item, and whether it is active.
Resultado contaDoItem(const data::Value& empresa, const data::Value& conta, bool comObjeto, bool comAnalitico);

// The cost object is active. An unknown code is refused too where `desconhecidoRecusado`.
Resultado objetoCusto(const data::Value& objeto, bool desconhecidoRecusado);

// Under the unified chart: the cost object is one the account permits.
Resultado objetoPermitido(const data::Value& codigoContaContabil, const data::Value& objeto);

// A foreign amount needs its exchange rate.
Resultado cambio(double valorCambio, double moedaEstrangeira);

Resultado valorPositivo(double valor);

// The history's rule for single-sided entries: whether it allows them; none for an unknown
// history.
std::optional<bool> permitePartidaSimples(const data::Value& historico);
QString partidaSimplesRecusada();

} // namespace lancamento::verifica
