#pragma once

#include "data/Value.h"

#include <QMap>
#include <QString>

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <vector>

namespace server {

// One inconsistency of a refused posting, kept until the session records or resets it.
struct Inconsistency {
    std::optional<double> company;
    QString date; // "YYYY-MM-DD HH:MM:SS"
    std::optional<double> key;
    QString kind;
    QString document;
    QString error;
    bool recorded = false;
};

// The state an ERP session keeps on the server, one per connection.
class Session {
public:
    Session(sqlite3* db, const QString& user, std::optional<double> company);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The session of a connection, or null when server::install was not called on it.
    static Session* of(sqlite3* db);

    sqlite3* db() const { return db_; }

    QString user;
    std::optional<double> company;
    bool roleEnabled = false;
    // Above zero while the server prepares its own statements: they pass the role check.
    int internalDepth = 0;
    // Why the last statement the session was refused was refused, for the tools' messages
    // (the engine itself only says "not authorized").
    QString refusal;
    QMap<QString, data::Value> packageVariables; // by lower-case qualified name
    QMap<QString, QString> nls;
    std::vector<Inconsistency> inconsistencies;

private:
    sqlite3* db_;
};

// Marks the server's own work on a connection, which the role check lets through.
class InternalScope {
public:
    explicit InternalScope(sqlite3* db);
    ~InternalScope();
    InternalScope(const InternalScope&) = delete;
    InternalScope& operator=(const InternalScope&) = delete;

private:
    Session* session_;
};

} // namespace server
