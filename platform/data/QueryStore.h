#pragma once

#include "DataSource.h"
#include "RowStore.h"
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

// One cached change per row: what was done, the values as read, where a deleted row stood, and
// whether the change has reached the database (and in which transaction).
struct ChangeRecord {
    UpdateKind kind;
    RowId row;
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

    ChangeRecord* find(RowId row)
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
    std::unordered_map<RowId, iterator> byRow_;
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
