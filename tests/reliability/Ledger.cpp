/*
 * Rebuilds from the report lines of posting processes what they saved, and compares the database
 * with it in both directions. addProcess() files each save as committed, failed or in doubt and
 * collects the keys drawn. check() then reads the stored rows, finds the keys of the double
 * entries, and looks for saves without rows and rows without saves before it turns to sums, day
 * numbers and sequences. The output of every process that posted must be added before check(), or
 * its rows count as never saved, and no writer may still be posting, since the check takes several
 * queries. The log may grow between checks, each of which covers all of it.
 */
#include "Ledger.h"

#include "Posting.h"

#include <ServerTestSupport.h>

#include <QString>

#include <cmath>
#include <optional>

namespace reliability {

namespace {

// Rounds because the product can fall just short of the cent: 0.29 * 100 is 28.999999999999996,
// which truncation would turn into 28. Text that is no number gives 0.
std::int64_t cents(const QString& amount)
{
    return std::llround(amount.toDouble() * 100);
}

// What the database holds of the posted entries.
struct Stored {
    std::set<std::int64_t> entries;
    std::map<std::int64_t, PostedItem> items;

    // A header only has to exist; an item must match in key, entry, type and cents. A double entry
    // whose keys are still 0 is therefore not found.
    bool has(const PostedSave& save) const
    {
        if (save.kind == 'H')
            return entries.count(save.entry) != 0;
        for (const PostedItem& item : save.items) {
            const auto at = items.find(item.key);
            if (at == items.end() || !(at->second == item))
                return false;
        }
        return true;
    }
    // Not the opposite of has(): with one of two items stored both are false, which is how a
    // partial save is told. Items are looked up by key alone, so an altered one still counts as
    // something left.
    bool hasNothingOf(const PostedSave& save) const
    {
        if (save.kind == 'H')
            return entries.count(save.entry) == 0;
        for (const PostedItem& item : save.items)
            if (items.count(item.key) != 0)
                return false;
        return true;
    }
};

// A double entry's items are the items of its entry that no single item save claims (the
// double entry is the only other save that writes into the entry). Its keys are taken from them
// when they are exactly its debit and its credit; otherwise the keys stay 0, which no stored item
// has, and the unclaimed items are counted so that a part of the pair is not taken for nothing.
struct Resolved {
    PostedSave save;
    int unclaimed = 0;
};

// Works on a copy, so the log keeps its zero keys and each check learns them afresh. Saves of
// other kinds come back unchanged with nothing unclaimed.
Resolved resolve(const PostedSave& save, const Stored& stored, const std::set<std::int64_t>& claimed)
{
    Resolved r{save, 0};
    if (save.kind != 'P')
        return r;
    std::vector<PostedItem> found;
    for (const auto& [key, item] : stored.items)
        if (item.entry == save.entry && !claimed.count(key))
            found.push_back(item);
    r.unclaimed = static_cast<int>(found.size());
    if (found.size() != 2)
        return r;
    // Pairs by type and amount. For a save of 100.00, stored items 41 D 10000 and 42 C 10000 give
    // its debit key 41 and its credit key 42.
    for (PostedItem& wanted : r.save.items)
        for (const PostedItem& item : found)
            if (item.type == wanted.type && item.cents == wanted.cents)
                wanted.key = item.key;
    // Both keys or neither. If the credit were stored as 9900, only the debit would match; its key
    // goes back to 0, and the two unclaimed items still show that something was written.
    if (r.save.items[0].key == 0 || r.save.items[1].key == 0)
        r.save.items[0].key = r.save.items[1].key = 0;
    return r;
}

QString describe(const PostedSave& save)
{
    QString text = QStringLiteral("%1 entry %2").arg(QLatin1Char(save.kind)).arg(save.entry);
    for (const PostedItem& item : save.items)
        text += QStringLiteral(" item %1 %2 %3").arg(item.key).arg(item.type).arg(item.cents);
    return text;
}

Stored readStored(servertest::Session& s)
{
    Stored stored;
    // Only entries whose document starts with the writers' prefix are read, so the demo's other
    // entries are not taken for unsaved ones.
    const QString mine = QStringLiteral("SELECT ID_LANCAMENTO_CONTABIL FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE DOCUMENTO LIKE '%1%'")
                             .arg(Poster::documentPrefix());
    for (const servertest::Row& row : s.rows(mine))
        stored.entries.insert(row.at(0).toInteger());
    // Items are reached through their entries, so one whose entry is gone does not appear here;
    // check() counts those with a query of its own.
    const QString items = QStringLiteral("SELECT I.ID_ITEM_LANCAMENTO, I.ID_LANCAMENTO_CONTABIL, I.TIPO, I.VALOR "
                                         "FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I WHERE I.ID_LANCAMENTO_CONTABIL IN (")
                          + mine + QLatin1Char(')');
    for (const servertest::Row& row : s.rows(items)) {
        const PostedItem item{row.at(0).toInteger(), row.at(1).toInteger(), row.at(2).toText().at(0),
                              std::llround(row.at(3).toNumber() * 100)};
        stored.items.emplace(item.key, item);
    }
    return stored;
}

} // namespace

// Follows one open save at a time: "begin" opens it, and "commit", "fail" or "lost" files it and
// closes it. From "begin H 5", a line end and a cut "com", the last piece is dropped and the
// header ends in doubt.
void PostingLog::addProcess(const QByteArray& output)
{
    std::optional<PostedSave> open;
    QList<QByteArray> lines = output.split('\n');
    // What follows the last line end is a line the process was killed while writing.
    lines.removeLast();
    for (const QByteArray& raw : lines) {
        const QStringList w = QString::fromUtf8(raw).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.isEmpty() || w.at(0) == QLatin1String("ready") || w.at(0) == QLatin1String("done"))
            continue;
        // Keys are recorded as they are drawn, whatever becomes of their save, and in multisets,
        // so that a key drawn twice stays visible.
        if (w.at(0) == QLatin1String("key") && w.size() == 3) {
            (w.at(1) == QLatin1String("E") ? entryKeys_ : itemKeys_).insert(w.at(2).toLongLong());
        } else if (w.at(0) == QLatin1String("begin") && w.size() >= 3) {
            // The forms are "begin H 7", "begin P 7 100.00" and "begin I 7 41 D 100.00": kind and
            // entry, then the amount, or the item's key, type and amount.
            PostedSave save{w.at(1).at(0).toLatin1(), w.at(2).toLongLong(), {}};
            if (save.kind == 'P' && w.size() == 4) {
                // The keys are the sequence's, drawn inside the write: learnt from the database.
                save.items.push_back({0, save.entry, QLatin1Char('D'), cents(w.at(3))});
                save.items.push_back({0, save.entry, QLatin1Char('C'), cents(w.at(3))});
            } else if (save.kind == 'I' && w.size() == 6) {
                save.items.push_back({w.at(3).toLongLong(), save.entry, w.at(4).at(0), cents(w.at(5))});
            } else if (save.kind != 'H') {
                malformed_ << QString::fromUtf8(raw);
            }
            // An unreadable save is opened too, so that the commit or fail after it finds its save
            // and is not reported as a second bad line.
            open = save;
        } else if (w.at(0) == QLatin1String("lost")) {
            // The server died under the save: it may have committed it before it went.
            if (open)
                inDoubt_.push_back(*open);
            open.reset();
        } else if (w.at(0) == QLatin1String("login")) {
            // Needs no change of state: the "lost" before it has already closed any save that was
            // open.
            continue;
        } else if ((w.at(0) == QLatin1String("commit") || w.at(0) == QLatin1String("fail")) && open) {
            (w.at(0) == QLatin1String("commit") ? committed_ : failed_).push_back(*open);
            open.reset();
        } else {
            // Also reached by a commit or fail with no save open.
            malformed_ << QString::fromUtf8(raw);
        }
    }
    if (open)
        inDoubt_.push_back(*open);
}

QStringList PostingLog::check(servertest::Session& s) const
{
    QStringList faults = malformed_.isEmpty() ? QStringList() : QStringList{QStringLiteral("unreadable report lines: ") + malformed_.join(QLatin1String(" | "))};
    const Stored stored = readStored(s);

    std::set<std::int64_t> knownEntries;
    std::set<std::int64_t> knownItems;
    std::int64_t expectedDebit = 0;
    std::int64_t expectedCredit = 0;
    // Adds a save to what the database should hold: its keys for the search for unknown rows, its
    // cents for the comparison of sums.
    const auto count = [&](const PostedSave& save) {
        if (save.kind == 'H')
            knownEntries.insert(save.entry);
        for (const PostedItem& item : save.items) {
            knownItems.insert(item.key);
            (item.type == QLatin1Char('D') ? expectedDebit : expectedCredit) += item.cents;
        }
    };
    // Gathered from all three lists before any save is resolved: an item left by a failed or
    // doubtful item save must not pass for half of a double entry.
    std::set<std::int64_t> claimed;
    for (const auto* saves : {&committed_, &failed_, &inDoubt_})
        for (const PostedSave& save : *saves)
            if (save.kind == 'I')
                for (const PostedItem& item : save.items)
                    claimed.insert(item.key);
    // The keys the sequence handed to the double entries' block, beside those the processes drew.
    std::multiset<std::int64_t> blockKeys;
    // Takes double entries only; the keys of item saves come from the "key" lines, and adding them
    // here would count them twice.
    const auto learn = [&](const Resolved& r) {
        if (r.save.kind == 'P')
            for (const PostedItem& item : r.save.items)
                blockKeys.insert(item.key);
    };
    for (const PostedSave& posted : committed_) {
        const Resolved r = resolve(posted, stored, claimed);
        if (!stored.has(r.save))
            faults << QStringLiteral("a committed save is missing or altered: ") + describe(r.save);
        // Counted even when missing or altered, so the sums below show the difference too, and an
        // altered item is not reported again as never saved.
        count(r.save);
        learn(r);
    }
    for (const PostedSave& posted : failed_) {
        const Resolved r = resolve(posted, stored, claimed);
        // Nothing of a failed save is counted. A failed double entry usually has no keys to look
        // up, so unclaimed items in its entry are what give it away.
        if (!stored.hasNothingOf(r.save) || r.unclaimed != 0)
            faults << QStringLiteral("a failed save left something behind: ") + describe(r.save);
    }
    for (const PostedSave& posted : inDoubt_) {
        const Resolved r = resolve(posted, stored, claimed);
        // A save found whole is treated as committed and one that left nothing is passed over. A
        // double entry with one item stored keeps its keys at 0 but has one unclaimed item, and so
        // is reported as partial.
        if (stored.has(r.save)) {
            count(r.save);
            learn(r);
        } else if (!stored.hasNothingOf(r.save) || r.unclaimed != 0) {
            faults << QStringLiteral("a save cut off is there in part: ") + describe(r.save);
        }
    }
    // The other direction: whatever is stored must belong to a save counted above.
    for (std::int64_t entry : stored.entries)
        if (!knownEntries.count(entry))
            faults << QStringLiteral("entry %1 is there but was never saved").arg(entry);
    for (const auto& [key, item] : stored.items)
        if (!knownItems.count(key))
            faults << QStringLiteral("item %1 is there but was never saved").arg(key);

    // The database's own sums of the posted items.
    const QString sums = QStringLiteral(
        "SELECT NVL(SUM(DECODE(I.TIPO, 'D', I.VALOR, 0)), 0) D, NVL(SUM(DECODE(I.TIPO, 'C', I.VALOR, 0)), 0) C "
        "FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I, KORVA_FIS.LANCAMENTO_CONTABIL L "
        "WHERE I.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL AND L.DOCUMENTO LIKE '%1%'")
                              .arg(Poster::documentPrefix());
    // A sum without grouping gives one row even when nothing was posted, and NVL makes its nulls
    // 0, so there is a first row to read.
    const servertest::Row totals = s.rows(sums).at(0);
    if (std::llround(totals.at(0).toNumber() * 100) != expectedDebit || std::llround(totals.at(1).toNumber() * 100) != expectedCredit)
        faults << QStringLiteral("the sums are %1 / %2, the saves add up to %3 / %4")
                      .arg(totals.at(0).toNumber(), 0, 'f', 2)
                      .arg(totals.at(1).toNumber(), 0, 'f', 2)
                      .arg(expectedDebit / 100.0, 0, 'f', 2)
                      .arg(expectedCredit / 100.0, 0, 'f', 2);

    if (const auto orphans = s.value(QStringLiteral(
                                         "SELECT COUNT(*) N FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I WHERE NOT EXISTS "
                                         "(SELECT 1 FROM KORVA_FIS.LANCAMENTO_CONTABIL L WHERE L.ID_LANCAMENTO_CONTABIL = I.ID_LANCAMENTO_CONTABIL)"))
                                 .toInteger())
        faults << QStringLiteral("%1 items without their entry").arg(orphans);
    // Covers the whole table, not just the writers' entries. Numbers 1, 2, 2, 2, 3 on one day of
    // one company are five rows with three distinct values, which gives 2.
    if (const auto repeated = s.value(QStringLiteral(
                                          "SELECT COUNT(*) - COUNT(DISTINCT CODIGO_EMPRESA || '/' || TO_CHAR(DATA, 'YYYYMMDD') || '/' || SEQUENCIAL_DIA) N "
                                          "FROM KORVA_FIS.LANCAMENTO_CONTABIL"))
                                  .toInteger())
        faults << QStringLiteral("%1 day numbers given twice").arg(repeated);

    // Keys: none handed out twice, and the sequences ahead of all of them.
    blockKeys.insert(itemKeys_.begin(), itemKeys_.end());
    const std::multiset<std::int64_t>& itemKeys = blockKeys;
    // upper_bound() skips the equal keys, so 41, 41, 42 reports key 41 once, as drawn 2 times.
    for (const auto* keys : {&entryKeys_, &itemKeys})
        for (auto at = keys->begin(); at != keys->end(); at = keys->upper_bound(*at))
            if (keys->count(*at) > 1)
                faults << QStringLiteral("key %1 drawn %2 times").arg(*at).arg(keys->count(*at));
    const struct {
        const char* sequence;
        const char* table;
        const char* column;
        const std::multiset<std::int64_t>& drawn;
    } sequences[] = {{"KORVA_FIS.SQ_LANCAMENTO_CONTABIL", "KORVA_FIS.LANCAMENTO_CONTABIL", "ID_LANCAMENTO_CONTABIL", entryKeys_},
                     {"KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL", "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL", "ID_ITEM_LANCAMENTO", itemKeys}};
    for (const auto& q : sequences) {
        // Reading the next value uses it up, so each check leaves a gap in the sequence. That does
        // no harm, as only repeated keys are faults, not skipped ones.
        const std::int64_t next = s.value(QStringLiteral("SELECT %1.NEXTVAL N FROM DUAL").arg(QLatin1String(q.sequence))).toInteger();
        const std::int64_t largest = s.value(QStringLiteral("SELECT NVL(MAX(%1), 0) N FROM %2").arg(QLatin1String(q.column), QLatin1String(q.table))).toInteger();
        const std::int64_t drawn = q.drawn.empty() ? 0 : *q.drawn.rbegin();
        // Both limits are needed, since a key drawn for a failed save is stored nowhere. With 40
        // the largest stored and 43 the largest drawn, a next value of 42 is a fault and 44 is
        // not.
        if (next <= largest || next <= drawn)
            faults << QStringLiteral("%1 gives %2 again after %3 was stored and %4 drawn")
                          .arg(QLatin1String(q.sequence))
                          .arg(next)
                          .arg(largest)
                          .arg(drawn);
    }
    return faults;
}

} // namespace reliability
