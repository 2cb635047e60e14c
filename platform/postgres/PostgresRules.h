#pragma once

#include "oracle/Generator.h"

#include <QString>

#include <span>

namespace postgres {

// What PostgreSQL writes for the Oracle constructs the front end knows, held as data: the
// engine texts (forms) and the function for each Oracle built-in. The functions named
// `public.ora_...` are ours, installed by oracleFunctionsSql().
std::span<const oracle::FormText> forms();
std::span<const oracle::BuiltinName> builtins();

// Words PostgreSQL reserves that Oracle lets a column or alias be named (`OFFSET`, `END`):
// written quoted in lower case. `word` is in lower case.
bool reservedWord(const QString& word);

} // namespace postgres
