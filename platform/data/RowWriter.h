#pragma once

#include "Value.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace data {

// The compact form in which a dataset keeps a row: one tag byte per column, then the payload
// of each cell in column order. Small whole numbers take 1, 2 or 4 bytes (a whole-valued
// decimal number too: it converts back to the very same double), a date at midnight its day,
// other date-times their instant, text and blobs their bytes after a length. No cell is a
// variant and no text is an allocation of its own, so a row costs about what the engine's
// own record of it costs.
namespace cell {

enum Tag : std::uint8_t {
    Null,
    Int8,
    Int16,
    Int32,
    Int64,
    NumberInt8,  // a number (double) that is a small whole number
    NumberInt16,
    NumberInt32,
    NumberFloat,
    Text8,       // length in one byte
    Text32,      // length in four bytes
    DateDay,     // days since 1970-01-01, time 00:00:00
    DateMsecs,   // milliseconds since 1970-01-01 00:00:00
    False,
    True,
    Blob32,
};

// Bytes taken by the payload of a cell that starts at `payload`.
std::size_t payloadSize(std::uint8_t tag, const std::uint8_t* payload);
// The cell as a value.
Value decode(std::uint8_t tag, const std::uint8_t* payload);
FieldType typeOf(std::uint8_t tag);

} // namespace cell

// Writes the cells of one row, in column order. A driver writes what its engine holds
// (numbers, the bytes of a text) without making a Value of each cell; `value` takes any Value.
// Cells not written are null; cells beyond the column count are ignored.
class RowWriter {
public:
    explicit RowWriter(int columns);

    void null() { ++cell_; }
    void integer(std::int64_t v)
    {
        if (v >= std::numeric_limits<std::int8_t>::min() && v <= std::numeric_limits<std::int8_t>::max()) {
            if (tag(cell::Int8))
                appendAs(static_cast<std::int8_t>(v));
        } else if (v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max()) {
            if (tag(cell::Int16))
                appendAs(static_cast<std::int16_t>(v));
        } else if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
            if (tag(cell::Int32))
                appendAs(static_cast<std::int32_t>(v));
        } else if (tag(cell::Int64)) {
            appendAs(v);
        }
    }
    void number(double v);
    void text(const char* utf8, std::size_t size)
    {
        if (size <= std::numeric_limits<std::uint8_t>::max()) {
            if (tag(cell::Text8)) {
                appendAs(static_cast<std::uint8_t>(size));
                append(utf8, size);
            }
        } else if (tag(cell::Text32)) {
            appendAs(static_cast<std::uint32_t>(size));
            append(utf8, size);
        }
    }
    void dateTime(std::int64_t msecsSinceEpoch); // naive wall-clock time, as Value keeps it
    void boolean(bool v) { tag(v ? cell::True : cell::False); }
    void blob(const char* bytes, std::size_t size);
    void value(const Value& v);

    int columns() const { return columns_; }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    // Starts the next row.
    void clear();

private:
    bool tag(std::uint8_t t)
    {
        if (cell_ >= columns_)
            return false;
        bytes_[static_cast<std::size_t>(cell_++)] = t;
        return true;
    }
    // Rows are written cell by cell for every row read: the common case is one inlined copy.
    void append(const void* bytes, std::size_t size)
    {
        if (size_ + size > capacity_)
            grow(size);
        std::memcpy(bytes_.get() + size_, bytes, size);
        size_ += size;
    }
    template <typename T>
    void appendAs(T v)
    {
        append(&v, sizeof v);
    }
    void grow(std::size_t more);

    int columns_;
    int cell_ = 0;
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace data
