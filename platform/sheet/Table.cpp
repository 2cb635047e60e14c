/*
 * Pulls the rows one by one through a single reused buffer; a false from progress throws
 * Cancelled, even after the last row, so callers must finish their output afterwards.
 */
#include "Table.h"

namespace sheet {

void eachRow(RowSource& rows, std::size_t columns, const Progress& progress,
             const std::function<void(int row, const std::vector<Cell>& cells)>& write)
{
    const int total = rows.rowCount();
    std::vector<Cell> cells;
    for (int r = 0; r < total; ++r) {
        if (progress && r % kProgressStep == 0 && !progress(r, total))
            throw Cancelled();
        cells.assign(columns, Cell());
        rows.row(r, cells);
        write(r, cells);
    }
    if (progress && !progress(total, total))
        throw Cancelled();
}

} // namespace sheet
