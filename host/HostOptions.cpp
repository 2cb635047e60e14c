/*
 * Turns the command line of erp-host into a checked HostOptions, and tells separately whether
 * arguments contain options meant for Qt's window system. parseOptions declares the options,
 * parses them, and then checks from the general to the particular: syntax, help, stray arguments,
 * empty file names, and finally each value. Every refusal leaves as a HostError with status 2,
 * while the help text uses the same way out with status 0. Whether files, users or companies exist
 * is not checked here.
 */
#include "HostOptions.h"

#include "HostError.h"

#include <QCommandLineParser>
#include <QDir>

QString defaultDemoDatabase()
{
    return QStringLiteral("out/demo.db");
}

QString defaultUser()
{
    return QStringLiteral("ANA");
}

HostOptions parseOptions(const QStringList& arguments, const QString& programFolder)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Stands in for the ERP's desktop host: opens the database, hands the session over to the "
        "journal-entry plug-in and opens its journal browser."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("Database file (default %1, created with the demo data when missing).")
                                    .arg(defaultDemoDatabase()),
                                QStringLiteral("file"));
    const QCommandLineOption user(QStringLiteral("user"),
                                  QStringLiteral("Database user of the session (default %1).").arg(defaultUser()),
                                  QStringLiteral("name"), defaultUser());
    const QCommandLineOption language(QStringLiteral("language"),
                                      QStringLiteral("Language: 1 Portuguese (default), 2 Spanish, 3 English."),
                                      QStringLiteral("1|2|3"), QStringLiteral("1"));
    const QCommandLineOption company(QStringLiteral("company"),
                                     QStringLiteral("Default company handed over to the plug-in: the code of a company of "
                                                    "the database (default 1)."),
                                     QStringLiteral("code"), QStringLiteral("1"));
    // Not "--plugin": QApplication takes that one for its own input plug-ins.
    const QCommandLineOption plugin(QStringLiteral("plug-in"),
                                    QStringLiteral("The plug-in (default liblancamento.so beside erp-host)."),
                                    QStringLiteral("file"));
    const QCommandLineOption modeless(QStringLiteral("modeless"),
                                      QStringLiteral("Opens the journal browser modeless."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Saves a picture of the window that opens as a PNG file, "
                                                       "then closes it."),
                                        QStringLiteral("file"));
    // The names in this help text are the ones the list of windows further down accepts; a window
    // added to one belongs in the other too.
    const QCommandLineOption screenshotWindow(
        QStringLiteral("screenshot-window"),
        QStringLiteral("With --screenshot: the window to picture, reached as a user reaches it on the demo data: "
                       "F_LancamentoDetalhe (the first entry of March 2024), F_ItemLancamento (its first item), "
                       "F_LancamentoDetalhePartidaDobrada (its double-entry dialog), "
                       "F_ProcessarContabilizacaoInconsistencia (a pair booked into the closed January), "
                       "F_ItemLancamento/contrapartida (a new item of an entry out of balance), "
                       "F_DataEstorno (the reversal of the first entry asking its day) or "
                       "F_ImportaLancamentos (a sample file listed with its findings) or "
                       "ExportDialog (the save dialog of the entries' export)."),
        QStringLiteral("name"));
    const QCommandLineOption postgres(
        QStringLiteral("postgres"),
        QStringLiteral("Runs on a PostgreSQL server instead of a file: a libpq connection string (\"\" takes the "
                       "PG* environment variables). The session's user is the connection's login role."),
        QStringLiteral("conninfo"));
    const QCommandLineOption createDemo(QStringLiteral("create-demo"),
                                        QStringLiteral("Only creates a demo database at the file, with a fresh role "
                                                       "password in the settings file beside it, and ends."),
                                        QStringLiteral("file"));
    parser.addOptions({help, db, user, language, company, plugin, modeless, screenshot, screenshotWindow, createDemo,
                       postgres});

    // The parser takes the first element for the program's name and skips it. The arguments are
    // expected without one; if nothing were put in front, the first real option would be lost.
    QStringList withProgram = arguments;
    withProgram.prepend(QStringLiteral("erp-host"));
    // parse() only reports a failure, where process() would print the message and end the program
    // itself. This way the caller decides how to show it.
    if (!parser.parse(withProgram))
        throw HostError(parser.errorText(), 2);
    // Comes before the checks of values, so "--help" together with an empty "--user" still shows
    // the help; an unknown option beside it is reported first, though.
    if (parser.isSet(help))
        throw HostError(parser.helpText(), 0);
    if (!parser.positionalArguments().isEmpty())
        throw HostError(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()), 2);

    // A file option given an empty name names no file: running on without it would quietly do
    // something else than asked (a normal run instead of creating a demo database, say).
    for (const QCommandLineOption* option : {&db, &plugin, &screenshot, &createDemo})
        if (parser.isSet(*option) && parser.value(*option).trimmed().isEmpty())
            throw HostError(QStringLiteral("--%1 needs a file name").arg(option->names().constFirst()), 2);

    HostOptions o;
    // Tells whether --db was left out, not which path is used: "--db out/demo.db" names the
    // default file and still gives false.
    o.demoDatabase = !parser.isSet(db);
    o.database = o.demoDatabase ? defaultDemoDatabase() : parser.value(db);
    o.user = parser.value(user).trimmed();
    // Keeps a default user apart from a chosen one, since "--user ANA" and no option at all give
    // the same name.
    o.userGiven = parser.isSet(user);
    // Kept as a flag of its own because an empty connection string is a valid choice, so conninfo
    // alone cannot tell whether the option was given.
    o.postgres = parser.isSet(postgres);
    o.conninfo = parser.value(postgres);
    if (o.postgres && (parser.isSet(db) || parser.isSet(createDemo)))
        throw HostError(QStringLiteral("--postgres runs on a server: --db and --create-demo name files"), 2);
    // Only a given name can be empty or blank here, as leaving the option out yields the default
    // user.
    if (o.user.isEmpty())
        throw HostError(QStringLiteral("--user needs a name"), 2);
    bool ok = false;
    // Text such as "2x" fails the conversion, while "4" converts and is stopped by the range
    // check.
    o.language = parser.value(language).toInt(&ok);
    if (!ok || o.language < 1 || o.language > 3)
        throw HostError(QStringLiteral("--language must be 1, 2 or 3"), 2);
    // Company codes are whole numbers; whether the database has the company is the host's check.
    const QString code = parser.value(company).trimmed();
    // "1.5", letters and numbers beyond 64 bits fail the conversion; "0" and "-3" convert and are
    // refused by the sign check.
    o.company = code.toLongLong(&ok);
    if (!ok || o.company <= 0)
        throw HostError(QStringLiteral("--company must be a company code, a whole number above 0 (not %1)").arg(code), 2);
    // A given path is kept as typed, so a relative one depends on the working folder; the default
    // is tied to the program's folder instead.
    o.plugin = parser.isSet(plugin) ? parser.value(plugin)
                                    : QDir(programFolder).filePath(QStringLiteral("liblancamento.so"));
    o.modeless = parser.isSet(modeless);
    // Empty when no picture was asked for; a blank file name has already been refused above.
    o.screenshot = parser.value(screenshot);
    o.screenshotWindow = parser.value(screenshotWindow);
    const QStringList windows{QStringLiteral("F_LancamentoDetalhe"), QStringLiteral("F_ItemLancamento"),
                              QStringLiteral("F_LancamentoDetalhePartidaDobrada"),
                              QStringLiteral("F_ProcessarContabilizacaoInconsistencia"),
                              QStringLiteral("F_ItemLancamento/contrapartida"), QStringLiteral("F_DataEstorno"),
                              QStringLiteral("F_ImportaLancamentos"),
                              QStringLiteral("ExportDialog")};
    // Refuses a window without a picture file as well as an unknown name. The comparison is exact,
    // so "f_dataestorno" does not match.
    if (parser.isSet(screenshotWindow) && (o.screenshot.isEmpty() || !windows.contains(o.screenshotWindow)))
        throw HostError(QStringLiteral("--screenshot-window needs --screenshot and one of: %1").arg(windows.join(QStringLiteral(", "))), 2);
    // Empty means that no demo database was requested, because an empty name given explicitly
    // never gets this far.
    o.createDemo = parser.value(createDemo);
    return o;
}

// Looks at the raw arguments without knowing which of them are values of other options. One match
// is enough, and an empty list gives false.
bool hasWindowSystemOptions(const QStringList& arguments)
{
    // The options Qt's window system and widgets read from the command line (either dash form,
    // a value after "=" or as the next argument).
    static const QStringList names{
        QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"), QStringLiteral("geometry"),
        QStringLiteral("qwindowtitle"), QStringLiteral("title"), QStringLiteral("qwindowicon"),
        QStringLiteral("icon"), QStringLiteral("reverse"), QStringLiteral("session"),
        QStringLiteral("testability"), QStringLiteral("qmljsdebugger"), QStringLiteral("display"),
        QStringLiteral("name"), QStringLiteral("visual"), QStringLiteral("ncols"),
        QStringLiteral("cmap"), QStringLiteral("nograb"), QStringLiteral("dograb"),
        QStringLiteral("sync"), QStringLiteral("style"), QStringLiteral("stylesheet"),
        QStringLiteral("widgetcount"),
    };
    for (const QString& argument : arguments) {
        // A bare "--" ends the options by convention, so what follows is not examined.
        if (argument == QLatin1String("--"))
            break;
        // Values given as a separate argument, such as "offscreen" after "-platform", are passed
        // over here; the option before them has already matched.
        if (!argument.startsWith(QLatin1Char('-')))
            continue;
        // Drops one dash or two, so "-platform" and "--platform" both become "platform".
        QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        // Cuts a value attached with "=": "platform=offscreen" becomes "platform", and a name
        // without "=" keeps its full length.
        name.truncate(name.indexOf(QLatin1Char('=')) < 0 ? name.size() : name.indexOf(QLatin1Char('=')));
        // Whole names are compared, so the host's own "plug-in" is not mistaken for Qt's "plugin".
        if (names.contains(name))
            return true;
    }
    return false;
}
