#pragma once

#include <functional>
#include <string>

namespace bench {

// Seconds of CPU time used by the calling thread. The machine's cores are shared with builds and
// other runs, so benchmarks compare CPU time rather than wall time.
double threadCpuSeconds();

// Seconds on a monotonic clock: for work done mostly by a server in another process, which the
// thread's CPU time does not see.
double wallSeconds();

// A benchmark whose two sides do not do the same work measures nothing: it says why on the error
// output and ends the program with a failure, before any figure is printed for it.
[[noreturn]] void failCheck(const std::string& why);

// A summary a benchmark program prints once every benchmark has run (a table of its figures).
// Returns true so that a namespace-scope constant can register it.
bool registerReport(std::function<void()> print);
void printReports();

} // namespace bench
