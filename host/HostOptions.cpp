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
                                     QStringLiteral("Default company handed over to the plug-in (default 1)."),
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
    const QCommandLineOption createDemo(QStringLiteral("create-demo"),
                                        QStringLiteral("Only creates a demo database at the file, with a fresh role "
                                                       "password in the settings file beside it, and ends."),
                                        QStringLiteral("file"));
    parser.addOptions({help, db, user, language, company, plugin, modeless, screenshot, createDemo});

    QStringList withProgram = arguments;
    withProgram.prepend(QStringLiteral("erp-host"));
    if (!parser.parse(withProgram))
        throw HostError(parser.errorText(), 2);
    if (parser.isSet(help))
        throw HostError(parser.helpText(), 0);
    if (!parser.positionalArguments().isEmpty())
        throw HostError(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()), 2);

    HostOptions o;
    o.demoDatabase = !parser.isSet(db);
    o.database = o.demoDatabase ? defaultDemoDatabase() : parser.value(db);
    o.user = parser.value(user).trimmed();
    if (o.user.isEmpty())
        throw HostError(QStringLiteral("--user needs a name"), 2);
    bool ok = false;
    o.language = parser.value(language).toInt(&ok);
    if (!ok || o.language < 1 || o.language > 3)
        throw HostError(QStringLiteral("--language must be 1, 2 or 3"), 2);
    o.company = parser.value(company).toDouble(&ok);
    if (!ok || o.company <= 0)
        throw HostError(QStringLiteral("--company must be a company code above 0"), 2);
    o.plugin = parser.isSet(plugin) ? parser.value(plugin)
                                    : QDir(programFolder).filePath(QStringLiteral("liblancamento.so"));
    o.modeless = parser.isSet(modeless);
    o.screenshot = parser.value(screenshot);
    o.createDemo = parser.value(createDemo);
    return o;
}
