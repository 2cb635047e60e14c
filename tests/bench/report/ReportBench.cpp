// Writing listings to PDF. The engine's run (layout and painting) is compared with a baseline
// that draws the same texts straight onto a PDF writer at fixed positions, in the same process:
// the ratio is the engine's own cost over what the PDF device costs anyway.

#include "ListingReport.h"

#include "report/Layout.h"
#include "report/Output.h"
#include "report/Units.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using reporttest::ListingColumn;

// A journal-like listing: six columns, amounts with two decimals.
report::MemoryRowSource journalRows(int count)
{
    report::MemoryRowSource rows({QStringLiteral("Codigo"), QStringLiteral("Data"), QStringLiteral("Historico"),
                                  QStringLiteral("Conta"), QStringLiteral("Debito"), QStringLiteral("Credito")});
    for (int i = 1; i <= count; ++i) {
        // Day offsets run from 0 to 364, so dates go from 1 January to 30 December 2024 and row
        // 365 is back on 1 January. Odd rows fill only the debit and even rows only the credit:
        // row 1 has 10.25 and an empty credit, row 2 an empty debit and 15.
        rows.addRow({i, QDateTime(QDate(2024, 1, 1).addDays(i % 365), QTime(0, 0)),
                     QStringLiteral("Lançamento de teste número %1").arg(i), QStringLiteral("1.1.%1").arg(i % 97),
                     (i % 2) ? data::Value(i * 10.25) : data::Value(), (i % 2) ? data::Value() : data::Value(i * 7.5)});
    }
    return rows;
}

// The first string of each column must match a field name given in journalRows, since PlainPdfText
// looks its columns up by it.
std::vector<ListingColumn> journalColumns()
{
    return {{QStringLiteral("Codigo"), QStringLiteral("Código"), 50, true},
            {QStringLiteral("Data"), QStringLiteral("Data"), 70, false},
            {QStringLiteral("Historico"), QStringLiteral("Histórico"), 260, false},
            {QStringLiteral("Conta"), QStringLiteral("Conta"), 80, false},
            {QStringLiteral("Debito"), QStringLiteral("Débito"), 90, true},
            {QStringLiteral("Credito"), QStringLiteral("Crédito"), 90, true}};
}

void ListingToPdf(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto rows = journalRows(count);
    reporttest::Listing listing(journalColumns());
    // The report is handed the address of the rows, which are declared before the listing and so
    // outlive it.
    listing.report.setRows(&rows);
    QTemporaryDir dir;
    int pages = 0;
    // Layout is repeated in each pass, so subtracting ListingLayout's time leaves roughly the cost
    // of painting and writing.
    for (auto _ : state)
        pages = report::writePdf(listing.report.layout(), dir.filePath(QStringLiteral("listing.pdf")));
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["pages"] = pages;
}

void ListingLayout(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto rows = journalRows(count);
    reporttest::Listing listing(journalColumns());
    listing.report.setRows(&rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(listing.report.layout());
    state.SetItemsProcessed(state.iterations() * count);
}

// The same texts drawn by hand: 54 rows a page, fixed columns, no engine in between.
void PlainPdfText(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto rows = journalRows(count);
    const auto columns = journalColumns();
    std::vector<int> fields;
    // Field indexes are resolved before the loop, which keeps the name lookup out of the timing.
    for (const auto& c : columns)
        fields.push_back(rows.fieldIndex(c.field));
    QTemporaryDir dir;
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath(QStringLiteral("plain.pdf")));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Declared after the writer, the painter is destroyed first and ends the document while
        // its device still exists.
        QPainter painter(&writer);
        const qreal scale = writer.width() / report::kA4Portrait.width();
        painter.scale(scale, scale);
        QFont font(QStringLiteral("Arial"));
        // The painter's scale also enlarges text, so the point size is reduced by the inverse
        // resolution ratio to print at about 10 points.
        font.setPointSizeF(10 * report::kPixelsPerInch / writer.logicalDpiY());
        painter.setFont(font);
        int onPage = 0;
        for (bool more = rows.first(); more; more = rows.next()) {
            // Testing before drawing avoids a blank last page: 10,000 rows fill 185 pages and put
            // 10 rows on the 186th.
            if (onPage == 54) {
                writer.newPage();
                onPage = 0;
            }
            // Baselines run from 140 to 140 + 17 * 53 = 1041.
            const qreal y = 140 + 17 * onPage++;
            qreal x = 38;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                painter.drawText(QPointF(x, y), rows.text(fields[i]));
                x += columns[i].width + 10;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// All three take the same row count, so their times compare directly.
BENCHMARK(PlainPdfText)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(ListingLayout)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(ListingToPdf)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
