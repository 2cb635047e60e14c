// Several users posting into the same company and day at once: N = 1, 2, 4, 8 client
// processes (server_concurrent_writer) save double entries, a header and its two items in one
// transaction through the data layer, for a bounded time, on the embedded file and on the
// PostgreSQL server (the engines LANCAMENTO_TEST_BACKENDS names; the server of the PG*
// environment). Run:
//   bench_posting --benchmark_counters_tabular=true
// Each engine posts once per round, the engines taking turns; "<engine>_per_s" is its best
// round's rate of all clients together, "<engine>_per_client" one client's, and the closing
// table sets them side by side. Before a
// rate counts the database must hold every entry the clients reported and its two items, no
// key or day number twice, the day numbered 1..n, and every entry balanced; the benchmark
// fails otherwise.

#include "ServerTestSupport.h"
#include "WriterProcess.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace servertest;

namespace {

constexpr int kMilliseconds = 2000;
constexpr int kRounds = 3;

struct Outcome {
    qint64 saved = 0;
    double seconds = 0;
    double heldMs = 0; // per entry, from its header's insert to its commit's end
};

// Starts the clients together and waits for their reports.
Outcome post(const DemoDatabase& db, int clients)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < clients; ++i) {
        auto p = std::make_unique<QProcess>();
        startWriter(*p, QStringLiteral(CONCURRENT_WRITER_PATH), db, kMilliseconds);
        processes.push_back(std::move(p));
    }
    for (auto& p : processes)
        if (!p->waitForReadyRead(60000) || p->readLine().trimmed() != "ready")
            throw std::runtime_error("a client did not start: " + p->readAllStandardError().toStdString());
    QElapsedTimer timer;
    timer.start();
    for (auto& p : processes)
        p->write("go\n");
    for (auto& p : processes)
        if (!p->waitForBytesWritten(5000))
            throw std::runtime_error("a client could not be started");
    Outcome o;
    for (auto& p : processes) {
        if (!p->waitForFinished(kMilliseconds + 60000)) {
            p->kill();
            throw std::runtime_error("a client did not end");
        }
        const QStringList words = QString::fromUtf8(p->readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        if (p->exitCode() != 0 || words.size() != 6)
            throw std::runtime_error("a client failed: " + p->readAllStandardError().left(2000).toStdString());
        o.saved += words.at(1).toLongLong();
        o.heldMs += words.at(5).toDouble() * words.at(1).toDouble();
    }
    o.heldMs = o.saved ? o.heldMs / static_cast<double>(o.saved) : 0;
    o.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return o;
}

// What the clients reported is what the database holds, and sound.
void check(const DemoDatabase& db, qint64 saved)
{
    Session s(db, QStringLiteral("ANA"));
    const QString entries = QStringLiteral(
        "FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE DATA = TO_DATE('14/06/2024', 'DD/MM/YYYY')");
    const QString items = QStringLiteral("FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I WHERE I.ID_LANCAMENTO_CONTABIL IN "
                                         "(SELECT ID_LANCAMENTO_CONTABIL ") + entries + QStringLiteral(")");
    const std::vector<std::pair<QString, qint64>> expected = {
        {QStringLiteral("SELECT COUNT(*) N ") + entries, saved},
        {QStringLiteral("SELECT COUNT(DISTINCT ID_LANCAMENTO_CONTABIL) N ") + entries, saved},
        {QStringLiteral("SELECT COUNT(DISTINCT SEQUENCIAL_DIA) N ") + entries, saved},
        {QStringLiteral("SELECT NVL(MAX(SEQUENCIAL_DIA), 0) N ") + entries, saved},
        {QStringLiteral("SELECT COUNT(DISTINCT I.ID_ITEM_LANCAMENTO) N ") + items, 2 * saved},
        {QStringLiteral("SELECT COUNT(*) N FROM (SELECT I.ID_LANCAMENTO_CONTABIL ") + items
             + QStringLiteral(" GROUP BY I.ID_LANCAMENTO_CONTABIL"
                              " HAVING SUM(DECODE(I.TIPO, 'D', I.VALOR, 0)) <> SUM(DECODE(I.TIPO, 'C', I.VALOR, 0))) X"),
         0},
    };
    for (const auto& [query, want] : expected) {
        const qint64 got = s.value(query).toInteger();
        if (got != want)
            throw std::runtime_error(query.toStdString() + " gave " + std::to_string(got) + ", not "
                                     + std::to_string(want));
    }
}

struct Best {
    double rate = 0;
    double heldMs = 0; // of the best round
};

// The best round of each engine, by number of clients, for the closing table.
std::map<int, std::map<Backend, Best>>& bestRounds()
{
    static std::map<int, std::map<Backend, Best>> rounds;
    return rounds;
}

// Each round posts once on every engine of the run, the engines taking turns, so that the load
// of the machine weighs on both alike; each engine's figure is its best round.
void postingRate(benchmark::State& state, int clients)
{
    std::vector<Backend> engines = testbackend::chosen();
    std::map<Backend, Best>& best = bestRounds()[clients];
    double seconds = 0;
    for (auto _ : state) {
        for (const Backend backend : engines) {
            try {
                const DemoDatabase db(backend);
                const Outcome o = post(db, clients);
                check(db, o.saved);
                const double rate = static_cast<double>(o.saved) / o.seconds;
                if (rate > best[backend].rate)
                    best[backend] = {rate, o.heldMs};
                seconds += o.seconds;
            } catch (const std::exception& e) {
                state.SkipWithError(e.what());
                return;
            }
        }
        std::reverse(engines.begin(), engines.end());
        state.SetIterationTime(seconds);
        seconds = 0;
    }
    for (const auto& [backend, round] : best) {
        state.counters[testbackend::nameOf(backend) + "_per_s"] = round.rate;
        state.counters[testbackend::nameOf(backend) + "_per_client"] = round.rate / clients;
        state.counters[testbackend::nameOf(backend) + "_held_ms"] = round.heldMs;
    }
    if (best.count(Backend::Sqlite) && best.count(Backend::Postgres))
        state.counters["postgres_over_sqlite"] = best[Backend::Postgres].rate / best[Backend::Sqlite].rate;
}

void printTable()
{
    const std::vector<Backend> engines = testbackend::chosen();
    std::printf("<!-- table -->\n| clients |");
    for (const Backend b : engines) {
        const std::string name = testbackend::nameOf(b);
        std::printf(" %s (entries/s) | %s per client | %s, header to commit (ms) |", name.c_str(), name.c_str(),
                    name.c_str());
    }
    const bool both = engines.size() == 2;
    std::printf(both ? " postgres / sqlite |\n|---:|" : "\n|---:|");
    for (std::size_t i = 0; i < engines.size(); ++i)
        std::printf("---:|---:|---:|");
    std::printf(both ? "---:|\n" : "\n");
    for (auto& [clients, rounds] : bestRounds()) {
        std::printf("| %d |", clients);
        for (const Backend b : engines)
            std::printf(" %.0f | %.0f | %.2f |", rounds[b].rate, rounds[b].rate / clients, rounds[b].heldMs);
        if (both && rounds[Backend::Sqlite].rate > 0)
            std::printf(" %.2fx |", rounds[Backend::Postgres].rate / rounds[Backend::Sqlite].rate);
        std::printf("\n");
    }
    std::printf("<!-- end -->\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const int clients : {1, 2, 4, 8})
        benchmark::RegisterBenchmark(("Posting/clients:" + std::to_string(clients)).c_str(), postingRate, clients)
            ->Iterations(kRounds)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printTable();
    benchmark::Shutdown();
    return 0;
}
