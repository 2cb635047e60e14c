// Ticking every row of the multiple-selection search ("Selecionar Todos") on 25,000 and 100,000
// rows, against the baseline of setting the same flag on every row of a query that keeps no
// cached changes. Run:
//   bench_search --benchmark_counters_tabular=true
// Times are thread CPU times. "ratio" is a benchmark's time over the baseline's for the same
// number of rows, measured in the same run: what the change records and the dialog (its button
// and the repaint of the grid that follows) add to the bare edit-and-post of each row. Growth
// from 25,000 to 100,000 rows should stay near 4x.
// "first_ms" is one run on 100,000 rows in a fresh process (page faults included; the median of
// three such processes), and "first_ratio" the dialog's first run over the baseline's.

#include <search/C_PesquisaGlobal5Report.h>

#include <data/Query.h>
#include <data/UpdateSql.h>
#include <ui/GridView.h>

#include "BenchSupport.h"
#include "FirstRun.h"
#include "MemoryDatabase.h"
#include "WhileModal.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kMostRows = 100000;

bench::MemoryDatabase& rows()
{
    static bench::MemoryDatabase instance(
        "CREATE TABLE BENCH_CONTA (CODIGO NUMBER, DESCRICAO VARCHAR2(40), ATIVO NUMBER);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
        " INSERT INTO BENCH_CONTA SELECT i, 'Conta número ' || i, 1 FROM n;");
    return instance;
}

QString statement(int count)
{
    return QStringLiteral("SELECT 0 SEL, CODIGO \"Código\", DESCRICAO \"Descrição\", ATIVO FROM BENCH_CONTA WHERE CODIGO <= %1")
        .arg(count);
}

// The rows whose SEL is 1, and every row seen, in the query's order.
struct Ticks {
    int ticked = 0;
    int seen = 0;
    bool operator==(const Ticks&) const = default;
};

Ticks ticksOf(const data::Query& q)
{
    Ticks t;
    const int sel = q.fieldByName(QStringLiteral("SEL")).index();
    for (int r = 0; r < q.recordCount(); ++r, ++t.seen)
        if (q.valueAt(r, sel).toInteger() == 1)
            ++t.ticked;
    return t;
}

void requireAllTicked(const char* side, const Ticks& got, int count)
{
    if (!(got == Ticks{count, count}))
        bench::failCheck(std::string(side) + ": " + std::to_string(got.ticked) + " of " + std::to_string(got.seen) +
                         " rows ticked, expected all " + std::to_string(count));
}

// The baseline: every row's flag set through edit and post, with no change kept.
void tickPlain(data::Query& q)
{
    data::Field& sel = q.fieldByName(QStringLiteral("SEL"));
    q.disableControls();
    for (int r = 1; r <= q.recordCount(); ++r) {
        q.setRecNo(r);
        q.edit();
        sel.setValue(1);
        q.post();
    }
    q.enableControls();
}

std::map<int, double> plainSeconds;

void TickRowsPlain(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    data::Query q;
    q.setConnection(&rows().connection);
    q.setSql(statement(count));
    q.open();
    tickPlain(q);
    requireAllTicked("baseline", ticksOf(q), count);
    double total = 0;
    for (auto _ : state) {
        q.close();
        q.open();
        const double start = bench::threadCpuSeconds();
        tickPlain(q);
        const double seconds = bench::threadCpuSeconds() - start;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    plainSeconds[count] = total / static_cast<double>(state.iterations());
    state.counters["rows"] = count;
    if (count == kMostRows)
        bench::reportFirstRun(state, "TickRowsPlain");
}

// Opens the multiple-selection search on `count` rows and runs `action` while it is up.
void withDialog(int count, const std::function<void(TF_PesquisaGlobal5Report&)>& action)
{
    rows();
    TF_PesquisaGlobal5Report dialog(nullptr);
    dialog.parametrosPesquisa.Sql = statement(count);
    dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
    bench::whileModal(dialog, [&] { dialog.Open(); }, [&] { action(dialog); });
}

// The button's work and the repaint of the grid that follows it.
void clickAndRepaint(TF_PesquisaGlobal5Report& dialog)
{
    dialog.b_SelecionarTodos->click();
    QApplication::processEvents();
}

void SelecionarTodos(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    withDialog(count, [&](TF_PesquisaGlobal5Report& dialog) {
        dialog.b_SelecionarTodos->click();
        requireAllTicked("Selecionar Todos", ticksOf(*dialog.Query), count);
        double total = 0;
        for (auto _ : state) {
            dialog.B_LocalizaClick(&dialog); // a new search drops the ticks
            QApplication::processEvents();
            const double start = bench::threadCpuSeconds();
            clickAndRepaint(dialog);
            const double seconds = bench::threadCpuSeconds() - start;
            state.SetIterationTime(seconds);
            total += seconds;
        }
        if (plainSeconds.count(count))
            state.counters["ratio"] = total / static_cast<double>(state.iterations()) / plainSeconds[count];
    });
    state.counters["rows"] = count;
    if (count == kMostRows)
        bench::reportFirstRun(state, "SelecionarTodos", "TickRowsPlain");
}

const bool firstPlainRegistered = bench::registerFirstRun("TickRowsPlain", [](bench::Stopwatch& watch) {
    data::Query q;
    q.setConnection(&rows().connection);
    q.setSql(statement(kMostRows));
    q.open();
    watch.start();
    tickPlain(q);
    watch.stop();
    requireAllTicked("baseline, first run", ticksOf(q), kMostRows);
});

const bool firstDialogRegistered = bench::registerFirstRun("SelecionarTodos", [](bench::Stopwatch& watch) {
    withDialog(kMostRows, [&](TF_PesquisaGlobal5Report& dialog) {
        watch.start();
        clickAndRepaint(dialog);
        watch.stop();
        requireAllTicked("Selecionar Todos, first run", ticksOf(*dialog.Query), kMostRows);
    });
});

} // namespace

BENCHMARK(TickRowsPlain)->Arg(25000)->Arg(kMostRows)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SelecionarTodos)->Arg(25000)->Arg(kMostRows)->UseManualTime()->Unit(benchmark::kMillisecond);
