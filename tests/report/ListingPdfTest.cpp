/*
 * Renders small listings to PDF and checks the result by reading the file back: page count and
 * size, texts, fonts and the position of words. A test builds a Listing, hands it numbered rows,
 * changes the switches or elements it is about, and renders; the facts read from the PDF are then
 * compared with positions worked out from the report's pixel layout. Bands are measured in pixels
 * and the PDF in points, so bandX and toPoints convert before a comparison. The last tests cover
 * failures while writing and output through a QPrinter.
 */
#include "ListingReport.h"
#include "ReportTestSupport.h"

#include "report/Layout.h"
#include "report/Output.h"
#include "report/ReportError.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <numeric>

#include <sys/resource.h>

using namespace reporttest;

namespace {

// Row numbers ("Linha 042" gives 42) of a page's text, in the order printed.
std::vector<int> rowNumbers(const QString& pageText)
{
    std::vector<int> numbers;
    // Needs exactly the padded form: "Linha 042" is captured as "042" and becomes 42, while a row
    // printed without its leading zeros would be missed and show up as a lost row.
    static const QRegularExpression row(QStringLiteral("Linha (\\d{3})"));
    for (auto it = row.globalMatch(pageText); it.hasNext();)
        numbers.push_back(it.next().captured(1).toInt());
    return numbers;
}

// Gives -1 when the label or its number is absent, which the footer switch test relies on to tell
// a page without a footer. The pattern allows any run of white space, because label and number are
// separate words on the page.
int printedPageNumber(const QString& pageText)
{
    static const QRegularExpression number(QStringLiteral("Página:\\s+(\\d+)"));
    const auto m = number.match(pageText);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

struct PagesCase {
    // Becomes the end of the test's name through the generator below, so it may hold only letters,
    // digits and underscores and must differ from case to case.
    const char* name;
    int rows;
    int pages;
};

class ListingPages : public PdfTest, public testing::WithParamInterface<PagesCase> {};

TEST_P(ListingPages, HeadersAndFooterOnEveryPageAndEveryRowOnce)
{
    const PagesCase c = GetParam();
    Listing listing(numberedColumns());
    auto rows = numberedRows(c.rows);
    // The report is given the address of the rows, so they must stay in scope until rendering is
    // over.
    listing.report.setRows(&rows);

    const PdfFacts pdf = render(listing.report);

    // Asserted, as is the number of texts, because the loop below indexes pageTexts by the
    // expected page count.
    ASSERT_EQ(pdf.pages, c.pages);
    EXPECT_NEAR(pdf.pageSize.width(), 595.28, 0.5);
    EXPECT_NEAR(pdf.pageSize.height(), 841.89, 0.5);
    ASSERT_EQ(pdf.pageTexts.size(), c.pages);
    std::vector<int> printed;
    for (int p = 0; p < c.pages; ++p) {
        const QString& text = pdf.pageTexts[p];
        SCOPED_TRACE(testing::Message() << "page " << p + 1 << ":\n" << text.toStdString());
        EXPECT_TRUE(text.contains(QStringLiteral("Listagem de Teste")));
        EXPECT_TRUE(text.contains(QStringLiteral("Código")) && text.contains(QStringLiteral("Histórico")));
        EXPECT_TRUE(text.contains(QStringLiteral("Emissão:")));
        EXPECT_EQ(printedPageNumber(text), p + 1);
        const auto numbers = rowNumbers(text);
        // 54 rows of 17 pixels fill the body between a 66 + 20 pixel header and a 33 pixel footer.
        EXPECT_LE(numbers.size(), 54u);
        if (p > 0 && !numbers.empty()) {
            // Full pages hold exactly 54 rows, so with 120 rows the pages start at 1, 55 and 109
            // and the last one holds 12.
            EXPECT_EQ(numbers.front(), p * 54 + 1);
        }
        printed.insert(printed.end(), numbers.begin(), numbers.end());
    }
    std::vector<int> expected(static_cast<std::size_t>(c.rows));
    std::iota(expected.begin(), expected.end(), 1);
    // Comparing the joined pages with 1 to n in order catches a lost, a doubled and a misplaced
    // row at once. With no rows both lists are empty, yet one page is still expected.
    EXPECT_EQ(printed, expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ListingPages,
                         testing::Values(PagesCase{"Empty", 0, 1}, PagesCase{"OneRow", 1, 1},
                                         PagesCase{"ThreePages", 120, 3}),
                         [](const auto& param) { return std::string(param.param.name); });

using ListingPdf = PdfTest;

TEST_F(ListingPdf, RightAlignedColumnsEndAtTheirRightEdge)
{
    Listing listing(numberedColumns());
    auto rows = numberedRows(40);
    listing.report.setRows(&rows);
    const PdfFacts pdf = render(listing.report);

    const qreal codeRight = bandX(listing.report, 60);
    const qreal historyLeft = bandX(listing.report, 70);
    const qreal valueRight = bandX(listing.report, 480);
    int codes = 0, histories = 0, values = 0;
    // Top of the footer in points: the page height less the 10 mm bottom margin and the 33 pixel
    // footer. Words below it are left out, so that nothing in the footer is counted as a code or a
    // value.
    const qreal footerTop = toPoints(report::kA4Portrait.height() - report::mm(10) - 33);
    for (const Word& w : pdf.onPage(1)) {
        SCOPED_TRACE(w.text.toStdString());
        if (w.box.top() > footerTop)
            continue;
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        // The row number in "Linha 042" is all digits too; requiring the word to start left of the
        // code column's right edge keeps it out of the codes. The column title "Código" fails the
        // digits pattern, which is why 40 codes are expected and not 41.
        if (digits.match(w.text).hasMatch() && w.box.left() < codeRight) {
            EXPECT_NEAR(w.box.right(), codeRight, 0.5);
            ++codes;
        } else if (w.text == QStringLiteral("Linha")) {
            EXPECT_NEAR(w.box.left(), historyLeft, 0.5);
            ++histories;
        } else if (w.box.left() > bandX(listing.report, 380) - 0.5 && w.box.left() < valueRight) {
            EXPECT_NEAR(w.box.right(), valueRight, 0.5);
            ++values;
        }
    }
    EXPECT_EQ(codes, 40);
    EXPECT_EQ(histories, 40);
    EXPECT_EQ(values, 41); // the rows and the column's title

    // The page number and the title end at the band's right edge.
    const auto title = pdf.find(QStringLiteral("Teste"));
    ASSERT_EQ(title.size(), 1u);
    EXPECT_NEAR(title[0].box.right(), bandX(listing.report, 718), 0.5);
    const auto label = pdf.find(QStringLiteral("Página:"));
    ASSERT_EQ(label.size(), 1u);
    bool pageNumberFound = false;
    for (const Word& w : pdf.onPage(1)) {
        // A lone "1" is also the code of the first row, so the page number is recognised by
        // standing on the same line as its label, within one point.
        if (w.text == QStringLiteral("1") && std::abs(w.box.top() - label[0].box.top()) < 1) {
            EXPECT_NEAR(w.box.right(), bandX(listing.report, 718), 0.5);
            pageNumberFound = true;
        }
    }
    EXPECT_TRUE(pageNumberFound);
}

TEST_F(ListingPdf, LandscapePageIsWiderAndItsBandsReachFurther)
{
    // The first column takes pixels 0 to 700 and the second starts after a gap of 10, so its right
    // edge is 710 + 100 = 810, beyond the 718 pixels of a portrait band.
    Listing listing({{QStringLiteral("Historico"), QStringLiteral("Histórico"), 700, false},
                     {QStringLiteral("Valor"), QStringLiteral("Valor"), 100, true}});
    listing.report.setOrientation(QPageLayout::Landscape);
    // The element keeps its own left position when the page turns, so it is moved by hand: 1047 -
    // 40 = 1007, and its right edge is then expected at 1047.
    listing.report.findElement(QStringLiteral("PageNumber"))->setLeft(listing.report.bandWidth() - 40);
    auto rows = numberedRows(45);
    listing.report.setRows(&rows);
    EXPECT_EQ(listing.report.bandWidth(), 1047);

    const PdfFacts pdf = render(listing.report);

    EXPECT_NEAR(pdf.pageSize.width(), 841.89, 0.5);
    EXPECT_NEAR(pdf.pageSize.height(), 595.28, 0.5);
    // 45 rows do not fit the shorter page: the second page starts after the first page's rows.
    ASSERT_EQ(pdf.pages, 2);
    EXPECT_EQ(printedPageNumber(pdf.pageTexts[1]), 2);
    const auto value = pdf.find(QStringLiteral("67,5")); // row 45
    ASSERT_EQ(value.size(), 1u);
    // Word pages count from 1, while pageTexts is indexed from 0: the second page is page 2 here
    // and pageTexts[1] above.
    EXPECT_EQ(value[0].page, 2);
    EXPECT_NEAR(value[0].box.right(), bandX(listing.report, 810), 0.5);
    const auto number = pdf.find(QStringLiteral("2"));
    ASSERT_FALSE(number.empty());
    EXPECT_NEAR(number.back().box.right(), bandX(listing.report, 1047), 0.5);
}

class AlignedToBand : public PdfTest, public testing::WithParamInterface<QPageLayout::Orientation> {};

TEST_P(AlignedToBand, TextsSitAgainstTheBandsEdgesWhateverTheirLeft)
{
    Listing listing(numberedColumns());
    listing.report.setOrientation(GetParam());
    auto& left = listing.report.pageHeader().addLabel(QStringLiteral("LeftEdge"), QStringLiteral("Esquerda"));
    auto& right = listing.report.pageHeader().addLabel(QStringLiteral("RightEdge"), QStringLiteral("Direita"));
    for (report::Label* label : {&left, &right}) {
        // A left of 300 with a width of 50 touches neither edge of the band, so a label that
        // ignored the band alignment would be found far from where it is expected. The header
        // prints although this listing is given no rows.
        label->setGeometry(300, 0, 50, 17);
        label->setAlignToBand(true);
    }
    right.setAlignment(Qt::AlignRight);

    const PdfFacts pdf = render(listing.report);

    const auto leftWords = pdf.find(QStringLiteral("Esquerda"));
    const auto rightWords = pdf.find(QStringLiteral("Direita"));
    ASSERT_EQ(leftWords.size(), 1u);
    ASSERT_EQ(rightWords.size(), 1u);
    EXPECT_NEAR(leftWords[0].box.left(), bandX(listing.report, 0), 0.5);
    EXPECT_NEAR(rightWords[0].box.right(), bandX(listing.report, listing.report.bandWidth()), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Orientations, AlignedToBand, testing::Values(QPageLayout::Portrait, QPageLayout::Landscape),
                         [](const auto& param) {
                             return std::string(param.param == QPageLayout::Portrait ? "Portrait" : "Landscape");
                         });

TEST_F(ListingPdf, ArialPrintsAsLiberationSansWithItsBoldFace)
{
    Listing listing(numberedColumns());
    auto rows = numberedRows(2);
    listing.report.setRows(&rows);

    const PdfFacts pdf = render(listing.report);

    QStringList fonts = pdf.fonts;
    // Sorted so that the comparison doesn't depend on the order in which the fonts are listed in
    // the file.
    fonts.sort();
    EXPECT_EQ(fonts.join(QLatin1Char(' ')).toStdString(), "LiberationSans LiberationSans-Bold");
}

struct OptionCase {
    const char* name;
    bool headerOnFirstPage;
    bool footerOnLastPage;
};

class ListingOptions : public PdfTest, public testing::WithParamInterface<OptionCase> {};

TEST_P(ListingOptions, FirstPageHeaderAndLastPageFooterFollowTheirSwitches)
{
    const OptionCase c = GetParam();
    Listing listing(numberedColumns());
    listing.report.setPrintHeaderOnFirstPage(c.headerOnFirstPage);
    listing.report.setPrintFooterOnLastPage(c.footerOnLastPage);
    // Enough rows for two pages in each case: 54 + 26 with the first header, 58 + 22 without it.
    // Only the 66 pixel page header goes away; the 20 pixel column header stays. The body grows
    // from 928 to 994 pixels, and 994 / 17 gives 58 whole rows, so the second page starts at 59.
    auto rows = numberedRows(80);
    listing.report.setRows(&rows);

    const PdfFacts pdf = render(listing.report);

    ASSERT_EQ(pdf.pages, 2);
    EXPECT_EQ(pdf.pageTexts[0].contains(QStringLiteral("Listagem de Teste")), c.headerOnFirstPage);
    EXPECT_TRUE(pdf.pageTexts[1].contains(QStringLiteral("Listagem de Teste")));
    EXPECT_EQ(printedPageNumber(pdf.pageTexts[0]), 1);
    EXPECT_EQ(printedPageNumber(pdf.pageTexts[1]), c.footerOnLastPage ? 2 : -1);
    // Without the page header the first page has 66 pixels more for rows.
    EXPECT_EQ(rowNumbers(pdf.pageTexts[1]).front(), c.headerOnFirstPage ? 55 : 59);
}

INSTANTIATE_TEST_SUITE_P(Switches, ListingOptions,
                         testing::Values(OptionCase{"Both", true, true}, OptionCase{"NoFirstHeader", false, true},
                                         OptionCase{"NoLastFooter", true, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ListingPdf, EmptyRowsWriteNothingWhenNotPrintedIfEmpty)
{
    Listing listing(numberedColumns());
    auto rows = numberedRows(0);
    listing.report.setRows(&rows);
    // Without this switch an empty listing still gives one page, as the "Empty" case above
    // expects. With it the result is 0 and no file may be created.
    listing.report.setPrintIfEmpty(false);

    EXPECT_EQ(report::writePdf(listing.report.layout(), path(QStringLiteral("empty.pdf"))), 0);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("empty.pdf"))));
}

TEST_F(ListingPdf, HookChangesShowOnTheirOwnPage)
{
    Listing listing(numberedColumns());
    auto rows = numberedRows(120);
    listing.report.setRows(&rows);
    int reportHooks = 0, headerHooks = 0;
    listing.report.beforePrint = [&](report::Report&) { ++reportHooks; };
    listing.report.pageHeader().beforePrint = [&](report::Band& band) {
        // The same label is changed again for each page, so a page must keep the caption it had
        // when it was laid out. If captions were read only at the end, all three pages would show
        // "Parte 3".
        static_cast<report::Label*>(band.find(QStringLiteral("Title")))->setCaption(QStringLiteral("Parte %1").arg(++headerHooks));
    };

    const PdfFacts pdf = render(listing.report);

    ASSERT_EQ(pdf.pages, 3);
    EXPECT_EQ(reportHooks, 1);
    EXPECT_EQ(headerHooks, 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_TRUE(pdf.pageTexts[p].contains(QStringLiteral("Parte %1").arg(p + 1))) << pdf.pageTexts[p].toStdString();
}

TEST_F(ListingPdf, PageNumberInTheDetailIsThePageTheRowLandsOn)
{
    Listing listing(numberedColumns());
    auto& page = listing.report.detail().addSystemData(QStringLiteral("RowPage"), report::SystemData::Data::PageNumber);
    // The text goes in front of the number, giving "pg1" or "pg2", which can't be confused with
    // codes or with the footer's page number. Of 60 rows, 54 land on the first page and 6 on the
    // second; row 55, the one that forces the new page, must already say 2.
    page.setText(QStringLiteral("pg"));
    auto rows = numberedRows(60);
    listing.report.setRows(&rows);

    const PdfFacts pdf = render(listing.report);

    ASSERT_EQ(pdf.pages, 2);
    EXPECT_EQ(pdf.find(QStringLiteral("pg1")).size(), 54u);
    const auto second = pdf.find(QStringLiteral("pg2"));
    ASSERT_EQ(second.size(), 6u);
    EXPECT_EQ(second.front().page, 2);
}

TEST_F(ListingPdf, UnknownFieldFailsNamingIt)
{
    Listing listing(numberedColumns());
    listing.report.detail().addDataField(QStringLiteral("Extra"), QStringLiteral("Saldo"));
    auto rows = numberedRows(3);
    listing.report.setRows(&rows);
    // Caught by hand rather than with EXPECT_THROW, because the message itself is checked for the
    // quoted field name.
    try {
        listing.report.layout();
        FAIL() << "layout accepted an unknown field";
    } catch (const report::ReportError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("'Saldo'"))) << e.what();
    }
}

TEST_F(ListingPdf, FileThatCannotBeWrittenFails)
{
    Listing listing(numberedColumns());
    // The parent folder doesn't exist, and writing is expected to fail rather than create it.
    EXPECT_THROW(listing.report.writePdf(path(QStringLiteral("missing-folder/report.pdf"))), report::ReportError);
}

// Caps the size of the files this process writes, as a full disk would, for its lifetime.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Set before the cap, since the default action of this signal ends the process. The limit
        // holds for the whole process, so the object should live only around the write under test.
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN); // a write past the cap fails instead of ending the process
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit capped = old_;
        // Only the soft limit is lowered. The hard limit stays as it was, which lets the
        // destructor raise the soft one again without special rights.
        capped.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the signal's handler is put back, so no write can meet the
        // cap with the default action in force.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldSignal_)(int) = nullptr;
};

// A file that can't be opened reads as empty, so the size check on the former file also fails if
// the first write produced nothing.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(ListingPdf, WriteCutShortFailsAndKeepsTheFormerFile)
{
    Listing listing(numberedColumns());
    auto rows = numberedRows(120);
    listing.report.setRows(&rows);
    const QString target = path(QStringLiteral("listing.pdf"));
    listing.report.writePdf(target);
    const QByteArray former = contents(target);
    // The same report is written again under a cap of 4096 bytes, so a size above 8192 makes sure
    // the second write is cut short and doesn't fit by chance.
    ASSERT_GT(former.size(), 8192);

    {
        FileSizeLimit full(4096);
        EXPECT_THROW(listing.report.writePdf(target), report::ReportError);
    }
    const QByteArray after = contents(target);
    EXPECT_EQ(after.size(), former.size());
    // Compared inside EXPECT_TRUE, so that a failure prints the short message and not both files'
    // bytes.
    EXPECT_TRUE(after == former) << "the former file was overwritten";
    // The folder may hold nothing but the former file: a partial or temporary file left by the
    // failed write would appear in this list.
    EXPECT_EQ(QDir(path(QString())).entryList(QDir::Files), QStringList{QStringLiteral("listing.pdf")});
}

TEST_F(ListingPdf, PrinterGetsTheSamePagesInTheReportsOrientation)
{
    Listing listing(numberedColumns());
    listing.report.setOrientation(QPageLayout::Landscape);
    auto rows = numberedRows(50);
    listing.report.setRows(&rows);
    // The printer is not told an orientation, so the landscape width checked below has to come
    // from the report. PDF output lets the printed pages be inspected like the others.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path(QStringLiteral("printed.pdf")));

    listing.report.print(printer);

    const PdfFacts pdf = inspectPdf(path(QStringLiteral("printed.pdf")));
    EXPECT_NEAR(pdf.pageSize.width(), 841.89, 0.5);
    ASSERT_EQ(pdf.pages, 2);
    EXPECT_EQ(rowNumbers(pdf.pageTexts[0]).front(), 1);
    EXPECT_EQ(printedPageNumber(pdf.pageTexts[1]), 2);
    const auto first = pdf.find(QStringLiteral("Linha"));
    ASSERT_FALSE(first.empty());
    // A high resolution printer has far finer device units than the layout's pixels; finding the
    // column at the same place in points shows that the pages were scaled to match.
    EXPECT_NEAR(first[0].box.left(), bandX(listing.report, 70), 0.5);
}

} // namespace
