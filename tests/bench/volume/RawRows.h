#pragma once

// The engine's own reading of a statement, past the data layer: the Oracle-dialect text
// translated as the driver translates it, then stepped with sqlite3 or run with libpq on the
// same connection. What a benchmark sets its measured side against before it times anything.

#include "data/Value.h"

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace data {
class Query;
}

namespace volumebench {

enum class Engine { Sqlite, Postgres };

using Bindings = std::vector<std::pair<QString, data::Value>>;

// One cell as the engine gives it: null, or its text.
struct RawCell {
    bool null = true;
    QByteArray text;
};
using RawRow = std::vector<RawCell>;

class RawRows {
public:
    // `handle` is the connection's native handle: a sqlite3* or a PGconn*.
    RawRows(Engine engine, void* handle);

    // Every row of the statement, every cell read.
    std::vector<RawRow> run(const QString& oracle, const Bindings& bindings) const;

private:
    Engine engine_;
    void* handle_;
};

// An empty text when the query (every row read) holds the same rows as the engine gave, cell by
// cell (numbers by value, dates in their stored form, an empty text as null, as the data layer
// reads it); otherwise the first row that differs.
std::string difference(data::Query& query, const std::vector<RawRow>& raw);

} // namespace volumebench
