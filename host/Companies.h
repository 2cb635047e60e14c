#pragma once

#include <QList>
#include <QtGlobal>

#include <sqlite3.h>

// The companies of the ERP database erp-host opened, by code in ascending order. The host hands
// one of them over as the session's default company; any other code is refused before the
// session starts. Throws HostError when the table cannot be read.
QList<qint64> companyCodes(sqlite3* db);
