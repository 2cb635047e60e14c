// libFuzzer entry for the filter builder's criteria clause: rows of typed criteria (one row a
// line, its five cells conector, campo, operador, valor1, valor2 separated by tabs) become the
// clause lines of a statement over a main query of a text, a number and a date column. Whatever
// is typed, the statement the builder writes may only filter the main query: the engine's
// authorizer sees it read nothing but the main query's table, call no function but those the
// builder writes, and reach the condition that follows the clause (a value that commented out
// or closed the rest of the statement would hide it).

#include <CriteriaClause.h>
#include <QueryMarkers.h>

#include <data/Connection.h>
#include <data/DatabaseError.h>
#include <data/Query.h>
#include <sqlite/SqliteConnection.h>

#include <QApplication>

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

struct Seen {
    bool sentinel = false;
    std::string refused;
};

int authorize(void* context, int action, const char* a, const char* b, const char*, const char*)
{
    auto& seen = *static_cast<Seen*>(context);
    const std::string first = QString::fromUtf8(a ? a : "").toLower().toStdString();
    switch (action) {
    case SQLITE_SELECT:
        return SQLITE_OK;
    case SQLITE_READ:
        if (first == "t")
            return SQLITE_OK;
        if (first == "sentinela") {
            seen.sentinel = true;
            return SQLITE_OK;
        }
        break;
    case SQLITE_FUNCTION: {
        // The functions of the literals and operators the builder writes (a text value's "/*" is
        // split over a concatenation).
        static const std::set<std::string> written{"ora_to_date", "ora_neg", "ora_convert_like", "ora_value", "like",
                                                   "ora_concat"};
        if (written.count(b ? b : ""))
            return SQLITE_OK;
        break;
    }
    default:
        break;
    }
    seen.refused = "action " + std::to_string(action) + " " + first + " " + (b ? b : "");
    return SQLITE_DENY;
}

struct Fixture {
    data::Connection connection;
    data::Query main;
    sqlite3* db = nullptr;

    Fixture()
    {
        auto driver = sqlite::openMemory();
        db = static_cast<sqlite3*>(driver->nativeHandle());
        connection.open(std::move(driver));
        sqlite3_exec(db,
                     "CREATE TABLE t (texto VARCHAR2(40), numero NUMBER, data DATE);"
                     "CREATE TABLE sentinela (x NUMBER); INSERT INTO sentinela VALUES (1);"
                     "CREATE TABLE segredo (x NUMBER);",
                     nullptr, nullptr, nullptr);
        main.setConnection(&connection);
        main.setSql(base());
        main.open();
    }
    static QStringList base()
    {
        return {QStringLiteral("SELECT * FROM (SELECT TEXTO \"Texto\", NUMERO \"Número\", DATA \"Data\" FROM T)")};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "criteria_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
    static Fixture f;

    std::vector<criteria::Criterion> rows;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        rows.push_back({cells.value(0), cells.value(1), cells.value(2), cells.value(3), cells.value(4)});
        if (rows.size() > 16)
            break;
    }
    std::optional<QStringList> clause;
    try {
        clause = criteria::clauseLines(rows, f.main);
    } catch (const criteria::InvalidDate&) {
        return 0;
    } catch (const data::DatabaseError&) {
        return 0; // a field the main query does not have
    }
    if (!clause || clause->isEmpty())
        return 0;

    QStringList lines = Fixture::base();
    lines << markers::whereMarker() << QStringLiteral("WHERE ") << *clause << QStringLiteral("AND EXISTS (SELECT 1 FROM SENTINELA)");
    sqlite3* db = f.db;
    Seen seen;
    sqlite3_set_authorizer(db, authorize, &seen);
    data::Query q;
    q.setConnection(&f.connection);
    q.setSql(lines);
    try {
        q.open();
    } catch (const data::DatabaseError&) {
        // A statement the engine refuses to run does nothing; one it refused for the authorizer is a fault.
    }
    sqlite3_set_authorizer(db, nullptr, nullptr);
    if (!seen.refused.empty() || (q.isActive() && !seen.sentinel)) {
        std::fprintf(stderr, "the clause did more than filter (%s):\n%s\n", seen.refused.c_str(),
                     lines.join(QLatin1Char('\n')).toUtf8().constData());
        std::abort();
    }
    return 0;
}
