/*
 * Decides whether a control reads the live field or a stored row of the query, by comparing its
 * own row with the current record.
 */
#include "RecordRow.h"

#include <data/DataSource.h>
#include <data/Field.h>
#include <data/Query.h>

namespace ui {

void RecordRow::setRecordRow(int row)
{
    if (row == row_)
        return;
    row_ = row;
    recordRowChanged();
}

bool RecordRow::onCurrentRecord(const data::DataLink& link) const
{
    if (row_ < 0)
        return true;
    const data::Query* q = link.dataSet();
    // recNo() is one ahead of row_: record 3 is row 2.
    return q && q->recNo() - 1 == row_;
}

data::Value RecordRow::shownValue(const data::DataLink& link, const data::Field& field) const
{
    if (onCurrentRecord(link))
        return field.value();
    return link.dataSet()->valueAt(row_, field.index());
}

} // namespace ui
