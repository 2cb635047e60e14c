#pragma once

// The volume database of this process's size on this process's engine, and the session a user
// of company 1 has on it, handed to the library's data module as the host hands it over.
//
// One process measures one size on one engine: the size comes from LANCAMENTO_BENCH_ENTRIES,
// the engine from LANCAMENTO_TEST_BACKENDS ("sqlite" or "postgres", one of them). The database
// is built by the first process that needs it and kept: on SQLite the file bench::volumePath(N),
// on the PostgreSQL server of the PG* environment the database erp_volume_N, analysed once
// built. Both are built under another name and renamed when complete, so that a build that
// dies leaves nothing a later run would take for whole.

#include "RawRows.h"

#include <QString>

#include <memory>

class TDataModule_Library;
namespace data {
class Connection;
}

namespace volumebench {

inline const char* const kEntriesVariable = "LANCAMENTO_BENCH_ENTRIES";

// The size and engine this process was started for; throws std::runtime_error when the
// environment names none, or more than one engine.
int entriesOfRun();
Engine engineOfRun();
const char* nameOf(Engine engine);

class VolumeSession {
public:
    static VolumeSession& instance();
    ~VolumeSession();
    VolumeSession(const VolumeSession&) = delete;
    VolumeSession& operator=(const VolumeSession&) = delete;

    Engine engine() const { return engine_; }
    int entries() const { return entries_; }
    // The data module's connection ("Data_Base"), on which the windows run their statements.
    data::Connection& connection();
    // The engine's own reading on the same connection.
    RawRows raw() const { return RawRows(engine_, handle_); }

private:
    VolumeSession();
    void openSqlite();
    void openPostgres();

    Engine engine_;
    int entries_;
    void* handle_ = nullptr;
    std::unique_ptr<TDataModule_Library> module_;
};

} // namespace volumebench
