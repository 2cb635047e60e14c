#pragma once

#include <QString>

#include <sqlite3.h>

namespace server {

// A database file that did not exist before: created on construction (already shared: write-
// ahead log, busy timeout), closed on destruction, and removed again with its log unless
// keep() was called, so that a failed build leaves no half file.
class NewDatabase {
public:
    explicit NewDatabase(const QString& path); // throws DatabaseError on a bad or existing path
    ~NewDatabase();
    NewDatabase(const NewDatabase&) = delete;
    NewDatabase& operator=(const NewDatabase&) = delete;

    sqlite3* handle() const { return db_; }
    // Writes the log into the file, so that the file alone is complete, and keeps it.
    void keep();

private:
    // Closes the handle and removes the file with whatever the engine kept beside it.
    void removeFiles();

    QString path_;
    sqlite3* db_ = nullptr;
    bool keep_ = false;
};

} // namespace server
