#pragma once

#include <QDate>
#include <QString>

#include <optional>

// A new entry made from a saved one: the browser's "Duplicar" and "Estornar".
namespace lancamento {

enum class Copia {
    Duplica, // the same items
    Estorna, // every item on the other side, so that the two entries cancel out
};

// Writes, in one transaction on the library's connection, a new entry made from the saved
// entry `origem`: its history, company, document and value, dated `dia`, origin 0, created at
// the server's moment, with `complemento` when given (else the original's); and every item of
// it with a new key, the same account, branch, cost object, analytic origin and code, values
// and complement, on the other side for Estorna. It writes through the insert statements of a
// typed entry and item, so the server checks and numbers it as it does those. Nothing is
// written when a statement fails (a closed period, say): the failure propagates after the
// rollback. Returns the new entry's key; none when the entry no longer exists.
std::optional<double> copiaLancamento(double origem, Copia copia, const QDate& dia,
                                      const std::optional<QString>& complemento);

} // namespace lancamento
