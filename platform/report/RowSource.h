#pragma once

#include <QString>

namespace report {

// The rows a report walks: the detail band prints once per row and data-bound elements read
// the current row's display text. Field indices are resolved once per report run so that the
// detail loop does not look names up for every row.
class RowSource {
public:
    virtual ~RowSource() = default;

    // Index of the named field, compared without regard to case; -1 when there is none.
    virtual int fieldIndex(const QString& name) const = 0;

    // Called around each walk of a layout over the rows, endWalk also when the layout fails:
    // a dataset shown in a window keeps its controls quiet and returns to its current row.
    virtual void beginWalk() {}
    virtual void endWalk() {}

    // Moves to the first row; false when there are no rows.
    virtual bool first() = 0;
    // Moves to the next row; false once past the last one.
    virtual bool next() = 0;

    // The current row's value of a field as it is shown to the user.
    virtual QString text(int field) const = 0;
};

} // namespace report
