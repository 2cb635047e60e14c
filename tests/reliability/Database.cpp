#include "Database.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <stdexcept>

namespace reliability {

namespace {

const QString passwordVariable = QStringLiteral("LANCAMENTO_ROLE_PASSWORD");

} // namespace

std::unique_ptr<servertest::Session> openSession(const DatabaseAddress& address, const QString& user)
{
    return std::make_unique<servertest::Session>(address.path, address.rolePassword, user);
}

void passAddress(const DatabaseAddress& address, QProcess& process, QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(passwordVariable, address.rolePassword);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    arguments.prepend(address.path);
}

DatabaseAddress addressOfThisProcess(const QString& path)
{
    const QString password = qEnvironmentVariable(passwordVariable.toLatin1().constData());
    if (password.isEmpty())
        throw std::invalid_argument("the role password is not set in the environment");
    return {path, password};
}

} // namespace reliability
