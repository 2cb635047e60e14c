// Main of the benchmarks that paint windows or documents: a QApplication on the offscreen
// platform unless another one is asked for. It also serves the fresh child process of a first run.

#include "BenchSupport.h"
#include "FirstRun.h"

#include <benchmark/benchmark.h>

#include <QApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int exitCode = 0;
    if (bench::runFirstRunIfAsked(argc, argv, exitCode))
        return exitCode;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bench::printReports();
    benchmark::Shutdown();
    return 0;
}
