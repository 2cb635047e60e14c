// "Exportar..." of a grid over 100,000 rows to .xlsx and to .csv: the grid's columns and every
// row of its query through the data layer, the grid's model and the writers, against the
// baseline of stepping the same rows straight from SQLite into libxlsxwriter (or into the same
// CSV text) in the same process. Before anything is timed both sides must write the same
// worksheet (its XML, byte for byte) and the same CSV file. Run:
//   bench_ui --benchmark_filter=Export --benchmark_counters_tabular=true
// Times are thread CPU times; "ratio" is the export's time over the baseline's. "first_ms" is one
// export in a fresh process (page faults included; the median of three such processes), and
// "first_ratio" its figure over the baseline's first run.

#include <ui/DBGrid.h>
#include <ui/GridExport.h>

#include <data/Connection.h>
#include <data/DataSource.h>
#include <data/Field.h>
#include <data/Query.h>
#include <sheet/CsvWriter.h>
#include <sheet/NumberFormat.h>
#include <sqlite/SqliteConnection.h>

#include "BenchSupport.h"
#include "FirstRun.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

constexpr int kRows = 100000;

struct Rows {
    Rows()
    {
        conn.open(sqlite::openMemory());
        sqlite3_exec(handle(),
                     "CREATE TABLE t (n INTEGER, texto VARCHAR2(30), valor NUMBER, dia DATE);"
                     "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) "
                     "INSERT INTO t SELECT x, 'Lançamento nº ' || x, x * 1.25, "
                     "date('2024-01-01', '+' || (x % 366) || ' days') || ' 00:00:00' FROM c;",
                     nullptr, nullptr, nullptr);
    }
    sqlite3* handle() { return static_cast<sqlite3*>(conn.driver().nativeHandle()); }
    data::Connection conn;
};

Rows& rows()
{
    static Rows r;
    return r;
}

const char* const kPlainSql = "SELECT n, texto, valor, dia FROM t ORDER BY n";

// The grid a user exports: four columns over the query, amounts with their picture.
struct GridOverRows {
    GridOverRows()
        : grid(QStringLiteral("DBGrid1"), nullptr)
    {
        q.setConnection(&rows().conn);
        q.setSql(QStringLiteral("SELECT n \"N\", texto \"Texto\", valor \"Valor\", dia \"Dia\" FROM t ORDER BY n"));
        ds.setDataSet(&q);
        q.open();
        q.fieldByName(QStringLiteral("Valor")).setDisplayFormat(QStringLiteral(",0.00"));
        q.fieldByName(QStringLiteral("Dia")).setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
        grid.setDataSource(&ds);
        grid.addColumn(QStringLiteral("N"), QStringLiteral("N"), 50);
        grid.addColumn(QStringLiteral("Texto"), QStringLiteral("Texto"), 200);
        grid.addColumn(QStringLiteral("Valor"), QStringLiteral("Valor"), 90);
        grid.addColumn(QStringLiteral("Dia"), QStringLiteral("Dia"), 70);
        grid.applyColumns();
    }
    data::Query q;
    data::DataSource ds;
    ui::DBGrid grid;
};

// ---- the baseline: the rows stepped from SQLite and handed to the writers directly

struct RawRow {
    double n;
    QString texto;
    double valor;
    QDate dia;
};

// "YYYY-MM-DD 00:00:00" as the day it names, read by hand: Qt's parsers look up the local time
// zone for every value, which would time the machine's zone files instead of the writing.
QDate dayOf(const char* iso)
{
    return QDate(std::atoi(iso), std::atoi(iso + 5), std::atoi(iso + 8));
}

template <class Take>
void stepRows(Take take)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(rows().handle(), kPlainSql, -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        RawRow r{sqlite3_column_double(st, 0),
                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                 sqlite3_column_double(st, 2),
                 dayOf(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)))};
        take(r);
    }
    sqlite3_finalize(st);
}

// The same worksheet as the grid's export: titles in bold, the first row frozen, the widths
// and formats of the grid's columns.
void rawXlsx(const QString& path, const std::vector<sheet::Column>& columns)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(book, "Planilha1");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    // In the order of the columns, as the export adds them.
    lxw_format* general = workbook_add_format(book);
    format_set_num_format(general, "General");
    lxw_format* amount = workbook_add_format(book);
    format_set_num_format(amount, sheet::numberFormat(QStringLiteral(",0.00")).toUtf8().constData());
    lxw_format* day = workbook_add_format(book);
    format_set_num_format(day, "dd/mm/yyyy");
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const auto col = static_cast<lxw_col_t>(c);
        worksheet_set_column(ws, col, col, std::max(1.0, (columns[c].widthPixels - 5) / 7.0), nullptr);
        worksheet_write_string(ws, 0, col, columns[c].title.toUtf8().constData(), bold);
    }
    worksheet_freeze_panes(ws, 1, 0);
    lxw_row_t row = 1;
    stepRows([&](const RawRow& r) {
        worksheet_write_number(ws, row, 0, r.n, general);
        worksheet_write_string(ws, row, 1, r.texto.toUtf8().constData(), nullptr);
        worksheet_write_number(ws, row, 2, r.valor, amount);
        lxw_datetime at{r.dia.year(), r.dia.month(), r.dia.day(), 0, 0, 0};
        worksheet_write_datetime(ws, row, 3, &at, day);
        ++row;
    });
    workbook_close(book);
}

void rawCsv(const QString& path, const std::vector<sheet::Column>& columns)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray out("\xEF\xBB\xBF");
    QStringList titles;
    for (const sheet::Column& c : columns)
        titles.append(sheet::csvField(c.title, QLatin1Char(';')));
    out += titles.join(QLatin1Char(';')).toUtf8() + "\r\n";
    stepRows([&](const RawRow& r) {
        const QString line = sheet::plainNumber(r.n, QLatin1Char(',')) + QLatin1Char(';') + sheet::csvField(r.texto, QLatin1Char(';'))
                             + QLatin1Char(';') + sheet::plainNumber(r.valor, QLatin1Char(',')) + QLatin1Char(';')
                             + r.dia.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("\r\n");
        out += line.toUtf8();
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    });
    file.write(out);
}

// ---- the check that both sides wrote the same

QByteArray worksheetXml(const QString& xlsx)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
    unzip.waitForFinished(60000);
    return unzip.readAllStandardOutput();
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void requireSame(const QByteArray& exported, const QByteArray& raw, const char* what)
{
    if (exported.isEmpty() || exported != raw)
        bench::failCheck(std::string(what) + ": the export wrote " + std::to_string(exported.size()) + " bytes, the baseline "
                         + std::to_string(raw.size()) + (exported.isEmpty() ? "" : ", and they differ"));
    if (!exported.contains(QByteArrayLiteral("100000")))
        bench::failCheck(std::string(what) + ": the last row is missing");
}

bool checked = false;

void checkBothSides()
{
    if (checked)
        return;
    QTemporaryDir dir;
    GridOverRows g;
    const std::vector<sheet::Column> columns = ui::exportColumns(g.grid);
    ui::writeGrid(g.grid, dir.filePath(QStringLiteral("grid.xlsx")));
    rawXlsx(dir.filePath(QStringLiteral("raw.xlsx")), columns);
    requireSame(worksheetXml(dir.filePath(QStringLiteral("grid.xlsx"))), worksheetXml(dir.filePath(QStringLiteral("raw.xlsx"))),
                "xlsx worksheet");
    ui::writeGrid(g.grid, dir.filePath(QStringLiteral("grid.csv")));
    rawCsv(dir.filePath(QStringLiteral("raw.csv")), columns);
    requireSame(contents(dir.filePath(QStringLiteral("grid.csv"))), contents(dir.filePath(QStringLiteral("raw.csv"))), "csv");
    checked = true;
}

std::map<std::string, double> baselineSeconds;

void runBaseline(benchmark::State& state, const char* suffix, void (*write)(const QString&, const std::vector<sheet::Column>&))
{
    checkBothSides();
    QTemporaryDir dir;
    std::vector<sheet::Column> columns;
    {
        GridOverRows g;
        columns = ui::exportColumns(g.grid);
    }
    double total = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuSeconds();
        write(dir.filePath(QStringLiteral("raw.") + QLatin1String(suffix)), columns);
        const double seconds = bench::threadCpuSeconds() - start;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    baselineSeconds[suffix] = total / static_cast<double>(state.iterations());
    state.counters["rows"] = kRows;
}

// The export: every row read from the freshly opened query (as after a search), then written.
void runExport(benchmark::State& state, const char* suffix)
{
    checkBothSides();
    QTemporaryDir dir;
    double total = 0;
    for (auto _ : state) {
        GridOverRows g;
        const double start = bench::threadCpuSeconds();
        ui::writeGrid(g.grid, dir.filePath(QStringLiteral("grid.") + QLatin1String(suffix)));
        const double seconds = bench::threadCpuSeconds() - start;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (baselineSeconds.count(suffix))
        state.counters["ratio"] = total / static_cast<double>(state.iterations()) / baselineSeconds[suffix];
    state.counters["rows"] = kRows;
}

void BM_RawXlsx(benchmark::State& state)
{
    runBaseline(state, "xlsx", rawXlsx);
    bench::reportFirstRun(state, "RawXlsx");
}
void BM_ExportXlsx(benchmark::State& state)
{
    runExport(state, "xlsx");
    bench::reportFirstRun(state, "ExportXlsx", "RawXlsx");
}
void BM_RawCsv(benchmark::State& state)
{
    runBaseline(state, "csv", rawCsv);
    bench::reportFirstRun(state, "RawCsv");
}
void BM_ExportCsv(benchmark::State& state)
{
    runExport(state, "csv");
    bench::reportFirstRun(state, "ExportCsv", "RawCsv");
}

void firstRaw(bench::Stopwatch& watch, const char* suffix, void (*write)(const QString&, const std::vector<sheet::Column>&))
{
    QTemporaryDir dir;
    std::vector<sheet::Column> columns;
    {
        GridOverRows g;
        columns = ui::exportColumns(g.grid);
    }
    watch.start();
    write(dir.filePath(QStringLiteral("raw.") + QLatin1String(suffix)), columns);
    watch.stop();
}

void firstExport(bench::Stopwatch& watch, const char* suffix)
{
    QTemporaryDir dir;
    GridOverRows g;
    watch.start();
    ui::writeGrid(g.grid, dir.filePath(QStringLiteral("grid.") + QLatin1String(suffix)));
    watch.stop();
}

const bool firstRawXlsx = bench::registerFirstRun("RawXlsx", [](bench::Stopwatch& w) { firstRaw(w, "xlsx", rawXlsx); });
const bool firstExportXlsx = bench::registerFirstRun("ExportXlsx", [](bench::Stopwatch& w) { firstExport(w, "xlsx"); });
const bool firstRawCsv = bench::registerFirstRun("RawCsv", [](bench::Stopwatch& w) { firstRaw(w, "csv", rawCsv); });
const bool firstExportCsv = bench::registerFirstRun("ExportCsv", [](bench::Stopwatch& w) { firstExport(w, "csv"); });

} // namespace

BENCHMARK(BM_RawXlsx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportXlsx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawCsv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportCsv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
