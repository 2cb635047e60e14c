// Applying a filter to 100,000 rows: from the user's OK in the filter builder to the main query
// reopened, against the baseline of opening the same rewritten statement directly. Run:
//   bench_framework --benchmark_counters_tabular=true
// Times are thread CPU times. "ratio" is the builder's time over the baseline's, measured in the
// same run: what proving the new text with the test query (the text plus a false condition)
// adds to the one open of the main query, with closing the builder's window: about 1.2 to 1.4
// warm here, the test query costing little more than a parse. "first_ms" is one run in a fresh
// process (the median of three such processes), and "first_ratio" the builder's first run over
// the baseline's.

#include <C_FiltroGlobal2.h>

#include <data/Query.h>

#include "BenchSupport.h"
#include "FirstRun.h"
#include "MemoryDatabase.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include <functional>
#include <string>

namespace {

constexpr int kRows = 100000;

bench::MemoryDatabase& rows()
{
    static bench::MemoryDatabase instance(
        "CREATE TABLE BENCH_LANC (N NUMBER, DOC VARCHAR2(20), VALOR NUMBER);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
        " INSERT INTO BENCH_LANC SELECT i, 'NF ' || i, i % 1000 FROM n;");
    return instance;
}

const QStringList kBase{
    QStringLiteral("SELECT * FROM (SELECT N \"Número\", DOC \"Documento\", VALOR \"Valor\" FROM BENCH_LANC"),
    QStringLiteral("WHERE N <= :LIMITE)"),
};
const QStringList kFiltered = kBase + QStringList{
    QStringLiteral("/* Clausula WHERE */"),
    QStringLiteral("WHERE "),
    QStringLiteral("  \"Valor\" >= 500"),
};
constexpr int kMatching = kRows / 2;

void prepare(data::Query& main, const QStringList& text)
{
    main.close();
    main.setConnection(&rows().connection);
    main.setSql(text);
    main.paramByName(QStringLiteral("LIMITE")).setInteger(kRows);
}

void requireRows(const char* side, const data::Query& main)
{
    if (!main.isActive() || main.recordCount() != kMatching || main.sql() != kFiltered)
        bench::failCheck(std::string(side) + ": " + std::to_string(main.isActive() ? main.recordCount() : -1) +
                         " rows, expected " + std::to_string(kMatching) + " from the filtered statement");
}

// The baseline: the rewritten statement opened as it is.
double openFiltered(data::Query& main)
{
    prepare(main, kFiltered);
    const double start = bench::threadCpuSeconds();
    main.open();
    return bench::threadCpuSeconds() - start;
}

// One use of the builder on the base statement with the criterion "Valor" MAIOR IGUAL 500;
// `beforeOk` runs right before the user's click on OK.
void useBuilder(data::Query& main, const std::function<void()>& beforeOk)
{
    prepare(main, kBase);
    main.open();
    TF_FiltroGlobal2 builder;
    data::Query& criteria = builder.Q_Criterio();
    criteria.open();
    criteria.append();
    for (const auto& [column, value] : {std::pair{"conector", "E"}, std::pair{"campo", "Valor"},
                                        std::pair{"operador", "MAIOR IGUAL"}, std::pair{"valor1", "500"}})
        criteria.fieldByName(QLatin1String(column)).setValue(QString::fromUtf8(value));
    criteria.post();
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        if (QApplication::activeModalWidget() != &builder || !builder.isVisible())
            return;
        probe.stop();
        beforeOk();
        builder.B_OK->click();
    });
    probe.start();
    builder.Filtro(main);
    if (!builder.OK())
        bench::failCheck("the builder did not apply the criterion");
}

// From the click on OK until Filtro returns.
double applyThroughBuilder(data::Query& main)
{
    double start = 0;
    useBuilder(main, [&] { start = bench::threadCpuSeconds(); });
    return bench::threadCpuSeconds() - start;
}

double baselineSeconds = 0;

// Checks a first use, then times `use` per iteration; returns the mean seconds.
double measure(benchmark::State& state, const char* side, double (*use)(data::Query&))
{
    data::Query main;
    use(main);
    requireRows(side, main);
    double total = 0;
    for (auto _ : state) {
        const double seconds = use(main);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["rows"] = kMatching;
    return total / static_cast<double>(state.iterations());
}

void OpenFilteredStatement(benchmark::State& state)
{
    baselineSeconds = measure(state, "baseline", openFiltered);
    bench::reportFirstRun(state, "OpenFilteredStatement");
}

void ApplyThroughBuilder(benchmark::State& state)
{
    const double seconds = measure(state, "builder", applyThroughBuilder);
    if (baselineSeconds > 0)
        state.counters["ratio"] = seconds / baselineSeconds;
    bench::reportFirstRun(state, "ApplyThroughBuilder", "OpenFilteredStatement");
}

const bool firstBaselineRegistered = bench::registerFirstRun("OpenFilteredStatement", [](bench::Stopwatch& watch) {
    data::Query main;
    prepare(main, kFiltered);
    watch.start();
    main.open();
    watch.stop();
    requireRows("baseline, first run", main);
});

const bool firstBuilderRegistered = bench::registerFirstRun("ApplyThroughBuilder", [](bench::Stopwatch& watch) {
    data::Query main;
    useBuilder(main, [&] { watch.start(); });
    watch.stop();
    requireRows("builder, first run", main);
});

} // namespace

BENCHMARK(OpenFilteredStatement)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ApplyThroughBuilder)->UseManualTime()->Unit(benchmark::kMillisecond);
