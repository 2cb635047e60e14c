#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// korva-db run as a person runs it, with the role password (if any) in its environment.
namespace servertest {

struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

inline ToolRun korvaDb(const QStringList& args, const QString& rolePassword = QString(),
                       const QProcessEnvironment& extra = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KORVA_ROLE_PASSWORD"));
    if (!rolePassword.isEmpty())
        env.insert(QStringLiteral("KORVA_ROLE_PASSWORD"), rolePassword);
    env.insert(extra);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KORVA_DB_PATH), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace servertest
