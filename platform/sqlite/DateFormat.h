#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace sqlite {

// Oracle date format models ('DD/MM/YYYY', 'YYYY', 'MM', 'HH24:MI:SS').
// Each throws std::invalid_argument with the server's error ("ORA-01843: not a valid month") when
// the text is not valid, or names the construct when the model is outside the subset.
QString formatDate(const QDateTime& dt, const QString& model);
QDateTime parseDate(const QString& text, const QString& model);
// A text without a model: ISO "YYYY-MM-DD[ HH:MM:SS]" or "DD/MM/YYYY [HH:MM:SS]". toDate()
// throws as parseDate() does; parseDefaultDate() gives nullopt for a text that is no date.
QDateTime toDate(const QString& text);
std::optional<QDateTime> parseDefaultDate(const QString& text);

// Oracle number format models ('09', '999G990D00', 'FM9990.00').
QString formatNumber(const QString& decimalText, const QString& model);

// The stored form of a date-time: "YYYY-MM-DD HH:MM:SS"; nullopt when `text` is none.
std::optional<QDateTime> storedDate(const QString& text);
std::optional<QDateTime> storedDate(const char* utf8, qsizetype size);
QString storedText(const QDateTime& dt);

} // namespace sqlite
