#pragma once

#include "DatabaseError.h"
#include "Value.h"

#include <QString>

namespace data {

// The text enables a role somewhere: at its start, after a comment, inside a block.
bool switchesRole(const QString& text);

// The text with the password after every IDENTIFIED BY replaced by "***", whatever blanks,
// comments, case or block surround it.
QString redactedStatement(const QString& text);

// What a failure message may show of a statement: its first non-blank line, redacted. A
// statement that enables a role carries a password, so only "SET ROLE" is ever shown of it.
QString statementLabel(const QString& text);

// A driver's error wrapped with what the data layer was doing; the driver's text becomes the
// engine lines. The password of a role statement is blanked out of the engine's text too.
DatabaseError wrapError(const QString& what, const QString& statement, const DatabaseError& cause);

// A name as an SQL identifier: between double quotes, a double quote inside doubled, so that
// no name can end the identifier early.
QString quoteIdentifier(const QString& name);

// Key of a name compared without regard to case (Unicode case folding).
inline QString foldName(const QString& name) { return name.toCaseFolded(); }

// Equality of two values as the program means it: numbers by value whatever their
// representation, date-times by instant, other values by their text form.
bool sameValue(const Value& a, const Value& b);

} // namespace data
