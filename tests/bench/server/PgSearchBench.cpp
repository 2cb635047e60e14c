// The browser's search (the journal's entry list) on a volume database on the PostgreSQL
// server, through the data layer and the driver against the same translated statement run with
// libpq directly on the same connection. Run when LANCAMENTO_TEST_BACKENDS names postgres (the
// server of the PG* environment):
//   bench_pg_search --benchmark_counters_tabular=true
// or scripts/bench, which writes the closing table to docs/performance.md. Both sides must give
// the same rows, cell by cell, before either is timed. Wall time counts: the server's work is
// most of either side's. "ratio" is the data layer's best round over libpq's; "first" figures
// are one run in a fresh process (connection and session made before the clock starts; the
// median of three processes).

#include "PgCompare.h"

#include "journal/LancamentoStatements.h"

#include <QDateTime>

namespace {

using pgbench::Statement;

Statement monthOfEntries()
{
    const data::Value everyBranch(0.0);
    return {lancamento::sql::entries().join(QLatin1Char('\n')),
            {{QStringLiteral("DATA_INICIAL"), QDateTime(QDate(2023, 3, 1), QTime(0, 0), Qt::UTC)},
             {QStringLiteral("DATA_FINAL"), QDateTime(QDate(2023, 3, 31), QTime(0, 0), Qt::UTC)},
             {QStringLiteral("EMPRESA"), 1.0},
             {QStringLiteral("ID_FILIAL"), everyBranch},
             {QStringLiteral("FILTRO"), everyBranch}}};
}

const bool registered = pgbench::registerFirstRuns("search-month", monthOfEntries);

void BM_BrowserSearch(benchmark::State& state)
{
    pgbench::compare(state, "search-month", "browser's entries, March 2023, company 1, every branch", monthOfEntries,
                     500);
}

} // namespace

BENCHMARK(BM_BrowserSearch)->Name("Search/month")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return pgbench::runMain(argc, argv);
}
