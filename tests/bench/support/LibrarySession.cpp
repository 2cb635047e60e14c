/*
 * Publishes the data module through the global DataModule_Library only once it has adopted the
 * connection, and clears that global before deleting the module.
 */
#include "LibrarySession.h"

#include "DemoRole.h"

#include "library/U_Datamodule_Library.h"

namespace bench {

LibrarySession::LibrarySession(sqlite3* h)
    : handle(h)
{
    takeDemoRole(handle);
    dm_ = new TDataModule_Library(nullptr);
    dm_->adoptHandle(handle);
    DataModule_Library = dm_;
}

LibrarySession::~LibrarySession()
{
    DataModule_Library = nullptr;
    delete dm_;
    sqlite3_close_v2(handle);
}

} // namespace bench
