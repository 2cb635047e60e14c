#pragma once

#include <QString>

namespace server {

// Copies the ERP database `source` into the new file `destination` through the engine's online
// backup: one consistent snapshot of everything committed, taken while other users go on
// writing (under the write-ahead log readers never wait for them). The copy is checked whole
// (PRAGMA integrity_check) before it takes its name, and is complete on its own. Throws
// DatabaseError.
void backupFile(const QString& source, const QString& destination);

} // namespace server
