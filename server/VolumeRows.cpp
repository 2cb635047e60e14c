#include "VolumeRows.h"

#include <QDate>

#include <array>
#include <map>
#include <utility>

namespace server::volume {

namespace {

// A fixed generator, so that every build of the same size holds the same data.
class Generator {
public:
    std::uint64_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t state_ = 0x9e3779b97f4a7c15ULL;
};

struct Account {
    int key;
    const char* origin; // analytic origin code of the item
    std::array<int, 3> parties; // analytic codes to pick from; 0 = none
    int costObject;      // 0 = none
};

// Leaf accounts of the demo's two charts with what an item on them carries.
const std::vector<Account> chartAlfa = {
    {103, ".", {0, 0, 0}, 0},         {104, "DAB", {1001, 1002, 1001}, 0}, {105, "DAC", {501, 502, 503}, 0},
    {106, "AF", {701, 702, 703}, 0},  {111, "DAF", {701, 702, 703}, 0},    {112, "AC", {501, 502, 503}, 0},
    {115, ".", {0, 0, 0}, 10},        {116, ".", {0, 0, 0}, 50},           {117, ".", {0, 0, 0}, 0},
    {118, ".", {0, 0, 0}, 20},        {120, ".", {0, 0, 0}, 0},
};
const std::vector<Account> chartBeta = {
    {202, ".", {0, 0, 0}, 0}, {203, "DAB", {1001, 1002, 1002}, 0}, {204, ".", {0, 0, 0}, 20},
    {205, ".", {0, 0, 0}, 0}, {206, ".", {0, 0, 0}, 0},
};

constexpr int firstEntryKey = 1;
constexpr int yearOfData = 2023;

} // namespace

std::int64_t generate(std::int64_t entries, const Sink& sink, const Progress& progress)
{
    Generator g;
    const QDate firstDay(yearOfData, 1, 1);
    const int days = firstDay.daysInYear();
    std::map<std::pair<int, int>, int> dayNumbers; // (company, day) -> last running number
    std::int64_t itemKey = 0;
    const std::int64_t step = std::max<std::int64_t>(1, entries / 100);

    for (std::int64_t n = 0; n < entries; ++n) {
        const std::int64_t key = firstEntryKey + n;
        // Alfa carries most of the work; Beta and the affiliated Gama less.
        const int pick = g.below(10);
        const int company = pick < 6 ? 1 : (pick < 9 ? 2 : 3);
        const int day = g.below(days);
        const QString date = firstDay.addDays(day).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
        const int origin = g.below(20) == 0 ? 99 : (g.below(10) == 0 ? 5 : 0);
        const int itemCount = 2 + g.below(5);
        const bool balanced = g.below(10) != 0;

        // Amounts in cents: the debits, then credits that match them unless unbalanced.
        std::vector<std::int64_t> amounts;
        const int debits = (itemCount + 1) / 2;
        std::int64_t debitTotal = 0;
        for (int i = 0; i < debits; ++i) {
            amounts.push_back(100 + static_cast<std::int64_t>(g.next() % 500000));
            debitTotal += amounts.back();
        }
        const int credits = itemCount - debits;
        std::int64_t left = balanced ? debitTotal : debitTotal + 1 + g.below(9999);
        for (int i = 0; i < credits; ++i) {
            const std::int64_t share = i + 1 == credits ? left : std::max<std::int64_t>(1, left / (credits - i));
            amounts.push_back(share);
            left -= share;
        }

        Entry e;
        e.key = key;
        e.dayNumber = ++dayNumbers[{company, day}];
        e.history = 1 + g.below(5);
        e.company = company;
        e.date = date;
        e.created = date.left(10) + QStringLiteral(" 08:00:00");
        e.document = QStringLiteral("DOC %1").arg(key);
        e.complement = QStringLiteral("Lançamento de volume %1").arg(key);
        e.value = static_cast<double>(debitTotal) / 100.0;
        e.origin = origin;

        const std::vector<Account>& chart = company == 2 ? chartBeta : chartAlfa;
        std::vector<Item> items;
        for (int i = 0; i < itemCount; ++i) {
            const Account& account = chart[static_cast<std::size_t>(g.below(static_cast<int>(chart.size())))];
            Item it;
            it.key = ++itemKey;
            it.type = QLatin1Char(i < debits ? 'D' : 'C');
            it.account = account.key;
            // Gama books as branch key 3 of Alfa; Alfa spreads over head office and branches 1 and 2.
            it.branch = company == 3 ? 3 : (company == 1 ? g.below(3) : 0);
            it.costObject = account.costObject;
            it.value = static_cast<double>(amounts[static_cast<std::size_t>(i)]) / 100.0;
            it.origin = QString::fromLatin1(account.origin);
            it.party = account.parties[static_cast<std::size_t>(g.below(3))];
            items.push_back(it);
        }
        sink(e, items);
        if (progress && ((n + 1) % step == 0 || n + 1 == entries))
            progress(n + 1, entries);
    }

    return itemKey;
}

} // namespace server::volume
