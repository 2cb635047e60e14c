/*
 * Measures a named run in fresh processes of this same program. The parent side, firstRun(),
 * starts each child with the option and the name; the child's main hands over to
 * runFirstRunIfAsked(), which finds the run in the registry, times it with a Stopwatch and prints
 * one tagged line for the parent to parse. Parent and child share the binary, so a name must be
 * registered before main looks it up, as namespace-scope constants do.
 */
#include "FirstRun.h"

#include "BenchSupport.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <vector>
#include <stdexcept>
#include <utility>

namespace bench {

namespace {

const char* const kOption = "--first-run=";
const char* const kReplyTag = "first-run";

std::map<std::string, std::function<void(Stopwatch&)>>& registry()
{
    // A local static, so that registration during static initialisation finds the map already
    // built.
    static std::map<std::string, std::function<void(Stopwatch&)>> entries;
    return entries;
}

rusage usage()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u;
}

// One fresh process's run of `name`.
FirstRun runChild(const std::string& name)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // On Linux this path is the running executable itself, whatever the working directory or
    // argv[0].
    child.start(QStringLiteral("/proc/self/exe"), {QString::fromUtf8(kOption) + QString::fromStdString(name)});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw std::runtime_error("the first run of " + name + " failed in its child process");
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        // Other output of the run is skipped; only a tagged line with four figures counts.
        // "first-run 0.012 340 2 0.020" reads as CPU seconds, minor faults, major faults and wall
        // seconds, the order the child prints.
        if (parts.size() == 5 && parts[0] == kReplyTag)
            return FirstRun{parts[1].toDouble(), parts[2].toLong(), parts[3].toLong(), parts[4].toDouble()};
    }
    throw std::runtime_error("the child process of " + name + " gave no figures");
}

} // namespace

void Stopwatch::start()
{
    // The fault counts are read first and the CPU clock last; stop() reads in the opposite order,
    // so the usage calls fall outside both timed spans.
    const rusage u = usage();
    minorStart_ = u.ru_minflt;
    majorStart_ = u.ru_majflt;
    started_ = true;
    wallStart_ = wallSeconds();
    cpuStart_ = threadCpuSeconds();
}

void Stopwatch::stop()
{
    const double cpu = threadCpuSeconds();
    const double wall = wallSeconds();
    // Only the first stop() after a start() sets the figures; a later one leaves them as they are.
    if (!started_ || stopped_)
        return;
    const rusage u = usage();
    figures_ = FirstRun{cpu - cpuStart_, u.ru_minflt - minorStart_, u.ru_majflt - majorStart_, wall - wallStart_};
    stopped_ = true;
}

bool registerFirstRun(const std::string& name, std::function<void(Stopwatch&)> run)
{
    registry()[name] = std::move(run);
    return true;
}

bool runFirstRunIfAsked(int argc, char** argv, int& exitCode)
{
    std::string name;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kOption, std::strlen(kOption)) == 0)
            name = argv[i] + std::strlen(kOption);
    // An option with an empty name counts as not asked, and the ordinary benchmarks run.
    if (name.empty())
        return false;
    // Failure is assumed until the figures are printed, since a non-zero code is what makes
    // runChild() throw in the parent.
    exitCode = 1;
    const auto it = registry().find(name);
    if (it == registry().end()) {
        std::fprintf(stderr, "no first run named %s\n", name.c_str());
        return true;
    }
    try {
        Stopwatch watch;
        it->second(watch);
        if (!watch.stopped()) {
            std::fprintf(stderr, "first run %s measured nothing\n", name.c_str());
            return true;
        }
        const FirstRun& run = watch.figures();
        std::printf("%s %.9f %ld %ld %.9f\n", kReplyTag, run.cpuSeconds, run.minorFaults, run.majorFaults,
                    run.wallSeconds);
        std::fflush(stdout);
        exitCode = 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "first run %s failed: %s\n", name.c_str(), e.what());
    }
    return true;
}

FirstRun firstRun(const std::string& name, Clock clock)
{
    // One fresh process is one sample, and the machine is shared: the median of three.
    constexpr int kChildren = 3;
    // Kept by name alone: each sample holds both times, so a call with the other clock reuses the
    // same processes. If a child fails nothing is stored, and a later call tries again.
    static std::map<std::string, std::vector<FirstRun>> measured;
    auto it = measured.find(name);
    if (it == measured.end()) {
        std::vector<FirstRun> children;
        for (int i = 0; i < kChildren; ++i)
            children.push_back(runChild(name));
        it = measured.emplace(name, std::move(children)).first;
    }
    const std::vector<FirstRun>& runs = it->second;
    const auto time = [clock](const FirstRun& r) { return clock == Clock::Wall ? r.wallSeconds : r.cpuSeconds; };
    std::vector<FirstRun> sorted = runs;
    std::sort(sorted.begin(), sorted.end(), [&](const FirstRun& a, const FirstRun& b) { return time(a) < time(b); });
    // Index 1 of three: times of 12, 15 and 40 ms give the 15 ms run, with its faults from that
    // same process.
    return sorted[sorted.size() / 2];
}

void reportFirstRun(benchmark::State& state, const std::string& name, const std::string& baseline)
{
    try {
        const FirstRun run = firstRun(name);
        state.counters["first_ms"] = run.cpuSeconds * 1e3;
        state.counters["first_faults"] = static_cast<double>(run.minorFaults + run.majorFaults);
        if (!baseline.empty()) {
            const FirstRun base = firstRun(baseline);
            // A baseline of zero gets no ratio; otherwise 30 ms against 20 ms gives 1.5.
            if (base.cpuSeconds > 0)
                state.counters["first_ratio"] = run.cpuSeconds / base.cpuSeconds;
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

} // namespace bench
