/*
 * Turns the arguments of the user command into one call that adds or disables a login on a
 * PostgreSQL server. Malformed arguments print the usage and give exit code 2, while a missing or
 * mismatched password is thrown as a DatabaseError. For an added user the order is options,
 * password, connection, so that input refused on the way never reaches the server. Prompts and
 * messages go to stderr.
 */
#include "UserCommand.h"

#include "postgres/PgConnection.h"
#include "postgres/PgServer.h"

#include "data/DatabaseError.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace server {

namespace {

const char* const passwordVariable = "KORVA_LOGIN_PASSWORD";

// Returns the exit code for wrong arguments, so that callers can end with return usage().
int usage()
{
    std::fputs("usage:\n"
               "  korva-db user add --postgres CONNINFO NAME [--full-name TEXT] [--companies N,N...]\n"
               "                    [--deny insert,update,delete]\n"
               "  korva-db user disable --postgres CONNINFO NAME\n"
               "The password comes from KORVA_LOGIN_PASSWORD or is asked on the terminal.\n",
               stderr);
    return 2;
}

// Echo off while the password is typed, back on however the reading ends.
class HiddenInput {
public:
    HiddenInput()
    {
        // Fails when standard input is no terminal; active_ then stays false and the destructor
        // restores nothing.
        if (tcgetattr(STDIN_FILENO, &saved_) != 0)
            return;
        termios quiet = saved_;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // TCSAFLUSH also drops what was typed but not yet read, so keys pressed before the prompt
        // do not end up in the password.
        active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~HiddenInput()
    {
        if (active_)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

QString ask(const QString& prompt)
{
    std::fprintf(stderr, "%s", prompt.toLocal8Bit().constData());
    std::fflush(stderr);
    std::string line;
    {
        // The inner scope ends right after the reading, so echo is back before anything else is
        // printed.
        HiddenInput hidden;
        std::getline(std::cin, line);
    }
    // The Enter key was not echoed either, so the cursor is moved to a new line here.
    std::fputc('\n', stderr);
    return QString::fromLocal8Bit(line.c_str());
}

QString newPassword(const QString& name)
{
    const QString given = qEnvironmentVariable(passwordVariable);
    // A variable that is set but empty counts as not set.
    if (!given.isEmpty())
        return given;
    if (!isatty(STDIN_FILENO))
        throw data::DatabaseError(QStringLiteral("no password for %1: set %2 or run on a terminal").arg(name, QLatin1String(passwordVariable)));
    const QString first = ask(QStringLiteral("Password for %1: ").arg(name));
    // End of input also arrives here as an empty line.
    if (first.isEmpty())
        throw data::DatabaseError(QStringLiteral("no password given for %1").arg(name));
    if (ask(QStringLiteral("The same password again: ")) != first)
        throw data::DatabaseError(QStringLiteral("the passwords differ; nothing was changed"));
    return first;
}

void say(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

} // namespace

int runUserCommand(const QStringList& arguments)
{
    QStringList args = arguments;
    // The shortest valid form has four parts: action, --postgres, connection string and name.
    if (args.size() < 4 || args.at(1) != QLatin1String("--postgres"))
        return usage();
    const QString action = args.takeFirst();
    args.removeFirst();
    const QString conninfo = args.takeFirst();
    const QString name = args.takeFirst();

    if (action == QLatin1String("disable")) {
        if (!args.isEmpty())
            return usage();
        pg::Connection c(conninfo);
        const int ended = pg::disableUser(c, name);
        say(QStringLiteral("user %1 disabled; %2 open session(s) ended").arg(name).arg(ended));
        return 0;
    }
    if (action != QLatin1String("add"))
        return usage();
    pg::Account account;
    account.name = name;
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        // Each option takes a value, so a trailing option without one is refused.
        if (args.isEmpty())
            return usage();
        const QString value = args.takeFirst();
        if (option == QLatin1String("--full-name")) {
            account.fullName = value;
        } else if (option == QLatin1String("--companies")) {
            // Empty parts are dropped: "1,,2" gives the two companies 1 and 2. A repeated option
            // replaces the earlier list.
            account.companies = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (option == QLatin1String("--deny")) {
            // Rights add up, also over repeated options: "insert,delete" sets noInsert and
            // noDelete and leaves noUpdate as it was. One unknown word refuses the whole command.
            for (const QString& right : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                if (right == QLatin1String("insert"))
                    account.noInsert = true;
                else if (right == QLatin1String("update"))
                    account.noUpdate = true;
                else if (right == QLatin1String("delete"))
                    account.noDelete = true;
                else
                    return usage();
            }
        } else {
            return usage();
        }
    }
    // Asked only once all options are accepted, and before connecting, so no connection stays open
    // while someone types.
    const QString password = newPassword(name);
    pg::Connection c(conninfo);
    pg::addUser(c, account, password);
    say(QStringLiteral("user %1 added").arg(name));
    return 0;
}

} // namespace server
