#pragma once

#include <QStringList>

namespace server {

// `korva-db user add --postgres CONNINFO NAME [--full-name TEXT] [--companies N,N...]
// [--deny insert,update,delete]` and `korva-db user disable --postgres CONNINFO NAME`: an
// accountant's account on a PostgreSQL server. The new login's password comes from
// KORVA_LOGIN_PASSWORD or, without it, is asked twice on the terminal without echo; never from
// the command line. Returns the process exit code.
int runUserCommand(const QStringList& args);

} // namespace server
