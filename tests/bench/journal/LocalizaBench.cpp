// "&Localiza" of the journal browser over a year of the volume database: the entries, the
// items of the focused entry and the period's totals (three statements through the data layer
// into the grids' models), against raw SQLite stepping the same translated statements in the
// same process. Both sides must list the same entries and items and the same totals before
// anything is timed.

#include "journal/LancamentoStatements.h"
#include "journal/U_Lancamento.h"
#include "data/Field.h"
#include "data/Query.h"
#include "server/Server.h"
#include "server/Sql.h"
#include "sqlite/Functions.h"
#include "sqlite/Translation.h"
#include "ui/DateEdit.h"
#include "ui/DataControls.h"
#include "ui/GridView.h"

#include "BenchSupport.h"
#include "LibrarySession.h"
#include "FirstRun.h"
#include "VolumeDatabase.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const QDate kFrom(2023, 1, 1);
const QDate kTo(2023, 12, 31);

using bench::buildVolumeOnce;
using bench::volumePath;

// A session on the volume file as the host gives it to the plug-in: server installed, role on,
// handed to the library's data module.
struct Session {
    Session()
        : library(open())
        , handle(library.handle)
    {
    }
    static sqlite3* open()
    {
        buildVolumeOnce();
        sqlite3* h = nullptr;
        sqlite3_open_v2(QFile::encodeName(volumePath()).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        server::install(h, {QStringLiteral("KORVA"), 1.0});
        return h;
    }

    bench::LibrarySession library;
    sqlite3* handle;
};

Session& session()
{
    static Session s;
    return s;
}

// What a search shows: the entries in order, the focused entry's items, the totals in cents.
struct Listing {
    std::vector<long long> entries;
    std::vector<long long> items;
    std::vector<long long> totals;
    bool operator==(const Listing&) const = default;
};

std::string describe(const Listing& l)
{
    return std::to_string(l.entries.size()) + " entries (first " + (l.entries.empty() ? "none" : std::to_string(l.entries[0]))
           + "), " + std::to_string(l.items.size()) + " items, totals "
           + (l.totals.empty() ? "none" : std::to_string(l.totals[0]) + "/" + std::to_string(l.totals[1]));
}

long long cents(double v)
{
    return std::llround(v * 100);
}

// ---- the raw side: the translated statements stepped by hand, every column read

class RawStatement {
public:
    RawStatement(sqlite3* db, const QStringList& oracle)
        : translation_(sqlite::translate(oracle.join(QLatin1Char('\n'))))
    {
        const QByteArray sql = translation_.sql.toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~RawStatement() { sqlite3_finalize(st_); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    // Binds each parameter by its name (case ignored): numbers as numbers, days as stored text.
    void bind(const std::map<QString, double>& numbers, const std::map<QString, QDate>& days)
    {
        for (int i = 0; i < translation_.parameterNames.size(); ++i) {
            const QString name = translation_.parameterNames.at(i).toUpper();
            if (const auto n = numbers.find(name); n != numbers.end())
                sqlite3_bind_double(st_, i + 1, n->second);
            else if (const auto d = days.find(name); d != days.end())
                sqlite3_bind_text(st_, i + 1, (d->second.toString(Qt::ISODate) + QStringLiteral(" 00:00:00")).toUtf8().constData(),
                                  -1, SQLITE_TRANSIENT);
            else
                throw std::logic_error("no value for " + name.toStdString());
        }
    }
    // Steps every row, reading every column as the data layer's fetch does; `take` keeps what
    // the check needs.
    template <class Take>
    void run(Take take)
    {
        const int columns = sqlite3_column_count(st_);
        while (sqlite3_step(st_) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st_, c));
            take(st_);
        }
        sqlite3_reset(st_);
    }

private:
    sqlite::Translation translation_;
    sqlite3_stmt* st_ = nullptr;
};

class RawSearch {
public:
    explicit RawSearch(sqlite3* db)
        : entries_(db, lancamento::sql::entries())
        , items_(db, lancamento::sql::items())
        , totals_(db, lancamento::sql::periodTotals())
    {
        const std::map<QString, QDate> days{{QStringLiteral("DATA_INICIAL"), kFrom}, {QStringLiteral("DATA_FINAL"), kTo}};
        entries_.bind({{QStringLiteral("EMPRESA"), 1}, {QStringLiteral("ID_FILIAL"), 0}, {QStringLiteral("FILTRO"), 0}}, days);
        totals_.bind({{QStringLiteral("EMPRESA"), 1}, {QStringLiteral("ID_FILIAL"), 0}}, days);
    }

    Listing run()
    {
        Listing l;
        entries_.run([&](sqlite3_stmt* st) { l.entries.push_back(sqlite3_column_int64(st, 1)); });
        if (!l.entries.empty()) {
            items_.bind({{QStringLiteral("ID_LANCAMENTO_CONTABIL"), static_cast<double>(l.entries.front())}}, {});
            items_.run([&](sqlite3_stmt* st) { l.items.push_back(sqlite3_column_int64(st, 0)); });
        }
        totals_.run([&](sqlite3_stmt* st) {
            l.totals = {cents(sqlite3_column_double(st, 0)), cents(sqlite3_column_double(st, 1))};
        });
        return l;
    }

private:
    RawStatement entries_;
    RawStatement items_;
    RawStatement totals_;
};

// ---- Qt's side: QSqlQueryModel on Qt's SQLite plug-in runs the same translated entries
// statement with the same values, shown in a table view

class QtSearch {
public:
    QtSearch()
        : translation_(sqlite::translate(lancamento::sql::entries().join(QLatin1Char('\n'))))
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("localiza"));
        db_.setDatabaseName(volumePath());
        if (!db_.open())
            throw std::runtime_error(db_.lastError().text().toStdString());
        // The translated text calls the driver's functions: they are registered on Qt's handle.
        const QVariant handle = db_.driver()->handle();
        sqlite::registerFunctions(*static_cast<sqlite3* const*>(handle.data()));
    }
    ~QtSearch()
    {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("localiza"));
    }
    QtSearch(const QtSearch&) = delete;
    QtSearch& operator=(const QtSearch&) = delete;

    // The statement run and its first screen painted.
    std::unique_ptr<QSqlQueryModel> run()
    {
        // Qt's plug-in counts a numbered placeholder once per occurrence, the engine once: the
        // values are written into the text instead, as literals of the types bound elsewhere.
        const std::map<QString, QString> values{
            {QStringLiteral("EMPRESA"), QStringLiteral("1.0")}, {QStringLiteral("ID_FILIAL"), QStringLiteral("0.0")},
            {QStringLiteral("FILTRO"), QStringLiteral("0.0")},
            {QStringLiteral("DATA_INICIAL"), QLatin1Char('\'') + kFrom.toString(Qt::ISODate) + QStringLiteral(" 00:00:00'")},
            {QStringLiteral("DATA_FINAL"), QLatin1Char('\'') + kTo.toString(Qt::ISODate) + QStringLiteral(" 00:00:00'")}};
        std::map<int, QString> literals;
        for (int i = 0; i < translation_.parameterNames.size(); ++i)
            literals[i + 1] = values.at(translation_.parameterNames.at(i).toUpper());
        for (const auto& [index, text] : translation_.hiddenValues)
            literals[index] = QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        QString sql = translation_.sql;
        // Highest numbers first, so that ?1 does not take the start of ?12.
        for (auto it = literals.rbegin(); it != literals.rend(); ++it)
            sql.replace(QStringLiteral("?%1").arg(it->first), it->second);
        QSqlQuery query(db_);
        if (!query.exec(sql))
            throw std::runtime_error(query.lastError().text().toStdString());
        auto model = std::make_unique<QSqlQueryModel>();
        model->setQuery(std::move(query));
        view_.setModel(model.get());
        view_.viewport()->repaint();
        return model;
    }

    void show()
    {
        view_.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view_.resize(1000, 700);
        view_.show();
    }

private:
    sqlite::Translation translation_;
    QSqlDatabase db_;
    QTableView view_;
};

// ---- the measured side: the browser's own "&Localiza"

class BrowserSearch {
public:
    BrowserSearch()
        : browser_(new TF_Lancamento(nullptr))
    {
        browser_->show();
        QCoreApplication::processEvents();
        browser_->cxDateEdit2->setDate(kFrom);
        browser_->cxDateEdit1->setDate(kTo);
        // As a user does: the focus leaves the company list (whose leave handler puts the
        // company's first branch in the branch list), then "<Todas>" is chosen.
        browser_->setActiveControl(browser_->DBLookupComboBox2);
        browser_->DBLookupComboBox2->setKeyValue(0.0);
    }
    ~BrowserSearch() { browser_->free(); }
    BrowserSearch(const BrowserSearch&) = delete;
    BrowserSearch& operator=(const BrowserSearch&) = delete;

    // The search, then the entries view painting its first rows.
    void run()
    {
        browser_->B_LocalizaClick(browser_->B_Localiza);
        browser_->cxGrid1DBTVLancamento->viewport()->repaint();
    }
    // The window's events run until the entries grid has read every row and the period's
    // totals are in, as a user waiting for the search would let them; returns how many event
    // rounds that took.
    int finish()
    {
        int rounds = 0;
        while (browser_->MainTable->reading() || !browser_->Q_Diferenca->isActive()) {
            QCoreApplication::processEvents();
            ++rounds;
        }
        return rounds;
    }

    Listing listing() const
    {
        Listing l;
        data::Query& entries = *browser_->MainTable;
        const int key = entries.fieldByName(QStringLiteral("ID_LANCAMENTO_CONTABIL")).index();
        for (int r = 0; r < entries.recordCount(); ++r)
            l.entries.push_back(entries.valueAt(r, key).toInteger());
        data::Query& items = *browser_->Q_Lancamento;
        for (int r = 0; r < items.recordCount(); ++r)
            l.items.push_back(items.valueAt(r, 0).toInteger());
        data::Query& totals = *browser_->Q_Diferenca;
        l.totals = {cents(totals.field(0).asNumber()), cents(totals.field(1).asNumber())};
        return l;
    }

    TF_Lancamento* browser() const { return browser_; }

private:
    TF_Lancamento* browser_;
};

// Both sides must show the same thing, and there must be something to show.
void requireSameListing()
{
    static bool checked = false;
    if (checked)
        return;
    RawSearch raw(session().handle);
    BrowserSearch browser;
    browser.run();
    browser.finish();
    const Listing expected = raw.run();
    const Listing shown = browser.listing();
    if (!(expected == shown))
        bench::failCheck("raw SQLite lists " + describe(expected) + " but the browser shows " + describe(shown));
    if (shown.entries.size() < 1000 || shown.items.empty() || shown.totals.at(1) == 0)
        bench::failCheck("the year lists too little to measure: " + describe(shown));
    QtSearch qt;
    auto model = qt.run();
    while (model->canFetchMore())
        model->fetchMore();
    if (static_cast<std::size_t>(model->rowCount()) != expected.entries.size()
        || model->data(model->index(0, 1)).toLongLong() != expected.entries.front())
        bench::failCheck("QSqlQueryModel lists " + std::to_string(model->rowCount()) + " entries, raw SQLite " +
                         std::to_string(expected.entries.size()));
    checked = true;
}

double rawSeconds = 0;

// The figures of the closing table.
struct Figures {
    double rawMs = 0, browserMs = 0, firstRowMs = 0, firstRowCpuMs = 0, qtFirstPaintMs = 0;
    double entries = 0;
    int rounds = 0;
} figures;

double secondsSince(double start, benchmark::IterationCount iterations)
{
    return iterations ? (bench::threadCpuSeconds() - start) / static_cast<double>(iterations) : 0.0;
}

void LocalizaRaw(benchmark::State& state)
{
    requireSameListing();
    RawSearch raw(session().handle);
    std::size_t rows = 0;
    const double start = bench::threadCpuSeconds();
    for (auto _ : state)
        rows = raw.run().entries.size();
    rawSeconds = secondsSince(start, state.iterations());
    figures.rawMs = rawSeconds * 1e3;
    figures.entries = static_cast<double>(rows);
    state.counters["entries"] = static_cast<double>(rows);
    bench::reportFirstRun(state, "LocalizaRaw");
}

void LocalizaBrowser(benchmark::State& state)
{
    requireSameListing();
    BrowserSearch search;
    double firstRow = 0;
    double firstRowCpu = 1e9;
    int rounds = 0;
    const double start = bench::threadCpuSeconds();
    for (auto _ : state) {
        const auto begun = std::chrono::steady_clock::now();
        const double cpu = bench::threadCpuSeconds();
        search.run();
        firstRowCpu = std::min(firstRowCpu, bench::threadCpuSeconds() - cpu);
        firstRow = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
        // The rest of the entries arrive between events; the search's work includes them.
        rounds = search.finish();
    }
    figures.browserMs = secondsSince(start, state.iterations()) * 1e3;
    figures.firstRowMs = firstRow;
    figures.firstRowCpuMs = firstRowCpu * 1e3;
    figures.rounds = rounds;
    if (rawSeconds > 0)
        state.counters["ratio"] = secondsSince(start, state.iterations()) / rawSeconds;
    // The entries view paints its first rows once the search has read the first entries and
    // the focused entry's items; the period's totals and the rest of the entries arrive in
    // `event_rounds` rounds of events while the window keeps painting.
    state.counters["first_row_painted_ms"] = firstRow;
    state.counters["first_row_cpu_ms"] = firstRowCpu * 1e3;
    state.counters["event_rounds"] = rounds;
    bench::reportFirstRun(state, "LocalizaBrowser", "LocalizaRaw");
}

// The first screen of the same entries through QSqlQueryModel: what the browser's first painted
// row is set against.
void LocalizaQtModel(benchmark::State& state)
{
    requireSameListing();
    QtSearch qt;
    qt.show();
    qt.run(); // the widgets' first-time set-up is no part of the figure
    double best = 1e9;
    for (auto _ : state) {
        const double cpu = bench::threadCpuSeconds();
        auto model = qt.run();
        best = std::min(best, bench::threadCpuSeconds() - cpu);
    }
    state.counters["first_paint_cpu_ms"] = best * 1e3;
    figures.qtFirstPaintMs = best * 1e3;
}

void printTable()
{
    if (figures.browserMs <= 0)
        return;
    std::printf("\n<!-- table -->\n");
    std::printf("| journal browser, \"&Localiza\" over a year | entries | raw SQLite, the three statements (ms) | browser, every row read (ms) | browser / raw | first row painted, wall (ms) | first row painted, CPU (ms) | QSqlQueryModel first paint of the entries (ms) | first row / QSqlQueryModel | slices between events |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    std::printf("| 2023, all branches | %.0f | %.0f | %.0f | %.2fx | %.0f | %.0f | %.0f | %.2fx | %d |\n", figures.entries, figures.rawMs,
                figures.browserMs, figures.browserMs / figures.rawMs, figures.firstRowMs, figures.firstRowCpuMs,
                figures.qtFirstPaintMs, figures.qtFirstPaintMs > 0 ? figures.firstRowCpuMs / figures.qtFirstPaintMs : 0.0,
                figures.rounds);
    std::printf("<!-- end -->\n");
    std::fflush(stdout);
}

const bool tableRegistered = bench::registerReport(printTable);

const bool firstRawRegistered = bench::registerFirstRun("LocalizaRaw", [](bench::Stopwatch& watch) {
    RawSearch raw(session().handle);
    watch.start();
    benchmark::DoNotOptimize(raw.run());
    watch.stop();
});

const bool firstBrowserRegistered = bench::registerFirstRun("LocalizaBrowser", [](bench::Stopwatch& watch) {
    session();
    BrowserSearch search;
    watch.start();
    search.run();
    search.finish();
    watch.stop();
});

} // namespace

BENCHMARK(LocalizaRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(LocalizaBrowser)->Unit(benchmark::kMillisecond);
BENCHMARK(LocalizaQtModel)->Unit(benchmark::kMillisecond)->Iterations(5);
