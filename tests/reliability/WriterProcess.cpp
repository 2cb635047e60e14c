/*
 * Launches the writer executable as a child process and follows it through its standard output.
 * Both constructors turn their options into command-line arguments and share one start. Reading
 * gathers the output into one growing buffer, so a condition given to waitFor sees the whole text
 * so far, not just the newest bytes.
 */
#include "WriterProcess.h"

#include <QElapsedTimer>

namespace reliability {

WriterProcess::WriterProcess(const DatabaseAddress& address, qint64 milliseconds)
{
    start(address, milliseconds >= 0 ? QStringList{QString::number(milliseconds)} : QStringList());
}

WriterProcess::WriterProcess(const DatabaseAddress& address, AfterLoss afterLoss)
{
    start(address, afterLoss == AfterLoss::LogInAgain ? QStringList{QStringLiteral("--log-in-again")} : QStringList());
}

void WriterProcess::start(const DatabaseAddress& address, const QStringList& arguments)
{
    // Comes before the launch, since the writer reads its address from its environment.
    passAddress(address, process_);
    process_.start(QStringLiteral(RELIABILITY_WRITER_PATH), arguments);
}

WriterProcess::~WriterProcess()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(10000);
    }
}

bool WriterProcess::waitUntilPosting()
{
    // Looks without reading, so the first line is still there for output().
    while (!process_.canReadLine()) {
        if (process_.state() == QProcess::NotRunning || !process_.waitForReadyRead(30000))
            return false;
    }
    return true;
}

void WriterProcess::go()
{
    process_.write("go\n");
    process_.waitForBytesWritten(5000);
}

bool WriterProcess::kill()
{
    // Sampled before the signal; a writer that exited by itself gives false.
    const bool running = process_.state() == QProcess::Running;
    process_.kill();
    process_.waitForFinished(10000);
    return running && process_.exitStatus() == QProcess::CrashExit;
}

bool WriterProcess::waitForEnd(int milliseconds)
{
    return process_.waitForFinished(milliseconds);
}

bool WriterProcess::waitFor(const std::function<bool(const QByteArray&)>& done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // Tested before the deadline, so output that arrived with the end still counts.
    while (!done(output())) {
        const qint64 left = milliseconds - clock.elapsed();
        if (left <= 0 || process_.state() == QProcess::NotRunning)
            return false;
        process_.waitForReadyRead(static_cast<int>(left));
    }
    return true;
}

QByteArray WriterProcess::output()
{
    output_ += process_.readAllStandardOutput();
    return output_;
}

long long setting(const char* variable, long long fallback)
{
    // Unset or malformed text leaves ok false and gives the fallback.
    bool ok = false;
    const long long value = qEnvironmentVariable(variable).toLongLong(&ok);
    return ok ? value : fallback;
}

} // namespace reliability
