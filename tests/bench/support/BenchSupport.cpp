/*
 * Reads the thread's and the monotonic clock, keeps the summaries to print at the end, and ends
 * the program when a check fails.
 */
#include "BenchSupport.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

namespace {

std::vector<std::function<void()>>& reports()
{
    // Created on first use, because namespace-scope constants in other sources may register before
    // this one is initialised.
    static std::vector<std::function<void()>> all;
    return all;
}

} // namespace

bool registerReport(std::function<void()> print)
{
    reports().push_back(std::move(print));
    return true;
}

void printReports()
{
    for (const auto& print : reports())
        print();
}

void failCheck(const std::string& why)
{
    std::fprintf(stderr, "benchmark check failed: %s\n", why.c_str());
    // No clean-up: the check may fail inside a window's event loop, with widgets alive.
    std::fflush(stdout);
    std::fflush(stderr);
    // Ends without running exit handlers or destructors; stdio might not be flushed either, hence
    // the flushes above.
    std::_Exit(2);
}

} // namespace bench
