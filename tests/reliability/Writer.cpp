// A user's process posting journal entries into a shared database file through the editors'
// save (see Posting.h), reporting every key it draws and every save it begins and commits on
// standard output, one line each, written out before the next step.
//
//   reliability_writer                 posts until it is killed
//   reliability_writer MILLISECONDS    prints "ready", waits for a line on standard input,
//                                      posts for that long and prints "done rounds N failed M"
//   reliability_writer --log-in-again  posts until it is killed; when the server is lost (its
//                                      connection is dead), prints "lost", logs in again as
//                                      soon as a server takes it, prints "login" and goes on
//
// The database comes in LANCAMENTO_RELIABILITY_DATABASE (a file, or a server's connection
// string, see Database.h), the role password in LANCAMENTO_ROLE_PASSWORD. A save that fails prints "fail" (and the
// error on standard error): nothing of it may be in the database. Status 0 when no save failed.

#include "Database.h"
#include "Posting.h"

#include <library/U_Datamodule_Library.h>
#include <ui/MessageBox.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

// A session with the library's data module on it and the poster using both, as a user has them
// from the login on.
struct Login {
    explicit Login(const reliability::DatabaseAddress& address, const reliability::Poster::Report& say)
        : session(reliability::openSession(address))
    {
        reliability::adoptSession(dm, *session);
        DataModule_Library = &dm;
        poster = std::make_unique<reliability::Poster>(QDate(2024, 6, 14), say);
    }
    ~Login()
    {
        poster.reset();
        DataModule_Library = nullptr;
    }
    Login(const Login&) = delete;
    Login& operator=(const Login&) = delete;

    // Whether the server still answers on the session's connection: a save that failed on a
    // live connection was refused, one on a dead connection may have been committed or not.
    bool alive()
    {
        try {
            session->value(QStringLiteral("SELECT 1 N FROM DUAL"));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    std::unique_ptr<servertest::Session> session;
    TDataModule_Library dm{nullptr};
    std::unique_ptr<reliability::Poster> poster;
};

// Logs in again until a server takes the login (while the standby is not yet promoted, none
// does) or a minute has passed.
std::unique_ptr<Login> logInAgain(const reliability::DatabaseAddress& address, const reliability::Poster::Report& say)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        try {
            return std::make_unique<Login>(address, say);
        } catch (const std::exception& e) {
            if (clock.hasExpired(60'000))
                throw;
            QThread::msleep(50);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const bool again = args.removeAll(QStringLiteral("--log-in-again")) != 0;
    if (args.size() > 2 || (again && args.size() > 1)) {
        std::fputs("usage: reliability_writer [MILLISECONDS | --log-in-again]\n", stderr);
        return 2;
    }
    const auto say = [](const QString& line) {
        std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
        std::fflush(stdout);
    };
    // No one answers a box in this process: a refusal goes to standard error and fails the save
    // that raised it, instead of waiting on the screen.
    ui::setMessageHook([](const ui::Message& m) {
        std::fprintf(stderr, "message: %s\n", m.text.toUtf8().constData());
        return static_cast<int>(ui::mrOk);
    });
    try {
        const reliability::DatabaseAddress address = reliability::addressOfThisProcess();
        auto login = std::make_unique<Login>(address, say);

        const bool timed = args.size() == 2;
        qint64 duration = -1;
        if (timed) {
            duration = args.at(1).toLongLong();
            say(QStringLiteral("ready"));
            std::string go;
            std::getline(std::cin, go);
        }
        int rounds = 0;
        int failed = 0;
        QElapsedTimer timer;
        timer.start();
        while (!timed || !timer.hasExpired(duration)) {
            try {
                login->poster->round();
                ++rounds;
            } catch (const std::exception& e) {
                if (again && !login->alive()) {
                    say(QStringLiteral("lost"));
                    std::fprintf(stderr, "round %d: %s\n", rounds + failed + 1, e.what());
                    login.reset();
                    login = logInAgain(address, say);
                    say(QStringLiteral("login"));
                    continue;
                }
                if (!timed)
                    throw;
                ++failed;
                say(QStringLiteral("fail"));
                std::fprintf(stderr, "round %d: %s\n", rounds + failed, e.what());
            }
        }
        say(QStringLiteral("done rounds %1 failed %2").arg(rounds).arg(failed));
        login->dm.disconnect();
        return failed == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
}
