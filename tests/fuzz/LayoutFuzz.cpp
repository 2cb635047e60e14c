// libFuzzer entry for the report layout: the first bytes size the bands and the detail band's
// elements (a label, a data field and a growing text block), the rest are the rows' texts, one
// row a line. Whatever their sizes and texts, a layout either refuses the report (no room for
// its bands) or prints every row once, each part of a band inside its page, the pages numbered
// in order.

#include <report/Layout.h>
#include <report/MemoryRowSource.h>
#include <report/Report.h>
#include <report/ReportError.h>

#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fault(const char* what, int detail)
{
    std::fprintf(stderr, "layout fault: %s (%d)\n", what, detail);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "layout_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
    if (size < 8)
        return 0;

    report::Report r;
    r.setOrientation(data[0] & 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    r.pageHeader().setHeight(data[1] * 2);
    r.columnHeader().setHeight(data[2]);
    r.pageFooter().setHeight(data[3]);
    r.detail().setHeight(data[4] / 4);
    r.setPrintHeaderOnFirstPage(data[0] & 2);
    r.setPrintFooterOnLastPage(data[0] & 4);
    r.pageHeader().addSystemData(QStringLiteral("Pagina"), report::SystemData::Data::PageNumber);
    report::Label& label = r.detail().addLabel(QStringLiteral("Rotulo"), QStringLiteral("Conta"));
    label.setWidth(data[5]);
    report::DataField& code = r.detail().addDataField(QStringLiteral("Codigo"), QStringLiteral("codigo"));
    code.setWidth(data[6]);
    report::TextBlock& block = r.detail().addTextBlock(QStringLiteral("Historico"));
    block.setField(QStringLiteral("historico"));
    block.setWidth(1 + data[7] * 3);
    block.setTop(data[4] % 16);

    report::MemoryRowSource rows({QStringLiteral("codigo"), QStringLiteral("historico")});
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 8), static_cast<qsizetype>(size - 8));
    for (const QString& line : text.split(QLatin1Char('\n')).mid(0, 200))
        rows.addRow({data::Value(line.left(12)), data::Value(QString(line).replace(QLatin1Char('\t'), QLatin1Char('\n')))});
    r.setRows(&rows);

    report::Document doc;
    try {
        doc = report::layout(r);
    } catch (const report::ReportError&) {
        return 0;
    }
    if (doc.rows != rows.rowCount())
        fault("rows printed", doc.rows);
    const qreal pageHeight = doc.pageSize.height();
    for (std::size_t p = 0; p < doc.pages.size(); ++p) {
        const report::Page& page = doc.pages[p];
        if (page.number != static_cast<int>(p) + 1)
            fault("page number", page.number);
        for (const report::PlacedBand& placed : page.bands) {
            if (placed.from < 0 || placed.to > placed.instance->height + 0.5 || placed.to < placed.from)
                fault("band part", static_cast<int>(placed.to - placed.from));
            if (placed.top < -0.5 || placed.top + (placed.to - placed.from) > pageHeight + 0.5)
                fault("band outside its page", static_cast<int>(placed.top));
        }
    }
    return 0;
}
