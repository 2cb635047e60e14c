#pragma once

#include <ServerTestSupport.h>

#include <QString>
#include <QStringList>

#include <memory>

// The one place that decides which database the reliability runs use and how a process
// reaches it: a demo database file, opened as the host opens it (shared log and busy timeout,
// server installed for the user, role enabled). A second engine joins here.
class QProcess;

namespace reliability {

struct DatabaseAddress {
    QString path;
    QString rolePassword;
};

// A session of the user on company 1.
std::unique_ptr<servertest::Session> openSession(const DatabaseAddress& address, const QString& user = QStringLiteral("ANA"));

// A writer process gets the file as its argument and the password in its environment (the
// plug-in's own setting), where other users cannot read it.
void passAddress(const DatabaseAddress& address, QProcess& process, QStringList& arguments);
DatabaseAddress addressOfThisProcess(const QString& path);

} // namespace reliability
