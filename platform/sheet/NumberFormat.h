#pragma once

#include <QString>

namespace sheet {

// The program's pictures as spreadsheet number formats.

// A number picture (",0.00", "##,###,##0.00": '0' a digit always shown, '#' one shown when
// significant, ',' in the integer part turns on thousands separators, quoted text is literal,
// sections "positive;negative;zero") as a number format ("#,##0.00"). Empty: "General".
QString numberFormat(const QString& picture);

// A date-time pattern ("dd/mm/yyyy", 'n' for minutes) as a date format ("dd/mm/yyyy", where
// "mm" after an hour means minutes). Empty: "dd/mm/yyyy", with the time when `withTime`.
QString dateFormat(const QString& pattern, bool withTime);

// A number as plain text that spreadsheets read back: up to 15 significant digits, no exponent,
// no thousands separator, the given decimal mark.
QString plainNumber(double value, QChar decimalMark);

} // namespace sheet
