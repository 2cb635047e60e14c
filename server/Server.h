#pragma once

#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <optional>

// The substitute ERP database: one SQLite file holding the ERP's tables, and on each
// connection the server packages that the plug-in calls, with per-connection session state.
namespace server {

// Who opens the connection. The user is the database user the session runs as (USER,
// EMPRESAS_PERMITIDAS, rights); the company is the session's current company until
// SET_EMPRESA changes it (none when not given).
struct SessionOptions {
    QString user;
    std::optional<double> company;
};

// Registers every server function on the connection, creates the session-private tables
// (hand-over rows, posting inconsistencies) and installs the role check. Call once per
// connection, right after opening it (and shareFile() for a file) and before any transaction.
void install(sqlite3* db, const SessionOptions& options);

// Why the connection's last statement was refused by the server's access rules (the engine
// only says "not authorized"), cleared as it is taken; empty when nothing was refused.
QString takeRefusal(sqlite3* db);

// Creates the ERP's tables, views, triggers, sequences and the server's own records in an
// empty database, in one transaction.
void createSchema(sqlite3* db);

// Fills a fresh schema with the demo data set documented in server/README.md.
void loadDemo(sqlite3* db);

// Called with (done, total) now and then during long work.
using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

// The largest volume data set: already a file of some gigabytes, built in minutes.
constexpr std::int64_t maxVolumeEntries = 5'000'000;

// Fills a fresh schema with the demo's registers and `entries` deterministic journal entries
// (2 to 6 items each, at most maxVolumeEntries) spread over one year, several companies and
// branches.
void buildVolume(sqlite3* db, std::int64_t entries, const Progress& progress = {});

// The server's own settings (for example "clock_offset_seconds", which shifts SYSDATE).
void setSetting(sqlite3* db, const QString& name, const QString& value);

// Stores the role's password as a salted hash; the clear password is never kept.
void setRolePassword(sqlite3* db, const QString& role, const QString& password);

} // namespace server
