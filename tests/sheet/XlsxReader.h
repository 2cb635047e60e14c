#pragma once

#include <QString>
#include <QVariant>

#include <vector>

namespace sheettest {

// One cell as a spreadsheet reader sees it: its type ('n' number, 's' text, 'd' date-time,
// 'b' Boolean; 0 for an empty cell), its value and its number format.
struct ReadCell {
    char type = 0;
    QVariant value; // double, QString or QDateTime
    QString format;
    bool bold = false;
};

struct ReadSheet {
    QString name;
    std::vector<std::vector<ReadCell>> rows;
    std::vector<double> widths;
    QString freeze;
    // The cell, or an empty one beyond the rows and columns written.
    ReadCell at(std::size_t row, std::size_t column) const;
};

// Reads the first worksheet of an .xlsx file with openpyxl (Debian's python3-openpyxl), an
// implementation of the format independent of the one that wrote it. Fails the calling test
// (and returns an empty sheet) when the reader cannot read the file.
ReadSheet readXlsx(const QString& path);

// The CSV file's records, split after RFC 4180 with the given separator. `bom` tells whether
// the file opened with the UTF-8 byte-order mark.
std::vector<std::vector<QString>> readCsv(const QString& path, QChar separator, bool* bom = nullptr);

} // namespace sheettest
