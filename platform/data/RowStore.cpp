/*
 * Keeps rows as encoded records in memory chunks, apart from the order they stand in. add copies a
 * record into a chunk and returns its id, but the row has no place in the order until append or
 * insert gives it one. A record is one tag byte per column followed by the payloads, so reading a
 * cell steps over those before it. The order is a mere count while rows arrive with consecutive
 * ids, and becomes a list at the first change that breaks this.
 */
#include "RowStore.h"

#include "DatabaseError.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

namespace data {

RowStore::RowStore(int columns)
    : columns_(std::max(columns, 0))
    , scratch_(columns_)
{
}

// Chunks and id blocks are left unzeroed: every byte is written before it is read, and zeroing
// 96 KB was most of what a one-row dataset (a save's new header) cost.
const std::uint8_t* RowStore::place(const std::uint8_t* bytes, std::size_t size)
{
    if (size > kChunkBytes / 4) {
        // A large record (a long text) has a chunk of its own, so that chunks stay full.
        chunks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(size));
        std::memcpy(chunks_.back().get(), bytes, size);
        return chunks_.back().get();
    }
    // The unused tail of the previous chunk is given up; records already placed never move, so
    // pointers to them stay valid.
    if (size > left_) {
        chunks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kChunkBytes));
        free_ = chunks_.back().get();
        left_ = kChunkBytes;
    }
    std::memcpy(free_, bytes, size);
    const std::uint8_t* at = free_;
    free_ += size;
    left_ -= size;
    return at;
}

RowId RowStore::add(const std::uint8_t* bytes, std::size_t size)
{
    if (count_ == std::numeric_limits<RowId>::max())
        throw DatabaseError(QStringLiteral("Too many rows in one dataset"));
    const std::uint8_t* at = place(bytes, size);
    if (count_ % kIdsPerBlock == 0)
        records_.push_back(std::make_unique_for_overwrite<const std::uint8_t*[]>(kIdsPerBlock));
    records_.back()[count_ % kIdsPerBlock] = at;
    return count_++;
}

RowId RowStore::addNulls()
{
    scratch_.clear();
    return add(scratch_);
}

// Places a new record and points the row's id at it; the old bytes stay in their chunk and the
// order is untouched.
void RowStore::write(RowId row, const Value* values)
{
    scratch_.clear();
    for (int c = 0; c < columns_; ++c)
        scratch_.value(values[c]);
    records_[row / kIdsPerBlock][row % kIdsPerBlock] = place(scratch_.data(), scratch_.size());
}

const std::uint8_t* RowStore::cellAt(const std::uint8_t* rec, int column) const
{
    const std::uint8_t* payload = rec + columns_;
    for (int c = 0; c < column; ++c)
        payload += cell::payloadSize(rec[c], payload);
    return payload;
}

Value RowStore::value(RowId row, int column) const
{
    const std::uint8_t* rec = record(row);
    return cell::decode(rec[column], cellAt(rec, column));
}

FieldType RowStore::typeAt(RowId row, int column) const
{
    return cell::typeOf(record(row)[column]);
}

std::vector<Value> RowStore::values(RowId row) const
{
    std::vector<Value> out;
    out.reserve(static_cast<std::size_t>(columns_));
    const std::uint8_t* rec = record(row);
    const std::uint8_t* payload = rec + columns_;
    for (int c = 0; c < columns_; ++c) {
        out.push_back(cell::decode(rec[c], payload));
        payload += cell::payloadSize(rec[c], payload);
    }
    return out;
}

// Turns the count into a list: three arrived rows give 0, 1, 2. From then on append, insert and
// indexOf work on the list.
void RowStore::materializeOrder()
{
    if (inOrder_)
        return;
    order_.resize(arrived_);
    std::iota(order_.begin(), order_.end(), RowId{0});
    inOrder_ = true;
}

void RowStore::append(RowId row)
{
    // Rows read from the engine arrive with consecutive ids: the order needs no list for them.
    if (!inOrder_ && row == arrived_) {
        ++arrived_;
        return;
    }
    materializeOrder();
    order_.push_back(row);
}

void RowStore::insert(int index, RowId row)
{
    if (!inOrder_ && index == static_cast<int>(arrived_) && row == arrived_) {
        ++arrived_;
        return;
    }
    materializeOrder();
    order_.insert(order_.begin() + index, row);
}

// Takes the row out of the order only: its record and id remain, so insert can bring it back.
void RowStore::erase(int index)
{
    materializeOrder();
    order_.erase(order_.begin() + index);
}

// Gives -1 for a row outside the order; once the list exists this is a linear search.
int RowStore::indexOf(RowId row) const
{
    if (!inOrder_)
        return row < arrived_ ? static_cast<int>(row) : -1;
    const auto it = std::find(order_.begin(), order_.end(), row);
    return it == order_.end() ? -1 : static_cast<int>(it - order_.begin());
}

} // namespace data
