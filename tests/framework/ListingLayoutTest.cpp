/*
 * Checks how a listing report aligns its columns, places them on the page and sets up its fixed
 * bands. Alignment is tested as a plain table of grid kind and field type. Placement is tested by
 * feeding widths one after another to a new listing and reading back the header and detail bands,
 * where a title and its field share an index. A column that does not fit can turn the page and so
 * change the room for later ones, which makes the order of the widths part of each case. The last
 * test reads the settings of a listing without columns.
 */
#include <U_Listagem5.h>

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>

#include <vector>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// ---- alignment by field type and grid kind

struct AlignmentCase {
    // Becomes the suffix of the test's name too, so it must be unique in its table and hold just
    // letters, digits or underscores.
    const char* name;
    GridKind kind;
    data::FieldType type;
    Qt::Alignment expected;
    // GoogleTest finds this function through the argument's type and prints the name on failure
    // instead of the struct's raw bytes.
    friend void PrintTo(const AlignmentCase& c, std::ostream* os) { *os << c.name; }
};

class ListingAlignment : public testing::TestWithParam<AlignmentCase> {};

TEST_P(ListingAlignment, FollowsTheFieldTypeAndTheGridKind)
{
    const AlignmentCase c = GetParam();
    EXPECT_EQ(listingAlignment(c.kind, c.type), c.expected);
}

using data::FieldType;
constexpr Qt::Alignment L = Qt::AlignLeft;
constexpr Qt::Alignment R = Qt::AlignRight;

// A DBGrid sets numeric types to the right and the rest to the left. The two view kinds also put
// text and dates to the right, which leaves Boolean, and Blob for the table view, on the left.
// Unknown stands for a column whose field does not exist.
INSTANTIATE_TEST_SUITE_P(
    Types, ListingAlignment,
    testing::Values(AlignmentCase{"DBGridInteger", GridKind::DBGrid, FieldType::Integer, R},
                    AlignmentCase{"DBGridNumber", GridKind::DBGrid, FieldType::Number, R},
                    AlignmentCase{"DBGridText", GridKind::DBGrid, FieldType::Text, L},
                    AlignmentCase{"DBGridDateTime", GridKind::DBGrid, FieldType::DateTime, L},
                    AlignmentCase{"DBGridBoolean", GridKind::DBGrid, FieldType::Boolean, L},
                    AlignmentCase{"DBGridBlob", GridKind::DBGrid, FieldType::Blob, L},
                    AlignmentCase{"DBGridNoField", GridKind::DBGrid, FieldType::Unknown, L},
                    AlignmentCase{"TableViewInteger", GridKind::TableView, FieldType::Integer, R},
                    AlignmentCase{"TableViewNumber", GridKind::TableView, FieldType::Number, R},
                    AlignmentCase{"TableViewText", GridKind::TableView, FieldType::Text, R},
                    AlignmentCase{"TableViewDateTime", GridKind::TableView, FieldType::DateTime, R},
                    AlignmentCase{"TableViewBoolean", GridKind::TableView, FieldType::Boolean, L},
                    AlignmentCase{"TableViewBlob", GridKind::TableView, FieldType::Blob, L},
                    AlignmentCase{"BandedNumber", GridKind::BandedTableView, FieldType::Number, R},
                    AlignmentCase{"BandedText", GridKind::BandedTableView, FieldType::Text, R},
                    AlignmentCase{"BandedDateTime", GridKind::BandedTableView, FieldType::DateTime, R},
                    AlignmentCase{"BandedBoolean", GridKind::BandedTableView, FieldType::Boolean, L}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- placing the columns on the page

struct Placed {
    QString title;
    qreal left;
};

struct LayoutCase {
    const char* name;
    std::vector<qreal> widths; // columns "A", "B", ... in this order
    // The columns that get a place, from left to right; a column of widths that is absent here
    // must have been refused.
    std::vector<Placed> kept;
    bool landscape;
    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

class ListingColumns : public testing::TestWithParam<LayoutCase> {};

TEST_P(ListingColumns, FollowEachOtherTurnTheReportOnceAndLeaveOutWhatDoesNotFit)
{
    const LayoutCase c = GetParam();
    TF_Listagem5 listing(nullptr);
    std::vector<bool> added;
    for (std::size_t i = 0; i < c.widths.size(); ++i) {
        // The index gives the letter, so widths {500, 600, 400} become A, B and C. The field is
        // called "FA" where the title is "A", so a mix-up of the two would show.
        const QString name(QChar(u'A' + static_cast<char16_t>(i)));
        // Alternating sides puts both alignments in a case of two or more columns, where the field
        // must follow its own title.
        const Qt::Alignment alignment = i % 2 ? Qt::AlignRight : Qt::AlignLeft;
        // AdicionaColuna tells whether the column got a place; the number of true results must
        // match the columns found in the bands.
        added.push_back(listing.AdicionaColuna({name, QStringLiteral("F") + name, c.widths[i], alignment}));
    }

    const auto& titles = listing.ColumnHeaderBand1->elements();
    const auto& fields = listing.DetailBand1->elements();
    // The loop below indexes both bands by the position in kept, so a difference in size has to
    // end the test here.
    ASSERT_EQ(titles.size(), c.kept.size());
    ASSERT_EQ(fields.size(), c.kept.size());
    EXPECT_EQ(std::count(added.begin(), added.end(), true), static_cast<long>(c.kept.size()));
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
        SCOPED_TRACE(c.kept[i].title.toStdString());
        const auto& title = static_cast<const report::Label&>(*titles[i]);
        const auto& field = static_cast<const report::DataField&>(*fields[i]);
        EXPECT_EQ(title.caption(), c.kept[i].title);
        EXPECT_EQ(field.field(), QStringLiteral("F") + c.kept[i].title);
        EXPECT_EQ(title.left(), c.kept[i].left);
        // Positions in kept and widths drift apart once a column is refused, so the width is found
        // by the title's letter: with A and C kept, the second entry is "C", and 'C' - 'A' = 2
        // picks the third width.
        const qreal width = c.widths[static_cast<std::size_t>(c.kept[i].title.at(0).unicode() - u'A')];
        EXPECT_EQ(title.width(), width);
        EXPECT_EQ(field.left(), title.left());
        EXPECT_EQ(field.width(), width);
        EXPECT_EQ(field.alignment(), title.alignment());
        EXPECT_FALSE(title.autoSize());
        EXPECT_FALSE(field.autoSize());
        EXPECT_TRUE(title.transparent());
        EXPECT_TRUE(title.font(listing.QuickRep.font()).bold());
        EXPECT_FALSE(field.font(listing.QuickRep.font()).bold());
    }

    EXPECT_EQ(listing.QuickRep.orientation(), c.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    EXPECT_EQ(listing.DetailBand1->width(), c.landscape ? 1047 : 718);
    // The date and page groups of the footer move once, with the turn.
    const qreal shift = c.landscape ? 328 : 0;
    // After a turn the date label stands at 393 + 328 = 721. Were the shift applied again for each
    // later column that does not fit, it would stand at 1049, beyond the band's 1047.
    EXPECT_EQ(listing.QRLabel5->left(), 393 + shift);
    EXPECT_EQ(listing.QRSysData1->left(), 451 + shift);
    EXPECT_EQ(listing.QRLabel6->left(), 624 + shift);
    EXPECT_EQ(listing.QRSysData2->left(), 678 + shift);
    // The caption at the footer's left edge stays in place in both orientations.
    EXPECT_EQ(listing.QRLabel4->left(), 0);
}

// A column starts 10 pixels after the last one placed and fits if it ends at or before 718 in
// portrait or 1047 in landscape. With 300 and 409 the second ends at 310 + 409 = 719, which turns
// the page. With 700, 300, 50 and 20, B ends at 1010 after the turn, C would end at 1070 and is
// refused, and D takes the same start, 1020, and ends at 1040. A refused column uses up no room,
// yet the turn it caused remains.
INSTANTIATE_TEST_SUITE_P(
    Widths, ListingColumns,
    testing::Values(
        LayoutCase{"NoColumns", {}, {}, false},
        LayoutCase{"FitPortraitWithTenPixelGaps", {100, 200, 300}, {{u("A"), 0}, {u("B"), 110}, {u("C"), 320}}, false},
        LayoutCase{"EndingExactlyAtThePortraitEdge", {300, 408}, {{u("A"), 0}, {u("B"), 310}}, false},
        LayoutCase{"OnePixelBeyondTurnsToLandscape", {300, 409}, {{u("A"), 0}, {u("B"), 310}}, true},
        LayoutCase{"EndingExactlyAtTheLandscapeEdge", {1047}, {{u("A"), 0}}, true},
        LayoutCase{"TooWideEvenInLandscapeIsLeftOutANarrowerOneFollows",
                   {500, 600, 400},
                   {{u("A"), 0}, {u("C"), 510}},
                   true},
        LayoutCase{"FirstColumnTooWideForAnyPage", {1100, 100}, {{u("B"), 0}}, true},
        LayoutCase{"TurnsOnlyOnceWhenLaterColumnsDoNotFit",
                   {700, 300, 50, 20},
                   {{u("A"), 0}, {u("B"), 710}, {u("D"), 1020}},
                   true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ListingPage, BaseSettingsAndTheListingsOwnBands)
{
    TF_Listagem5 listing(nullptr);
    const report::Report& r = listing.QuickRep;
    EXPECT_EQ(r.title(), u("Visualização"));
    EXPECT_EQ(r.font().family(), u("Arial"));
    EXPECT_EQ(r.font().pointSizeF(), 10);
    EXPECT_EQ(r.margins(), QMarginsF(10, 10, 10, 10));
    EXPECT_EQ(r.orientation(), QPageLayout::Portrait);
    EXPECT_TRUE(r.printHeaderOnFirstPage());
    EXPECT_TRUE(r.printFooterOnLastPage());
    EXPECT_TRUE(r.printIfEmpty());

    // Joining the names compares the four bands in a single check, and a failure prints them
    // together.
    const QStringList bands{listing.QRBand2->name(), listing.ColumnHeaderBand1->name(), listing.DetailBand1->name(),
                            listing.QRBand4->name()};
    EXPECT_EQ(bands.join(QLatin1Char(' ')), u("QRBand2 ColumnHeaderBand1 DetailBand1 QRBand4"));
    EXPECT_EQ(listing.QRBand2->height(), 66);
    EXPECT_EQ(listing.ColumnHeaderBand1->height(), 20);
    EXPECT_EQ(listing.ColumnHeaderBand1->color(), QColor(192, 192, 192));
    EXPECT_EQ(listing.DetailBand1->height(), 17);
    EXPECT_EQ(listing.DetailBand1->color(), QColor(Qt::white));
    EXPECT_EQ(listing.QRBand4->height(), 33);
    EXPECT_TRUE(listing.QRBand4->frameTop());

    // The elements are looked up in the report by name, which shows that they are registered there
    // and not merely members of the listing.
    for (const char* name : {"QRImage1", "QRLabel1", "QRShape2", "QRLabel4", "QRLabel5", "QRSysData1", "QRLabel6",
                             "QRSysData2", "ShapeRodape"})
        EXPECT_NE(r.findElement(u(name)), nullptr) << name;
    EXPECT_EQ(listing.QRImage1->rect(), QRectF(0, 0, 145, 61));
    EXPECT_TRUE(listing.QRImage1->stretch());
    EXPECT_EQ(listing.QRLabel1->caption(), u("Título do Relatório"));
    EXPECT_EQ(listing.QRLabel1->top(), 40);
    EXPECT_EQ(listing.QRLabel1->font(r.font()).pointSizeF(), 14);
    EXPECT_TRUE(listing.QRLabel1->alignToBand() && listing.QRLabel1->alignment() == Qt::AlignRight);
    EXPECT_EQ(listing.QRLabel4->caption(), u(" KORVA - Sistemas Corporativos"));
    EXPECT_EQ(listing.QRLabel5->caption(), u("Emissão:"));
    EXPECT_EQ(listing.QRLabel6->caption(), u("Página:"));
    EXPECT_EQ(listing.QRSysData1->data(), report::SystemData::Data::DateTime);
    EXPECT_EQ(listing.QRSysData2->data(), report::SystemData::Data::PageNumber);
    EXPECT_TRUE(listing.QRSysData2->alignToBand() && listing.QRSysData2->alignment() == Qt::AlignRight);
    // The listing draws its own line along the footer's top instead of the base page's lines.
    EXPECT_FALSE(listing.QRShape2->enabled());
    EXPECT_FALSE(listing.ShapeRodape->enabled());

    // The base page has the opposite of these three settings, so the differences above belong to
    // the listing itself.
    TF_Relatorio_Default5 base(nullptr);
    EXPECT_TRUE(base.QRShape2->enabled());
    EXPECT_TRUE(base.ShapeRodape->enabled());
    EXPECT_FALSE(base.QRBand4->frameTop());
}

} // namespace
