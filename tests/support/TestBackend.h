#pragma once

#include "data/Driver.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

// The engines a test that touches a database runs on, once each, as a test parameter:
// LANCAMENTO_TEST_BACKENDS lists them ("sqlite", "postgres", or "sqlite,postgres"); "sqlite"
// when unset. PostgreSQL is the server the PG* environment variables name; a test asked for it
// that cannot reach it fails, never skips.
namespace testbackend {

enum class Backend { Sqlite, Postgres };

// The backends of this run, in the order listed. An unknown name fails the run.
std::vector<Backend> chosen();
std::string nameOf(Backend backend);

// Names the cases of a parameterised test after their backend ("sqlite", "postgres").
struct Name {
    std::string operator()(const testing::TestParamInfo<Backend>& info) const { return nameOf(info.param); }
};

// A suite whose every case runs once per backend of the run: `backend()` in the test.
class OnEachBackend : public testing::TestWithParam<Backend> {
public:
    Backend backend() const { return GetParam(); }
};

// The same over a table of cases: `backend()` and `param()`, the case. Its names are the
// backend's and the case's `name` ("postgres_emptyDay").
template <class Case>
class CasesOnEachBackend : public testing::TestWithParam<std::tuple<Backend, Case>> {
public:
    Backend backend() const { return std::get<0>(this->GetParam()); }
    const Case& param() const { return std::get<1>(this->GetParam()); }

    struct Name {
        std::string operator()(const testing::TestParamInfo<std::tuple<Backend, Case>>& info) const
        {
            return nameOf(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
        }
    };
};

// A fresh, empty database for one test on the backend, gone with the object: SQLite in
// memory; on the server a database of its own, created from `templateName` (empty: the
// server's empty template0) and dropped at the end.
class ScratchDatabase {
public:
    explicit ScratchDatabase(Backend backend, const QString& templateName = {});
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    Backend backend() const { return backend_; }
    // The database's name on the server (PostgreSQL only).
    const QString& name() const { return name_; }
    // A libpq connection string for the database (PostgreSQL only); `user` empty: the PG*
    // environment's user.
    QString conninfo(const QString& user = {}) const;

    // A driver connection to the database. On SQLite every call gives the same in-memory
    // database only through the first connection: take one.
    std::unique_ptr<data::DriverConnection> connect() const;

private:
    Backend backend_;
    QString name_;
};

// The name of a database on the server holding only the Oracle functions the translated
// statements call (postgres::oracleFunctionsSql()): the template of a test that brings its own
// tables. Built once per run, dropped at its end.
QString withOracleFunctions();

// The name of a database on the server holding the ERP's schema and the demo data set, whose
// role takes `rolePassword`: built once per run (per password), the template of the tests'
// own databases (ScratchDatabase(Backend::Postgres, demoTemplate(...))), dropped at the end.
QString demoTemplate(const QString& rolePassword);

// Runs engine text (a schema statement, say) on a driver connection's own handle, past the
// Oracle-dialect translation. Throws data::DatabaseError.
void execNative(const data::DriverConnection& connection, Backend backend, const QString& sql);

// A table definition in the types of the Oracle dialect (NUMBER, VARCHAR2(n), DATE) in the
// engine's own: the same on SQLite, numeric, varchar(n) and timestamp(0) on PostgreSQL.
QString engineDdl(Backend backend, const QString& oracleDdl);

} // namespace testbackend

// Instantiates a suite of OnEachBackend once per backend of the run.
#define INSTANTIATE_ON_EACH_BACKEND(Suite) \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::ValuesIn(testbackend::chosen()), testbackend::Name())

// Instantiates a suite of CasesOnEachBackend<Case> for every case on every backend.
#define INSTANTIATE_CASES_ON_EACH_BACKEND(Prefix, Suite, ...) \
    INSTANTIATE_TEST_SUITE_P(Prefix, Suite, \
                             ::testing::Combine(::testing::ValuesIn(testbackend::chosen()), __VA_ARGS__), Suite::Name())
