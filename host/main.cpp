// erp-host: the stand-in for the ERP's desktop host. It opens the database as the ERP's
// session of one user, writes the hand-over rows, loads the journal-entry plug-in and calls
// its three exported functions in the order the plug-in's contract asks for.

#include "Companies.h"
#include "DemoSettings.h"
#include "HostDatabase.h"
#include "HostError.h"
#include "HostOptions.h"
#include "PgHostDatabase.h"
#include "Plugin.h"
#include "WindowCapture.h"

#include <library/Settings.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

void say(const QString& line)
{
    std::fprintf(stderr, "erp-host: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

bool anyWindowVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->testAttribute(Qt::WA_DontShowOnScreen))
            return true;
    return false;
}

// A modeless browser returns at once: the host keeps its event loop running until the
// plug-in's last window has been closed.
void runUntilWindowsClose(QApplication& app)
{
    QTimer watch;
    watch.setInterval(200);
    QObject::connect(&watch, &QTimer::timeout, &app, [&app] {
        if (!anyWindowVisible())
            app.quit();
    });
    watch.start();
    app.exec();
}

// The role password: the setting the plug-in reads (environment, then lancamento.ini beside the
// plug-in), except that a demo database erp-host created brings its own, which the environment
// alone overrides.
QString rolePassword(const HostOptions& o)
{
    if (qEnvironmentVariableIsSet(library::settings::rolePasswordVariable().toLatin1().constData()))
        return library::settings::rolePassword();
    const QString own = demo::rolePassword(o.database);
    return own.isEmpty() ? library::settings::rolePassword(QFileInfo(o.plugin).absolutePath()) : own;
}

int createDemo(const HostOptions& o)
{
    if (QFileInfo::exists(o.createDemo))
        throw HostError(QStringLiteral("the file %1 exists already").arg(o.createDemo));
    HostDatabase::createDemo(o.createDemo);
    say(QStringLiteral("created the demo database %1").arg(o.createDemo));
    return 0;
}

// The default company must be one of the database: the plug-in and the server take the code
// handed over as it is.
void requireCompany(const QList<qint64>& codes, const QString& database, const HostOptions& o)
{
    if (codes.contains(o.company))
        return;
    QStringList listed;
    for (const qint64 code : codes)
        listed << QString::number(code);
    throw HostError(QStringLiteral("unknown company %1 (companies of %2: %3)")
                        .arg(QString::number(o.company), database, listed.join(QStringLiteral(", "))));
}

QList<QPair<QString, QString>> handOver(const HostOptions& o, const QString& server, const QString& user)
{
    return {
        {QStringLiteral("SERVER NAME"), server},
        {QStringLiteral("USER NAME"), user},
        {QStringLiteral("LANGUAGE"), QString::number(o.language)},
        {QStringLiteral("DEFAULT COMPANY"), QString::number(o.company)},
    };
}

// Loads the plug-in, hands it the connection through `sync` and opens the browser; the
// picture, when asked for, is taken on the way. Returns the run's status.
int runPlugin(QApplication& app, const HostOptions& o, void* handle, bool postgres)
{
    int status = 0;
    Plugin plugin(o.plugin);
    if (postgres && !plugin.DBSyncPostgres)
        throw HostError(QStringLiteral("the plug-in %1 cannot run on PostgreSQL (it has no DBSyncPostgres)").arg(o.plugin));
    std::unique_ptr<WindowCapture> capture;
    if (!o.screenshot.isEmpty())
        capture = std::make_unique<WindowCapture>(o.screenshot, o.screenshotWindow);

    if ((postgres ? plugin.DBSyncPostgres : plugin.DBSync)(0, handle, 0) != 0) {
        plugin.LibExit();
        throw HostError(QStringLiteral("the plug-in could not attach to the database (its reason is above)"));
    }
    plugin.Ex_F_Lancamento(0, !o.modeless);
    if (o.modeless)
        runUntilWindowsClose(app);
    if (capture) {
        if (capture->saved()) {
            say(QStringLiteral("saved a picture of %1 to %2").arg(capture->windowName(), o.screenshot));
        } else {
            say(QStringLiteral("no window was captured"));
            status = 1;
        }
    }
    plugin.LibExit();
    return status;
}

// On a PostgreSQL server the session's user is the login role; the role is enabled before the
// ERP's tables can be read at all.
int runPostgres(QApplication& app, const HostOptions& o)
{
    PgHostDatabase db(o.conninfo);
    if (o.userGiven && o.user.toUpper() != db.user())
        throw HostError(QStringLiteral("with --postgres the session's user is the connection's login role (%1), not %2")
                            .arg(db.user(), o.user.toUpper()));
    const QString password = qEnvironmentVariableIsSet(library::settings::rolePasswordVariable().toLatin1().constData())
        ? library::settings::rolePassword()
        : library::settings::rolePassword(QFileInfo(o.plugin).absolutePath());
    db.logOn(static_cast<double>(o.company), password);
    if (!db.hasUser(db.user()))
        throw HostError(QStringLiteral("the login role %1 is no user of the ERP on %2").arg(db.user(), db.description()));
    requireCompany(db.companyCodes(), db.description(), o);
    db.writeHandOver(handOver(o, db.description(), db.user()));
    return runPlugin(app, o, db.handle(), true);
}

int run(QApplication& app, const HostOptions& o)
{
    if (o.postgres)
        return runPostgres(app, o);
    if (o.demoDatabase && !QFileInfo::exists(o.database)) {
        HostDatabase::createDemo(o.database);
        say(QStringLiteral("created the demo database %1").arg(o.database));
    }
    HostDatabase db(o.database);
    if (!db.hasUser(o.user))
        throw HostError(QStringLiteral("unknown user %1 (users of %2: %3)")
                            .arg(o.user.toUpper(), o.database, db.users().join(QStringLiteral(", "))));
    requireCompany(companyCodes(db.handle()), o.database, o);
    db.logOn(o.user, static_cast<double>(o.company), rolePassword(o));
    db.writeHandOver(handOver(o, QFileInfo(o.database).absoluteFilePath(), o.user.toUpper()));

    int status = runPlugin(app, o, db.handle(), false);
    if (!db.close()) {
        say(QStringLiteral("the plug-in left statements open on the host's connection"));
        status = 1;
    }
    return status;
}

// Runs one command of erp-host and turns its failure into the line and status its user sees.
template <typename Command>
int guarded(Command&& command)
{
    try {
        return command();
    } catch (const HostError& e) {
        if (e.status() == 0) {
            std::fputs(e.what(), stdout);
            return 0;
        }
        say(QString::fromStdString(e.what()));
        return e.status();
    } catch (const std::exception& e) {
        say(QString::fromUtf8(e.what()));
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Only the journal browser needs a display. The options are read, and what opens no window
    // (the help, a bad option, creating a demo database) runs, under an application object
    // without one; options of Qt's window system are left to the one with windows.
    {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("erp-host"));
        const QStringList arguments = QCoreApplication::arguments().mid(1);
        if (!hasWindowSystemOptions(arguments)) {
            bool opensWindow = false;
            const int status = guarded([&] {
                const HostOptions o = parseOptions(arguments, QCoreApplication::applicationDirPath());
                opensWindow = o.opensWindow();
                return opensWindow ? 0 : createDemo(o);
            });
            if (!opensWindow)
                return status;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("erp-host"));
    return guarded([&] {
        const HostOptions o = parseOptions(QCoreApplication::arguments().mid(1), QCoreApplication::applicationDirPath());
        return o.opensWindow() ? run(app, o) : createDemo(o);
    });
}
