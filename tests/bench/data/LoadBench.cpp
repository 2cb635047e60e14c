// Loading the volume database's large results, three ways side by side in one process: raw
// SQLite stepping of the translated statement (every column read), our dataset (Query::open
// and the rest of its rows), and Qt's QSqlQueryModel on Qt's own SQLite plug-in. Run:
//   bench_load --benchmark_counters_tabular=true
// or scripts/bench, which writes the closing table to docs/performance.md.
//
// Before anything is timed, each load checks that the dataset holds every value raw stepping
// reads, and that the QSqlQueryModel side has the same rows (same count, same key per row).
// Times are thread CPU times; raw stepping and the dataset take turns, and each side's figure
// is its best of seven rounds (the machine is shared: the best round is the one least disturbed).
// "first" figures are one run in a fresh process (the median of three processes). Memory per row is the heap that the loaded result holds, from the
// allocator's statistics (mallinfo2), against the size of the engine's own record of each row
// (the record format's header and payload, summed over the rows raw stepping reads).

#include "data/Connection.h"
#include "data/DataSource.h"
#include "data/Query.h"
#include "sqlite/SqliteConnection.h"
#include "sqlite/Translation.h"
#include "ui/DatasetModel.h"

#include "BenchSupport.h"
#include "FirstRun.h"
#include "SameValue.h"
#include "SaveBench.h"
#include "VolumeDatabase.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>

#include <sqlite3.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using bench::buildVolumeOnce;
using bench::volumePath;

struct Load {
    const char* name;
    const char* title;
    const char* oracle;
};

// The period's dates are literals of the stored form, so that all three sides run the very
// same translated text without parameters.
const Load kLoads[] = {
    {"items", "all items, 13 columns", "SELECT * FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"},
    {"entries", "all entries, 13 columns", "SELECT * FROM KORVA_FIS.LANCAMENTO_CONTABIL"},
    {"period", "a year's period join, 16 columns",
     "SELECT I.ID_ITEM_LANCAMENTO, I.ID_LANCAMENTO_CONTABIL, I.TIPO, I.CODIGO_CONTA_CONTABIL, I.ID_FILIAL,\n"
     "       I.VALOR, I.ORIGEM_ANALITICA, I.CODIGO_ANALITICO, I.COMPLEMENTO, LC.DATA, LC.DOCUMENTO,\n"
     "       LC.COMPLEMENTO COMPLEMENTO_LANCAMENTO, LC.SEQUENCIAL_DIA, LC.ORIGEM, LC.USUARIO_CRIACAO, LC.DATA_CRIACAO\n"
     "  FROM KORVA_FIS.LANCAMENTO_CONTABIL LC, KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I\n"
     " WHERE I.ID_LANCAMENTO_CONTABIL = LC.ID_LANCAMENTO_CONTABIL\n"
     "   AND LC.DATA BETWEEN '2023-01-01 00:00:00' AND '2023-12-31 23:59:59'"},
};

const Load& load(int index)
{
    return kLoads[index];
}

// Our connection on the volume file, under the alias the queries name.
struct Ours {
    Ours()
    {
        buildVolumeOnce();
        connection.setAliasName(QStringLiteral("Volume"));
        connection.open(sqlite::openFile(volumePath()));
        handle = static_cast<sqlite3*>(connection.driver().nativeHandle());
    }
    data::Connection connection;
    sqlite3* handle = nullptr;
};

Ours& ours()
{
    static Ours instance;
    return instance;
}

std::string translated(const Load& l)
{
    return sqlite::translate(QString::fromUtf8(l.oracle)).sql.toStdString();
}

// Qt's side: its SQLite plug-in on the same file.
QSqlDatabase& qtDatabase()
{
    static QSqlDatabase db = [] {
        buildVolumeOnce();
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        d.setDatabaseName(volumePath());
        if (!d.open())
            throw std::runtime_error("QSQLITE: " + d.lastError().text().toStdString());
        return d;
    }();
    return db;
}

// Bytes of the engine's record format for one value: what a table row of these values takes.
std::int64_t serialBytes(sqlite3_stmt* st, int c, std::int64_t& header)
{
    auto varint = [](std::uint64_t v) {
        int n = 1;
        while (v >= 0x80 && n < 9) {
            v >>= 7;
            ++n;
        }
        return n;
    };
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: {
        const std::int64_t v = sqlite3_column_int64(st, c);
        header += 1;
        if (v == 0 || v == 1)
            return 0;
        const std::uint64_t u = v < 0 ? ~static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        if (u <= 127) return 1;
        if (u <= 32767) return 2;
        if (u <= 8388607) return 3;
        if (u <= 2147483647) return 4;
        if (u <= 140737488355327) return 6;
        return 8;
    }
    case SQLITE_FLOAT: header += 1; return 8;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const int n = sqlite3_column_bytes(st, c);
        header += varint(static_cast<std::uint64_t>(n) * 2 + 13);
        return n;
    }
    default: header += 1; return 0;
    }
}

struct RawResult {
    std::int64_t rows = 0;
    std::int64_t recordBytes = 0;
};

// Steps the translated statement and reads every column of every row: the least any reader
// of the rows must do.
RawResult rawStep(sqlite3* db, const std::string& sql, bool measureRecords = false)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    RawResult r;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (measureRecords) {
            std::int64_t header = 1;
            std::int64_t body = 0;
            for (int c = 0; c < columns; ++c)
                body += serialBytes(st, c, header);
            r.recordBytes += header + body;
        }
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT:
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
                break;
            default: break;
            }
        }
        ++r.rows;
    }
    sqlite3_finalize(st);
    return r;
}

std::unique_ptr<data::Query> openQuery(const Load& l)
{
    ours();
    auto q = std::make_unique<data::Query>();
    q->setDatabaseName(QStringLiteral("Volume"));
    q->setSql(QString::fromUtf8(l.oracle));
    q->open();
    return q;
}

void loadAll(QSqlQueryModel& model)
{
    while (model.canFetchMore())
        model.fetchMore();
}

std::unique_ptr<QSqlQueryModel> qtModel(const std::string& sql)
{
    auto model = std::make_unique<QSqlQueryModel>();
    model->setQuery(QSqlQuery(QString::fromStdString(sql), qtDatabase()));
    if (model->lastError().isValid())
        throw std::runtime_error("QSqlQueryModel: " + model->lastError().text().toStdString());
    return model;
}

// Both sides of a load must hold the same rows before either is timed.
void requireSameRows(int index)
{
    static std::map<int, bool> checked;
    if (checked[index])
        return;
    const Load& l = load(index);
    const std::string sql = translated(l);
    auto q = openQuery(l);
    auto model = qtModel(sql);
    loadAll(*model);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(ours().handle, sql.c_str(), -1, &st, nullptr);
    const int columns = sqlite3_column_count(st);
    int row = 0;
    for (; sqlite3_step(st) == SQLITE_ROW; ++row) {
        if (row >= q->recordCount() || row >= model->rowCount())
            break;
        for (int c = 0; c < columns; ++c)
            if (!bench::sameValue(st, c, q->valueAt(row, c)))
                bench::failCheck(std::string(l.name) + ": row " + std::to_string(row + 1) + ", column " +
                                 std::to_string(c + 1) + ": the dataset holds '" +
                                 q->valueAt(row, c).toText().toStdString() + "'");
        if (model->data(model->index(row, 0)).toLongLong() != sqlite3_column_int64(st, 0))
            bench::failCheck(std::string(l.name) + ": QSqlQueryModel's row " + std::to_string(row + 1) + " differs");
    }
    sqlite3_finalize(st);
    if (row < 1000 || row != q->recordCount() || row != model->rowCount() || q->fieldCount() != columns)
        bench::failCheck(std::string(l.name) + ": raw stepping read " + std::to_string(row) + " rows, the dataset " +
                         std::to_string(q->recordCount()) + ", QSqlQueryModel " + std::to_string(model->rowCount()));
    checked[index] = true;
}

// ---- the figures of the closing table

struct Figures {
    double rawMs = 0, oursMs = 0, qtMs = 0;
    double rawFirstMs = 0, oursFirstMs = 0;
    double oursPaintMs = 0, qtPaintMs = 0;
    double recordBytes = 0, oursBytes = 0, qtBytes = 0;
    double rows = 0;
};

std::map<int, Figures>& figures()
{
    static std::map<int, Figures> all;
    return all;
}

double ms(double seconds)
{
    return seconds * 1e3;
}

double firstMs(const std::string& name)
{
    try {
        return bench::firstRun(name).cpuSeconds * 1e3;
    } catch (const std::exception&) {
        return 0;
    }
}

// ---- loading every row

// Heap in use: blocks of the main arena and the large blocks the allocator maps on their own.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Raw stepping and the dataset take turns in each round, so that whatever else the machine is
// doing weighs on both alike; each side's figure is its best round.
void RawAndDataset(benchmark::State& state)
{
    const int index = static_cast<int>(state.range(0));
    requireSameRows(index);
    const std::string sql = translated(load(index));
    const RawResult r = rawStep(ours().handle, sql, true);
    double raw = 1e9;
    double dataset = 1e9;
    double held = 0;
    bool rawFirst = true;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == rawFirst) {
                const double start = bench::threadCpuSeconds();
                benchmark::DoNotOptimize(rawStep(ours().handle, sql));
                raw = std::min(raw, bench::threadCpuSeconds() - start);
                continue;
            }
            malloc_trim(0);
            const std::size_t before = heapInUse();
            const double start = bench::threadCpuSeconds();
            auto q = openQuery(load(index));
            q->readAll();
            dataset = std::min(dataset, bench::threadCpuSeconds() - start);
            held = static_cast<double>(heapInUse() - before);
        }
        rawFirst = !rawFirst;
    }
    Figures& f = figures()[index];
    f.rows = static_cast<double>(r.rows);
    f.recordBytes = static_cast<double>(r.recordBytes) / f.rows;
    f.rawMs = ms(raw);
    f.oursMs = ms(dataset);
    f.oursBytes = held / f.rows;
    f.rawFirstMs = firstMs(std::string("raw-") + load(index).name);
    f.oursFirstMs = firstMs(std::string("dataset-") + load(index).name);
    state.counters["rows"] = f.rows;
    state.counters["raw_ms"] = f.rawMs;
    state.counters["dataset_ms"] = f.oursMs;
    state.counters["ratio"] = f.oursMs / f.rawMs;
    state.counters["first_raw_ms"] = f.rawFirstMs;
    state.counters["first_dataset_ms"] = f.oursFirstMs;
    state.counters["first_ratio"] = f.rawFirstMs > 0 ? f.oursFirstMs / f.rawFirstMs : 0;
    state.counters["record_bytes_per_row"] = f.recordBytes;
    state.counters["held_bytes_per_row"] = f.oursBytes;
    state.SetLabel(load(index).title);
}

void QtModel(benchmark::State& state)
{
    const int index = static_cast<int>(state.range(0));
    requireSameRows(index);
    const std::string sql = translated(load(index));
    double total = 0;
    double held = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const std::size_t before = heapInUse();
        const double start = bench::threadCpuSeconds();
        auto model = qtModel(sql);
        loadAll(*model);
        total += bench::threadCpuSeconds() - start;
        held = static_cast<double>(heapInUse() - before);
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    Figures& f = figures()[index];
    f.qtMs = ms(total / static_cast<double>(state.iterations()));
    f.qtBytes = f.rows > 0 ? held / f.rows : 0;
    state.counters["ratio"] = f.rawMs > 0 ? f.qtMs / f.rawMs : 0;
    state.counters["held_bytes_per_row"] = f.qtBytes;
    state.SetLabel(load(index).title);
}

// ---- the first screen: from the statement to a painted table view

// Shows a table view of the model, as a window would, and paints it.
void showAndPaint(QAbstractItemModel& model)
{
    QTableView view;
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.resize(1000, 700);
    view.setModel(&model);
    view.show();
    view.viewport()->repaint();
    if (model.rowCount() < 30)
        bench::failCheck("the view shows too few rows to paint a screen");
}

double paintOurs(const Load& l)
{
    const double start = bench::threadCpuSeconds();
    data::DataSource source;
    auto q = openQuery(l);
    source.setDataSet(q.get());
    ui::DatasetModel model;
    model.setDataSource(&source);
    model.refresh();
    showAndPaint(model);
    return bench::threadCpuSeconds() - start;
}

double paintQt(const std::string& sql)
{
    const double start = bench::threadCpuSeconds();
    auto model = qtModel(sql);
    showAndPaint(*model);
    return bench::threadCpuSeconds() - start;
}

void PaintDataset(benchmark::State& state)
{
    const int index = static_cast<int>(state.range(0));
    requireSameRows(index);
    paintOurs(load(index)); // the widgets' first-time set-up is no part of either side
    double total = 0;
    for (auto _ : state)
        total += paintOurs(load(index));
    Figures& f = figures()[index];
    f.oursPaintMs = ms(total / static_cast<double>(state.iterations()));
    state.SetLabel(load(index).title);
}

void PaintQtModel(benchmark::State& state)
{
    const int index = static_cast<int>(state.range(0));
    requireSameRows(index);
    const std::string sql = translated(load(index));
    paintQt(sql);
    double total = 0;
    for (auto _ : state)
        total += paintQt(sql);
    Figures& f = figures()[index];
    f.qtPaintMs = ms(total / static_cast<double>(state.iterations()));
    state.counters["ratio"] = f.qtPaintMs > 0 ? f.oursPaintMs / f.qtPaintMs : 0;
    state.SetLabel(load(index).title);
}

// ---- fresh processes

template <int Index>
bool registerFirstRuns()
{
    const Load& l = load(Index);
    bench::registerFirstRun(std::string("raw-") + l.name, [](bench::Stopwatch& watch) {
        const std::string sql = translated(load(Index));
        ours();
        watch.start();
        benchmark::DoNotOptimize(rawStep(ours().handle, sql));
        watch.stop();
    });
    bench::registerFirstRun(std::string("dataset-") + l.name, [](bench::Stopwatch& watch) {
        ours();
        watch.start();
        auto q = openQuery(load(Index));
        q->readAll();
        watch.stop();
    });
    return true;
}

const bool firstRunsRegistered = registerFirstRuns<0>() && registerFirstRuns<1>() && registerFirstRuns<2>();

// ---- the closing table

void printTable()
{
    if (figures().empty())
        return;
    auto fmt = [](double v, const char* unit = "") {
        char buf[64];
        std::snprintf(buf, sizeof buf, v >= 100 ? "%.0f%s" : v >= 1 ? "%.1f%s" : "%.3f%s", v, unit);
        return std::string(v > 0 ? buf : "-");
    };
    auto ratio = [](double a, double b) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2fx", a / b);
        return b > 0 && a > 0 ? std::string(buf) : std::string("-");
    };
    std::printf("\n<!-- table -->\n");
    std::printf("| load | rows | raw SQLite (ms) | dataset (ms) | dataset / raw | raw, fresh process (ms) | dataset, fresh process (ms) | fresh: dataset / raw | QSqlQueryModel, all rows (ms) | first paint: QSqlQueryModel (ms) | first paint: dataset (ms) | first paint: dataset / QSqlQueryModel | engine record (B/row) | dataset held (B/row) | dataset / record | QSqlQueryModel held (B/row) |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const auto& [index, f] : figures())
        std::printf("| %s | %.0f | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", load(index).title,
                    f.rows, fmt(f.rawMs).c_str(), fmt(f.oursMs).c_str(), ratio(f.oursMs, f.rawMs).c_str(),
                    fmt(f.rawFirstMs).c_str(), fmt(f.oursFirstMs).c_str(), ratio(f.oursFirstMs, f.rawFirstMs).c_str(),
                    fmt(f.qtMs).c_str(), fmt(f.qtPaintMs).c_str(), fmt(f.oursPaintMs).c_str(),
                    ratio(f.oursPaintMs, f.qtPaintMs).c_str(), fmt(f.recordBytes).c_str(), fmt(f.oursBytes).c_str(),
                    ratio(f.oursBytes, f.recordBytes).c_str(), fmt(f.qtBytes).c_str());
    const bench::SaveFigures& save = bench::savedFigures();
    std::printf("\n| save (cached updates) | raw SQLite, one transaction (ms) | dataset (ms) | dataset / raw |\n");
    std::printf("|---|---:|---:|---:|\n");
    std::printf("| post one double entry (header and two items inserted) | %s | %s | %s |\n", fmt(save.doubleEntryRawMs).c_str(),
                fmt(save.doubleEntryMs).c_str(), ratio(save.doubleEntryMs, save.doubleEntryRawMs).c_str());
    std::printf("| save a header with four items (five rows updated) | %s | %s | %s |\n", fmt(save.fourItemsRawMs).c_str(),
                fmt(save.fourItemsMs).c_str(), ratio(save.fourItemsMs, save.fourItemsRawMs).c_str());
    std::printf("<!-- end -->\n");
    std::fflush(stdout);
}

const bool tableRegistered = bench::registerReport(printTable);

void loads(benchmark::internal::Benchmark* b)
{
    b->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
}

BENCHMARK(RawAndDataset)->Apply(loads)->Iterations(7);
BENCHMARK(QtModel)->Apply(loads)->Iterations(2);
BENCHMARK(PaintDataset)->Apply(loads)->Iterations(5);
BENCHMARK(PaintQtModel)->Apply(loads)->Iterations(5);

} // namespace
