#pragma once

#include "Table.h"

#include <QChar>

namespace sheet {

// The field separator and decimal mark of a language: ';' and ',' where the comma is the
// decimal mark (Portuguese, Spanish), ',' and '.' in English.
struct CsvStyle {
    QChar separator = QLatin1Char(';');
    QChar decimalMark = QLatin1Char(',');
};

// Writes the titles and every row as comma-separated values after RFC 4180: CRLF after each
// record, a field holding the separator, a quote or a line break quoted with its quotes doubled.
// UTF-8, opened by a byte-order mark so that spreadsheets read the accents right. Numbers are
// plain (see plainNumber), dates as the column's picture shows them. Through a TargetFile:
// nothing is left under `path` unless every row was written. Throws WriteError or Cancelled.
void writeCsv(const std::vector<Column>& columns, RowSource& rows, const QString& path, const CsvStyle& style,
              const Progress& progress = {});

// One field as written (quoted when it must be).
QString csvField(const QString& text, QChar separator);

} // namespace sheet
