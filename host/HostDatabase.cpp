#include "HostDatabase.h"

#include "DemoSettings.h"
#include "HostError.h"

#include <library/Settings.h>
#include <server/DatabaseFile.h>
#include <server/NewDatabase.h>
#include <server/Server.h>
#include <server/Sql.h>

#include <data/DatabaseError.h>
#include <data/RolePasswordRule.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString engineText(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Another user held the file locked for longer than the busy timeout: the file is fine, the
// moment is not.
HostError busy(const QString& path, const QString& reason)
{
    return HostError(QStringLiteral("the database %1 is busy: another user is writing to it; try again in a moment (%2)")
                         .arg(path, reason));
}

// A failed step of the session in one sentence: busy when another user held the lock beyond
// the timeout, else what failed with the engine's text.
HostError failure(const QString& path, const data::DatabaseError& e, const QString& what)
{
    if (server::isBusy(e.engineCode()))
        return busy(path, e.engineText());
    return HostError(what + QStringLiteral(": ") + e.text());
}

} // namespace

void HostDatabase::createDemo(const QString& path)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw HostError(QStringLiteral("cannot create the folder of the demo database %1").arg(path));
    try {
        // Built under a temporary name beside the target, which it takes only when complete: a
        // run cut off half-way leaves no half demo that every later run would refuse.
        server::NewDatabase file(info.absoluteFilePath());
        sqlite3* db = file.handle();
        server::createSchema(db);
        // The demo's entries are created by the ERP's owner account, as `korva-db demo` does.
        server::install(db, {QStringLiteral("KORVA"), 1.0});
        server::loadDemo(db);
        // A fresh password per demo database, kept beside it: no password is written in the
        // code, and erp-host finds it without being told. The settings go first, so that a
        // demo under its name always has them.
        const QString password = demo::newRolePassword();
        server::setRolePassword(db, QStringLiteral("KORVA_USER"), password);
        demo::writeSettings(info.absoluteFilePath(), password);
        file.publish();
    } catch (const data::DatabaseError& e) {
        throw HostError(QStringLiteral("cannot create the demo database %1: %2").arg(path, e.text()));
    }
}

HostDatabase::HostDatabase(const QString& path)
    : path_(path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw HostError(QStringLiteral("database file not found: %1").arg(path));
    if (info.isDir())
        throw HostError(QStringLiteral("%1 is a folder, not a database file").arg(path));
    if (!info.isFile() || !info.isReadable())
        throw HostError(QStringLiteral("cannot read the database file %1").arg(path));
    // The engine would take an empty file for a new, empty database.
    if (info.size() == 0)
        throw HostError(QStringLiteral("%1 is an empty file, not an ERP database").arg(path));
    if (sqlite3_open_v2(info.absoluteFilePath().toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        const QString reason = db_ ? engineText(db_) : QStringLiteral("out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        throw HostError(QStringLiteral("cannot open the database file %1: %2").arg(path, reason));
    }
    // Shared with other users before anything reads it; the session installed later may not
    // change these settings.
    int rc = SQLITE_OK;
    QString reason;
    try {
        server::shareFile(db_);
    } catch (const data::DatabaseError& e) {
        rc = e.engineCode();
        reason = e.engineText();
    }
    // A file that is no database, or a database without the ERP's tables, fails here.
    if (rc == SQLITE_OK) {
        sqlite3_stmt* probe = nullptr;
        rc = sqlite3_prepare_v2(db_, "SELECT 1 FROM KORVA__USUARIO LIMIT 1", -1, &probe, nullptr);
        sqlite3_finalize(probe);
        if (rc != SQLITE_OK) {
            rc = sqlite3_extended_errcode(db_);
            reason = engineText(db_);
        }
    }
    if (rc != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        if (server::isBusy(rc))
            throw busy(path, reason);
        throw HostError(QStringLiteral("cannot read the database file %1 as an ERP database: %2").arg(path, reason));
    }
}

HostDatabase::~HostDatabase()
{
    if (db_)
        sqlite3_close_v2(db_);
}

bool HostDatabase::hasUser(const QString& user) const
{
    server::sql::Statement st(db_, QStringLiteral("SELECT 1 FROM KORVA__USUARIO WHERE USERNAME = ?1"));
    st.bind(1, user.trimmed().toUpper());
    return st.step();
}

QStringList HostDatabase::users() const
{
    server::sql::Statement st(db_, QStringLiteral("SELECT USERNAME FROM KORVA__USUARIO ORDER BY USERNAME"));
    QStringList names;
    while (st.step())
        names << st.text(0);
    return names;
}

void HostDatabase::logOn(const QString& user, double company, const QString& rolePassword)
{
    if (rolePassword.isEmpty())
        throw HostError(QStringLiteral("no role password is configured: set %1, or role_password in the section "
                                       "[database] of %2 beside the plug-in (a demo database that erp-host created keeps its own "
                                       "beside it)")
                            .arg(library::settings::rolePasswordVariable(), library::settings::settingsFileName()));
    if (!data::isValidRolePassword(rolePassword))
        throw HostError(QStringLiteral("the configured role password is not 29 capital letters and digits"));
    try {
        server::install(db_, {user, company});
        // The password travels as a parameter; the server keeps it out of its error texts.
        server::sql::Statement role(db_, QStringLiteral("SELECT set_role('KORVA_USER', ?1)"));
        role.bind(1, rolePassword);
        role.run();
    } catch (const data::DatabaseError& e) {
        throw failure(path_, e, QStringLiteral("cannot start the session of %1").arg(user));
    }
}

void HostDatabase::writeHandOver(const QList<QPair<QString, QString>>& parameters)
{
    try {
        server::sql::Statement st(db_,
                                  QStringLiteral("INSERT INTO KORVA__KORVA_SESSION (NAME, C_VALUE, N_VALUE) VALUES (?1, ?2, ?3)"));
        int position = 0;
        for (const auto& [key, value] : parameters) {
            st.reset();
            st.bind(1, QStringLiteral("*BDE*") + key).bind(2, value).bind(3, ++position);
            st.run();
        }
    } catch (const data::DatabaseError& e) {
        throw failure(path_, e, QStringLiteral("cannot write the hand-over rows"));
    }
}

bool HostDatabase::close()
{
    if (!db_)
        return true;
    const bool clean = sqlite3_close(db_) == SQLITE_OK;
    if (!clean)
        sqlite3_close_v2(db_);
    db_ = nullptr;
    return clean;
}
