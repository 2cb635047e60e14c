// "&Localiza" of the journal browser over a year of the volume database: the entries, the
// items of the focused entry and the period's totals (three statements through the data layer
// into the grids' models), against raw SQLite stepping the same translated statements in the
// same process. Both sides must list the same entries and items and the same totals before
// anything is timed.

#include "journal/LancamentoStatements.h"
#include "journal/U_Lancamento.h"
#include "data/Field.h"
#include "data/Query.h"
#include "library/U_Datamodule_Library.h"
#include "server/Server.h"
#include "server/Sql.h"
#include "sqlite/Translation.h"
#include "ui/DateEdit.h"
#include "ui/DataControls.h"
#include "ui/GridView.h"

#include "BenchSupport.h"
#include "FirstRun.h"
#include "VolumeDatabase.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <chrono>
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

QString randomPassword()
{
    QString password = QStringLiteral("P");
    while (password.size() < 29)
        password += QString::number(QRandomGenerator::global()->bounded(10));
    return password;
}

// A session on the volume file as the host gives it to the plug-in: server installed, role on,
// handed to the library's data module.
struct Session {
    Session()
    {
        buildVolumeOnce();
        sqlite3_open_v2(QFile::encodeName(volumePath()).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
        server::install(handle, {QStringLiteral("KORVA"), 1.0});
        const QString password = randomPassword();
        server::setRolePassword(handle, QStringLiteral("KORVA_USER"), password);
        server::sql::Statement role(handle, QStringLiteral("SELECT set_role('KORVA_USER', ?1)"));
        role.bind(1, password);
        role.run();
        dm = new TDataModule_Library(nullptr);
        dm->adoptHandle(handle);
        DataModule_Library = dm;
    }
    ~Session()
    {
        DataModule_Library = nullptr;
        delete dm;
        sqlite3_close_v2(handle);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    sqlite3* handle = nullptr;
    TDataModule_Library* dm = nullptr;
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

    // The search, then the entries view painting its rows.
    void run()
    {
        browser_->B_LocalizaClick(browser_->B_Localiza);
        browser_->cxGrid1DBTVLancamento->viewport()->repaint();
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
    const Listing expected = raw.run();
    const Listing shown = browser.listing();
    if (!(expected == shown))
        bench::failCheck("raw SQLite lists " + describe(expected) + " but the browser shows " + describe(shown));
    if (shown.entries.size() < 1000 || shown.items.empty() || shown.totals.at(1) == 0)
        bench::failCheck("the year lists too little to measure: " + describe(shown));
    checked = true;
}

double rawSeconds = 0;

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
    state.counters["entries"] = static_cast<double>(rows);
    bench::reportFirstRun(state, "LocalizaRaw");
}

void LocalizaBrowser(benchmark::State& state)
{
    requireSameListing();
    BrowserSearch search;
    double firstRow = 0;
    const double start = bench::threadCpuSeconds();
    for (auto _ : state) {
        const auto begun = std::chrono::steady_clock::now();
        search.run();
        firstRow = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
    }
    if (rawSeconds > 0)
        state.counters["ratio"] = secondsSince(start, state.iterations()) / rawSeconds;
    // The entries view paints its first rows once the search has filled the three lists.
    state.counters["first_row_painted_ms"] = firstRow;
    bench::reportFirstRun(state, "LocalizaBrowser", "LocalizaRaw");
}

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
    watch.stop();
});

} // namespace

BENCHMARK(LocalizaRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(LocalizaBrowser)->Unit(benchmark::kMillisecond);
