#pragma once

#include <QDateTime>
#include <QString>

namespace data {

// Number and date display with the Portuguese settings the program always uses ("," decimal
// separator, "." thousands separator, dates "dd/mm/yyyy"), whatever the machine's locale.

// A number through a picture: '0' a digit always shown, '#' a digit shown when significant,
// '.' the decimal point, ',' in the integer part turns on thousands separators, text in quotes
// is literal; up to three sections "positive;negative;zero". An empty picture gives the
// general form with up to 15 significant digits.
QString formatNumber(double value, const QString& picture);

// A date-time through a pattern of d, dd, m, mm, yy, yyyy, h, hh, n, nn, s, ss, '/' and ':';
// text in quotes is literal. An empty pattern gives "dd/mm/yyyy" and the time when not midnight.
QString formatDateTime(const QDateTime& value, const QString& pattern);

// Reads a number as a user types it with the Portuguese settings ("1.234,56" or "1234,56");
// also accepts the plain form "1234.56". Returns false when the text is not a number.
bool parseNumber(const QString& text, double& result);

} // namespace data
