#pragma once

#include "data/Driver.h"
#include "data/Value.h"

#include <libpq-fe.h>

#include <QByteArray>

#include <optional>

namespace postgres {

// How values cross between the data layer and the engine's text format.

// The field type a result column of this type gives: numbers of any kind are number fields,
// timestamps and dates date-time fields, bytea binary, everything else text.
data::FieldType fieldTypeOf(Oid type);
// The text width a column's type modifier gives (varchar(n), char(n)); 0 when it has none.
int textWidthOf(Oid type, int modifier);

// One cell of a result in the engine's text format, as the layer's value. The empty string
// is NULL; a number with no fraction is a whole number, others are rounded to 15 significant
// digits; timestamps and dates are naive date-times.
data::Value cellValue(Oid type, const char* text, int length);

// A bound value in the engine's text format (nullopt for NULL, the empty text included):
// dates as "YYYY-MM-DD HH:MM:SS", numbers as decimal text, booleans as 1 and 0. `binary`
// tells that the bytes are a blob to be sent in binary format.
struct BoundText {
    QByteArray bytes;
    bool binary = false;
};
std::optional<BoundText> boundText(const data::Value& value);

} // namespace postgres
