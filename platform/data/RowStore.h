#pragma once

#include "RowWriter.h"
#include "Value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace data {

// A row's identity for as long as its query is open: cached changes refer to rows by it.
using RowId = std::uint32_t;

// The rows of an open query in the compact form of RowWriter. Records are packed one after the
// other in large chunks as they arrive; a row written again (a post) gets a new record and
// keeps its id, the old bytes staying until the query closes. Rows that are deleted or
// cancelled keep their id as well: cached changes refer to them. The visible order is the
// order of arrival until a row is inserted or removed, and only then kept as a list of ids.
class RowStore {
public:
    explicit RowStore(int columns);

    int columns() const { return columns_; }

    // A new row from what the writer holds, or of nulls; not yet in the visible order.
    RowId add(const RowWriter& row) { return add(row.data(), row.size()); }
    RowId addNulls();
    // The row's values replaced.
    void write(RowId row, const Value* values);

    Value value(RowId row, int column) const;
    FieldType typeAt(RowId row, int column) const;
    std::vector<Value> values(RowId row) const;

    // The visible rows.
    int size() const { return static_cast<int>(inOrder_ ? order_.size() : arrived_); }
    RowId at(int index) const { return inOrder_ ? order_[static_cast<std::size_t>(index)] : static_cast<RowId>(index); }
    void append(RowId row);
    void insert(int index, RowId row);
    void erase(int index);
    int indexOf(RowId row) const; // -1 when not visible

private:
    RowId add(const std::uint8_t* bytes, std::size_t size);
    const std::uint8_t* place(const std::uint8_t* bytes, std::size_t size);
    const std::uint8_t* record(RowId row) const
    {
        return records_[row / kIdsPerBlock][row % kIdsPerBlock];
    }
    const std::uint8_t* cellAt(const std::uint8_t* record, int column) const;
    void materializeOrder();

    static constexpr std::size_t kChunkBytes = 64 * 1024;
    static constexpr RowId kIdsPerBlock = 4096;

    int columns_;
    // Where each row's record starts, by id, in blocks that never move.
    std::vector<std::unique_ptr<const std::uint8_t*[]>> records_;
    RowId count_ = 0;
    std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
    std::uint8_t* free_ = nullptr;
    std::size_t left_ = 0;
    // Visible order: while inOrder_ is false it is the ids 0..arrived_-1.
    bool inOrder_ = false;
    std::size_t arrived_ = 0;
    std::vector<RowId> order_;
    RowWriter scratch_;
};

} // namespace data
