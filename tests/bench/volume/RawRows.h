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

// Whether a cell of the data layer holds what the engine gave: numbers by value, dates by their
// stored text, text as it is. An empty text is taken for null, as the data layer reads it.
bool sameCell(const data::Value& ours, const RawCell& raw);

// An empty text when the query (every row read) holds the rows in the same order, cell by
// cell; otherwise where they first differ.
std::string difference(data::Query& query, const std::vector<RawRow>& raw);

} // namespace volumebench
