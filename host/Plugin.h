#pragma once

#include <library/LancamentoPlugin.h>

#include <QString>

// The journal-entry plug-in, loaded into this process. It stays mapped after it is released
// (RTLD_NODELETE): Qt may still hold a pointer into its code, and a later load gets a fresh
// start-up from DBSync.
class Plugin {
public:
    explicit Plugin(const QString& path); // throws HostError
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    DBSyncFunction DBSync = nullptr;
    // The same for a PGconn*; null for a plug-in that predates the PostgreSQL form.
    DBSyncFunction DBSyncPostgres = nullptr;
    ExFLancamentoFunction Ex_F_Lancamento = nullptr;
    LibExitFunction LibExit = nullptr;

private:
    void* handle_ = nullptr;
};
