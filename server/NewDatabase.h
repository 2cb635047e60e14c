#pragma once

#include <QString>

#include <sqlite3.h>

namespace server {

// A database file that did not exist before: created on construction, closed on destruction,
// and removed again unless keep() was called, so that a failed build leaves no half file.
class NewDatabase {
public:
    explicit NewDatabase(const QString& path); // throws DatabaseError on a bad or existing path
    ~NewDatabase();
    NewDatabase(const NewDatabase&) = delete;
    NewDatabase& operator=(const NewDatabase&) = delete;

    sqlite3* handle() const { return db_; }
    void keep() { keep_ = true; }

private:
    QString path_;
    sqlite3* db_ = nullptr;
    bool keep_ = false;
};

} // namespace server
