#pragma once

#include "Database.h"

#include <QByteArray>
#include <QProcess>

#include <memory>

// A reliability_writer process on a database (see Writer.cpp), started and read by a test.
namespace reliability {

class WriterProcess {
public:
    // Posts until killed; with `milliseconds`, waits for go() and posts for that long.
    explicit WriterProcess(const DatabaseAddress& address, qint64 milliseconds = -1);
    ~WriterProcess();
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;

    // Waits for its first line ("ready", or the first key it draws); false when it ended first.
    bool waitUntilPosting();
    void go();
    // SIGKILL, then waits for the end; false when it had ended by itself.
    bool kill();
    // Waits for its own end; false when it did not end in time.
    bool waitForEnd(int milliseconds);
    int exitCode() const { return process_.exitCode(); }

    // All it wrote so far (its report lines), and its standard error.
    QByteArray output();
    QByteArray errors() { return process_.readAllStandardError(); }

private:
    QProcess process_;
    QByteArray output_;
};

// A whole number from the environment, or `fallback` when it is unset.
long long setting(const char* variable, long long fallback);

} // namespace reliability
