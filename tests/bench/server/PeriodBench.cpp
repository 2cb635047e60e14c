// The period statements on a volume database, through the data layer against stepping the same
// translated statement with the raw SQLite API in the same process, and the volume build itself.
// Run:
//   bench_server --benchmark_counters_tabular=true
// "ratio" is a benchmark's thread CPU time over its raw baseline's, measured in the same run; the
// label says which index the engine's plan uses for the entries of the period. Both sides bind
// the same typed values and must give the same totals (not zero) before either is timed; the
// program fails otherwise. "first_ms" is one run in a fresh process (the median of three such
// processes), beside the warm figure.

#include "data/Connection.h"
#include "data/Query.h"
#include "journal/LancamentoStatements.h"
#include "server/Server.h"
#include "sqlite/SqliteConnection.h"
#include "sqlite/Translation.h"

#include "BenchSupport.h"
#include "FirstRun.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 20000;

const QString periodTotals = lancamento::sql::periodTotals().join(QLatin1Char('\n'));

// The parameters as the browser binds them: dates as date-times, codes as numbers.
const std::map<QString, data::Value> periodValues = {
    {QStringLiteral("DATA_INICIAL"), data::Value(QDateTime(QDate(2023, 3, 1), QTime(0, 0), Qt::UTC))},
    {QStringLiteral("DATA_FINAL"), data::Value(QDateTime(QDate(2023, 3, 31), QTime(0, 0), Qt::UTC))},
    {QStringLiteral("EMPRESA"), data::Value(1.0)},
    {QStringLiteral("ID_FILIAL"), data::Value(0.0)}};

// Binds a value as the driver stores it: numbers as numbers, date-times as their stored text.
// Binding every value as text would make the period's numeric comparisons fail and sum nothing.
void bindRaw(sqlite3_stmt* st, int index, const data::Value& v)
{
    switch (v.type()) {
    case data::FieldType::Integer: sqlite3_bind_int64(st, index, v.toInteger()); break;
    case data::FieldType::Number: sqlite3_bind_double(st, index, v.toNumber()); break;
    case data::FieldType::DateTime:
        sqlite3_bind_text(st, index, data::Value::isoText(v.toDateTime()).toUtf8().constData(), -1, SQLITE_TRANSIENT);
        break;
    default: throw std::logic_error("a period parameter of an unexpected type");
    }
}

// A total in cents, whatever form the engine gives it in.
long long rawCents(sqlite3_stmt* st, int column)
{
    return std::llround(sqlite3_column_double(st, column) * 100);
}

long long cents(const data::Value& v)
{
    return std::llround(v.toNumber() * 100);
}

struct Volume {
    Volume()
    {
        const QString path = dir.filePath(QStringLiteral("volume.db"));
        sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        server::createSchema(handle);
        server::install(handle, {QStringLiteral("KORVA"), 1.0});
        server::buildVolume(handle, kEntries);
        QString password = QStringLiteral("P");
        while (password.size() < 29)
            password += QString::number(QRandomGenerator::global()->bounded(10));
        server::setRolePassword(handle, QStringLiteral("KORVA_USER"), password);
        connection.adopt(handle, [](void* h) { return sqlite::adopt(static_cast<sqlite3*>(h)); });
        data::Query role;
        role.setConnection(&connection);
        role.setSql(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + password);
        role.execSql();

        const sqlite::Translation t = sqlite::translate(periodTotals);
        translated = t.sql.toStdString();
        for (const QString& name : t.parameterNames)
            rawValues.push_back(periodValues.at(name.toUpper()));
        plan = planOf(translated);
    }
    ~Volume()
    {
        connection.release();
        sqlite3_close(handle);
    }

    std::string planOf(const std::string& sql) const
    {
        sqlite3_stmt* st = nullptr;
        const std::string explain = "EXPLAIN QUERY PLAN " + sql;
        sqlite3_prepare_v2(handle, explain.c_str(), -1, &st, nullptr);
        std::string out;
        while (sqlite3_step(st) == SQLITE_ROW)
            out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + "; ";
        sqlite3_finalize(st);
        return out;
    }

    QTemporaryDir dir;
    sqlite3* handle = nullptr;
    data::Connection connection;
    std::string translated;
    std::vector<data::Value> rawValues; // in the order of the translated statement's parameters
    std::string plan;
};

Volume& volume()
{
    static Volume instance;
    return instance;
}

// Seconds per iteration of the raw baseline, for the ratio of the benchmarks after it.
double rawSeconds = 0;

double secondsSince(double start, benchmark::IterationCount iterations)
{
    return iterations ? (bench::threadCpuSeconds() - start) / static_cast<double>(iterations) : 0.0;
}

// The raw side: the translated statement, prepared once and bound with the same values.
struct RawTotals {
    explicit RawTotals(Volume& v)
    {
        if (sqlite3_prepare_v2(v.handle, v.translated.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(v.handle));
        for (int i = 0; i < static_cast<int>(v.rawValues.size()); ++i)
            bindRaw(st, i + 1, v.rawValues[static_cast<std::size_t>(i)]);
    }
    ~RawTotals() { sqlite3_finalize(st); }
    RawTotals(const RawTotals&) = delete;
    RawTotals& operator=(const RawTotals&) = delete;

    // CREDITO, DEBITO, DIFERENCA in cents, one line per row.
    std::vector<std::vector<long long>> run()
    {
        std::vector<std::vector<long long>> rows;
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.push_back({rawCents(st, 0), rawCents(st, 1), rawCents(st, 2)});
        sqlite3_reset(st);
        return rows;
    }

    sqlite3_stmt* st = nullptr;
};

// The measured side: the browser's statement through the data layer.
struct QueryTotals {
    explicit QueryTotals(Volume& v)
    {
        q.setConnection(&v.connection);
        q.setSql(periodTotals);
        for (const auto& [name, value] : periodValues)
            q.paramByName(name).setValue(value);
    }

    std::vector<std::vector<long long>> run()
    {
        q.close();
        q.open();
        std::vector<std::vector<long long>> rows;
        for (q.first(); !q.eof(); q.next())
            rows.push_back({cents(q.field(0).value()), cents(q.field(1).value()), cents(q.field(2).value())});
        return rows;
    }

    data::Query q;
};

std::string describe(const std::vector<std::vector<long long>>& rows)
{
    std::string out;
    for (const auto& row : rows) {
        out += "(";
        for (long long c : row)
            out += std::to_string(c) + " ";
        out += "cents) ";
    }
    return out.empty() ? "no rows" : out;
}

// Both sides must do the same work, and work there must be: one row whose debit is not zero.
void requireSameTotals(Volume& v)
{
    static bool checked = false;
    if (checked)
        return;
    RawTotals raw(v);
    QueryTotals query(v);
    const auto rawRows = raw.run();
    const auto queryRows = query.run();
    if (rawRows != queryRows)
        bench::failCheck("the raw baseline gives " + describe(rawRows) + "but the query gives " + describe(queryRows));
    if (queryRows.size() != 1 || queryRows[0][1] == 0)
        bench::failCheck("the period sums nothing: " + describe(queryRows));
    checked = true;
}

void PeriodTotalsRaw(benchmark::State& state)
{
    Volume& v = volume();
    requireSameTotals(v);
    RawTotals raw(v);
    const double start = bench::threadCpuSeconds();
    for (auto _ : state) {
        while (sqlite3_step(raw.st) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_double(raw.st, 0));
        sqlite3_reset(raw.st);
    }
    rawSeconds = secondsSince(start, state.iterations());
    state.SetLabel(v.plan);
    bench::reportFirstRun(state, "PeriodTotalsRaw");
}

void PeriodTotalsQuery(benchmark::State& state)
{
    Volume& v = volume();
    requireSameTotals(v);
    QueryTotals totals(v);
    data::Query& q = totals.q;
    const double start = bench::threadCpuSeconds();
    for (auto _ : state) {
        q.close();
        q.open();
        benchmark::DoNotOptimize(q.field(0).value());
    }
    if (rawSeconds > 0)
        state.counters["ratio"] = secondsSince(start, state.iterations()) / rawSeconds;
    bench::reportFirstRun(state, "PeriodTotalsQuery", "PeriodTotalsRaw");
}

const bool firstRawRegistered = bench::registerFirstRun("PeriodTotalsRaw", [](bench::Stopwatch& watch) {
    RawTotals raw(volume());
    watch.start();
    while (sqlite3_step(raw.st) == SQLITE_ROW)
        benchmark::DoNotOptimize(sqlite3_column_double(raw.st, 0));
    sqlite3_reset(raw.st);
    watch.stop();
});

const bool firstQueryRegistered = bench::registerFirstRun("PeriodTotalsQuery", [](bench::Stopwatch& watch) {
    QueryTotals totals(volume());
    watch.start();
    totals.q.open();
    benchmark::DoNotOptimize(totals.q.field(0).value());
    watch.stop();
});

void BuildVolume(benchmark::State& state)
{
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        server::createSchema(db);
        server::install(db, {QStringLiteral("KORVA"), 1.0});
        server::buildVolume(db, state.range(0));
        sqlite3_close(db);
    }
    state.counters["entries_per_s"] = benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                                                         benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(PeriodTotalsRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(PeriodTotalsQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BuildVolume)->Arg(5000)->Unit(benchmark::kMillisecond);

