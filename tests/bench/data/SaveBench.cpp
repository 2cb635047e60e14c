// Saving through cached updates against the raw inserts and updates of the same rows in one
// transaction, on a copy of the volume database: posting one double entry (a header and its
// two items, inserted) and saving a header with four items (all five updated). The dataset side
// is timed from its first post to the commit (its queries are open before, as in a window);
// the raw side prepares the same translated statements once and binds and steps them between
// BEGIN IMMEDIATE and COMMIT. The two take turns; each figure is the best round. Before timing,
// both sides write once and the rows they wrote must be equal, column by column.

#include "data/Connection.h"
#include "data/Query.h"
#include "data/UpdateSql.h"
#include "server/DatabaseFile.h"
#include "server/Server.h"
#include "server/Sql.h"
#include "sqlite/SqliteConnection.h"
#include "sqlite/Translation.h"

#include "BenchSupport.h"
#include "DemoRole.h"
#include "SaveBench.h"
#include "VolumeDatabase.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Times two kinds of save, each through Dataset's cached updates and through RawSide's prepared
// statements, and hands the best times in milliseconds to bench::savedFigures. Both benchmarks
// call requireSameWrites first, then build a RawSide, then call the dataset function and the raw
// function in turn. copy() owns what they share: the database file, the one SQLite handle both
// sides write through, and the next ids for new rows. It must have been called before a Dataset is
// built, because the queries find their connection by the alias set there. entryRow and itemRow
// give both sides the same values for an insert.
const char* const kEntryColumns =
    "ID_LANCAMENTO_CONTABIL, SEQUENCIAL_DIA, ID_HISTORICO, CODIGO_EMPRESA, DATA, DOCUMENTO, COMPLEMENTO, VALOR, ORIGEM";
// A column added here or to the entry list changes the 17 values requireSameWrites expects, unless
// its name begins with ID_; an item column counts twice, as a double entry has two items.
const char* const kItemColumns =
    "ID_ITEM_LANCAMENTO, ID_LANCAMENTO_CONTABIL, TIPO, CODIGO_CONTA_CONTABIL, ID_FILIAL, VALOR, ORIGEM_ANALITICA, COMPLEMENTO";

QString selectEntry()
{
    return QStringLiteral("SELECT %1 FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = :ID").arg(QLatin1String(kEntryColumns));
}

// The order by id makes written() list the items in the same sequence after either side's save;
// without it two equal saves could compare as different.
QString selectItems()
{
    return QStringLiteral("SELECT %1 FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = :ID ORDER BY ID_ITEM_LANCAMENTO")
        .arg(QLatin1String(kItemColumns));
}

const QString kInsertEntry = QStringLiteral(
    "INSERT INTO KORVA_FIS.LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL, SEQUENCIAL_DIA, ID_HISTORICO, CODIGO_EMPRESA, DATA,"
    " DOCUMENTO, COMPLEMENTO, VALOR, ORIGEM) VALUES (:ID_LANCAMENTO_CONTABIL, :SEQUENCIAL_DIA, :ID_HISTORICO,"
    " :CODIGO_EMPRESA, :DATA, :DOCUMENTO, :COMPLEMENTO, :VALOR, :ORIGEM)");
// Sets just the two columns the four-item save changes. The key arrives as
// OLD_ID_LANCAMENTO_CONTABIL: the raw side has to bind it under that name, as rawFourItems does.
const QString kModifyEntry = QStringLiteral(
    "UPDATE KORVA_FIS.LANCAMENTO_CONTABIL SET COMPLEMENTO = :COMPLEMENTO, VALOR = :VALOR"
    " WHERE ID_LANCAMENTO_CONTABIL = :OLD_ID_LANCAMENTO_CONTABIL");
const QString kInsertItem = QStringLiteral(
    "INSERT INTO KORVA_FIS.ITEM_LANCAMENTO_CONTABIL (ID_ITEM_LANCAMENTO, ID_LANCAMENTO_CONTABIL, TIPO,"
    " CODIGO_CONTA_CONTABIL, ID_FILIAL, VALOR, ORIGEM_ANALITICA, COMPLEMENTO) VALUES (:ID_ITEM_LANCAMENTO,"
    " :ID_LANCAMENTO_CONTABIL, :TIPO, :CODIGO_CONTA_CONTABIL, :ID_FILIAL, :VALOR, :ORIGEM_ANALITICA, :COMPLEMENTO)");
const QString kModifyItem = QStringLiteral(
    "UPDATE KORVA_FIS.ITEM_LANCAMENTO_CONTABIL SET VALOR = :VALOR, COMPLEMENTO = :COMPLEMENTO"
    " WHERE ID_ITEM_LANCAMENTO = :OLD_ID_ITEM_LANCAMENTO");

using Row = std::map<QString, data::Value>;

// A copy of the volume file with the session a window has: server installed, role on.
struct Copy {
    // The volume file has to exist before it can be copied. The inserts and updates then land in
    // the copy, so the volume file keeps its rows for other uses.
    Copy()
    {
        bench::buildVolumeOnce();
        path = dir.filePath(QStringLiteral("save.db"));
        if (!QFile::copy(bench::volumePath(), path))
            throw std::runtime_error("cannot copy the volume database");
        sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
        server::shareFile(handle);
        server::install(handle, {QStringLiteral("KORVA"), 1.0});
        bench::takeDemoRole(handle);
        connection.setAliasName(QStringLiteral("Save"));
        // The data layer works on this same handle, so both sides write under the same session. It
        // also means their transactions must not overlap: SQLite refuses a BEGIN inside an open
        // transaction.
        connection.adopt(handle, [](void* h) { return sqlite::adopt(static_cast<sqlite3*>(h)); });
    }
    // The connection lets go of the handle before the handle is closed. The temporary directory,
    // declared first, is destroyed last, when the file in it is no longer open.
    ~Copy()
    {
        connection.close();
        sqlite3_close_v2(handle);
    }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;

    QTemporaryDir dir;
    QString path;
    sqlite3* handle = nullptr;
    data::Connection connection;
    // Callers advance these two themselves: one entry id and two item ids for each double entry,
    // whichever side writes it. Reusing a number would make two saves share an id, and written()
    // would then read the rows of both.
    std::int64_t nextEntry = 1000000;
    std::int64_t nextItem = 5000000;
};

// Built at the first call and kept to the end of the process, so the check and both benchmarks go
// on with the same rows and counters.
Copy& copy()
{
    static Copy instance;
    return instance;
}

// The raw side: a translated statement prepared once, bound by parameter name.
class RawWrite {
public:
    // Throws when the statement cannot be prepared. The destructor does not run then, but nothing
    // leaks, as SQLite leaves st_ null on a failed prepare.
    RawWrite(sqlite3* db, const QString& oracle)
        : tr_(sqlite::translate(oracle))
        , db_(db)
    {
        if (sqlite3_prepare_v2(db, tr_.sql.toUtf8().constData(), -1, &st_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~RawWrite() { sqlite3_finalize(st_); }
    RawWrite(const RawWrite&) = delete;
    RawWrite& operator=(const RawWrite&) = delete;

    void run(const Row& values)
    {
        // The name at position i belongs to SQLite's parameter i + 1, since binding counts from 1.
        // Names are looked up in upper case, so the keys of a Row must be upper case. A name the
        // Row lacks is bound from a default Value instead of raising an error.
        for (int i = 0; i < tr_.parameterNames.size(); ++i) {
            const auto it = values.find(tr_.parameterNames.at(i).toUpper());
            const data::Value v = it == values.end() ? data::Value() : it->second;
            switch (v.type()) {
            case data::FieldType::Integer: sqlite3_bind_int64(st_, i + 1, v.toInteger()); break;
            case data::FieldType::Number: sqlite3_bind_double(st_, i + 1, v.toNumber()); break;
            case data::FieldType::DateTime: {
                const QByteArray t = data::Value::isoText(v.toDateTime()).toUtf8();
                // SQLITE_TRANSIENT makes SQLite take its own copy: the byte array ends with this
                // case block, before the statement is stepped.
                sqlite3_bind_text(st_, i + 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
                break;
            }
            case data::FieldType::Text: {
                const QByteArray t = v.toText().toUtf8();
                sqlite3_bind_text(st_, i + 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
                break;
            }
            default: sqlite3_bind_null(st_, i + 1); break;
            }
        }
        const int rc = sqlite3_step(st_);
        // The reset comes before the check so that the statement can be bound again whatever the
        // outcome. An update that matches no row also ends in SQLITE_DONE, so the change count
        // must be exactly 1; otherwise a save that wrote nothing would be timed as a fast one.
        sqlite3_reset(st_);
        if (rc != SQLITE_DONE || sqlite3_changes(db_) != 1)
            throw std::runtime_error("raw write failed: " + std::string(sqlite3_errmsg(db_)));
    }

private:
    sqlite::Translation tr_;
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

void exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The rows one save writes, as the window would fill them in.
Row entryRow(std::int64_t id)
{
    return {{QStringLiteral("ID_LANCAMENTO_CONTABIL"), data::Value(id)}, {QStringLiteral("SEQUENCIAL_DIA"), data::Value(7)},
            {QStringLiteral("ID_HISTORICO"), data::Value(3)}, {QStringLiteral("CODIGO_EMPRESA"), data::Value(1)},
            {QStringLiteral("DATA"), data::Value(QDateTime(QDate(2023, 5, 2), QTime(0, 0), Qt::UTC))},
            {QStringLiteral("DOCUMENTO"), data::Value("DOC X")}, {QStringLiteral("COMPLEMENTO"), data::Value("Partida dobrada")},
            {QStringLiteral("VALOR"), data::Value(1234.56)}, {QStringLiteral("ORIGEM"), data::Value(0)}};
}

// The amount is the header's 1234.56, so one "D" and one "C" item balance the entry.
Row itemRow(std::int64_t id, std::int64_t entry, const char* tipo, int conta)
{
    return {{QStringLiteral("ID_ITEM_LANCAMENTO"), data::Value(id)}, {QStringLiteral("ID_LANCAMENTO_CONTABIL"), data::Value(entry)},
            {QStringLiteral("TIPO"), data::Value(tipo)}, {QStringLiteral("CODIGO_CONTA_CONTABIL"), data::Value(conta)},
            {QStringLiteral("ID_FILIAL"), data::Value(3)}, {QStringLiteral("VALOR"), data::Value(1234.56)},
            {QStringLiteral("ORIGEM_ANALITICA"), data::Value(".")}, {QStringLiteral("COMPLEMENTO"), data::Value("Item")}};
}

// The windows' queries with their update statements, open on one entry.
struct Dataset {
    // For an id not yet in the table both queries open empty, ready for append; for entry 18 they
    // hold the rows to edit. Opening happens here, ahead of the callers' clocks.
    explicit Dataset(std::int64_t entryId)
    {
        entryUpdate.setInsertSql({kInsertEntry});
        entryUpdate.setModifySql({kModifyEntry});
        itemUpdate.setInsertSql({kInsertItem});
        itemUpdate.setModifySql({kModifyItem});
        for (auto [q, sql, update] : {std::tuple{&entry, selectEntry(), &entryUpdate}, std::tuple{&items, selectItems(), &itemUpdate}}) {
            q->setDatabaseName(QStringLiteral("Save"));
            q->setSql(sql);
            q->paramByName(QStringLiteral("ID")).setValue(entryId);
            q->setCachedUpdates(true);
            q->setUpdateObject(update);
            q->open();
        }
    }
    static void fill(data::Query& q, const Row& row)
    {
        for (const auto& [name, value] : row)
            q.fieldByName(name).setValue(value);
    }
    // The header is applied before the items that carry its id, both inside one transaction. The
    // datasets' own commitUpdates calls follow the database commit, so the cached changes are not
    // settled before the database has taken them.
    void save()
    {
        data::Connection& c = copy().connection;
        c.startTransaction();
        entry.applyUpdates();
        items.applyUpdates();
        c.commit();
        entry.commitUpdates();
        items.commitUpdates();
    }
    // The queries are given pointers to these update objects. Declared first, they are destroyed
    // after the queries.
    data::UpdateSql entryUpdate;
    data::UpdateSql itemUpdate;
    data::Query entry;
    data::Query items;
};

// The clock starts after the queries are open and is read before d is destroyed, so neither
// opening nor closing counts. Building the rows does count, as it does in rawDoubleEntry. With
// itemId 5000000 the debit gets 5000000 and the credit 5000001.
double timedDoubleEntry(std::int64_t entryId, std::int64_t itemId)
{
    Dataset d(entryId);
    const double start = bench::threadCpuSeconds();
    d.entry.append();
    Dataset::fill(d.entry, entryRow(entryId));
    d.entry.post();
    for (const auto& [offset, tipo, conta] : {std::tuple{0, "D", 111}, std::tuple{1, "C", 120}}) {
        d.items.append();
        Dataset::fill(d.items, itemRow(itemId + offset, entryId, tipo, conta));
        d.items.post();
    }
    d.save();
    return bench::threadCpuSeconds() - start;
}

// Prepares the four statements in its constructor, which callers run outside the timed part.
struct RawSide {
    explicit RawSide(sqlite3* db)
        : insertEntry(db, kInsertEntry)
        , modifyEntry(db, kModifyEntry)
        , insertItem(db, kInsertItem)
        , modifyItem(db, kModifyItem)
    {
    }
    RawWrite insertEntry;
    RawWrite modifyEntry;
    RawWrite insertItem;
    RawWrite modifyItem;
};

// BEGIN IMMEDIATE takes the write lock at once, and the three inserts share one commit; without
// the transaction each insert would commit by itself.
double rawDoubleEntry(RawSide& raw, std::int64_t entryId, std::int64_t itemId)
{
    sqlite3* db = copy().handle;
    const double start = bench::threadCpuSeconds();
    exec(db, "BEGIN IMMEDIATE");
    raw.insertEntry.run(entryRow(entryId));
    raw.insertItem.run(itemRow(itemId, entryId, "D", 111));
    raw.insertItem.run(itemRow(itemId + 1, entryId, "C", 120));
    exec(db, "COMMIT");
    return bench::threadCpuSeconds() - start;
}

// The header with four items saved again with new amounts: `round` makes each save change them.
constexpr std::int64_t kFourItemEntry = 18;

// Each call opens the entry afresh and so starts from what the last save stored. Round 10 writes
// 110.00 and "Salvo 10" to the header, 35.00 and "Item 10" to each item. The count is checked
// before the clock starts, since another number of items would make the comparison with five raw
// updates meaningless.
double timedFourItems(int round)
{
    Dataset d(kFourItemEntry);
    if (d.items.recordCount() != 4)
        bench::failCheck("entry 18 of the volume database should have four items");
    const double start = bench::threadCpuSeconds();
    d.entry.edit();
    d.entry.fieldByName(QStringLiteral("COMPLEMENTO")).setValue(QStringLiteral("Salvo %1").arg(round));
    d.entry.fieldByName(QStringLiteral("VALOR")).setValue(100.0 + round);
    d.entry.post();
    for (d.items.first(); !d.items.eof(); d.items.next()) {
        d.items.edit();
        d.items.fieldByName(QStringLiteral("VALOR")).setValue(25.0 + round);
        d.items.fieldByName(QStringLiteral("COMPLEMENTO")).setValue(QStringLiteral("Item %1").arg(round));
        d.items.post();
    }
    d.save();
    return bench::threadCpuSeconds() - start;
}

// Takes the item ids from the caller, who reads them beforehand, so the time covers one header
// update and one update per id, with no query.
double rawFourItems(RawSide& raw, int round, const std::vector<std::int64_t>& itemIds)
{
    sqlite3* db = copy().handle;
    const double start = bench::threadCpuSeconds();
    exec(db, "BEGIN IMMEDIATE");
    raw.modifyEntry.run({{QStringLiteral("COMPLEMENTO"), data::Value(QStringLiteral("Salvo %1").arg(round))},
                         {QStringLiteral("VALOR"), data::Value(100.0 + round)},
                         {QStringLiteral("OLD_ID_LANCAMENTO_CONTABIL"), data::Value(kFourItemEntry)}});
    for (std::int64_t id : itemIds)
        raw.modifyItem.run({{QStringLiteral("VALOR"), data::Value(25.0 + round)},
                            {QStringLiteral("COMPLEMENTO"), data::Value(QStringLiteral("Item %1").arg(round))},
                            {QStringLiteral("OLD_ID_ITEM_LANCAMENTO"), data::Value(id)}});
    exec(db, "COMMIT");
    return bench::threadCpuSeconds() - start;
}

// The rows of an entry and its items as text, the ids left out.
QStringList written(std::int64_t entryId)
{
    // Dropping names that begin with ID_ removes the keys, which differ between two saves, and
    // also ID_HISTORICO and ID_FILIAL. Seven header columns and five per item remain.
    QStringList out;
    for (const QString& sql : {selectEntry(), selectItems()}) {
        data::Query q;
        q.setDatabaseName(QStringLiteral("Save"));
        q.setSql(sql);
        q.paramByName(QStringLiteral("ID")).setValue(entryId);
        q.open();
        for (; !q.eof(); q.next())
            for (int c = 0; c < q.fieldCount(); ++c)
                if (!q.field(c).name().startsWith(QLatin1String("ID_")))
                    out << q.field(c).name() + QLatin1Char('=') + q.field(c).asText();
    }
    return out;
}

// Runs once per process, from whichever benchmark comes first, and leaves two extra double entries
// in the copy.
void requireSameWrites()
{
    static bool checked = false;
    if (checked)
        return;
    Copy& c = copy();
    RawSide raw(c.handle);
    const std::int64_t ours = c.nextEntry++;
    timedDoubleEntry(ours, c.nextItem);
    c.nextItem += 2;
    const std::int64_t theirs = c.nextEntry++;
    rawDoubleEntry(raw, theirs, c.nextItem);
    c.nextItem += 2;
    const QStringList a = written(ours);
    const QStringList b = written(theirs);
    // 17 is the header's 7 values plus 2 items of 5. Testing the size as well keeps two empty or
    // short results from passing as equal.
    if (a.size() != 17 || a != b)
        bench::failCheck("the double entry saved through the dataset (" + a.join(QLatin1Char(' ')).toStdString() +
                         ") differs from the raw one (" + b.join(QLatin1Char(' ')).toStdString() + ")");
    timedFourItems(1);
    const QStringList mine = written(kFourItemEntry);
    std::vector<std::int64_t> ids;
    {
        Dataset d(kFourItemEntry);
        for (d.items.first(); !d.items.eof(); d.items.next())
            ids.push_back(d.items.fieldByName(QStringLiteral("ID_ITEM_LANCAMENTO")).asInteger());
    }
    // Round 2 is written between the two saves of round 1. The raw round 1 must then bring back
    // exactly what the dataset's round 1 left, while round 2 must read differently; so the match
    // cannot come from rows that never changed.
    rawFourItems(raw, 2, ids);
    timedFourItems(2);
    const QStringList again = written(kFourItemEntry);
    rawFourItems(raw, 1, ids);
    if (written(kFourItemEntry) != mine || again == mine)
        bench::failCheck("the header with four items saved through the dataset differs from the raw save");
    checked = true;
}

bench::SaveFigures& saveFigures()
{
    static bench::SaveFigures f;
    return f;
}

void SaveDoubleEntry(benchmark::State& state)
{
    requireSameWrites();
    Copy& c = copy();
    RawSide raw(c.handle);
    // 1e9 seconds is a start value that the first round replaces.
    double ours = 1e9;
    double theirs = 1e9;
    // The two sides alternate, so both meet the tables at nearly the same size as 80 entries are
    // added over 40 iterations. The library's own time spans both sides and the opening of the
    // queries; the counters hold the figures to read.
    for (auto _ : state) {
        ours = std::min(ours, timedDoubleEntry(c.nextEntry++, c.nextItem));
        c.nextItem += 2;
        theirs = std::min(theirs, rawDoubleEntry(raw, c.nextEntry++, c.nextItem));
        c.nextItem += 2;
    }
    saveFigures().doubleEntryMs = ours * 1e3;
    saveFigures().doubleEntryRawMs = theirs * 1e3;
    state.counters["dataset_ms"] = ours * 1e3;
    state.counters["raw_ms"] = theirs * 1e3;
    state.counters["ratio"] = ours / theirs;
}

void SaveFourItems(benchmark::State& state)
{
    requireSameWrites();
    Copy& c = copy();
    RawSide raw(c.handle);
    std::vector<std::int64_t> ids;
    {
        Dataset d(kFourItemEntry);
        for (d.items.first(); !d.items.eof(); d.items.next())
            ids.push_back(d.items.fieldByName(QStringLiteral("ID_ITEM_LANCAMENTO")).asInteger());
    }
    double ours = 1e9;
    double theirs = 1e9;
    // Starts above the rounds 1 and 2 of the check. Both sides draw from the one counter, the
    // dataset 10, 12, 14 and the raw side 11, 13, 15, so a save never finds its own values already
    // stored.
    int round = 10;
    for (auto _ : state) {
        ours = std::min(ours, timedFourItems(round++));
        theirs = std::min(theirs, rawFourItems(raw, round++, ids));
    }
    saveFigures().fourItemsMs = ours * 1e3;
    saveFigures().fourItemsRawMs = theirs * 1e3;
    state.counters["dataset_ms"] = ours * 1e3;
    state.counters["raw_ms"] = theirs * 1e3;
    state.counters["ratio"] = ours / theirs;
}

// The fixed count means each best time is taken from 40 rounds.
BENCHMARK(SaveDoubleEntry)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(SaveFourItems)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

namespace bench {

// Figures stay 0 until their benchmark has finished, so a reader should ask for them after the
// runs.
const SaveFigures& savedFigures()
{
    return saveFigures();
}

} // namespace bench
