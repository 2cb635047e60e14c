#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <sqlite3.h>

// The host's side of the database: the file it opens as the ERP's session, the server objects
// installed on that connection for the session's user, and the hand-over rows for the
// plug-in. Every failure is a HostError with a sentence for the user.
class HostDatabase {
public:
    // Creates a demo database at `path` (the schema and the demo data set) whose role has a
    // fresh password, kept in the demo settings file beside it; a failure leaves no file behind.
    static void createDemo(const QString& path);

    // Opens an existing database file for reading and writing, shared with other users: the
    // write-ahead log and a busy timeout, set here on the handle the plug-in adopts. A file
    // another user holds locked beyond the timeout is reported busy.
    explicit HostDatabase(const QString& path);
    ~HostDatabase();
    HostDatabase(const HostDatabase&) = delete;
    HostDatabase& operator=(const HostDatabase&) = delete;

    sqlite3* handle() const { return db_; }

    bool hasUser(const QString& user) const;
    QStringList users() const;

    // Starts the ERP session of `user` on this connection with `company` as its current
    // company, and enables the role KORVA_USER with the configured password.
    void logOn(const QString& user, double company, const QString& rolePassword);

    // Writes one hand-over row per parameter: name "*BDE*" + key, the value, the position.
    void writeHandOver(const QList<QPair<QString, QString>>& parameters);

    // Closes the connection. False when statements were still open on it (somebody forgot to
    // finalise them); the connection is closed anyway.
    bool close();

private:
    QString path_;
    sqlite3* db_ = nullptr;
};
