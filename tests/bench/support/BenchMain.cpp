// Main of the benchmarks without windows; it also serves the fresh child process of a first run.

#include "BenchSupport.h"
#include "FirstRun.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    int exitCode = 0;
    if (bench::runFirstRunIfAsked(argc, argv, exitCode))
        return exitCode;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bench::printReports();
    benchmark::Shutdown();
    return 0;
}
