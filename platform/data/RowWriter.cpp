/*
 * Packs the cells of one row into a byte buffer and turns packed cells back into values. clear()
 * sets the tags to Null and puts the write position just behind them; the cell methods then pick a
 * compact tag and append the payload after the earlier ones. No offsets are stored, so a cell's
 * place follows from payloadSize() of the cells before it. The sizes there, the reads in decode()
 * and the writes here must therefore change together.
 */
#include "RowWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace data {

namespace cell {

namespace {

constexpr std::int64_t kMsecsPerDay = 86400000;

// Payloads are packed without padding, so a number may start at any address. Copying its bytes
// avoids the undefined behaviour of reading through a misaligned pointer.
template <typename T>
T read(const std::uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

QDateTime fromMsecs(std::int64_t msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

} // namespace

// Text and blobs count their length prefix too: "abc" as Text8 takes 1 + 3 = 4 bytes. Null, False
// and True are told by the tag alone and take 0, so the next payload starts at the same address.
std::size_t payloadSize(std::uint8_t tag, const std::uint8_t* payload)
{
    switch (tag) {
    case Int8:
    case NumberInt8: return 1;
    case Int16:
    case NumberInt16: return 2;
    case Int32:
    case NumberInt32:
    case DateDay: return 4;
    case Int64:
    case NumberFloat:
    case DateMsecs: return 8;
    case Text8: return 1 + payload[0];
    case Text32:
    case Blob32: return 4 + read<std::uint32_t>(payload);
    default: return 0;
    }
}

// The Number tags widen to double even when the payload is an integer, so 5.0 stored in one byte
// comes back as a Number and not as an Integer.
Value decode(std::uint8_t tag, const std::uint8_t* p)
{
    switch (tag) {
    case Int8: return Value(std::int64_t{read<std::int8_t>(p)});
    case Int16: return Value(std::int64_t{read<std::int16_t>(p)});
    case Int32: return Value(std::int64_t{read<std::int32_t>(p)});
    case Int64: return Value(read<std::int64_t>(p));
    case NumberInt8: return Value(static_cast<double>(read<std::int8_t>(p)));
    case NumberInt16: return Value(static_cast<double>(read<std::int16_t>(p)));
    case NumberInt32: return Value(static_cast<double>(read<std::int32_t>(p)));
    case NumberFloat: return Value(read<double>(p));
    case Text8: return Value(QString::fromUtf8(reinterpret_cast<const char*>(p + 1), p[0]));
    case Text32:
        return Value(QString::fromUtf8(reinterpret_cast<const char*>(p + 4), read<std::uint32_t>(p)));
    case DateDay: return Value(fromMsecs(std::int64_t{read<std::int32_t>(p)} * kMsecsPerDay));
    case DateMsecs: return Value(fromMsecs(read<std::int64_t>(p)));
    case False: return Value(false);
    case True: return Value(true);
    case Blob32: return Value(QByteArray(reinterpret_cast<const char*>(p + 4), read<std::uint32_t>(p)));
    default: return Value();
    }
}

FieldType typeOf(std::uint8_t tag)
{
    switch (tag) {
    case Int8:
    case Int16:
    case Int32:
    case Int64: return FieldType::Integer;
    case NumberInt8:
    case NumberInt16:
    case NumberInt32:
    case NumberFloat: return FieldType::Number;
    case Text8:
    case Text32: return FieldType::Text;
    case DateDay:
    case DateMsecs: return FieldType::DateTime;
    case False:
    case True: return FieldType::Boolean;
    case Blob32: return FieldType::Blob;
    default: return FieldType::Unknown;
    }
}

} // namespace cell

RowWriter::RowWriter(int columns)
    : columns_(std::max(columns, 0))
{
    clear();
}

// The buffer is kept from row to row, including what grow() added, so it is allocated here only
// when there is none of sufficient size yet.
void RowWriter::clear()
{
    if (capacity_ < static_cast<std::size_t>(columns_) + 64) {
        capacity_ = static_cast<std::size_t>(columns_) + 64;
        bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(capacity_);
    }
    // Cells that are skipped or never reached need no write of their own because their tags
    // already say Null. The bytes after the tags stay uninitialised until a payload is appended.
    std::memset(bytes_.get(), cell::Null, static_cast<std::size_t>(columns_));
    size_ = static_cast<std::size_t>(columns_);
    cell_ = 0;
}

void RowWriter::grow(std::size_t more)
{
    // Doubling keeps repeated appends cheap, and the second term covers one large cell: with
    // capacity 74 and size 10, appending 500 bytes gives max(148, 510) = 510. Pointers taken
    // earlier from data() are invalid afterwards.
    const std::size_t capacity = std::max(capacity_ * 2, size_ + more);
    auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    std::memcpy(grown.get(), bytes_.get(), size_);
    bytes_ = std::move(grown);
    capacity_ = capacity;
}

void RowWriter::number(double v)
{
    // A whole number converts back to the same double; -0 does not (its sign would be lost).
    const bool whole = v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()
                       && v == std::trunc(v) && !(v == 0 && std::signbit(v));
    // NaN and the infinities fail the range test and are kept as doubles too, so the cast below
    // only sees values that fit. For example, 2.5 takes 8 bytes, while 300.0 takes 2 as
    // NumberInt16.
    if (!whole) {
        if (tag(cell::NumberFloat))
            appendAs(v);
        return;
    }
    const auto i = static_cast<std::int32_t>(v);
    if (i >= std::numeric_limits<std::int8_t>::min() && i <= std::numeric_limits<std::int8_t>::max()) {
        if (tag(cell::NumberInt8))
            appendAs(static_cast<std::int8_t>(i));
    } else if (i >= std::numeric_limits<std::int16_t>::min() && i <= std::numeric_limits<std::int16_t>::max()) {
        if (tag(cell::NumberInt16))
            appendAs(static_cast<std::int16_t>(i));
    } else if (tag(cell::NumberInt32)) {
        appendAs(i);
    }
}

void RowWriter::dateTime(std::int64_t msecs)
{
    constexpr std::int64_t kMsecsPerDay = 86400000;
    // Division truncates towards zero, but only exact multiples use the result, so dates before
    // 1970 work as well: -86400000 gives day -1, while -1 leaves a remainder and is stored as
    // milliseconds.
    const std::int64_t days = msecs / kMsecsPerDay;
    if (msecs % kMsecsPerDay == 0 && days >= std::numeric_limits<std::int32_t>::min()
        && days <= std::numeric_limits<std::int32_t>::max()) {
        if (tag(cell::DateDay))
            appendAs(static_cast<std::int32_t>(days));
    } else if (tag(cell::DateMsecs)) {
        appendAs(msecs);
    }
}

void RowWriter::blob(const char* bytes, std::size_t size)
{
    if (tag(cell::Blob32)) {
        appendAs(static_cast<std::uint32_t>(size));
        append(bytes, size);
    }
}

void RowWriter::value(const Value& v)
{
    switch (v.type()) {
    case FieldType::Integer: integer(std::get<std::int64_t>(v.raw())); break;
    case FieldType::Number: number(std::get<double>(v.raw())); break;
    case FieldType::Text: {
        // The converted bytes need a name of their own, since text() receives only a pointer and
        // must copy from it while they are alive.
        const QByteArray utf8 = std::get<QString>(v.raw()).toUtf8();
        text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        break;
    }
    case FieldType::DateTime: dateTime(std::get<QDateTime>(v.raw()).toMSecsSinceEpoch()); break;
    case FieldType::Boolean: boolean(std::get<bool>(v.raw())); break;
    case FieldType::Blob: {
        const QByteArray& b = std::get<QByteArray>(v.raw());
        blob(b.constData(), static_cast<std::size_t>(b.size()));
        break;
    }
    default: null(); break;
    }
}

} // namespace data
