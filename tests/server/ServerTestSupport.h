#pragma once

#include "TestBackend.h"

#include "data/Connection.h"
#include "data/Value.h"

#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A fresh demo database per test on the test's backend, and sessions on it opened the way the
// host opens them: on SQLite a raw connection with the server installed, adopted by the
// plug-in's data layer; on PostgreSQL a connection of the user's login with the session
// started; the role enabled with the database's password.
namespace servertest {

using testbackend::Backend;

using Row = std::vector<data::Value>;
using Bindings = std::vector<std::pair<QString, data::Value>>;

class DemoDatabase {
public:
    explicit DemoDatabase(Backend backend = Backend::Sqlite);
    Backend backend() const { return backend_; }
    const QString& path() const { return path_; }   // SQLite: the file
    QString conninfo(const QString& user) const;    // PostgreSQL: a connection string for the login
    QString databaseName() const;                    // PostgreSQL: the database's name on the server
    // Where another process's Session finds it: the file, or serverPrefix() + a connection string.
    QString location() const;
    // A server setting (clock_offset_seconds, ...), as the database's administrator sets it.
    void setSetting(class Session& session, const QString& name, const QString& value) const;
    // Chosen at random for the run; the database keeps only its hash.
    const QString& rolePassword() const { return password_; }

private:
    Backend backend_;
    QTemporaryDir dir_;
    QString path_;
    QString password_;
    std::unique_ptr<testbackend::ScratchDatabase> server_;
};

class Session {
public:
    Session(const DemoDatabase& database, const QString& user, std::optional<double> company = 1.0,
            bool enableRole = true);
    // On the database of another process's test (DemoDatabase::location()), with the role
    // password it was given.
    Session(const QString& path, const QString& rolePassword, const QString& user, std::optional<double> company = 1.0,
            bool enableRole = true);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Oracle-dialect texts, as the windows write them.
    std::vector<Row> rows(const QString& text, const Bindings& bindings = {});
    data::Value value(const QString& text, const Bindings& bindings = {}); // first column of the first row
    std::int64_t exec(const QString& text, const Bindings& bindings = {});
    QStringList fieldNames(const QString& text, const Bindings& bindings = {});

    sqlite3* handle() const { return db_; } // SQLite only
    // Whether the engine itself holds a transaction open, asked past the driver.
    bool engineInTransaction();
    data::Connection& connection() { return connection_; }

private:
    void start(const QString& rolePassword, const QString& user, std::optional<double> company, bool enableRole);
    void startOnServer(const QString& conninfo, const QString& rolePassword, const QString& user,
                       std::optional<double> company, bool enableRole);

    sqlite3* db_ = nullptr;
    data::Connection connection_;
};

QString randomRolePassword();

// The backends of the run that are a PostgreSQL server: for what exists only there (logins,
// pg_dump), so that a run without one has none of those cases.
std::vector<Backend> serverBackends();

// What a database location on the server begins with ("postgres:dbname=...").
QString serverPrefix();

// Names the cases of a parameterised test after their `name` member.
struct CaseName {
    template <class Param>
    std::string operator()(const testing::TestParamInfo<Param>& i) const
    {
        return i.param.name;
    }
};

} // namespace servertest
