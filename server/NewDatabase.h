#pragma once

#include "NewFile.h"

#include <QString>

#include <sqlite3.h>

namespace server {

// A database file that did not exist before, shared as every file is (write-ahead log, busy
// timeout). It is built under a temporary name in the same folder and takes its own name only
// once publish() is called, so that a build that fails or is cut off never leaves a half-made
// file under the name every tool then opens. The temporary file (with its log) is removed on
// failure, and on an interrupt or termination signal.
class NewDatabase {
public:
    explicit NewDatabase(const QString& path); // throws DatabaseError on a bad or existing path
    ~NewDatabase();
    NewDatabase(const NewDatabase&) = delete;
    NewDatabase& operator=(const NewDatabase&) = delete;

    sqlite3* handle() const { return db_; }
    // Writes the log into the file, closes the finished database and gives it its name; refuses
    // when that name was taken meanwhile.
    void publish();

private:
    void discard();

    NewFile file_;
    sqlite3* db_ = nullptr;
};

} // namespace server
