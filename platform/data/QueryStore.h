#pragma once

#include "DataSource.h"
#include "UpdateSql.h"
#include "Value.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace data {

class Query;

// The rows of an open query. Values live in blocks of rows allocated as the rows arrive, so a
// row never moves and its address is its identity; `order` lists the visible rows. Rows that
// are deleted or cancelled keep their memory until the query closes: cached changes refer to
// them.
struct RowStore {
    explicit RowStore(int columnCount) : columns(columnCount), stride(std::max(columnCount, 1)) {}

    Value* allocate()
    {
        if (used == blockRows) {
            // Blocks grow so that a one-row query stays small and a large one makes few blocks.
            blockRows = std::min(blockRows == 0 ? 16 : blockRows * 2, 4096);
            blocks.push_back(std::make_unique<Value[]>(static_cast<std::size_t>(blockRows) * stride));
            used = 0;
        }
        return blocks.back().get() + static_cast<std::size_t>(used++) * stride;
    }

    int indexOf(const Value* row) const
    {
        const auto it = std::find(order.begin(), order.end(), row);
        return it == order.end() ? -1 : static_cast<int>(it - order.begin());
    }

    int columns;
    int stride;
    std::vector<std::unique_ptr<Value[]>> blocks;
    int blockRows = 0;
    int used = 0;
    std::vector<Value*> order;
};

// One cached change per row: what was done, the values as read, where a deleted row stood, and
// whether the change has reached the database (and in which transaction).
struct ChangeRecord {
    UpdateKind kind;
    Value* row;
    std::vector<Value> original; // empty for an inserted row
    int position = -1;
    bool applied = false;
    std::uint64_t serial = 0; // transaction of the apply; 0 once durable

    // The record as it stood before it was changed again while the transaction of its apply
    // was still open: a rollback of that transaction makes it the base again.
    struct Base {
        UpdateKind kind;
        std::vector<Value> original;
        std::uint64_t serial;
    };
    std::optional<Base> base;
};

// The change records in the order the rows were first changed, which is the order they are
// applied in, and found by their row: a loop that edits every row of a large query asks for the
// record of each one, so that lookup must not walk the whole log.
class UpdateLog {
public:
    using Records = std::list<ChangeRecord>;
    using iterator = Records::iterator;

    ChangeRecord* find(const Value* row)
    {
        const auto it = byRow_.find(row);
        return it == byRow_.end() ? nullptr : &*it->second;
    }
    // A row has one record at most: the caller looked for it first.
    void add(ChangeRecord record)
    {
        records_.push_back(std::move(record));
        byRow_[records_.back().row] = std::prev(records_.end());
    }
    iterator erase(iterator at)
    {
        byRow_.erase(at->row);
        return records_.erase(at);
    }
    void remove(const ChangeRecord* record)
    {
        const auto it = byRow_.find(record->row);
        if (it != byRow_.end())
            erase(it->second);
    }
    template <typename Predicate>
    void removeIf(Predicate pred)
    {
        for (auto it = records_.begin(); it != records_.end();)
            it = pred(*it) ? erase(it) : std::next(it);
    }
    void clear()
    {
        records_.clear();
        byRow_.clear();
    }

    bool empty() const { return records_.empty(); }
    iterator begin() { return records_.begin(); }
    iterator end() { return records_.end(); }

private:
    Records records_;
    std::unordered_map<const Value*, iterator> byRow_;
};

// Follows the master data source of a detail query.
class MasterLink : public DataLink {
public:
    explicit MasterLink(Query& detail) : detail_(detail) {}

protected:
    void activeChanged(bool active) override;
    void dataSetChanged() override;
    void dataSetScrolled() override;
    void recordChanged(Field* field) override;

private:
    Query& detail_;
};

} // namespace data
