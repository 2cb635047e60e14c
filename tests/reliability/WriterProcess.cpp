#include "WriterProcess.h"

namespace reliability {

WriterProcess::WriterProcess(const DatabaseAddress& address, qint64 milliseconds)
{
    QStringList arguments;
    if (milliseconds >= 0)
        arguments << QString::number(milliseconds);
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
    const bool running = process_.state() == QProcess::Running;
    process_.kill();
    process_.waitForFinished(10000);
    return running && process_.exitStatus() == QProcess::CrashExit;
}

bool WriterProcess::waitForEnd(int milliseconds)
{
    return process_.waitForFinished(milliseconds);
}

QByteArray WriterProcess::output()
{
    output_ += process_.readAllStandardOutput();
    return output_;
}

long long setting(const char* variable, long long fallback)
{
    bool ok = false;
    const long long value = qEnvironmentVariable(variable).toLongLong(&ok);
    return ok ? value : fallback;
}

} // namespace reliability
