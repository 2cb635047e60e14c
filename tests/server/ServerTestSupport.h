#pragma once

#include "data/Connection.h"
#include "data/Value.h"

#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// A fresh demo database per test, and sessions on it opened the way the host opens them:
// a raw connection with the server installed, adopted by the plug-in's data layer through the
// SQLite driver, role enabled with the database's password.
namespace servertest {

using Row = std::vector<data::Value>;
using Bindings = std::vector<std::pair<QString, data::Value>>;

class DemoDatabase {
public:
    DemoDatabase();
    const QString& path() const { return path_; }
    // Chosen at random for the run; the database keeps only its hash.
    const QString& rolePassword() const { return password_; }

private:
    QTemporaryDir dir_;
    QString path_;
    QString password_;
};

class Session {
public:
    Session(const DemoDatabase& database, const QString& user, std::optional<double> company = 1.0,
            bool enableRole = true);
    // On a database file of another process's test, with the role password it was given.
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

    sqlite3* handle() const { return db_; }
    data::Connection& connection() { return connection_; }

private:
    sqlite3* db_ = nullptr;
    data::Connection connection_;
};

QString randomRolePassword();

// Names the cases of a parameterised test after their `name` member.
struct CaseName {
    template <class Param>
    std::string operator()(const testing::TestParamInfo<Param>& i) const
    {
        return i.param.name;
    }
};

} // namespace servertest
