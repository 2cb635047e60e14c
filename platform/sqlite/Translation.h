#pragma once

#include "oracle/Translation.h"

namespace sqlite {

using oracle::BlockOp;
using oracle::ColumnHint;
using oracle::StarSource;
using oracle::Translation;
using oracle::statementLabel;

// Translates an Oracle-dialect text for this engine; throws data::DatabaseError naming any
// construct outside the supported subset.
Translation translate(const QString& oracleText);

} // namespace sqlite
