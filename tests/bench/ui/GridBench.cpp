// A grid over a 100,000-row query: showing it and scrolling from the first to the last page,
// against the baseline of reading the same cells straight from the query.

#include <ui/DBGrid.h>

#include <data/Connection.h>
#include <data/DataSource.h>
#include <data/Field.h>
#include <data/Query.h>
#include <sqlite/SqliteConnection.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include <sqlite3.h>

namespace {

struct Rows {
    Rows()
    {
        conn.open(sqlite::openMemory());
        sqlite3_exec(static_cast<sqlite3*>(conn.driver().nativeHandle()),
                     "CREATE TABLE t (n INTEGER, texto VARCHAR2(20), valor NUMBER);"
                     "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) "
                     "INSERT INTO t SELECT x, 'Linha ' || x, x * 1.5 FROM c;",
                     nullptr, nullptr, nullptr);
        q.setConnection(&conn);
        q.setSql(QStringLiteral("SELECT n \"N\", texto \"Texto\", valor \"Valor\" FROM t"));
        ds.setDataSet(&q);
        q.open();
        q.fieldByName(QStringLiteral("Valor")).setDisplayFormat(QStringLiteral(",0.00"));
    }
    data::Connection conn;
    data::Query q;
    data::DataSource ds;
};

Rows& rows()
{
    static Rows r;
    return r;
}

constexpr int pageRows = 30;

// Baseline: the display texts of the cells of the first and the last page, read directly.
void BM_ReadPagesDirectly(benchmark::State& state)
{
    data::Query& q = rows().q;
    for (auto _ : state) {
        for (int start : {0, q.recordCount() - pageRows})
            for (int r = start; r < start + pageRows; ++r)
                for (int c = 0; c < q.fieldCount(); ++c)
                    benchmark::DoNotOptimize(q.field(c).displayTextOf(q.valueAt(r, c)));
    }
}
BENCHMARK(BM_ReadPagesDirectly)->Unit(benchmark::kMillisecond);

// The grid: created on the open query, shown, painted, scrolled to the end and painted again.
void BM_GridShowAndScroll(benchmark::State& state)
{
    for (auto _ : state) {
        ui::DBGrid grid(QStringLiteral("DBGrid1"), nullptr);
        grid.resize(600, pageRows * 20);
        grid.setDataSource(&rows().ds);
        grid.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(grid.grab());
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
        benchmark::DoNotOptimize(grid.grab());
    }
}
BENCHMARK(BM_GridShowAndScroll)->Unit(benchmark::kMillisecond);

} // namespace
