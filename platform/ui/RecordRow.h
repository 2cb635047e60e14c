#pragma once

#include <data/Value.h>

namespace data {
class DataLink;
class Field;
}

namespace ui {

// What a data-aware control adds to show one given row of its query instead of the current
// record: each panel of a control grid binds its controls so. The query keeps one edit buffer,
// for the current record, so such a control may change its field only while its row is the
// current one.
class RecordRow {
public:
    virtual ~RecordRow() = default;

    // 0-based row in the query's order; -1 (the default) follows the current record.
    int recordRow() const { return row_; }
    void setRecordRow(int row);

protected:
    RecordRow() = default;

    // Whether the control shows the current record (its row is current, or it follows it).
    bool onCurrentRecord(const data::DataLink& link) const;
    // The field's value in the row the control shows (the edit buffer for the current record).
    data::Value shownValue(const data::DataLink& link, const data::Field& field) const;
    // The row changed: the control shows its new row.
    virtual void recordRowChanged() = 0;

private:
    int row_ = -1;
};

} // namespace ui
