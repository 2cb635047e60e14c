/*
 * Compares one column by the storage class SQLite reports for it, so the engine's row, not the
 * dataset's value, decides which comparison applies.
 */
#include "SameValue.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace bench {

bool sameValue(sqlite3_stmt* stmt, int column, const data::Value& v)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL: return v.isNull();
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        const double raw = sqlite3_column_double(stmt, column);
        // The tolerance is relative above 1 and absolute below it: 1e-9 for 0.5, 1e-3 for
        // 1,000,000.
        return !v.isNull() && std::abs(v.toNumber() - raw) <= 1e-9 * std::max(1.0, std::abs(raw));
    }
    default: {
        const QString raw = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                              sqlite3_column_bytes(stmt, column));
        if (v.type() == data::FieldType::DateTime)
            return data::Value::isoText(v.toDateTime()) == raw;
        return v.type() == data::FieldType::Text && v.toText() == raw;
    }
    }
}

} // namespace bench
