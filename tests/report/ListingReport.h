#pragma once

#include "report/MemoryRowSource.h"
#include "report/Report.h"

#include <QString>

#include <vector>

namespace reporttest {

struct ListingColumn {
    QString field;
    QString title;
    qreal width = 0;
    bool rightAligned = false;
};

// A listing laid out as the program's listings are: logo and title in a 66-pixel page header,
// one bold title per column in a silver 20-pixel column header, one data field per column in a
// 17-pixel detail band, the print date and page number in a 33-pixel footer with a line along
// its top. Columns follow each other with the band's 10-pixel gaps.
class Listing {
public:
    explicit Listing(const std::vector<ListingColumn>& columns);

    report::Report report;
};

// "Codigo" (1, 2, ...), "Historico" ("Linha 001", ...) and "Valor" (code × 1.5).
report::MemoryRowSource numberedRows(int count);
std::vector<ListingColumn> numberedColumns();

} // namespace reporttest
