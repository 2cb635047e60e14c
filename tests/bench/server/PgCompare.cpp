/*
 * Times one statement on a PostgreSQL server through the data layer and through libpq, and prints
 * the figures as a table. compare() is the path for one statement: a SideBySide is built and its
 * rows checked, the warm figures are taken in this process and the first-run figures from fresh
 * ones, and a Line is kept for printTable(). Both sides share the connection of
 * Volume::instance(), whose whereabouts the first process puts in the environment for its
 * children. A statement's first runs must be registered under the name that compare() later asks
 * for, and runMain() serves such a run before it does anything else.
 */
#include "PgCompare.h"

#include "BenchSupport.h"
#include "FirstRun.h"
#include "ServerTestSupport.h"

#include "data/Query.h"
#include "postgres/PostgresTranslator.h"
#include "server/postgres/PgConnection.h"
#include "server/postgres/PgServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace pgbench {

namespace {

// How a first run's fresh process finds the volume its parent built.
const char* const kConninfoVariable = "LANCAMENTO_BENCH_PG_VOLUME";
const char* const kPasswordVariable = "LANCAMENTO_BENCH_PG_ROLE_PASSWORD";

// The text in which a parameter goes to libpq, which gets every value as text here. Numbers keep
// up to 15 significant digits without padding, so 1.0 is sent as "1" and 0.1 as "0.1".
QByteArray engineText(const data::Value& v)
{
    switch (v.type()) {
    case data::FieldType::DateTime: return data::Value::isoText(v.toDateTime()).toUtf8();
    case data::FieldType::Integer:
    case data::FieldType::Number: return QByteArray::number(v.toNumber(), 'g', 15);
    default: return v.toText().toUtf8();
    }
}

// A cell of the data layer against the engine's text of the same cell. The data layer reads
// '' as NULL, as the program's first server did.
bool sameCell(const data::Value& ours, const PGresult* r, int row, int column)
{
    // libpq gives an empty string, not a null pointer, for a NULL cell, so reading the first
    // character is valid in both cases.
    const char* text = PQgetvalue(r, row, column);
    if (PQgetisnull(r, row, column) || *text == '\0')
        return ours.isNull();
    if (ours.isNull())
        return false;
    switch (ours.type()) {
    case data::FieldType::Integer:
    case data::FieldType::Number: {
        const double engine = std::strtod(text, nullptr);
        // The tolerance is relative for large values and absolute below 1: an engine value of
        // 20000 allows a difference of 0.00002, one of 0.5 or 0 allows 1e-9.
        return std::fabs(engine - ours.toNumber()) <= 1e-9 * std::max(1.0, std::fabs(engine));
    }
    case data::FieldType::DateTime: return data::Value::isoText(ours.toDateTime()) == QString::fromUtf8(text);
    default: return ours.toText() == QString::fromUtf8(text);
    }
}

struct Line {
    std::string title;
    Warm warm;
    First first;
};

std::vector<Line>& lines()
{
    static std::vector<Line> all;
    return all;
}

std::string figure(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string ms(double value)
{
    return figure(value, value < 10 ? 2 : 1);
}

std::string times(double ratio)
{
    return figure(ratio, 2) + "x";
}

// Prints nothing when no comparison was completed. The ratios come from the unrounded times, so
// they can differ slightly from a division of the printed cells.
void printTable()
{
    if (lines().empty())
        return;
    std::printf("<!-- table -->\n");
    std::printf("| statement | rows | libpq (ms) | data layer (ms) | data layer / libpq | libpq, fresh process (ms) |"
                " data layer, fresh process (ms) | fresh: data layer / libpq |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Line& l : lines())
        std::printf("| %s | %lld | %s | %s | %s | %s | %s | %s |\n", l.title.c_str(), static_cast<long long>(l.warm.rows),
                    ms(l.warm.libpqMs).c_str(), ms(l.warm.layerMs).c_str(), times(l.warm.layerMs / l.warm.libpqMs).c_str(),
                    ms(l.first.libpqMs).c_str(), ms(l.first.layerMs).c_str(),
                    times(l.first.layerMs / l.first.libpqMs).c_str());
    std::printf("<!-- end -->\n");
}

// The mean wall time of one run, in seconds. The side is passed as a member pointer so that both
// go through the same loop; runs must be at least 1, as it is the divisor.
double batchSeconds(SideBySide& sides, qint64 (SideBySide::*side)(), int runs)
{
    const double start = bench::wallSeconds();
    for (int i = 0; i < runs; ++i)
        benchmark::DoNotOptimize((sides.*side)());
    return (bench::wallSeconds() - start) / runs;
}

} // namespace

// Members are destroyed in reverse order, so the session must stay declared after the database for
// it to end first. In a fresh process of a first run the database stays empty, since that process
// only borrows its parent's.
struct Volume::Parts {
    std::optional<testbackend::ScratchDatabase> database;
    std::optional<servertest::Session> session;
};

Volume::Volume() : parts_(std::make_unique<Parts>())
{
    const char* conninfo = std::getenv(kConninfoVariable);
    const char* password = std::getenv(kPasswordVariable);
    // Both variables are needed to connect to an existing volume; with only one of them set, a new
    // volume is built.
    if (conninfo && password) {
        parts_->session.emplace(servertest::serverPrefix() + QString::fromUtf8(conninfo), QString::fromUtf8(password),
                                QStringLiteral("ANA"));
        return;
    }
    parts_->database.emplace(testbackend::Backend::Postgres);
    const QString secret = servertest::randomRolePassword();
    {
        // The block ends the building connection before the session opens. The role's password has
        // to be set in here, because the session below connects with it.
        server::pg::Connection c(parts_->database->conninfo());
        server::pg::createSchema(c);
        server::pg::buildVolume(c, kVolumeEntries);
        server::pg::setRolePassword(c, QStringLiteral("KORVA_USER"), secret);
        // The planner's statistics, as a server that has run for a while has them.
        c.exec(QStringLiteral("ANALYZE"));
    }
    parts_->session.emplace(servertest::serverPrefix() + parts_->database->conninfo(), secret, QStringLiteral("ANA"));
    // Only this program's own children read them; the password is the run's random one.
    qputenv(kConninfoVariable, parts_->database->conninfo().toUtf8());
    // Children inherit the environment as it is when they start, so the volume must exist before
    // the first measureFirst(). In compare() requireSameRows() sees to that.
    qputenv(kPasswordVariable, secret.toUtf8());
}

Volume::~Volume() = default;

// The volume is built on the first call, not at program start, so a run that never asks for it
// creates no database.
Volume& Volume::instance()
{
    static Volume volume;
    return volume;
}

data::Connection& Volume::connection()
{
    return parts_->session->connection();
}

// The handle is borrowed from the data layer's connection, which still owns it: callers must not
// finish it.
PGconn* Volume::handle()
{
    return static_cast<PGconn*>(connection().driver().nativeHandle());
}

// Translates once and lays the values out in the order of the translation's parameter names,
// because libpq binds by position. Names match without regard to case, so a value given for
// "WordSearch" also serves WORDSEARCH.
SideBySide::SideBySide(Statement statement) : statement_(std::move(statement))
{
    const postgres::Translation t = postgres::translate(statement_.oracle);
    translated_ = t.sql.toUtf8();
    for (const QString& name : t.parameterNames) {
        const auto it = std::find_if(statement_.parameters.begin(), statement_.parameters.end(),
                                     [&](const auto& p) { return p.first.compare(name, Qt::CaseInsensitive) == 0; });
        if (it == statement_.parameters.end())
            bench::failCheck("the statement's parameter " + name.toStdString() + " has no value");
        values_.push_back(engineText(it->second));
    }
}

SideBySide::~SideBySide()
{
    // A prepared statement lasts as long as its server session, which outlives this object, so it
    // is dropped here. An empty name means none was prepared.
    if (!preparedName_.empty())
        PQclear(PQexec(Volume::instance().handle(), ("DEALLOCATE " + preparedName_).c_str()));
}

// Makes, fills and binds a new Query on every call, so each timed run includes that cost, while
// throughLibpq() keeps its prepared statement between calls.
qint64 SideBySide::throughLayer()
{
    data::Query q;
    q.setConnection(&Volume::instance().connection());
    q.setSql(statement_.oracle);
    for (const auto& [name, value] : statement_.parameters)
        q.paramByName(name).setValue(value);
    q.open();
    q.readAll();
    return q.recordCount();
}

// The first call on an object also prepares the statement. A first run therefore includes the
// preparation, and the warm rounds do not.
qint64 SideBySide::throughLibpq()
{
    PGconn* conn = Volume::instance().handle();
    if (preparedName_.empty()) {
        // The counter is shared by all objects because their statements live on one connection,
        // where a name already in use would be refused: the first object gets bench_side_1, the
        // next bench_side_2.
        static int counter = 0;
        const std::string name = "bench_side_" + std::to_string(++counter);
        PGresult* made = PQprepare(conn, name.c_str(), translated_.constData(), 0, nullptr);
        const bool ok = PQresultStatus(made) == PGRES_COMMAND_OK;
        // The message is copied out because PQclear frees the text it points to.
        const std::string why = PQresultErrorMessage(made);
        PQclear(made);
        if (!ok)
            bench::failCheck("cannot prepare the statement on the server: " + why);
        // Set only after success, so that the destructor never deallocates a name the server does
        // not know.
        preparedName_ = name;
    }
    // The pointers refer to the buffers in values_, which must stay unchanged until the call
    // returns. The null lengths and formats mean that every parameter is text, and the final 0
    // asks for text results.
    std::vector<const char*> values;
    for (const QByteArray& v : values_)
        values.push_back(v.constData());
    PGresult* r = PQexecPrepared(conn, preparedName_.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                                 nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const std::string why = PQresultErrorMessage(r);
        PQclear(r);
        bench::failCheck("the statement failed on the server: " + why);
    }
    // Every cell read, as a grid reads them.
    std::size_t bytes = 0;
    for (int row = 0; row < PQntuples(r); ++row)
        for (int column = 0; column < PQnfields(r); ++column) {
            benchmark::DoNotOptimize(PQgetvalue(r, row, column));
            bytes += static_cast<std::size_t>(PQgetlength(r, row, column));
        }
    benchmark::DoNotOptimize(bytes);
    const qint64 rows = PQntuples(r);
    PQclear(r);
    return rows;
}

void SideBySide::requireSameRows(const std::string& name, qint64 fewest)
{
    data::Query q;
    q.setConnection(&Volume::instance().connection());
    q.setSql(statement_.oracle);
    for (const auto& [parameter, value] : statement_.parameters)
        q.paramByName(parameter).setValue(value);
    q.open();
    q.readAll();
    // Called for its side effect: it leaves preparedName_ set for the execution below, whose cells
    // are needed here and not just their count.
    throughLibpq(); // prepared
    std::vector<const char*> values;
    for (const QByteArray& v : values_)
        values.push_back(v.constData());
    PGresult* r = PQexecPrepared(Volume::instance().handle(), preparedName_.c_str(), static_cast<int>(values.size()),
                                 values.data(), nullptr, nullptr, 0);
    const int rows = PQntuples(r);
    const int columns = PQnfields(r);
    std::string fault;
    if (rows < fewest)
        fault = std::to_string(rows) + " rows, fewer than " + std::to_string(fewest);
    else if (rows != q.recordCount() || columns != q.fieldCount())
        fault = "libpq gave " + std::to_string(rows) + " rows of " + std::to_string(columns) + " columns, the data layer "
            + std::to_string(q.recordCount()) + " of " + std::to_string(q.fieldCount());
    // Only the first difference is reported, as a non-empty fault stops both loops. It also keeps
    // them from starting when the shapes differ, so every index is valid on both sides.
    for (int row = 0; fault.empty() && row < rows; ++row)
        for (int column = 0; fault.empty() && column < columns; ++column)
            if (!sameCell(q.valueAt(row, column), r, row, column))
                fault = "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) + ": libpq '"
                    + PQgetvalue(r, row, column) + "', the data layer '" + q.valueAt(row, column).toText().toStdString()
                    + "'";
    // The fault already holds copies of the cell texts, so the result can be freed before it is
    // reported.
    PQclear(r);
    if (!fault.empty())
        bench::failCheck(name + ": " + fault);
}

Warm measureWarm(SideBySide& sides)
{
    constexpr int kRounds = 7;
    constexpr double kRoundSeconds = 0.03;
    // As many runs per round as last the round's time on libpq's side, at least one.
    const double once = batchSeconds(sides, &SideBySide::throughLibpq, 1);
    // A single run of 4 ms gives 0.03 / 0.004, cut to 7 runs; one of 100 ms gives 0, raised to 1;
    // one of 10 microseconds is held at 500. The floor of 1e-6 prevents a division by zero.
    const int runs = std::clamp(static_cast<int>(kRoundSeconds / std::max(once, 1e-6)), 1, 500);
    Warm w;
    // Larger than any real time, so the first round replaces it.
    w.libpqMs = w.layerMs = 1e12;
    for (int round = 0; round < kRounds; ++round) {
        const bool libpqFirst = round % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            // Even rounds run libpq and then the layer, odd rounds the layer and then libpq, so
            // neither side always has the same place in a round.
            if ((turn == 0) == libpqFirst)
                w.libpqMs = std::min(w.libpqMs, 1e3 * batchSeconds(sides, &SideBySide::throughLibpq, runs));
            else
                w.layerMs = std::min(w.layerMs, 1e3 * batchSeconds(sides, &SideBySide::throughLayer, runs));
        }
    }
    w.rows = sides.throughLibpq();
    return w;
}

// The lambdas keep the function and not a Statement, so the statement is built only in the process
// that performs the run.
bool registerFirstRuns(const std::string& name, Statement (*statement)())
{
    bench::registerFirstRun(name + "/libpq", [statement](bench::Stopwatch& watch) {
        // Connecting, and building the SideBySide with its translation, stay outside the clock;
        // preparing the statement on the server falls inside it.
        Volume::instance();
        SideBySide sides(statement());
        watch.start();
        const qint64 rows = sides.throughLibpq();
        watch.stop();
        if (rows == 0)
            bench::failCheck("the first run read no rows");
    });
    bench::registerFirstRun(name + "/layer", [statement](bench::Stopwatch& watch) {
        Volume::instance();
        SideBySide sides(statement());
        watch.start();
        const qint64 rows = sides.throughLayer();
        watch.stop();
        if (rows == 0)
            bench::failCheck("the first run read no rows");
    });
    return true;
}

First measureFirst(const std::string& name)
{
    First f;
    f.libpqMs = 1e3 * bench::firstRun(name + "/libpq", bench::Clock::Wall).wallSeconds;
    f.layerMs = 1e3 * bench::firstRun(name + "/layer", bench::Clock::Wall).wallSeconds;
    return f;
}

// The rows are checked first, which also builds the volume and prepares the statement before
// anything is timed.
void compare(benchmark::State& state, const std::string& name, const char* title, Statement (*statement)(),
             qint64 fewest)
{
    SideBySide sides(statement());
    sides.requireSameRows(name, fewest);
    const Warm warm = measureWarm(sides);
    First first;
    try {
        first = measureFirst(name);
    } catch (const std::exception& e) {
        // A failed first run marks only this benchmark as failed and adds no line to the table;
        // the remaining benchmarks still run.
        state.SkipWithError(e.what());
        return;
    }
    // The loop does no work of its own: it hands over the layer's warm time in seconds, so the
    // benchmark has to be registered with UseManualTime.
    for (auto _ : state)
        state.SetIterationTime(warm.layerMs / 1e3);
    state.counters["rows"] = static_cast<double>(warm.rows);
    state.counters["libpq_ms"] = warm.libpqMs;
    state.counters["layer_ms"] = warm.layerMs;
    state.counters["ratio"] = warm.layerMs / warm.libpqMs;
    state.counters["first_libpq_ms"] = first.libpqMs;
    state.counters["first_layer_ms"] = first.layerMs;
    state.counters["first_ratio"] = first.layerMs / first.libpqMs;
    state.SetLabel(title);
    lines().push_back({title, warm, first});
}

int runMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int exitCode = 0;
    // Comes before the backend choice and the benchmark library's own start, so a process started
    // for a first run does that run alone and leaves with its exit code.
    if (bench::runFirstRunIfAsked(argc, argv, exitCode))
        return exitCode;
    const std::vector<testbackend::Backend> chosen = testbackend::chosen();
    if (std::find(chosen.begin(), chosen.end(), testbackend::Backend::Postgres) == chosen.end()) {
        std::fprintf(stderr, "LANCAMENTO_TEST_BACKENDS names no postgres: nothing to measure\n");
        // Leaving postgres out is a valid choice and not a failure, hence the zero.
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printTable();
    benchmark::Shutdown();
    return 0;
}

} // namespace pgbench
