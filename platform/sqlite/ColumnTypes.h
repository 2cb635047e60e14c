#pragma once

#include "data/Value.h"

#include <QString>

namespace sqlite {

// The field type and text width a declared column type gives: DATE is a date-time,
// NUMBER/NUMBER(p,s)/FLOAT a number, INTEGER an integer, VARCHAR2(n)/CHAR(n)/VARCHAR text
// of width n, BLOB binary.
struct DeclaredType {
    data::FieldType type = data::FieldType::Unknown;
    int size = 0;
};

DeclaredType declaredType(const QString& decl);

} // namespace sqlite
