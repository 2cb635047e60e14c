// The driver against raw engine stepping of the same translated statement: the cost of the
// translation cache, named binding and typed values on a query of the period totals' shape.

#include "sqlite/SqliteConnection.h"
#include "sqlite/Translation.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <string>

namespace {

// The bound value 0 keeps all 1000 rows, as the smallest ID_LANC is 0. NVL and the
// schema-qualified table name are there for the translation to rewrite.
const QString kQuery = QStringLiteral(
    "SELECT /*PRG #4827*/ I.ID_ITEM, I.TIPO, NVL(I.VALOR, 0) VALOR, I.TIPO || '-' || I.ID_ITEM CHAVE "
    "FROM KORVA_FIS.ITEM I WHERE I.ID_LANC >= :ID ORDER BY I.ID_ITEM");

// Each benchmark fills its own in-memory database through the engine's handle, so the table is
// created under the name the translated statement reads, KORVA_FIS__ITEM.
std::unique_ptr<data::DriverConnection> makeDatabase()
{
    auto c = sqlite::openMemory();
    auto* db = static_cast<sqlite3*>(c->nativeHandle());
    // Integer division groups ten items to an ID_LANC, except nine in group 0 and one in group
    // 100: row 25 gets ID_LANC 2, type C and 31.25.
    sqlite3_exec(db, "CREATE TABLE KORVA_FIS__ITEM (ID_ITEM NUMBER PRIMARY KEY, ID_LANC NUMBER, TIPO CHAR(1), VALOR NUMBER(15,2));"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                     "INSERT INTO KORVA_FIS__ITEM SELECT i, i / 10, CASE i % 2 WHEN 0 THEN 'D' ELSE 'C' END, i * 1.25 FROM n;",
                 nullptr, nullptr, nullptr);
    return c;
}

void BM_Driver(benchmark::State& state)
{
    auto c = makeDatabase();
    for (auto _ : state) {
        // Preparing and binding stay inside the timed loop, since their cost per use is part of
        // what is compared.
        auto st = c->prepare(kQuery);
        st->bind(QStringLiteral("id"), data::Value(0));
        double sum = 0;
        // Both sides read columns 2 and 3 of each row, so the sums agree: row 25 adds 31.25 plus 4
        // for the text C-25.
        while (st->step())
            sum += st->value(2).toNumber() + static_cast<double>(st->value(3).toText().size());
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Driver);

void BM_RawEngine(benchmark::State& state)
{
    auto c = makeDatabase();
    auto* db = static_cast<sqlite3*>(c->nativeHandle());
    // Translated and prepared once before the loop, leaving only reset, bind and step in the raw
    // figure.
    const std::string sql = sqlite::translate(kQuery).sql.toStdString();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    for (auto _ : state) {
        // The reset must come before the bind: the engine refuses to bind a statement that has
        // been stepped and not reset.
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, 0);
        double sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            sum += sqlite3_column_double(st, 2) + sqlite3_column_bytes(st, 3);
        benchmark::DoNotOptimize(sum);
    }
    // The statement goes before the connection that c owns, which cannot close fully while a
    // statement is open.
    sqlite3_finalize(st);
}
BENCHMARK(BM_RawEngine);

// A lookup of one row by key, as the windows run many: what preparing costs per use (the
// statement cache, the column descriptions) against the engine's reset, bind and step.
const QString kLookup = QStringLiteral(
    "SELECT I.ID_ITEM, I.ID_LANC, I.TIPO, I.VALOR FROM KORVA_FIS.ITEM I WHERE I.ID_ITEM = :ID");

void BM_DriverLookup(benchmark::State& state)
{
    auto c = makeDatabase();
    std::int64_t key = 0;
    for (auto _ : state) {
        auto st = c->prepare(kLookup);
        // Keys run from 1 to 1000 and start again, so every lookup finds its row: counter 999
        // gives 1000, counter 1000 gives 1.
        st->bind(QStringLiteral("id"), data::Value(key++ % 1000 + 1));
        if (!st->step())
            state.SkipWithError("no row");
        benchmark::DoNotOptimize(st->value(3));
    }
}
BENCHMARK(BM_DriverLookup);

void BM_RawLookup(benchmark::State& state)
{
    auto c = makeDatabase();
    auto* db = static_cast<sqlite3*>(c->nativeHandle());
    const std::string sql = sqlite::translate(kLookup).sql.toStdString();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    std::int64_t key = 0;
    for (auto _ : state) {
        // The single step stops on the row and leaves the statement active, so the next bind
        // depends on this reset.
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, key++ % 1000 + 1);
        if (sqlite3_step(st) != SQLITE_ROW)
            state.SkipWithError("no row");
        benchmark::DoNotOptimize(sqlite3_column_double(st, 3));
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_RawLookup);

// Amounts that are not binary fractions (cents), read back rounded to 15 digits.
void BM_DriverAmounts(benchmark::State& state)
{
    auto c = makeDatabase();
    auto* db = static_cast<sqlite3*>(c->nativeHandle());
    // The first amounts are 1.08 and 2.09, unlike the multiples of 1.25 in the item table, which a
    // double holds exactly.
    sqlite3_exec(db, "CREATE TABLE KORVA_FIS__VALOR (VALOR NUMBER(15,2));"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                     "INSERT INTO KORVA_FIS__VALOR SELECT i * 1.01 + 0.07 FROM n;",
                 nullptr, nullptr, nullptr);
    for (auto _ : state) {
        auto st = c->prepare(QStringLiteral("SELECT VALOR FROM KORVA_FIS.VALOR"));
        double sum = 0;
        while (st->step())
            sum += st->value(0).toNumber();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DriverAmounts);

void BM_TranslateOnly(benchmark::State& state)
{
    // No connection is involved, so preparing, binding and stepping stay out of this figure.
    for (auto _ : state)
        benchmark::DoNotOptimize(sqlite::translate(kQuery));
}
BENCHMARK(BM_TranslateOnly);

} // namespace

BENCHMARK_MAIN();
