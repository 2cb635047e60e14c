#pragma once

#include <QString>

class QProcess;

// The writer processes of the shared-database tests: the database's location and the duration
// go on the command line, the role password into the environment (the plug-in's own setting),
// where neither the process list nor another user can read it.
namespace servertest {

class DemoDatabase;

void startWriter(QProcess& process, const QString& program, const DemoDatabase& database, int milliseconds);

// In a writer: the role password its starter gave it; throws when none was given.
QString writerRolePassword();

} // namespace servertest
