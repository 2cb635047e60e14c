#pragma once

#include <QString>

namespace server {

// A file that did not exist before, written under a hidden temporary name in the same folder
// (".NAME.XXXXXXXX.incomplete") and given its own name only by publish(), so that work that
// fails or is cut off never leaves a half-made file under the name every tool then trusts. The
// temporary file, with what an engine keeps beside it ("-journal", "-wal", "-shm"), is removed
// unless published: on failure, and on an interrupt or termination signal.
class NewFile {
public:
    // Throws DatabaseError on an empty path, an existing file or a missing or read-only folder;
    // `noun` names the file in those messages ("database", "backup").
    NewFile(const QString& path, const QString& noun);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    const QString& path() const { return path_; }
    // Where to write meanwhile.
    const QString& building() const { return building_; }
    // Gives the finished file its name; refuses when that name was taken meanwhile (and then
    // removes the temporary file).
    void publish();
    void discard();

private:
    QString path_;
    QString noun_;
    QString building_;
};

} // namespace server
