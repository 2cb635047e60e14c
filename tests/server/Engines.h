#pragma once

// The server's engine statements run on each backend the run selects, straight through the
// engine's own client (SQLite's C API, libpq), not through the plug-in's driver: the same
// statement, written in the PostgreSQL form, reaches SQLite with the SQLite form's names.

#include "TestBackend.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace enginetest {

using testbackend::Backend;

// The run's backends (testbackend::chosen()) that are `only`.
std::vector<Backend> chosenOf(Backend only);

// korva_fis.x as KORVA_FIS__X, public.ora_user() as user(), outside quoted strings.
QString sqliteText(const QString& postgresText);

using Param = std::optional<QString>;
using Params = std::vector<Param>;
using Row = std::vector<QString>; // a null QString for NULL; numbers without trailing zeros

class EngineSession {
public:
    virtual ~EngineSession() = default;
    // One statement; throws std::runtime_error with the engine's message when it fails.
    std::vector<Row> rows(const QString& postgresText, const Params& params = {});
    // The engine's message of a statement that must fail; empty when it succeeded.
    QString error(const QString& postgresText, const Params& params = {});
    // What the driver does after a refused posting was rolled back (the PostgreSQL form loses
    // the faults with the transaction and gets them back from the error's text).
    virtual void afterRefusal() = 0;

    void exec(const QString& postgresText, const Params& params = {}) { rows(postgresText, params); }
    QString value(const QString& postgresText, const Params& params = {});

protected:
    // Runs the statement; on failure sets `message` to the engine's (a non-null QString).
    virtual std::vector<Row> run(const QString& postgresText, const Params& params, QString& message) = 0;
};

// A fresh demo database of the backend for one test; every session on it is its own connection.
class EngineDatabase {
public:
    virtual ~EngineDatabase() = default;
    virtual std::unique_ptr<EngineSession> session(const QString& user, std::optional<double> company = 1.0,
                                                   bool enableRole = true) = 0;
};

std::unique_ptr<EngineDatabase> demoDatabase(Backend backend);

// A number's text as both backends give it ("1500.00" and 1500.0 both "1500").
QString normalNumber(const QString& text);

} // namespace enginetest
