// Opening a 100,000-row statement through Query against stepping the same translated statement
// with the raw SQLite API in the same process. Run:
//   bench_data --benchmark_counters_tabular=true
// "ratio" is a benchmark's time over RawStep's, measured in the same run; DriverStep isolates
// what the driver's value conversion costs, and QueryOpen's "over_driver" is the data layer's own
// share. Times are thread CPU times. "held_bytes_per_row" is the heap the open query holds per row;
// "peak_bytes_per_row" the largest growth of the process's peak resident memory while it opens.
// The warm figures repeat the open in one process and swing with the allocator's state (freed
// blocks of the previous iteration are reused), so beside them "first_ms" and "first_faults" give
// one open in a fresh process, page faults included (the median of three such processes), and
// "first_ratio" sets it against the raw side's first run in its own fresh processes. Before timing, the query must hold the very rows
// and values that raw stepping reads.

#include "data/Connection.h"
#include "data/Query.h"
#include "sqlite/SqliteConnection.h"
#include "sqlite/Translation.h"

#include "BenchSupport.h"
#include "FirstRun.h"
#include "SameValue.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRows = 100000;
const char* const kStatement = "SELECT ID, NOME, VALOR, DATA, GRUPO FROM BENCH_ITEM";

struct Database {
    Database()
    {
        connection.setAliasName(QStringLiteral("Bench"));
        connection.open(sqlite::openMemory());
        handle = static_cast<sqlite3*>(connection.driver().nativeHandle());
        const char* setup =
            "CREATE TABLE BENCH_ITEM (ID NUMBER, NOME VARCHAR2(40), VALOR NUMBER, DATA DATE, GRUPO NUMBER);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
            " INSERT INTO BENCH_ITEM SELECT i, 'Lançamento número ' || i, i * 1.25,"
            " strftime('%Y-%m-%d %H:%M:%S', '2024-01-01', '+' || (i % 365) || ' days'), i % 17 FROM n;";
        if (sqlite3_exec(handle, setup, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(handle));
        translated = sqlite::translate(QString::fromUtf8(kStatement)).sql.toStdString();
    }
    data::Connection connection;
    sqlite3* handle = nullptr;
    std::string translated;
};

Database& db()
{
    static Database instance;
    return instance;
}

double rawSeconds = 0;

// Steps the translated statement and reads every column of every row: the least any reader
// of the rows must do. Returns the rows read.
std::int64_t rawStep(Database& d)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(d.handle, d.translated.c_str(), -1, &stmt, nullptr);
    std::int64_t rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < 5; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(stmt, c)); break;
            case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(stmt, c)); break;
            case SQLITE_TEXT:
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                benchmark::DoNotOptimize(sqlite3_column_bytes(stmt, c));
                break;
            default: break;
            }
        }
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

void RawStep(benchmark::State& state)
{
    Database& d = db();
    double total = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuSeconds();
        const std::int64_t rows = rawStep(d);
        if (rows != kRows)
            state.SkipWithError("wrong row count");
        total += bench::threadCpuSeconds() - start;
    }
    rawSeconds = total / static_cast<double>(state.iterations());
    state.counters["rows"] = kRows;
    bench::reportFirstRun(state, "RawStep");
}

double driverSeconds = 0;

// Steps the same statement through the driver interface and converts every value, keeping
// nothing: what Query cannot avoid whatever it does with the rows.
void DriverStep(benchmark::State& state)
{
    Database& d = db();
    double total = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuSeconds();
        auto statement = d.connection.driver().prepare(QString::fromUtf8(kStatement));
        std::int64_t rows = 0;
        while (statement->step()) {
            for (int c = 0; c < 5; ++c)
                benchmark::DoNotOptimize(statement->value(c));
            ++rows;
        }
        statement->reset();
        if (rows != kRows)
            state.SkipWithError("wrong row count");
        total += bench::threadCpuSeconds() - start;
    }
    driverSeconds = total / static_cast<double>(state.iterations());
    if (rawSeconds > 0)
        state.counters["ratio"] = driverSeconds / rawSeconds;
    state.counters["rows"] = kRows;
}

long statusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return 0;
}

void resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

std::unique_ptr<data::Query> benchQuery()
{
    auto q = std::make_unique<data::Query>();
    q->setDatabaseName(QStringLiteral("Bench"));
    q->setSql(QString::fromUtf8(kStatement));
    return q;
}

// The query must hold what raw stepping reads, row by row and value by value, or the ratio
// compares different work.
void requireSameRows(Database& d)
{
    static bool checked = false;
    if (checked)
        return;
    auto q = benchQuery();
    q->open();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(d.handle, d.translated.c_str(), -1, &stmt, nullptr);
    int row = 0;
    for (; sqlite3_step(stmt) == SQLITE_ROW; ++row) {
        if (row >= q->recordCount())
            break;
        for (int c = 0; c < 5; ++c)
            if (!bench::sameValue(stmt, c, q->valueAt(row, c))) {
                const auto* raw = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                bench::failCheck("row " + std::to_string(row + 1) + ", column " + std::to_string(c + 1) +
                                 ": raw stepping reads '" + (raw ? raw : "null") + "', the query holds '" +
                                 q->valueAt(row, c).toText().toStdString() + "'");
            }
    }
    sqlite3_finalize(stmt);
    if (row != kRows || q->recordCount() != kRows)
        bench::failCheck("raw stepping read " + std::to_string(row) + " rows, the query holds " +
                         std::to_string(q->recordCount()) + ", expected " + std::to_string(kRows));
    checked = true;
}

void QueryOpen(benchmark::State& state)
{
    requireSameRows(db());
    double total = 0;
    double peakPerRow = 0;
    double heldPerRow = 0;
    for (auto _ : state) {
        auto q = benchQuery();
        resetPeak();
        const long before = statusKb("VmRSS");
        const std::size_t heldBefore = mallinfo2().uordblks;
        const double start = bench::threadCpuSeconds();
        q->open();
        total += bench::threadCpuSeconds() - start;
        const long peak = statusKb("VmHWM");
        heldPerRow = static_cast<double>(mallinfo2().uordblks - heldBefore) / kRows;
        peakPerRow = std::max(peakPerRow, static_cast<double>(peak - before) * 1024.0 / kRows);
        if (q->recordCount() != kRows)
            state.SkipWithError("wrong row count");
        state.PauseTiming();
        q->close();
        state.ResumeTiming();
    }
    const double seconds = total / static_cast<double>(state.iterations());
    state.counters["rows"] = kRows;
    state.counters["peak_bytes_per_row"] = peakPerRow;
    state.counters["held_bytes_per_row"] = heldPerRow;
    if (rawSeconds > 0)
        state.counters["ratio"] = seconds / rawSeconds;
    if (driverSeconds > 0)
        state.counters["over_driver"] = seconds / driverSeconds;
    bench::reportFirstRun(state, "QueryOpen", "RawStep");
}

// The first runs: the same work once, in a process that has built the table and nothing else.
const bool firstRawRegistered = bench::registerFirstRun("RawStep", [](bench::Stopwatch& watch) {
    Database& d = db();
    watch.start();
    const std::int64_t rows = rawStep(d);
    watch.stop();
    if (rows != kRows)
        throw std::runtime_error("wrong row count");
});

const bool firstOpenRegistered = bench::registerFirstRun("QueryOpen", [](bench::Stopwatch& watch) {
    db();
    auto q = benchQuery();
    watch.start();
    q->open();
    watch.stop();
    if (q->recordCount() != kRows)
        throw std::runtime_error("wrong row count");
});

BENCHMARK(RawStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(DriverStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(QueryOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
