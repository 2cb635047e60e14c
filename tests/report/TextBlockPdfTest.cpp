/*
 * Prints an error list to PDF and reads the words back with their page and box, to check that
 * columns land at their millimetre positions and that a long text block flows over pages without
 * losing or repeating a word. ErrorList builds the whole report in its constructor; a test adds
 * rows, renders through PdfTest and looks words up with find(). Positions are set in millimetres
 * relative to the band and compared in points, so the expectations add the 6.35 mm left margin
 * before converting.
 */
#include "ReportTestSupport.h"

#include "report/MemoryRowSource.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

using namespace reporttest;
using report::mm;

namespace {

// A list of errors as the posting inconsistency report prints it: positions in millimetres,
// 8-point text, the error text as a block that grows downwards.
class ErrorList {
public:
    ErrorList()
        : rows({QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("DATA"), QStringLiteral("CHAVE"),
                QStringLiteral("ESPECIE"), QStringLiteral("DOCUMENTO"), QStringLiteral("DESCRICAO_ERRO")})
    {
        report.setMargins(QMarginsF(6.35, 6.35, 6.35, 19.05));
        report.setRows(&rows);
        // Elements at the right edge are placed back from this width: the title starts at width -
        // 400 and is 400 wide, so it ends exactly at the edge.
        const qreal width = report.bandWidth();

        auto& header = report.pageHeader();
        header.setHeight(mm(20));
        auto& title = header.addLabel(QStringLiteral("Title"), QStringLiteral("Relação de Erros"));
        title.setGeometry(width - 400, 0, 400, 24);
        title.setAlignment(Qt::AlignRight);
        title.setFontSize(14);
        title.setBold(true);
        header.addShape(QStringLiteral("Line"), report::Shape::Form::HorizontalLine).setGeometry(0, mm(9), width, 2);
        // The same left positions as the detail fields below; changing one side alone would shift
        // a title off its column.
        const std::pair<const char*, qreal> titles[] = {{"Empresa", 0.5}, {"Data", 13.2}, {"Chave", 31.0},
                                                        {"Espécie", 49.2}, {"Documento", 86.5}, {"Descrição", 108.0}};
        for (const auto& [text, left] : titles) {
            auto& label = header.addLabel(QString::fromUtf8(text), QString::fromUtf8(text));
            label.setGeometry(mm(left), mm(12), 0, 17);
            label.setFontSize(8);
        }

        auto& detail = report.detail();
        detail.setHeight(17);
        // Takes both edges of the column, not a width: 31.0 and 48.0 give a box 17 mm wide. Auto
        // size is off so that the box keeps that width and right-aligned text ends at the right
        // edge. The field name also serves as the element's name.
        const auto addField = [&](const QString& field, qreal left, qreal right, bool rightAligned) {
            auto& e = detail.addDataField(field, field);
            e.setAutoSize(false);
            e.setGeometry(mm(left), 0, mm(right - left), 17);
            e.setAlignment(rightAligned ? Qt::AlignRight : Qt::AlignLeft);
            e.setFontSize(8);
        };
        addField(QStringLiteral("CODIGO_EMPRESA"), 0.5, 12.5, true);
        addField(QStringLiteral("DATA"), 13.2, 30.0, false);
        addField(QStringLiteral("CHAVE"), 31.0, 48.0, true);
        addField(QStringLiteral("ESPECIE"), 49.2, 86.0, false);
        addField(QStringLiteral("DOCUMENTO"), 86.5, 107.5, false);
        auto& error = detail.addTextBlock(QStringLiteral("DESCRICAO_ERRO"));
        error.setField(QStringLiteral("DESCRICAO_ERRO"));
        // The height of 17 equals the row's height and is just the start: longer texts make the
        // block grow. It ends at 108.0 + 85.5 = 193.5 mm, inside the 197.3 mm that A4 leaves
        // between the side margins.
        error.setGeometry(mm(108.0), 0, mm(85.5), 17);
        error.setFontSize(8);

        auto& footer = report.pageFooter();
        // This height and the 19.05 mm bottom margin are repeated in the test that computes the
        // lower limit of the page body; keep them in step.
        footer.setHeight(mm(8));
        footer.setFrameTop(true);
        footer.addLabel(QStringLiteral("PageLabel"), QStringLiteral("Pag.:")).setGeometry(width - 80, 6, 0, 17);
        auto& page = footer.addSystemData(QStringLiteral("Page"), report::SystemData::Data::PageNumber);
        page.setGeometry(width - 30, 6, 30, 17);
        page.setAlignment(Qt::AlignRight);
    }

    // The values follow the order of the column names given to rows in the constructor. Company,
    // date and species are the same in each row.
    void add(int key, const QString& document, const QString& error)
    {
        rows.addRow({1, QDateTime(QDate(2024, 3, 15), QTime(0, 0)), key, QStringLiteral("NF"), document, error});
    }

    report::Report report;
    report::MemoryRowSource rows;
};

// Numbers padded to four digits, as in "w0007", make each word distinct, so a lost or repeated one
// can be told by its text. The test builds the same strings again to search for them.
QString numberedWords(int count)
{
    QStringList words;
    for (int i = 1; i <= count; ++i)
        words << QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0'));
    return words.join(QLatin1Char(' '));
}

struct BlockCase {
    const char* name;
    int words;
    int firstPage; // where the block starts
    int lastPage;  // where it ends
};

// PdfTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class GrowingBlock : public PdfTest, public testing::WithParamInterface<BlockCase> {};

TEST_P(GrowingBlock, PrintsEveryLineOnceInsideThePageBody)
{
    const BlockCase c = GetParam();
    ErrorList list;
    // Thirty one-line rows push the long row down the first page, so that the space left there is
    // shorter than a page.
    for (int i = 1; i <= 30; ++i)
        list.add(i, QStringLiteral("DOC-%1").arg(i), QStringLiteral("Erro curto %1").arg(i));
    list.add(31, QStringLiteral("DOC-LONGO"), numberedWords(c.words));
    list.add(32, QStringLiteral("DOC-FIM"), QStringLiteral("FIM"));

    const PdfFacts pdf = render(list.report);

    // Lower limit of the body: page height less bottom margin and footer, 297 - 19.05 - 8 = 269.95
    // mm, in points.
    const qreal bodyBottom = toPoints(report::kA4Portrait.height() - mm(19.05) - mm(8));
    const qreal blockLeft = toPoints(mm(6.35 + 108.0));
    std::vector<Word> block;
    for (int i = 1; i <= c.words; ++i) {
        const auto found = pdf.find(QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0')));
        // Exactly one hit means that the word was neither dropped at a page break nor printed
        // again on the following page.
        ASSERT_EQ(found.size(), 1u) << "word " << i;
        block.push_back(found[0]);
    }
    for (std::size_t i = 0; i < block.size(); ++i) {
        SCOPED_TRACE(block[i].text.toStdString());
        EXPECT_LE(block[i].box.bottom(), bodyBottom);
        EXPECT_GE(block[i].box.left(), blockLeft - 0.5);
        if (i > 0) {
            const Word& before = block[i - 1];
            // Reading order: an earlier page, or the same page and a higher line, or the same line
            // and further left. Tops less than 1 point apart count as one line, so 100.0 and 100.4
            // are compared by their left edges.
            const bool inOrder = before.page < block[i].page
                                 || (before.page == block[i].page
                                     && (before.box.top() < block[i].box.top() - 1
                                         || (std::abs(before.box.top() - block[i].box.top()) < 1 && before.box.left() < block[i].box.left())));
            EXPECT_TRUE(inOrder);
        }
    }
    EXPECT_NEAR(block.front().box.left(), blockLeft, 0.5);
    EXPECT_EQ(block.front().page, c.firstPage);
    EXPECT_EQ(block.back().page, c.lastPage);
    // The row's other fields print once, beside the start of the block; the next row follows the block.
    const auto document = pdf.find(QStringLiteral("DOC-LONGO"));
    ASSERT_EQ(document.size(), 1u);
    EXPECT_EQ(document[0].page, c.firstPage);
    EXPECT_NEAR(document[0].box.top(), block.front().box.top(), 1);
    const auto end = pdf.find(QStringLiteral("FIM"));
    // A single hit although "DOC-FIM" stands in the same row: the lookup goes by whole words. The
    // count of "Erro" below likewise leaves out "Erros" in the title.
    ASSERT_EQ(end.size(), 1u);
    // The next row may move to a later page; on the same page it has to start below the block's
    // last line, with half a point of tolerance.
    EXPECT_TRUE(end[0].page > block.back().page
                || (end[0].page == block.back().page && end[0].box.top() >= block.back().box.bottom() - 0.5));
    EXPECT_EQ(pdf.find(QStringLiteral("Erro")).size(), 30u);
    EXPECT_TRUE(pdf.pageTexts[0].contains(QStringLiteral("Erro curto 30")));
    for (int p = 0; p < pdf.pages; ++p) {
        EXPECT_TRUE(pdf.pageTexts[p].contains(QStringLiteral("Relação de Erros")));
        // The word boundary keeps page 1 from being satisfied by a text such as "Pag.: 10".
        const QRegularExpression pageNumber(QStringLiteral("Pag\\.:\\s+%1\\b").arg(p + 1));
        EXPECT_TRUE(pdf.pageTexts[p].contains(pageNumber)) << pdf.pageTexts[p].toStdString();
    }
}

// 400 words are too long for the rest of page 1 but fit on one page, so the row moves to page 2 as
// a whole. 1400 words fit on no single page, so the block starts on page 1 at once and ends on
// page 3. The names become part of the test names, which allow no spaces.
INSTANTIATE_TEST_SUITE_P(Lengths, GrowingBlock,
                         testing::Values(BlockCase{"FitsOnTheNextPageSoMovesThereWhole", 400, 2, 2},
                                         BlockCase{"LongerThanAPageContinuesOverTheBreaks", 1400, 1, 3}),
                         [](const auto& param) { return std::string(param.param.name); });

using ErrorListPdf = PdfTest;

TEST_F(ErrorListPdf, ColumnsStartAtTheirMillimetrePositions)
{
    ErrorList list;
    list.add(4711, QStringLiteral("DOC-1"), QStringLiteral("Conta inexistente"));
    const PdfFacts pdf = render(list.report);

    // Converts a position within the band to points on the page.
    const auto at = [](qreal millimetres) { return toPoints(mm(6.35 + millimetres)); };
    // One edge is checked for each word, and -1 marks the other as unused. The right-aligned key
    // 4711 is measured at its right edge, 48.0 mm, because its left edge depends on the width of
    // the digits.
    const struct {
        const char* word;
        qreal left;
        qreal right;
    } cases[] = {
        {"15/03/2024", at(13.2), -1}, {"NF", at(49.2), -1}, {"DOC-1", at(86.5), -1}, {"Conta", at(108.0), -1},
        {"4711", -1, at(48.0)},       {"Descrição", at(108.0), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const auto found = pdf.find(QString::fromUtf8(c.word));
        ASSERT_EQ(found.size(), 1u);
        const Word& w = found[0];
        EXPECT_NEAR(c.left >= 0 ? w.box.left() : w.box.right(), c.left >= 0 ? c.left : c.right, 0.5);
    }
}

} // namespace
