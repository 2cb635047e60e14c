// A user's process posting journal entries into a shared database file through the editors'
// save (see Posting.h), reporting every key it draws and every save it begins and commits on
// standard output, one line each, written out before the next step.
//
//   reliability_writer                 posts until it is killed
//   reliability_writer MILLISECONDS    prints "ready", waits for a line on standard input,
//                                      posts for that long and prints "done rounds N failed M"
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

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 2) {
        std::fputs("usage: reliability_writer [MILLISECONDS]\n", stderr);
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
        auto session = reliability::openSession(reliability::addressOfThisProcess());
        TDataModule_Library dm(nullptr);
        reliability::adoptSession(dm, *session);
        DataModule_Library = &dm;
        reliability::Poster poster(QDate(2024, 6, 14), say);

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
                poster.round();
                ++rounds;
            } catch (const std::exception& e) {
                if (!timed)
                    throw;
                ++failed;
                say(QStringLiteral("fail"));
                std::fprintf(stderr, "round %d: %s\n", rounds + failed, e.what());
            }
        }
        say(QStringLiteral("done rounds %1 failed %2").arg(rounds).arg(failed));
        dm.disconnect();
        return failed == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
}
