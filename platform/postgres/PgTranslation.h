#pragma once

#include "oracle/Translation.h"

#include <QString>

namespace postgres {

using oracle::BlockOp;
using oracle::ColumnHint;
using oracle::Translation;

// The generator's translation of an Oracle-dialect text for this engine.
Translation translate(const QString& oracleText);

} // namespace postgres
