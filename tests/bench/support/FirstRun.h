#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace bench {

// What one run costs in a fresh process that has done nothing before it but its setup: the
// figure a user meets the first time, page faults and an untouched heap included. A warm figure
// repeated in one process hides those costs and swings with the allocator's state.
struct FirstRun {
    double cpuSeconds = 0;
    long minorFaults = 0;
    long majorFaults = 0;
    // Elapsed time: what counts where a server does most of the work, out of this process.
    double wallSeconds = 0;
};

// Which time picks the median of a first run's processes.
enum class Clock { Cpu, Wall };

// Measures the part of a first run between start() and stop(); what comes before start() is the
// setup the run needs.
class Stopwatch {
public:
    void start();
    void stop();
    const FirstRun& figures() const { return figures_; }
    bool stopped() const { return stopped_; }

private:
    FirstRun figures_;
    double cpuStart_ = 0;
    double wallStart_ = 0;
    long minorStart_ = 0;
    long majorStart_ = 0;
    bool started_ = false;
    bool stopped_ = false;
};

// Names a first run. Returns true so that a namespace-scope constant can register it.
bool registerFirstRun(const std::string& name, std::function<void(Stopwatch&)> run);

// Starts this program again, three times, as a fresh process that does only the first run `name`,
// and gives the figures of the median run by `clock`; asked once per name in a process. Throws
// std::runtime_error when a child fails.
FirstRun firstRun(const std::string& name, Clock clock = Clock::Cpu);

// Puts a first run on a benchmark's row: "first_ms" (CPU time), "first_faults" (page faults)
// and, given the baseline's first run, "first_ratio". Marks the row as an error when the
// child failed, instead of reporting a figure that was never measured.
void reportFirstRun(benchmark::State& state, const std::string& name, const std::string& baseline = {});

// The main's part: when this process was started for a first run, does it, prints its figures,
// sets exitCode and returns true.
bool runFirstRunIfAsked(int argc, char** argv, int& exitCode);

} // namespace bench
