#pragma once

#include <QString>
#include <QtGlobal>
#include <QStringList>

// What erp-host was asked to do.
struct HostOptions {
    QString database;              // the database file
    bool demoDatabase = false;     // no --db given: the demo database, created when missing
    QString user;                  // the session's database user
    bool userGiven = false;        // --user was on the command line
    bool postgres = false;         // --postgres: a PostgreSQL server instead of a file
    QString conninfo;              // its libpq connection string (empty: the PG* environment)
    int language = 1;              // 1 Portuguese, 2 Spanish, 3 English
    qint64 company = 1;            // the default company handed over to the plug-in
    QString plugin;                // path of liblancamento.so
    bool modeless = false;
    QString screenshot;            // save a picture of the window that opens, then close it
    QString screenshotWindow;      // the window to go to before the picture (none: the first)
    QString createDemo;            // only create this demo database (and its settings file)

    // Only the journal browser needs a display; creating a demo database does not.
    bool opensWindow() const { return createDemo.isEmpty(); }
};

QString defaultDemoDatabase(); // "out/demo.db", relative to the working folder
QString defaultUser();         // "ANA", a demo user with every right and company

// Parses the command line (without the program name). Throws HostError with status 2 on a
// bad option; HostError with status 0 and the help text for --help.
HostOptions parseOptions(const QStringList& arguments, const QString& programFolder);

// Whether the arguments carry options of Qt's window system (-platform, -style, ...). The
// application object for windows takes those off the command line; until it exists they are
// not erp-host's to judge.
bool hasWindowSystemOptions(const QStringList& arguments);
