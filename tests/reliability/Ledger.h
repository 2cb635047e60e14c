#pragma once

#include <QByteArray>
#include <QChar>
#include <QStringList>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace servertest {
class Session;
}

// What posting processes said they did (their report lines, see Posting.h), and the check of a
// database against it: every save committed is there exactly, every save that failed left
// nothing, a save cut off by the process's death is there wholly or not at all, and nothing else
// is there; no item without its entry, no key drawn twice, the day's numbers distinct, the sums
// of the items equal to what was posted, and the sequences ahead of every key handed out. A double
// entry's keys are drawn by its write itself, so the check learns them from its entry's items.
namespace reliability {

struct PostedItem {
    std::int64_t key = 0;
    std::int64_t entry = 0;
    QChar type;
    std::int64_t cents = 0;
    bool operator==(const PostedItem&) const = default;
};

// One save: a header (kind 'H', no items), a double entry ('P', two items, keys 0 until the
// check learns them) or an item ('I').
struct PostedSave {
    char kind = 0;
    std::int64_t entry = 0;
    std::vector<PostedItem> items;
};

class PostingLog {
public:
    // The whole output of one process; a save it began and neither committed nor failed is in
    // doubt (the process died in it, or lost its server in it).
    void addProcess(const QByteArray& output);

    int committedSaves() const { return static_cast<int>(committed_.size()); }
    int savesInDoubt() const { return static_cast<int>(inDoubt_.size()); }
    int failedSaves() const { return static_cast<int>(failed_.size()); }

    // The faults found in the database, empty when it agrees with the log.
    QStringList check(servertest::Session& s) const;

private:
    std::vector<PostedSave> committed_;
    std::vector<PostedSave> inDoubt_;
    std::vector<PostedSave> failed_;
    std::multiset<std::int64_t> entryKeys_;
    std::multiset<std::int64_t> itemKeys_;
    QStringList malformed_;
};

} // namespace reliability
