// The browser's search (the journal's entry list) on a volume database on the PostgreSQL
// server, through the data layer and the driver against the same translated statement run with
// libpq directly on the same connection. Run when LANCAMENTO_TEST_BACKENDS names postgres (the
// server of the PG* environment):
//   bench_pg_search --benchmark_counters_tabular=true
// Wall time counts: the server's work is most of either side's. "ratio" is the data layer's
// time over libpq's, each the mean of runs in this process. Both sides must list the same
// entries (same count, not zero, same sum of keys) before either is timed.

#include "ServerTestSupport.h"

#include "data/Query.h"
#include "journal/LancamentoStatements.h"
#include "postgres/PostgresTranslator.h"
#include "server/postgres/PgConnection.h"
#include "server/postgres/PgServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

using namespace servertest;

namespace {

constexpr int kEntries = 20000;

const QString& searchText()
{
    static const QString text = lancamento::sql::entries().join(QLatin1Char('\n'));
    return text;
}

data::Value parameter(const QString& name)
{
    const QString n = name.toUpper();
    if (n == QLatin1String("DATA_INICIAL"))
        return QDateTime(QDate(2023, 3, 1), QTime(0, 0), Qt::UTC);
    if (n == QLatin1String("DATA_FINAL"))
        return QDateTime(QDate(2023, 3, 31), QTime(0, 0), Qt::UTC);
    if (n == QLatin1String("EMPRESA"))
        return 1.0;
    return 0.0; // ID_FILIAL, FILTRO: every branch, no filter
}

struct Listing {
    qint64 rows = 0;
    double keys = 0;
};

// A volume database with its role's password, and a session of ANA on it.
class Volume {
public:
    Volume() : database_(Backend::Postgres), password_(randomRolePassword())
    {
        server::pg::Connection c(database_.conninfo());
        server::pg::createSchema(c);
        server::pg::buildVolume(c, kEntries);
        server::pg::setRolePassword(c, QStringLiteral("KORVA_USER"), password_);
        session_ = std::make_unique<Session>(serverPrefix() + database_.conninfo(), password_, QStringLiteral("ANA"));
        conn_ = static_cast<PGconn*>(session_->connection().driver().nativeHandle());
        const postgres::Translation t = postgres::translate(searchText());
        for (const QString& name : t.parameterNames) {
            const data::Value v = parameter(name);
            values_.push_back(v.type() == data::FieldType::DateTime ? data::Value::isoText(v.toDateTime()).toUtf8()
                                                                    : QByteArray::number(v.toNumber()));
        }
        PGresult* made = PQprepare(conn_, "bench_search", t.sql.toUtf8().constData(), 0, nullptr);
        const bool ok = PQresultStatus(made) == PGRES_COMMAND_OK;
        const std::string why = PQresultErrorMessage(made);
        PQclear(made);
        if (!ok)
            throw std::runtime_error("cannot prepare the search on the server: " + why);
    }

    Listing throughLayer()
    {
        data::Query q;
        q.setConnection(&session_->connection());
        q.setSql(searchText());
        for (const QString& name : q.params().names())
            q.paramByName(name).setValue(parameter(name));
        q.open();
        Listing l;
        for (q.first(); !q.eof(); q.next()) {
            ++l.rows;
            l.keys += q.field(1).asNumber();
        }
        return l;
    }

    Listing throughLibpq()
    {
        std::vector<const char*> values;
        for (const QByteArray& v : values_)
            values.push_back(v.constData());
        PGresult* r = PQexecPrepared(conn_, "bench_search", static_cast<int>(values.size()), values.data(), nullptr,
                                     nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            const std::string why = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error("the search failed on the server: " + why);
        }
        Listing l;
        l.rows = PQntuples(r);
        // Every cell read, as a grid reads them.
        std::size_t bytes = 0;
        for (int row = 0; row < PQntuples(r); ++row) {
            for (int column = 0; column < PQnfields(r); ++column)
                bytes += static_cast<std::size_t>(PQgetlength(r, row, column));
            l.keys += std::strtod(PQgetvalue(r, row, 1), nullptr);
        }
        benchmark::DoNotOptimize(bytes);
        PQclear(r);
        return l;
    }

private:
    testbackend::ScratchDatabase database_;
    QString password_;
    std::unique_ptr<Session> session_;
    PGconn* conn_ = nullptr;
    std::vector<QByteArray> values_;
};

Volume& volume()
{
    static Volume v;
    return v;
}

double meanSeconds(Listing (Volume::*side)(), int runs)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        (volume().*side)();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9 / runs;
}

void sameEntries()
{
    const Listing layer = volume().throughLayer();
    const Listing raw = volume().throughLibpq();
    if (layer.rows == 0 || layer.rows != raw.rows || layer.keys != raw.keys)
        throw std::runtime_error("the two sides listed different entries: " + std::to_string(layer.rows) + " and "
                                 + std::to_string(raw.rows) + " rows");
}

void BM_SearchThroughDataLayer(benchmark::State& state)
{
    try {
        sameEntries();
        const double baseline = meanSeconds(&Volume::throughLibpq, 3);
        const double layer = meanSeconds(&Volume::throughLayer, 3);
        for (auto _ : state)
            benchmark::DoNotOptimize(volume().throughLayer());
        state.counters["ratio"] = layer / baseline;
        state.counters["rows"] = static_cast<double>(volume().throughLibpq().rows);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void BM_SearchThroughLibpq(benchmark::State& state)
{
    try {
        sameEntries();
        for (auto _ : state)
            benchmark::DoNotOptimize(volume().throughLibpq());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const Backend backend : testbackend::chosen()) {
        if (backend != Backend::Postgres)
            continue;
        benchmark::RegisterBenchmark("Search/libpq", BM_SearchThroughLibpq)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Search/dataLayer", BM_SearchThroughDataLayer)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
