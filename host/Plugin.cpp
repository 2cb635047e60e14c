/*
 * Loads the shared library and resolves its exported functions into callable members, failing with
 * a HostError if a required one is absent.
 */
#include "Plugin.h"

#include "HostError.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace {

template <class Function>
Function entryPoint(void* handle, const char* name, const QString& path)
{
    void* symbol = dlsym(handle, name);
    if (!symbol)
        throw HostError(QStringLiteral("the plug-in %1 does not export %2").arg(path, QLatin1String(name)));
    return reinterpret_cast<Function>(symbol);
}

} // namespace

Plugin::Plugin(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw HostError(QStringLiteral("plug-in not found: %1").arg(path));
    // RTLD_NOW makes unresolved symbols fail here rather than in a later call; the absolute path
    // keeps dlopen from searching the library folders for a bare name.
    handle_ = dlopen(info.absoluteFilePath().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle_)
        throw HostError(QStringLiteral("cannot load the plug-in %1: %2").arg(path, QString::fromLocal8Bit(dlerror())));
    try {
        DBSync = entryPoint<DBSyncFunction>(handle_, "DBSync", path);
        Ex_F_Lancamento = entryPoint<ExFLancamentoFunction>(handle_, "Ex_F_Lancamento", path);
        LibExit = entryPoint<LibExitFunction>(handle_, "LibExit", path);
        // Looked up without entryPoint because it is optional: absence leaves null, which callers
        // must test.
        DBSyncPostgres = reinterpret_cast<DBSyncFunction>(dlsym(handle_, "DBSyncPostgres"));
    } catch (...) {
        // The destructor does not run when the constructor throws.
        dlclose(handle_);
        throw;
    }
}

Plugin::~Plugin()
{
    dlclose(handle_);
}
