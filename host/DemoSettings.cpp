/*
 * Makes, stores and reads back the role password of a demo database. The file's path is derived
 * from the database's path both when writing and when reading, so the two always meet at the same
 * file.
 */
#include "DemoSettings.h"

#include "HostError.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>

namespace demo {

namespace {

QString passwordKey()
{
    return QStringLiteral("database/role_password");
}

} // namespace

QString settingsFile(const QString& database)
{
    // Only the last suffix is replaced: "demo.v2.db" gives "demo.v2.ini".
    const QFileInfo info(database);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".ini"));
}

QString newRolePassword()
{
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QString all = letters + QStringLiteral("0123456789");
    // The system generator draws from the operating system's secure source, and bounded(n) gives 0
    // to n - 1, a valid index.
    QRandomGenerator* random = QRandomGenerator::system();
    QString password(letters.at(random->bounded(letters.size())));
    while (password.size() < 29)
        password += all.at(random->bounded(all.size()));
    return password;
}

void writeSettings(const QString& database, const QString& rolePassword)
{
    const QString path = settingsFile(database);
    // Made private before the password goes in, so it is never in a file others can read.
    QFile file(path);
    // The chain stops at the first step that fails, so the password is not written unless the
    // permissions were set.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && file.write(QByteArrayLiteral("[database]\nrole_password=") + rolePassword.toLatin1() + '\n') > 0
        && file.flush();
    if (!written) {
        file.close();
        QFile::remove(path);
        throw HostError(QStringLiteral("cannot write the demo settings file %1").arg(path));
    }
}

QString rolePassword(const QString& database)
{
    const QString path = settingsFile(database);
    if (!QFileInfo::exists(path))
        return QString();
    // The key's part before the slash is the section, matching the [database] line that
    // writeSettings puts down.
    return QSettings(path, QSettings::IniFormat).value(passwordKey()).toString();
}

} // namespace demo
