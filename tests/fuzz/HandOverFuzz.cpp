// libFuzzer entry for the hand-over rows a host writes before DBSync: each input line is a row,
// its name, value and position separated by tabs. Read as the plug-in reads them, every row
// named "*BDE*"... becomes one "key=value" parameter in position order with every "*BDE*" taken
// out of its key, the rows are gone afterwards, and the connection's parameter list gives each
// key its value.

#include <library/SessionRoutines.h>
#include <library/U_Datamodule_Library.h>
#include <server/Server.h>
#include <server/Sql.h>

#include <QApplication>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

[[noreturn]] void fault(const QString& what)
{
    std::fprintf(stderr, "hand-over fault: %s\n", what.toUtf8().constData());
    std::abort();
}

// The session of a host on an in-memory database, attached to the library's data module.
struct HostSession {
    sqlite3* db = nullptr;
    TDataModule_Library* dm = nullptr;

    HostSession()
    {
        sqlite3_open(":memory:", &db);
        server::createSchema(db);
        server::install(db, {QStringLiteral("KORVA"), 1.0});
        QString password = QStringLiteral("F");
        while (password.size() < 29)
            password += QChar(u'A' + QRandomGenerator::global()->bounded(26));
        server::setRolePassword(db, QStringLiteral("KORVA_USER"), password);
        server::sql::Statement role(db, QStringLiteral("SELECT set_role('KORVA_USER', ?1)"));
        role.bind(1, password);
        role.run();
        dm = new TDataModule_Library(nullptr);
        dm->adoptHandle(db);
        DataModule_Library = dm;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "handover_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
    static HostSession host;

    struct Row {
        QString name;
        QString value;
        double position;
    };
    std::vector<Row> rows;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    int position = 0;
    for (const QString& line : text.split(QLatin1Char('\n')).mid(0, 32)) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        // Distinct positions, so that the order the rows come back in is known.
        rows.push_back({cells.value(0), cells.value(1), static_cast<double>(cells.value(2).toInt() % 1000) * 64 + position++});
    }
    server::sql::Statement insert(host.db, QStringLiteral("INSERT INTO KORVA__KORVA_SESSION (NAME, C_VALUE, N_VALUE) VALUES (?1, ?2, ?3)"));
    for (const Row& row : rows) {
        insert.reset();
        insert.bind(1, row.name).bind(2, row.value).bind(3, row.position);
        insert.run();
    }

    const QStringList params = LeParametrosSessao();

    std::vector<const Row*> handed;
    for (const Row& row : rows)
        if (row.name.startsWith(QLatin1String("*BDE*")))
            handed.push_back(&row);
    std::sort(handed.begin(), handed.end(), [](const Row* a, const Row* b) { return a->position < b->position; });
    if (params.size() != static_cast<qsizetype>(handed.size()))
        fault(QStringLiteral("%1 parameters for %2 rows").arg(params.size()).arg(handed.size()));
    for (std::size_t i = 0; i < handed.size(); ++i) {
        const QString expected = QString(handed[i]->name).remove(QStringLiteral("*BDE*")) + QLatin1Char('=') + handed[i]->value;
        if (params.at(static_cast<qsizetype>(i)) != expected)
            fault(QStringLiteral("parameter %1 is \"%2\", not \"%3\"").arg(i).arg(params.at(static_cast<qsizetype>(i)), expected));
    }
    server::sql::Statement left(host.db, QStringLiteral("SELECT COUNT(*) FROM KORVA__KORVA_SESSION WHERE NAME LIKE '*BDE*%'"));
    if (left.step() && left.integer(0) != 0)
        fault(QStringLiteral("hand-over rows left behind"));
    server::sql::exec(host.db, QStringLiteral("DELETE FROM KORVA__KORVA_SESSION"));

    // The connection's parameters give each key its first value. A key holding "=" cannot be
    // told from its value, as in any key=value list: "A=B" with "c" reads as key "A"; such
    // lists are not checked further.
    host.dm->Database1->setParams(params);
    const bool plainKeys = std::none_of(handed.begin(), handed.end(), [](const Row* r) {
        return QString(r->name).remove(QStringLiteral("*BDE*")).contains(QLatin1Char('='));
    });
    for (const Row* row : plainKeys ? handed : std::vector<const Row*>()) {
        const QString key = QString(row->name).remove(QStringLiteral("*BDE*"));
        const auto first = std::find_if(handed.begin(), handed.end(), [&](const Row* r) {
            return QString(r->name).remove(QStringLiteral("*BDE*")).compare(key, Qt::CaseInsensitive) == 0;
        });
        if (host.dm->Database1->paramValue(key) != (*first)->value)
            fault(QStringLiteral("parameter %1 reads \"%2\"").arg(key, host.dm->Database1->paramValue(key)));
    }
    return 0;
}
