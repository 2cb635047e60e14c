#pragma once

#include "data/Value.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace oracletest {

using Params = std::vector<std::pair<QString, data::Value>>;

// An engine the Oracle-dialect statements run on, answering each with the first value of its
// first row in one form for every engine: "num 3.5", "text 'abc'", "date 2024-03-01 00:00:00",
// "null", "no row", or "error <the error's text>".
class Backend {
public:
    virtual ~Backend() = default;
    // Runs `before` (when not empty) and then `query`, with the same values, in a transaction
    // that is rolled back afterwards.
    virtual QString answer(const QString& before, const QString& query, const Params& params) = 0;
};

// The backends LANCAMENTO_TEST_BACKENDS names ("sqlite,postgres"; sqlite when unset).
QStringList backendNames();

// The backend of that name, with the test table KORVA_FIS.ITEM and its rows; throws
// std::runtime_error when it cannot be set up (no server to reach).
Backend& backend(const QString& name);

class PgTestDatabase;

// The postgres backend's database (set up as backend("postgres") sets it up).
PgTestDatabase& postgresDatabase();

// A number in the answers' form: 15 significant digits, as both engines' values compare.
QString numberAnswer(double v);

} // namespace oracletest
