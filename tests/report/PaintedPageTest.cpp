#include "ListingReport.h"

#include "report/Layout.h"
#include "report/PagePainter.h"
#include "report/Units.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

using namespace reporttest;
using report::mm;

namespace {

// Pages painted at 96 to the inch, so that one image pixel is one report pixel.
QImage paint(const report::Document& document, std::size_t page)
{
    QImage image(document.pageSize.toSize(), QImage::Format_RGB32);
    const int dotsPerMeter = qRound(report::kPixelsPerInch / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    report::paintPage(painter, document, page);
    return image;
}

class PaintedPage : public testing::Test {
protected:
    PaintedPage() : rows(numberedRows(3)), listing(numberedColumns())
    {
        listing.report.setRows(&rows);
    }

    // A pixel of the page, from the top-left corner of the band area (inside the margins).
    QColor at(const QImage& page, qreal x, qreal y) const
    {
        return page.pixelColor(qRound(mm(10) + x), qRound(mm(10) + y));
    }

    static bool dark(const QColor& c) { return c.lightness() < 128; }

    // Whether a line crosses the row y (within a pixel: antialiasing spreads a thin line).
    bool lineAt(const QImage& page, qreal x, qreal y) const
    {
        int lightest = 255;
        for (int dy = -1; dy <= 1; ++dy)
            lightest = std::min(lightest, at(page, x, y + dy).lightness());
        return lightest < 200;
    }

    report::MemoryRowSource rows;
    Listing listing;
};

TEST_F(PaintedPage, LogoIsStretchedIntoItsBoxAndAMissingLogoLeavesItBlank)
{
    QImage logo(290, 122, QImage::Format_RGB32);
    logo.fill(Qt::red);
    auto* image = static_cast<report::Image*>(listing.report.findElement(QStringLiteral("Logo")));
    image->setImage(logo);
    const QImage page = paint(listing.report.layout(), 0);
    EXPECT_EQ(at(page, 2, 2), QColor(Qt::red));
    EXPECT_EQ(at(page, 142, 58), QColor(Qt::red));
    EXPECT_EQ(at(page, 150, 30), QColor(Qt::white));
    EXPECT_EQ(at(page, 70, 64), QColor(Qt::white));

    image->setImage(QImage());
    const QImage blank = paint(listing.report.layout(), 0);
    EXPECT_EQ(at(blank, 70, 30), QColor(Qt::white));
}

TEST_F(PaintedPage, BandColourShowsThroughTransparentLabelsOnly)
{
    const struct {
        const char* name;
        bool transparent;
        QColor expected;
    } cases[] = {{"transparent", true, Qt::lightGray}, {"opaque", false, Qt::white}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listing.report.findElement(QStringLiteral("Title_Historico"))->setTransparent(c.transparent);
        const QImage page = paint(listing.report.layout(), 0);
        // The column header starts under the 66-pixel page header; the title's text is short.
        EXPECT_EQ(at(page, 700, 66 + 8), QColor(Qt::lightGray)); // beyond the last column
        EXPECT_EQ(at(page, 300, 66 + 8), c.expected);            // inside the label's box
    }
}

TEST_F(PaintedPage, TextOfAFixedWidthFieldIsCutAtItsEdge)
{
    report::MemoryRowSource wide({QStringLiteral("Codigo"), QStringLiteral("Historico"), QStringLiteral("Valor")});
    wide.addRow({1, QString(80, QLatin1Char('W')), QString()});
    listing.report.setRows(&wide);
    const QImage page = paint(listing.report.layout(), 0);

    // The history column spans 70 to 370, the next column starts at 380.
    const qreal rowTop = 66 + 20;
    int inside = 0, beyond = 0;
    for (int y = 2; y < 15; ++y) {
        for (int x = 300; x < 368; ++x)
            inside += dark(at(page, x, rowTop + y));
        for (int x = 372; x < 470; ++x)
            beyond += dark(at(page, x, rowTop + y));
    }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(beyond, 0);
}

TEST_F(PaintedPage, LinesAreDrawnWhereTheyArePlaced)
{
    auto& line = listing.report.pageHeader().addShape(QStringLiteral("Rule"), report::Shape::Form::HorizontalLine);
    line.setGeometry(0, 62, 718, 4);
    const QImage page = paint(listing.report.layout(), 0);

    EXPECT_TRUE(lineAt(page, 400, 64));
    EXPECT_FALSE(lineAt(page, 400, 60));
    // The footer's top edge carries a line: 33 pixels above the bottom margin.
    const qreal footerTop = report::kA4Portrait.height() - 2 * mm(10) - 33;
    EXPECT_TRUE(lineAt(page, 300, footerTop));
    EXPECT_FALSE(lineAt(page, 300, footerTop + 4));
    EXPECT_FALSE(lineAt(page, 300, footerTop - 4));
}

} // namespace
