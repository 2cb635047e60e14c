// What a user meets at 10,000, 100,000 or 1,000,000 entries: the browser's search of a month
// and of the year, the oldest search dialog over the complements, posting a double entry,
// ticking every row of the multiple-selection dialog, a listing of 10,000 entries to PDF, and
// the heap the browser's entries hold per row. One process measures one size on one engine:
//   LANCAMENTO_TEST_BACKENDS=sqlite|postgres bench_volume --entries=N
// (or LANCAMENTO_BENCH_ENTRIES=N); scripts/bench volume runs every size on both engines and
// writes docs/performance.md. Before an action is timed, the engine's own reading of the
// window's statement (sqlite3 stepping or libpq, on the same connection) must give the rows the
// window holds. Times are wall time (on PostgreSQL the server does most of the work): "warm"
// is the best of several rounds in this process, "fresh" the median of three new processes
// whose session is open before the clock starts.

#include "Actions.h"
#include "VolumeSession.h"

#include "BenchSupport.h"
#include "FirstRun.h"

#include "data/Query.h"
#include "search/C_PesquisaGlobal.h"
#include "search/C_PesquisaGlobal5Report.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace volumebench;

struct Figure {
    std::string action;
    std::string title;
    double warmMs = 0;
    double freshMs = 0;
    long rows = 0;
};

std::vector<Figure>& figures()
{
    static std::vector<Figure> all;
    return all;
}

double bytesPerRow = 0;

// The best of up to seven rounds: fewer when rounds are long, never fewer than three, so that a
// year at a million entries stays within minutes.
double bestOf(const std::function<double()>& round)
{
    double best = 1e300;
    const double start = bench::wallSeconds();
    for (int i = 0; i < 7; ++i) {
        best = std::min(best, round());
        if (i >= 2 && bench::wallSeconds() - start > 20)
            break;
    }
    return best;
}

// The figure's fresh-process run, and the figure kept for the table; a failed child marks the
// benchmark instead of leaving a figure that was never measured.
void keep(benchmark::State& state, Figure f)
{
    try {
        f.freshMs = bench::firstRun(f.action, bench::Clock::Wall).wallSeconds * 1e3;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters[f.action + "_warm_ms"] = f.warmMs;
    state.counters[f.action + "_fresh_ms"] = f.freshMs;
    figures().push_back(std::move(f));
}

void record(benchmark::State& state, const std::string& action, const std::string& title, double warmMs, long rows)
{
    for (auto _ : state)
        state.SetIterationTime(warmMs / 1e3);
    state.counters["rows"] = static_cast<double>(rows);
    keep(state, Figure{action, title, warmMs, 0, rows});
}

// ---- the actions, warm

void Memory(benchmark::State& state)
{
    {
        Browser month(kMarchFrom, kMarchTo); // the windows' one-time set-up is no part of the figure
        month.search();
        month.finish();
    }
    bytesPerRow = bytesPerEntryRow();
    for (auto _ : state)
        state.SetIterationTime(0);
    state.counters["bytes_per_row"] = bytesPerRow;
}

void Search(benchmark::State& state, const QDate& from, const QDate& to, const char* period)
{
    Browser browser(from, to);
    browser.search();
    browser.finish();
    const int entries = VolumeSession::instance().entries();
    // Company 1 holds 60% of the entries; a month a twelfth of them, the spread allowed for.
    browser.requireSameRows(from.month() == to.month() ? entries / 40 : entries / 2);
    double firstRow = 1e300;
    const double complete = bestOf([&] {
        const double start = bench::wallSeconds();
        firstRow = std::min(firstRow, browser.search());
        browser.finish();
        return (bench::wallSeconds() - start) * 1e3;
    });
    const long rows = browser.entriesListed();
    const std::string name = std::string("search-") + period;
    record(state, name + "-first-row", std::string("browser's search, ") + period + ", first row painted", firstRow, rows);
    keep(state, Figure{name + "-complete", std::string("browser's search, ") + period + ", every row read and totals",
                       complete, 0, rows});
}

void SearchMonth(benchmark::State& state)
{
    Search(state, kMarchFrom, kMarchTo, "month");
}

void SearchYear(benchmark::State& state)
{
    Search(state, kYearFrom, kYearTo, "year");
}

void Dialog(benchmark::State& state)
{
    double searched = 1e300;
    long listed = 0;
    long found = 0;
    openComplementDialog([&](TF_PesquisaGlobal& dialog) {
        requireDialogRows(dialog, VolumeSession::instance().entries());
        listed = dialog.Query->recordCount();
        searchComplements(dialog);
        requireDialogRows(dialog, 1);
        found = dialog.Query->recordCount();
    });
    const double opened = bestOf([&] {
        return openComplementDialog(
            [&](TF_PesquisaGlobal& dialog) { searched = std::min(searched, searchComplements(dialog)); });
    });
    record(state, "dialog-open", "oldest search dialog over the complements, opened", opened, listed);
    keep(state, Figure{"dialog-contendo", "the same, \"Conteúdo\" search for \"volume 12\"", searched, 0, found});
}

void Posting(benchmark::State& state)
{
    postDoubleEntry(true);
    record(state, "posting", "posting a double entry (header and two items)", bestOf([] { return postDoubleEntry(false); }),
           3);
}

void TickAll(benchmark::State& state)
{
    double best = 0;
    long rows = 0;
    withTickDialog([&](TF_PesquisaGlobal5Report& dialog) {
        requireAllTicked(dialog);
        rows = dialog.Query->recordCount();
        best = bestOf([&] { return tickAll(dialog); });
    });
    record(state, "tick-all", "multiple selection, \"Selecionar Todos\" over company 1's March", best, rows);
}

void Listing(benchmark::State& state)
{
    listingToPdf(true);
    record(state, "listing-pdf", "listing of 10,000 entries to PDF", bestOf([] { return listingToPdf(false); }),
           std::min(10000, VolumeSession::instance().entries()));
}

// ---- the same, once each in a fresh process

void timeSearch(bench::Stopwatch& watch, const QDate& from, const QDate& to, bool whole)
{
    Browser browser(from, to);
    watch.start();
    browser.search();
    if (!whole)
        watch.stop();
    browser.finish();
    watch.stop();
}

const bool firstRunsRegistered = [] {
    bench::registerFirstRun("search-month-first-row", [](bench::Stopwatch& w) { timeSearch(w, kMarchFrom, kMarchTo, false); });
    bench::registerFirstRun("search-month-complete", [](bench::Stopwatch& w) { timeSearch(w, kMarchFrom, kMarchTo, true); });
    bench::registerFirstRun("search-year-first-row", [](bench::Stopwatch& w) { timeSearch(w, kYearFrom, kYearTo, false); });
    bench::registerFirstRun("search-year-complete", [](bench::Stopwatch& w) { timeSearch(w, kYearFrom, kYearTo, true); });
    bench::registerFirstRun("dialog-open", [](bench::Stopwatch& w) {
        VolumeSession::instance();
        w.start();
        openComplementDialog([&](TF_PesquisaGlobal&) { w.stop(); });
    });
    bench::registerFirstRun("dialog-contendo", [](bench::Stopwatch& w) {
        openComplementDialog([&](TF_PesquisaGlobal& dialog) {
            w.start();
            searchComplements(dialog);
            w.stop();
        });
    });
    bench::registerFirstRun("posting", [](bench::Stopwatch& w) {
        VolumeSession::instance();
        w.start();
        postDoubleEntry(false);
        w.stop();
    });
    bench::registerFirstRun("tick-all", [](bench::Stopwatch& w) {
        withTickDialog([&](TF_PesquisaGlobal5Report& dialog) {
            dialog.B_LocalizaClick(&dialog);
            QApplication::processEvents();
            w.start();
            dialog.b_SelecionarTodos->click();
            QApplication::processEvents();
            w.stop();
        });
    });
    bench::registerFirstRun("listing-pdf", [](bench::Stopwatch& w) {
        VolumeSession::instance();
        w.start();
        listingToPdf(false);
        w.stop();
    });
    return true;
}();

std::string ms(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", value < 10 ? 2 : 1, value);
    return text;
}

// The closing table, and the same figures one to a line for scripts/bench to gather.
void printTable()
{
    const VolumeSession& s = VolumeSession::instance();
    const char* engine = nameOf(s.engine());
    std::printf("\n<!-- table -->\n");
    std::printf("| %s, %d entries | rows | warm (ms) | fresh process (ms) |\n", engine, s.entries());
    std::printf("|---|---:|---:|---:|\n");
    for (const Figure& f : figures())
        std::printf("| %s | %ld | %s | %s |\n", f.title.c_str(), f.rows, ms(f.warmMs).c_str(), ms(f.freshMs).c_str());
    if (bytesPerRow > 0)
        std::printf("| heap held per entry row after the year's search (bytes) | | %.0f | |\n", bytesPerRow);
    std::printf("<!-- end -->\n");
    for (const Figure& f : figures())
        std::printf("volume-figure %s %d %s %.3f %.3f %ld\n", engine, s.entries(), f.action.c_str(), f.warmMs, f.freshMs,
                    f.rows);
    if (bytesPerRow > 0)
        std::printf("volume-memory %s %d %.1f\n", engine, s.entries(), bytesPerRow);
    std::fflush(stdout);
}

} // namespace

BENCHMARK(Memory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SearchMonth)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SearchYear)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Dialog)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Posting)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TickAll)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Listing)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The size travels in the environment, so that the fresh processes of first runs have it.
    const char* option = "--entries=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], option, std::strlen(option)) == 0)
            qputenv(kEntriesVariable, argv[i] + std::strlen(option));
    QApplication app(argc, argv);
    int exitCode = 0;
    if (bench::runFirstRunIfAsked(argc, argv, exitCode))
        return exitCode;
    try {
        VolumeSession::instance();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_volume: %s\n", e.what());
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printTable();
    benchmark::Shutdown();
    return 0;
}
