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
#include "BenchSupport.h"

#include "journal/LancamentoStatements.h"

#include "data/Field.h"
#include "data/Query.h"

#include <QDateTime>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using pgbench::Statement;

Statement monthOfEntries(const QString& oracle, double branch)
{
    return {oracle,
            {{QStringLiteral("DATA_INICIAL"), QDateTime(QDate(2023, 3, 1), QTime(0, 0), Qt::UTC)},
             {QStringLiteral("DATA_FINAL"), QDateTime(QDate(2023, 3, 31), QTime(0, 0), Qt::UTC)},
             {QStringLiteral("EMPRESA"), 1.0},
             {QStringLiteral("ID_FILIAL"), branch},
             {QStringLiteral("FILTRO"), 0.0}}};
}

QString entriesText()
{
    return lancamento::sql::entries().join(QLatin1Char('\n'));
}

// The entries statement with its branch condition as first written, one EXISTS over the items:
// the reference the statement in use must list the same entries as.
QString entriesAsFirstWritten()
{
    const QString text = entriesText();
    const qsizetype from = text.indexOf(QLatin1String("   AND (:ID_FILIAL = 0\n"));
    const qsizetype to = text.indexOf(QLatin1String(" ORDER BY LC.SEQUENCIAL_DIA"));
    if (from < 0 || to < from)
        bench::failCheck("the entries statement no longer has the branch condition this benchmark checks");
    return text.left(from)
           + QStringLiteral(
               "   AND (EXISTS (SELECT 1 FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I\n"
               "                 WHERE I.ID_LANCAMENTO_CONTABIL = LC.ID_LANCAMENTO_CONTABIL AND NVL(I.ID_FILIAL,0) = "
               "DECODE(:ID_FILIAL,1,0,0,NVL(I.ID_FILIAL,0), (:ID_FILIAL - 1)))\n"
               "        OR NOT EXISTS (SELECT 1 FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I\n"
               "                        WHERE I.ID_LANCAMENTO_CONTABIL = LC.ID_LANCAMENTO_CONTABIL))\n")
           + text.mid(to);
}

// The keys listed, in the order of their day numbers (entries of one number sorted by key:
// the statement leaves their order to the engine).
std::vector<std::pair<qint64, qint64>> listed(const QString& oracle, double branch)
{
    data::Query q;
    q.setConnection(&pgbench::Volume::instance().connection());
    q.setSql(oracle);
    for (const auto& [name, value] : monthOfEntries(oracle, branch).parameters)
        q.paramByName(name).setValue(value);
    q.open();
    std::vector<std::pair<qint64, qint64>> rows;
    for (; !q.eof(); q.next())
        rows.emplace_back(q.fieldByName(QStringLiteral("SEQUENCIAL_DIA")).asInteger(),
                          q.fieldByName(QStringLiteral("ID_LANCAMENTO_CONTABIL")).asInteger());
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i].first < rows[i - 1].first)
            bench::failCheck("the entries are not in day-number order");
    std::ranges::sort(rows);
    return rows;
}

// Every choice of branch lists the same entries as the statement as first written.
void requireSameEntriesAsFirstWritten()
{
    static bool checked = false;
    if (checked)
        return;
    const QString reference = entriesAsFirstWritten();
    for (double branch : {0.0, 1.0, 2.0, 3.0, 4.0}) {
        const auto expected = listed(reference, branch);
        if (listed(entriesText(), branch) != expected || (branch < 4 && expected.empty()))
            bench::failCheck("branch value " + std::to_string(branch) + ": the entries differ from the statement as first written");
    }
    checked = true;
}

Statement everyBranch()
{
    return monthOfEntries(entriesText(), 0.0);
}

// The second branch of company 1 (the list's value is the branch key + 1).
Statement oneBranch()
{
    return monthOfEntries(entriesText(), 3.0);
}

const bool registered = pgbench::registerFirstRuns("search-month", everyBranch);
const bool branchRegistered = pgbench::registerFirstRuns("search-month-branch", oneBranch);

void BM_BrowserSearch(benchmark::State& state)
{
    requireSameEntriesAsFirstWritten();
    pgbench::compare(state, "search-month", "browser's entries, March 2023, company 1, every branch", everyBranch, 500);
}

void BM_BrowserSearchOneBranch(benchmark::State& state)
{
    requireSameEntriesAsFirstWritten();
    pgbench::compare(state, "search-month-branch", "browser's entries, March 2023, company 1, its second branch",
                     oneBranch, 300);
}

} // namespace

BENCHMARK(BM_BrowserSearch)->Name("Search/month")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserSearchOneBranch)->Name("Search/month-branch")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return pgbench::runMain(argc, argv);
}
