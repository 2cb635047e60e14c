/*
 * Passes the role password from a test to the writer process it starts. startWriter puts it into
 * the child's environment, and writerRolePassword, called in the child, reads the same variable
 * and throws if it is unset or empty.
 */
#include "WriterProcess.h"

#include "ServerTestSupport.h"

#include "library/Settings.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <stdexcept>

namespace servertest {

void startWriter(QProcess& process, const QString& program, const DemoDatabase& database, int milliseconds)
{
    // Copied from the parent because setProcessEnvironment replaces the child's whole environment,
    // search paths included.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(library::settings::rolePasswordVariable(), database.rolePassword());
    process.setProcessEnvironment(environment);
    process.start(program, {database.location(), QString::number(milliseconds)});
}

QString writerRolePassword()
{
    const QString password = qEnvironmentVariable(library::settings::rolePasswordVariable().toLatin1().constData());
    if (password.isEmpty())
        throw std::invalid_argument("the role password is not set in the environment");
    return password;
}

} // namespace servertest
