/*
 * Builds the sample listing that the report tests and the screenshot program share. The
 * constructor fills the four bands of one report, and the two functions below supply matching rows
 * and columns. The link between them is the field name: each column names the row field it prints,
 * so a name changed in one place must change in the other. Callers attach the rows themselves and
 * find elements by the names given here, such as "Logo" or "Title_Historico".
 */
#include "ListingReport.h"

namespace reporttest {

using report::Band;
using report::SystemData;

Listing::Listing(const std::vector<ListingColumn>& columns)
{
    report.setTitle(QStringLiteral("Visualização"));
    const qreal width = report.bandWidth();

    Band& header = report.pageHeader();
    header.setHeight(66);
    auto& logo = header.addImage(QStringLiteral("Logo"));
    logo.setGeometry(0, 0, 145, 61);
    logo.setStretch(true);
    auto& title = header.addLabel(QStringLiteral("Title"), QStringLiteral("Listagem de Teste"));
    title.setGeometry(width - 300, 40, 300, 22);
    title.setAlignment(Qt::AlignRight);
    title.setFontSize(14);

    Band& titles = report.columnHeader();
    titles.setHeight(20);
    titles.setColor(Qt::lightGray);
    Band& detail = report.detail();
    detail.setHeight(17);
    detail.setColor(Qt::white);
    for (const auto& c : columns) {
        auto& label = titles.addLabel(QStringLiteral("Title_") + c.field, c.title);
        // A fixed width makes long text stop at the column's edge instead of running into the next
        // one.
        label.setAutoSize(false);
        label.setWidth(c.width);
        label.setBold(true);
        label.setTransparent(true);
        label.setAlignment(c.rightAligned ? Qt::AlignRight : Qt::AlignLeft);
        auto& field = detail.addDataField(QStringLiteral("Field_") + c.field, c.field);
        field.setAutoSize(false);
        // The field takes its left edge from the title, so the title must be added and sized
        // first. With widths 60 and 300, the second column starts at 60 + 10 = 70 and the third at
        // 70 + 300 + 10 = 380.
        field.setGeometry(label.left(), 0, c.width, 17);
        field.setAlignment(label.alignment());
    }

    Band& footer = report.pageFooter();
    footer.setHeight(33);
    footer.setFrameTop(true);
    footer.addLabel(QStringLiteral("Product"), QStringLiteral("Sistemas Corporativos")).setGeometry(0, 8, 0, 17);
    footer.addLabel(QStringLiteral("IssuedLabel"), QStringLiteral("Emissão:")).setGeometry(393, 8, 0, 17);
    footer.addSystemData(QStringLiteral("PrintDate"), SystemData::Data::DateTime).setGeometry(451, 8, 0, 17);
    footer.addLabel(QStringLiteral("PageLabel"), QStringLiteral("Página:")).setGeometry(624, 8, 0, 17);
    auto& page = footer.addSystemData(QStringLiteral("PageNumber"), SystemData::Data::PageNumber);
    // The box ends at the band's right edge, so the number stays flush there however many digits
    // it has.
    page.setGeometry(width - 40, 8, 40, 17);
    page.setAlignment(Qt::AlignRight);
}

report::MemoryRowSource numberedRows(int count)
{
    report::MemoryRowSource rows({QStringLiteral("Codigo"), QStringLiteral("Historico"), QStringLiteral("Valor")});
    // Values go in the order of the field names above. Row 3 is 3, "Linha 003" and 4.5; numbers
    // past 999 simply grow wider, and a count of zero gives no rows.
    for (int i = 1; i <= count; ++i)
        rows.addRow({i, QStringLiteral("Linha %1").arg(i, 3, 10, QLatin1Char('0')), i * 1.5});
    return rows;
}

std::vector<ListingColumn> numberedColumns()
{
    return {
        {QStringLiteral("Codigo"), QStringLiteral("Código"), 60, true},
        {QStringLiteral("Historico"), QStringLiteral("Histórico"), 300, false},
        {QStringLiteral("Valor"), QStringLiteral("Valor"), 100, true},
    };
}

} // namespace reporttest
