#pragma once

#include "Database.h"

#include <QByteArray>
#include <QProcess>

#include <functional>
#include <memory>

// A reliability_writer process on a database (see Writer.cpp), started and read by a test.
namespace reliability {

class WriterProcess {
public:
    // Posts until killed; with `milliseconds`, waits for go() and posts for that long.
    explicit WriterProcess(const DatabaseAddress& address, qint64 milliseconds = -1);
    // What it does when its connection dies: ends, or logs in again and goes on posting.
    enum class AfterLoss { End, LogInAgain };
    WriterProcess(const DatabaseAddress& address, AfterLoss afterLoss);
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

    // Waits until what it wrote so far satisfies `done`; false when it ended or the time ran out first.
    bool waitFor(const std::function<bool(const QByteArray& output)>& done, int milliseconds);

    // All it wrote so far (its report lines), and its standard error.
    QByteArray output();
    QByteArray errors() { return process_.readAllStandardError(); }

private:
    void start(const DatabaseAddress& address, const QStringList& arguments);

    QProcess process_;
    QByteArray output_;
};

// A whole number from the environment, or `fallback` when it is unset.
long long setting(const char* variable, long long fallback);

} // namespace reliability
