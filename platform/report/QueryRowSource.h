#pragma once

#include "RowSource.h"

namespace data {
class Query;
}

namespace report {

// The rows of an open dataset, each field shown with its display format. A walk keeps the
// dataset's data-aware controls quiet and puts the cursor back on the row it was on.
class QueryRowSource : public RowSource {
public:
    explicit QueryRowSource(data::Query& query) : query_(query) {}

    int fieldIndex(const QString& name) const override;
    void beginWalk() override;
    void endWalk() override;
    bool first() override;
    bool next() override;
    QString text(int field) const override;

private:
    data::Query& query_;
    int savedRecNo_ = 0;
    bool walking_ = false;
};

} // namespace report
