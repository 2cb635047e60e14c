// "Importar lançamentos..." on a file of 100,000 items (50,000 balanced entries of two items):
// reading and checking the file, and writing it in one transaction through the data layer,
// against raw SQLite stepping the same translated insert statements with the same values in
// one transaction. Both sides must write the same items and amounts before anything is timed.

#include "journal/ImportaLancamentos.h"
#include "journal/LancamentoStatements.h"
#include "data/Connection.h"
#include "server/Server.h"
#include "server/Sql.h"
#include "sqlite/Translation.h"

#include "BenchSupport.h"
#include "LibrarySession.h"
#include "FirstRun.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

// Times the import of a generated file, first reading and checking it, then writing it through the
// data layer and through hand-bound SQLite inserts. arquivo builds the text once, leVerifica turns
// it into the checked Arquivo, and grava or rawWrite stores that in the session's database.
// requireSameWrites runs before the timed loops and compares what the two writers left. After each
// write Session::forget removes the new rows, so the next one starts from the demo data. The mean
// times collect in figures, from which printTable makes the closing table; the first-run functions
// at the end measure apart from these loops.
constexpr int kEntries = 50'000;
constexpr int kItems = 2 * kEntries;

const lancamento::importacao::Textos textos{QStringLiteral("n %1"), QStringLiteral("d %1"), QStringLiteral("t %1"),
                                            QStringLiteral("o %1"), QStringLiteral("r"), QStringLiteral("h %1"),
                                            QStringLiteral("x %1")};

// Balanced entries of 2024: a debit with a branch and a cost object, a credit to cash.
QByteArray arquivo()
{
    // Fifteen columns, and each line below fills or leaves empty all fifteen. Only an entry's
    // first line carries date, history, document and complement; its second line is tied to it by
    // the key alone. The quoted complement contains the separator, so the reader has to honour the
    // quotes.
    QByteArray csv = "Lançamento;Data;Histórico;Documento;Complemento;Tipo;Filial;Conta;Objeto Custo;"
                     "Origem Analítica;Código Analítico;Valor;Moeda Estrangeira;Data Câmbio;Valor Câmbio\n";
    // An entry's two lines take at most 104 bytes against the 120 reserved for them, so the text
    // grows without being moved.
    csv.reserve(kItems * 60);
    for (int e = 0; e < kEntries; ++e) {
        const QByteArray key = QByteArray::number(e);
        // Spread over the open months, February to December: the server numbers each day's
        // entries from the day's largest number, a cost that grows with the entries of one day.
        const QByteArray day = QDate(2024, 2, 1).addDays(e % 335).toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
        // The cents run from 10 to 99, so there are always two digits after the decimal comma:
        // entry 0 has 1,10 and entry 1000 has 4,20. Both lines of an entry use this one value,
        // which keeps it balanced.
        const QByteArray value = QByteArray::number(1 + e % 997) + ',' + QByteArray::number(10 + e % 90);
        csv += key + ';' + day + ";100;NF " + key + ";\"Importado; lote\";D;1;3101;10;;;" + value + ";;;\n";
        csv += key + ";;;;;C;1;1101;;;;" + value + ";;;\n";
    }
    return csv;
}

// The demo database in a file of its own, and a session on it handed to the library.
struct Session {
    // The database is opened inside the temporary directory, so dir must be declared before
    // library: members are initialised in the order of declaration. It is also destroyed after it.
    Session()
        : library(open(dir.filePath(QStringLiteral("import.db"))))
        , handle(library.handle)
    {
    }
    // The schema has to be there before the demo rows can be loaded into it.
    static sqlite3* open(const QString& path)
    {
        sqlite3* h = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        server::install(h, {QStringLiteral("KORVA"), 1.0});
        server::createSchema(h);
        server::loadDemo(h);
        return h;
    }

    // Gives 0 when the query returns no row.
    double number(const char* sql) const
    {
        server::sql::Statement st(handle, QString::fromUtf8(sql));
        return st.step() ? st.number(0) : 0;
    }
    // Leaves the database as the demo had it, for the next write.
    void forget() const
    {
        // Items go before the entries they refer to. The limit 13 is the boundary between the
        // demo's entries and imported ones; written() uses the same limit, so the two must change
        // together.
        for (const char* sql : {"DELETE FROM KORVA_FIS__ITEM_LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL > 13",
                                "DELETE FROM KORVA_FIS__LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL > 13"}) {
            server::sql::Statement st(handle, QString::fromUtf8(sql));
            st.run();
        }
    }

    QTemporaryDir dir;
    bench::LibrarySession library;
    sqlite3* handle;
};

Session& session()
{
    static Session s;
    return s;
}

// Built at the first call. Code that times the reading has to call it beforehand, or the
// generation of the text would be counted.
const QByteArray& file()
{
    static const QByteArray f = arquivo();
    return f;
}

lancamento::importacao::Arquivo leVerifica()
{
    lancamento::importacao::Arquivo a =
        lancamento::importacao::le(file(), QLocale(QLocale::Portuguese, QLocale::Brazil), textos);
    lancamento::importacao::verifica(a, 1.0, textos, {});
    return a;
}

// What the writes left: the new items and the sum of their values in cents.
struct Written {
    long long items = 0;
    long long cents = 0;
    bool operator==(const Written&) const = default;
};

// Cents are rounded to a whole number because a sum of 100,000 floating-point amounts depends
// slightly on how it is added up, while the comparison is exact. Debits and credits both count in
// the sum.
Written written()
{
    const Session& s = session();
    return {static_cast<long long>(s.number("SELECT COUNT(*) FROM KORVA_FIS__ITEM_LANCAMENTO_CONTABIL"
                                            " WHERE ID_LANCAMENTO_CONTABIL > 13")),
            std::llround(s.number("SELECT SUM(VALOR) FROM KORVA_FIS__ITEM_LANCAMENTO_CONTABIL"
                                  " WHERE ID_LANCAMENTO_CONTABIL > 13") * 100)};
}

// ---- the raw side: the translated insert statements, bound by name and stepped by hand

class RawInsert {
public:
    // The statement comes as a list of lines and is joined before translation, so that the
    // parameters are numbered across the whole text.
    RawInsert(sqlite3* db, const QStringList& oracle)
        : db_(db)
        , translation_(sqlite::translate(oracle.join(QLatin1Char('\n'))))
    {
        const QByteArray sql = translation_.sql.toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~RawInsert() { sqlite3_finalize(st_); }
    RawInsert(const RawInsert&) = delete;
    RawInsert& operator=(const RawInsert&) = delete;

    void run(const std::map<QString, QVariant>& values)
    {
        // Unlike a lookup that falls back to null, at() throws when the map lacks a parameter, so
        // a null column must be passed as an empty QVariant. Only a double is bound as a number;
        // an integer would go in as text, which is why rawWrite passes 1.0 and 0.0.
        for (int i = 0; i < translation_.parameterNames.size(); ++i) {
            const QVariant& v = values.at(translation_.parameterNames.at(i).toUpper());
            if (v.isNull())
                sqlite3_bind_null(st_, i + 1);
            else if (v.typeId() == QMetaType::Double)
                sqlite3_bind_double(st_, i + 1, v.toDouble());
            else
                sqlite3_bind_text(st_, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        }
        // The translation can bring values of its own besides the named ones. Their index is
        // already SQLite's and takes no + 1.
        for (const auto& [index, text] : translation_.hiddenValues)
            sqlite3_bind_text(st_, index, text.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st_) != SQLITE_DONE || sqlite3_changes(db_) != 1)
            throw std::runtime_error(std::string("raw insert: ") + sqlite3_errmsg(db_));
        // SQLite rejects new bindings on a statement that has been stepped and not reset, so the
        // next run depends on this.
        sqlite3_reset(st_);
    }

private:
    sqlite3* db_;
    sqlite::Translation translation_;
    sqlite3_stmt* st_ = nullptr;
};

// Both statements are prepared here, so a timed raw write includes preparing them once. The 50,000
// entries and their items go into one transaction.
void rawWrite(const lancamento::importacao::Arquivo& a)
{
    sqlite3* db = session().handle;
    RawInsert entry(db, lancamento::sql::insertEntry());
    RawInsert item(db, lancamento::sql::insertItem());
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // Keys are raised before use, so the first is 1,000,001. That is well above 13, which lets
    // written() count the rows and forget() delete them.
    double entryKey = 1'000'000;
    double itemKey = 1'000'000;
    const QString created = QStringLiteral("2024-03-31 12:00:00");
    for (const lancamento::importacao::Lancamento& l : a.lancamentos) {
        ++entryKey;
        // The header's amount is the sum of the debits alone: for entry 0, 1.10 from the debit and
        // 0 from the credit. Adding both sides would double it.
        double debits = 0;
        for (const auto& i : l.itens)
            debits += i.debito ? i.valor : 0;
        entry.run({{QStringLiteral("ID_LANCAMENTO_CONTABIL"), entryKey},
                   {QString::fromUtf8("HISTÓRICO"), l.historico.toNumber()},
                   {QString::fromUtf8("CÓDIGO EMPRESA"), 1.0},
                   {QStringLiteral("DATA"), l.data.toString(Qt::ISODate) + QStringLiteral(" 00:00:00")},
                   {QStringLiteral("DOCUMENTO"), l.documento},
                   {QStringLiteral("COMPLEMENTO"), l.complemento},
                   {QStringLiteral("DATA_CRIACAO"), created},
                   {QStringLiteral("ORIGEM"), 0.0},
                   {QStringLiteral("VALOR"), debits}});
        for (const auto& i : l.itens)
            item.run({{QStringLiteral("ID_ITEM_LANCAMENTO"), ++itemKey},
                      {QStringLiteral("ID_LANCAMENTO_CONTABIL"), entryKey},
                      {QStringLiteral("TIPO"), i.debito ? QStringLiteral("D") : QStringLiteral("C")},
                      {QStringLiteral("FILIAL"), i.filial},
                      {QStringLiteral("CONTA"), i.conta},
                      {QStringLiteral("OBJETO CUSTO"), i.objeto.isNull() ? QVariant() : QVariant(i.objeto.toNumber())},
                      {QString::fromUtf8("ORIGEM ANALÍTICA"), i.origem},
                      {QString::fromUtf8("CÓDIGO ANALÍTICO"), QVariant()},
                      {QStringLiteral("VALOR"), i.valor},
                      {QStringLiteral("MOEDA ESTRANGEIRA"), i.moeda},
                      {QString::fromUtf8("DATA CÂMBIO"), QVariant()},
                      {QString::fromUtf8("VALOR CÂMBIO"), i.valorCambio},
                      {QStringLiteral("COMPLEMENTO"), QVariant()},
                      {QStringLiteral("EMPRESA"), 1.0}});
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Both sides write the file's items and amounts, and reading finds nothing in a good file.
void requireSameWrites()
{
    static bool checked = false;
    if (checked)
        return;
    const lancamento::importacao::Arquivo a = leVerifica();
    if (a.itens() != kItems || !a.ocorrencias.empty())
        bench::failCheck("the file reads as " + std::to_string(a.itens()) + " items with "
                         + std::to_string(a.ocorrencias.size()) + " findings");
    // Each writer starts from the demo data alone; rows left by one would be counted for the
    // other. The last forget leaves the database ready for the timed writes.
    session().forget();
    lancamento::importacao::grava(a, 1.0, {});
    const Written imported = written();
    session().forget();
    rawWrite(a);
    const Written raw = written();
    session().forget();
    // The two results must be equal and also hold all 100,000 items, so two writers that both
    // stored nothing would not pass.
    if (!(imported == raw) || imported.items != kItems)
        bench::failCheck("the import wrote " + std::to_string(imported.items) + " items (" + std::to_string(imported.cents)
                         + " cents), raw SQLite " + std::to_string(raw.items) + " (" + std::to_string(raw.cents) + ")");
    checked = true;
}

struct Figures {
    double readMs = 0, writeMs = 0, rawMs = 0;
} figures;

void ImportReadAndCheck(benchmark::State& state)
{
    session();
    requireSameWrites();
    double total = 0;
    for (auto _ : state) {
        // The Arquivo is a temporary that is gone by the end of the next statement, so the CPU
        // time includes freeing it.
        const double cpu = bench::threadCpuSeconds();
        benchmark::DoNotOptimize(leVerifica());
        total += bench::threadCpuSeconds() - cpu;
    }
    figures.readMs = total / static_cast<double>(state.iterations()) * 1e3;
    state.counters["cpu_ms"] = figures.readMs;
    bench::reportFirstRun(state, "ImportReadAndCheck");
}

// Wall time per write of the file (the engine's work is most of it), the database emptied of it
// again between the writes.
double timedWrites(benchmark::State& state, const std::function<void(const lancamento::importacao::Arquivo&)>& write)
{
    session();
    requireSameWrites();
    const lancamento::importacao::Arquivo a = leVerifica();
    double total = 0;
    for (auto _ : state) {
        const double wall = bench::wallSeconds();
        write(a);
        total += bench::wallSeconds() - wall;
        state.PauseTiming();
        session().forget();
        state.ResumeTiming();
    }
    const double ms = total / static_cast<double>(state.iterations()) * 1e3;
    state.counters["wall_ms"] = ms;
    return ms;
}

// Names ImportRawWrite as the first run to compare its own with.
void ImportWrite(benchmark::State& state)
{
    figures.writeMs = timedWrites(state, [](const lancamento::importacao::Arquivo& a) {
        lancamento::importacao::grava(a, 1.0, {});
    });
    bench::reportFirstRun(state, "ImportWrite", "ImportRawWrite");
}

void ImportRawWrite(benchmark::State& state)
{
    figures.rawMs = timedWrites(state, rawWrite);
    bench::reportFirstRun(state, "ImportRawWrite");
}

// Prints nothing unless both writes have been timed, as the last column divides one by the other;
// with a run filtered to fewer benchmarks there is no table.
void printTable()
{
    if (figures.writeMs <= 0 || figures.rawMs <= 0)
        return;
    std::printf("\n<!-- table -->\n");
    std::printf("| import of %d items (%d entries) | read and checked, CPU (ms) | written, wall (ms) | raw SQLite inserts, wall (ms) | written / raw |\n",
                kItems, kEntries);
    std::printf("|---|---:|---:|---:|---:|\n");
    std::printf("| demo company 1, one transaction | %.0f | %.0f | %.0f | %.2fx |\n", figures.readMs, figures.writeMs,
                figures.rawMs, figures.writeMs / figures.rawMs);
    std::printf("<!-- end -->\n");
    std::fflush(stdout);
}

// The constant exists for its initialiser, which registers the report during program start.
const bool tableRegistered = bench::registerReport(printTable);

// The database and the text are made before the watch starts, leaving just reading and checking to
// measure.
const bool firstReadRegistered = bench::registerFirstRun("ImportReadAndCheck", [](bench::Stopwatch& watch) {
    session();
    file();
    watch.start();
    benchmark::DoNotOptimize(leVerifica());
    watch.stop();
});

// The file is already read and checked when the watch starts. requireSameWrites is not called
// here, because it would run the import once before the run that should be the first.
const bool firstWriteRegistered = bench::registerFirstRun("ImportWrite", [](bench::Stopwatch& watch) {
    session();
    const lancamento::importacao::Arquivo a = leVerifica();
    watch.start();
    lancamento::importacao::grava(a, 1.0, {});
    watch.stop();
});

const bool firstRawWriteRegistered = bench::registerFirstRun("ImportRawWrite", [](bench::Stopwatch& watch) {
    session();
    const lancamento::importacao::Arquivo a = leVerifica();
    watch.start();
    rawWrite(a);
    watch.stop();
});

} // namespace

// The counts are fixed and small because one iteration handles the whole file of 100,000 items;
// the figures are means over them.
BENCHMARK(ImportReadAndCheck)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ImportWrite)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ImportRawWrite)->Unit(benchmark::kMillisecond)->Iterations(2);
