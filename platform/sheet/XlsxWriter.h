#pragma once

#include "Table.h"

namespace sheet {

// Writes the titles (bold, the row kept in view) and every row into one worksheet of an .xlsx
// workbook through libxlsxwriter: numbers as numbers in the number format of their column's
// picture, date-times as dates in their column's pattern, text as text, each column about as
// wide as on screen. Rows go out one after the other with constant memory, whatever their
// number. Through a TargetFile: nothing is left under `path` unless the workbook was completed.
// Throws WriteError (also for more rows than a worksheet holds) or Cancelled.
void writeXlsx(const std::vector<Column>& columns, RowSource& rows, const QString& path, const QString& sheetName,
               const Progress& progress = {});

// The limits of a worksheet (titles included) and of a text cell.
inline constexpr int kXlsxMaxRows = 1048576;
inline constexpr int kXlsxMaxColumns = 16384;
inline constexpr int kXlsxMaxText = 32767;

} // namespace sheet
