// The period statements on a volume database, through the data layer against stepping the same
// translated statement with the raw SQLite API in the same process, and the volume build itself.
// Run:
//   bench_server --benchmark_counters_tabular=true
// "ratio" is a benchmark's thread CPU time over its raw baseline's, measured in the same run; the label says
// which index the engine's plan uses for the entries of the period.

#include "data/Connection.h"
#include "data/Query.h"
#include "server/Server.h"
#include "sqlite/SqliteConnection.h"
#include "sqlite/Translation.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <map>
#include <stdexcept>
#include <string>

namespace {

constexpr int kEntries = 20000;

const QString periodTotals = QStringLiteral(
    "SELECT CREDITO, DEBITO, DEBITO - CREDITO DIFERENCA FROM (\n"
    "SELECT /*+ index (L FIS0569_0026) index (I FIS0567_0025) */\n"
    "       SUM(DECODE(I.TIPO, 'C', I.VALOR, 0)) CREDITO, SUM(DECODE(I.TIPO, 'D', I.VALOR, 0)) DEBITO\n"
    "  FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I, KORVA_FIS.LANCAMENTO_CONTABIL L\n"
    " WHERE I.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL\n"
    "   AND L.DATA BETWEEN :DATA_INICIAL AND :DATA_FINAL AND L.CODIGO_EMPRESA = :empresa\n"
    "   AND NVL(I.ID_FILIAL,0) = DECODE(:ID_FILIAL,1,0,0,NVL(I.ID_FILIAL,0), (:ID_FILIAL - 1)))");

const std::map<QString, QString> periodValues = {{QStringLiteral("DATA_INICIAL"), QStringLiteral("2023-03-01 00:00:00")},
                                                 {QStringLiteral("DATA_FINAL"), QStringLiteral("2023-03-31 00:00:00")},
                                                 {QStringLiteral("EMPRESA"), QStringLiteral("1")},
                                                 {QStringLiteral("ID_FILIAL"), QStringLiteral("0")}};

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
            rawValues.push_back(periodValues.at(name.toUpper()).toStdString());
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
    std::vector<std::string> rawValues;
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

void PeriodTotalsRaw(benchmark::State& state)
{
    Volume& v = volume();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(v.handle, v.translated.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(v.handle));
    const double start = bench::threadCpuSeconds();
    for (auto _ : state) {
        for (int i = 0; i < static_cast<int>(v.rawValues.size()); ++i)
            sqlite3_bind_text(st, i + 1, v.rawValues[static_cast<std::size_t>(i)].c_str(), -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_double(st, 0));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    rawSeconds = secondsSince(start, state.iterations());
    state.SetLabel(v.plan);
}

void PeriodTotalsQuery(benchmark::State& state)
{
    Volume& v = volume();
    data::Query q;
    q.setConnection(&v.connection);
    q.setSql(periodTotals);
    q.paramByName(QStringLiteral("DATA_INICIAL")).setDateTime(QDateTime(QDate(2023, 3, 1), QTime(0, 0), Qt::UTC));
    q.paramByName(QStringLiteral("DATA_FINAL")).setDateTime(QDateTime(QDate(2023, 3, 31), QTime(0, 0), Qt::UTC));
    q.paramByName(QStringLiteral("empresa")).setNumber(1);
    q.paramByName(QStringLiteral("ID_FILIAL")).setNumber(0);
    const double start = bench::threadCpuSeconds();
    for (auto _ : state) {
        q.close();
        q.open();
        benchmark::DoNotOptimize(q.field(0).value());
    }
    if (rawSeconds > 0)
        state.counters["ratio"] = secondsSince(start, state.iterations()) / rawSeconds;
}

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

BENCHMARK_MAIN();
