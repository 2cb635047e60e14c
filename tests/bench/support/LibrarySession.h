#pragma once

#include <sqlite3.h>

class TDataModule_Library;

namespace bench {

// The library on an open connection whose server is installed, as the host hands it over: the
// demo role taken, a data module adopting the connection as the library's one. The module goes
// first, then the connection is closed.
class LibrarySession {
public:
    explicit LibrarySession(sqlite3* handle);
    ~LibrarySession();
    LibrarySession(const LibrarySession&) = delete;
    LibrarySession& operator=(const LibrarySession&) = delete;

    sqlite3* const handle;

private:
    TDataModule_Library* dm_;
};

} // namespace bench
