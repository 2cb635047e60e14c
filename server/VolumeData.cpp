#include "Server.h"

#include "DemoRegisters.h"
#include "Session.h"
#include "Sql.h"

#include "data/DatabaseError.h"

#include <QDate>

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace server {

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

void buildVolume(sqlite3* db, std::int64_t entries, const Progress& progress)
{
    if (entries < 0 || entries > maxVolumeEntries)
        throw data::DatabaseError(QStringLiteral("The number of entries must be between 0 and %1").arg(maxVolumeEntries));
    requireSession(db);
    InternalScope internal(db);
    sql::exec(db, QStringLiteral("PRAGMA cache_size = -65536"));
    sql::Transaction transaction(db);
    loadRegisters(db);

    sql::Statement entry(db, QStringLiteral(
        "INSERT INTO KORVA_FIS__LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL, SEQUENCIAL_DIA, ID_HISTORICO,"
        " CODIGO_EMPRESA, DATA, DOCUMENTO, COMPLEMENTO, VALOR, ORIGEM, DATA_CRIACAO)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
    sql::Statement item(db, QStringLiteral(
        "INSERT INTO KORVA_FIS__ITEM_LANCAMENTO_CONTABIL (ID_ITEM_LANCAMENTO, ID_LANCAMENTO_CONTABIL, TIPO,"
        " CODIGO_CONTA_CONTABIL, ID_FILIAL, CODIGO_OBJETO_CUSTO, VALOR, ORIGEM_ANALITICA, CODIGO_ANALITICO,"
        " VALOR_MOEDA_ESTRANGEIRA, VALOR_CAMBIO) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0, 0)"));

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

        entry.reset();
        entry.bind(1, key)
            .bind(2, ++dayNumbers[{company, day}])
            .bind(3, 1 + g.below(5))
            .bind(4, company)
            .bind(5, date)
            .bind(6, QStringLiteral("DOC %1").arg(key))
            .bind(7, QStringLiteral("Lançamento de volume %1").arg(key))
            .bind(8, static_cast<double>(debitTotal) / 100.0)
            .bind(9, origin)
            .bind(10, date.left(10) + QStringLiteral(" 08:00:00"));
        entry.run();

        const std::vector<Account>& chart = company == 2 ? chartBeta : chartAlfa;
        for (int i = 0; i < itemCount; ++i) {
            const Account& account = chart[static_cast<std::size_t>(g.below(static_cast<int>(chart.size())))];
            item.reset();
            item.bind(1, ++itemKey).bind(2, key).bind(3, QString(QLatin1Char(i < debits ? 'D' : 'C')));
            item.bind(4, account.key);
            // Gama books as branch key 3 of Alfa; Alfa spreads over head office and branches 1 and 2.
            const int branch = company == 3 ? 3 : (company == 1 ? g.below(3) : 0);
            if (branch)
                item.bind(5, branch);
            if (account.costObject)
                item.bind(6, account.costObject);
            item.bind(7, static_cast<double>(amounts[static_cast<std::size_t>(i)]) / 100.0);
            item.bind(8, QString::fromLatin1(account.origin));
            const int party = account.parties[static_cast<std::size_t>(g.below(3))];
            if (party)
                item.bind(9, party);
            item.run();
        }
        if (progress && ((n + 1) % step == 0 || n + 1 == entries))
            progress(n + 1, entries);
    }

    sql::Statement sequence(db, QStringLiteral("UPDATE oracle_sequence SET last_value = ?2 WHERE name = ?1"));
    sequence.bind(1, QStringLiteral("korva_fis.sq_lancamento_contabil")).bind(2, firstEntryKey + entries - 1);
    sequence.run();
    sequence.reset();
    sequence.bind(1, QStringLiteral("korva_fis.sq_item_lancamento_contabil")).bind(2, itemKey);
    sequence.run();
    transaction.commit();
}

} // namespace server
