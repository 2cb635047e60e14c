#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <dlfcn.h>

namespace library::settings {

QString rolePasswordVariable()
{
    return QStringLiteral("LANCAMENTO_ROLE_PASSWORD");
}

QString settingsFileName()
{
    return QStringLiteral("lancamento.ini");
}

QString moduleFolder()
{
    // The address of this function lies in the binary that holds this code, which is the
    // plug-in when the host loaded it.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&moduleFolder), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

QString rolePassword(const QString& folder)
{
    const QByteArray name = rolePasswordVariable().toLatin1();
    if (qEnvironmentVariableIsSet(name.constData()))
        return qEnvironmentVariable(name.constData());
    if (folder.isEmpty())
        return QString();
    const QString path = QDir(folder).filePath(settingsFileName());
    if (!QFileInfo::exists(path))
        return QString();
    QSettings file(path, QSettings::IniFormat);
    return file.value(QStringLiteral("database/role_password")).toString();
}

} // namespace library::settings
