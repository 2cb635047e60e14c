/*
 * Runs listings against the demo database on each test backend, from a grid's columns to the
 * printed PDF. A session supplies the connection, the data module adopts it, and a query and data
 * source feed the grids from which CriaRelatorio builds the report. The tests then read the
 * report's bands, its laid out pages or the words of the PDF with their positions. They also count
 * the logo queries and check that the print command destroys its listing both after a preview and
 * after an error.
 */
#include "LibraryTestSupport.h"
#include "ReportTestSupport.h"

#include <U_Listagem5.h>

#include <data/Query.h>
#include <library/U_Datamodule_Library.h>
#include <report/Layout.h>
#include <report/PreviewWindow.h>
#include <report/ReportError.h>
#include <ui/DBGrid.h>
#include <ui/GridView.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using libtest::u;
using reporttest::PdfFacts;
using reporttest::Word;

namespace {

// The entries of company 1 of the demo database on "Data_Base", a column per type.
const char* const kEntries = "SELECT ID_LANCAMENTO_CONTABIL \"Lançamento\", DATA \"Data\", DOCUMENTO \"Documento\", "
                             "COMPLEMENTO \"Complemento\", VALOR \"Valor\" FROM KORVA_FIS.LANCAMENTO_CONTABIL "
                             "WHERE CODIGO_EMPRESA = 1";

struct Column {
    const char* field;
    const char* title;
    int width;
    // Hidden columns matter here because the grid kinds differ in whether they list them.
    bool visible = true;
};

// A grid of each kind over the same data source, each with the given columns.
class Grids {
public:
    // Builds the three grids from the same list, so a difference between their listings comes from
    // the grid kind and not from the data.
    Grids(data::DataSource* source, const std::vector<Column>& columns)
        : dbGrid(u("DBGrid1"), nullptr), cxGrid(u("cxGrid1"), nullptr)
    {
        tableView = cxGrid.addTableView(u("cxGridTV"));
        bandedView = cxGrid.addBandedTableView(u("cxGridBDTV"));
        bandedView->addBand(u("Lançamentos"));
        for (ui::DataTableView* grid : std::initializer_list<ui::DataTableView*>{&dbGrid, tableView, bandedView})
            grid->setDataSource(source);
        for (const Column& c : columns) {
            // addColumn returns the new column, so its visibility is set at once, before
            // applyColumns runs below. The two views take a column name as an extra first
            // argument, for which the field name serves.
            dbGrid.addColumn(u(c.field), u(c.title), c.width).visible = c.visible;
            tableView->addColumn(u(c.field), u(c.field), u(c.title), c.width).visible = c.visible;
            bandedView->addColumn(u(c.field), u(c.field), u(c.title), c.width).visible = c.visible;
        }
        for (ui::DataTableView* grid : std::initializer_list<ui::DataTableView*>{&dbGrid, tableView, bandedView})
            grid->applyColumns();
    }

    // CriaRelatorio is chosen by the grid's static type, so this switch turns the kind of a test
    // case into the matching call.
    void build(TF_Listagem5& listing, GridKind kind)
    {
        switch (kind) {
        case GridKind::DBGrid: listing.CriaRelatorio(dbGrid); break;
        case GridKind::TableView: listing.CriaRelatorio(*tableView); break;
        case GridKind::BandedTableView: listing.CriaRelatorio(*bandedView); break;
        }
    }

    ui::DBGrid dbGrid;
    ui::Grid cxGrid;
    ui::GridTableView* tableView;
    ui::GridBandedTableView* bandedView;
};

// The demo database attached as "Data_Base", the entries open in a data source.
class ListingDatabase : public reporttest::PdfTest {
protected:
    explicit ListingDatabase(testbackend::Backend backend)
        : session(backend)
    {
        // The data module has to hold the session's connection before a query that names
        // "Data_Base" is opened.
        dm->adoptHandle(session.nativeHandle(), session.engine());
        entries.setDatabaseName(u("Data_Base"));
        source.setDataSet(&entries);
    }

    // The condition is appended to a statement that already has a WHERE, so it must start with "
    // AND ". The ORDER BY gives both engines the same row order.
    void openEntries(const QString& where = QString())
    {
        entries.setSql(u(kEntries) + where + u(" ORDER BY ID_LANCAMENTO_CONTABIL"));
        entries.open();
    }

    // The lookups of the logo are counted in the embedded engine's statement trace; the server
    // keeps no count of a connection's queries, so there the listing is checked without it.
    bool tracing() const { return session.backend() == testbackend::Backend::Sqlite; }
    // Counts the traced statements that mention the logo column, whatever they do with it, so an
    // UPDATE of the logo would count as well. Tests therefore start the trace after their own
    // preparations.
    int logoLookups() const
    {
        int n = 0;
        for (const QString& sql : session.traced())
            n += sql.contains(u("LOGOTIPO"), Qt::CaseInsensitive);
        return n;
    }

    // Members are destroyed in reverse order: the data source and query go first, then the data
    // module, and last the session whose connection they use.
    libtest::ErpSession session;
    std::unique_ptr<TDataModule_Library> dm = std::make_unique<TDataModule_Library>(nullptr);
    data::Query entries;
    data::DataSource source;
};
class ListingFixture : public libtest::OnEachBackend<ListingDatabase> {};
INSTANTIATE_ON_EACH_BACKEND(ListingFixture);

// The cast is unchecked, so the band may hold nothing but labels. That suits the column header
// band, whereas the detail band holds data fields.
QStringList captions(const report::Band& band)
{
    QStringList out;
    for (const auto& e : band.elements())
        out << static_cast<const report::Label&>(*e).caption();
    return out;
}

// ---- which columns each grid kind lists, and how

struct KindCase {
    const char* name;
    GridKind kind;
    const char* titles;      // the listed columns' titles
    const char* alignments;  // L or R per listed column
    // Expected left edges in pixels; their number is also the expected number of listed columns.
    std::vector<qreal> lefts;
    friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
};

class ListingOfGrid : public libtest::CasesOnEachBackend<ListingDatabase, KindCase> {};

// The first column's title differs from its field name, which shows that the heading comes from
// the title. The date column is hidden, so its presence in the listing depends on the grid kind.
TEST_P(ListingOfGrid, ListsTheColumnsOfItsKindAlignedByFieldType)
{
    const KindCase c = param();
    openEntries();
    Grids grids(&source, {{"Lançamento", "Nº", 60},
                          {"Data", "Data", 80, false},
                          {"Documento", "Documento", 90},
                          {"Valor", "Valor", 100}});
    TF_Listagem5 listing(nullptr);

    grids.build(listing, c.kind);

    EXPECT_EQ(captions(*listing.ColumnHeaderBand1).join(QLatin1Char(' ')), u(c.titles));
    const auto& titles = listing.ColumnHeaderBand1->elements();
    const auto& fields = listing.DetailBand1->elements();
    // Both bands are indexed together below, so their sizes are settled first.
    ASSERT_EQ(titles.size(), c.lefts.size());
    ASSERT_EQ(fields.size(), c.lefts.size());
    QString alignments;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        alignments += titles[i]->alignment() == Qt::AlignRight ? u("R") : u("L");
        EXPECT_EQ(titles[i]->left(), c.lefts[i]) << i;
        EXPECT_EQ(fields[i]->alignment(), titles[i]->alignment()) << i;
    }
    EXPECT_EQ(alignments, u(c.alignments));
    ASSERT_NE(listing.QuickRep.rows(), nullptr);
    EXPECT_EQ(listing.QuickRep.orientation(), QPageLayout::Portrait);

    // The detail prints the grid's rows through the fields the columns show.
    const report::Document document = listing.QuickRep.layout();
    EXPECT_EQ(document.rows, 10);
}

// Each start is the previous start plus the width plus 10. With the hidden 80 pixel date column
// the starts are 0, 70, 70 + 90 = 160 and 160 + 100 = 260. The banded view skips that column, so
// Documento moves to 70 and Valor to 70 + 100 = 170.
INSTANTIATE_CASES_ON_EACH_BACKEND(
    Kinds, ListingOfGrid,
    testing::Values(KindCase{"DBGridListsHiddenColumnsNumbersRight", GridKind::DBGrid, "Nº Data Documento Valor", "RLLR",
                             {0, 70, 160, 260}},
                    KindCase{"TableViewListsHiddenColumnsAllRight", GridKind::TableView, "Nº Data Documento Valor",
                             "RRRR", {0, 70, 160, 260}},
                    KindCase{"BandedViewListsVisibleColumnsOnly", GridKind::BandedTableView, "Nº Documento Valor", "RRR",
                             {0, 70, 170}}));

// The grid does have a column but no data source, and the listing must then stay without columns
// and without rows. The page still prints with its header and footer.
TEST_P(ListingFixture, GridWithoutDataSetGivesAListingWithoutColumnsThatStillPrints)
{
    ui::DBGrid grid(u("DBGrid1"), nullptr);
    grid.addColumn(u("Documento"), u("Documento"), 90);
    TF_Listagem5 listing(nullptr);
    listing.QRLabel1->setCaption(u("Sem dados"));

    listing.CriaRelatorio(grid);

    EXPECT_TRUE(listing.ColumnHeaderBand1->elements().empty());
    EXPECT_TRUE(listing.DetailBand1->elements().empty());
    EXPECT_EQ(listing.QuickRep.rows(), nullptr);
    const PdfFacts pdf = render(listing.QuickRep);
    ASSERT_EQ(pdf.pages, 1);
    for (const char* text : {"Sem dados", "KORVA - Sistemas Corporativos", "Emissão:", "Página:"})
        EXPECT_TRUE(pdf.pageTexts[0].contains(u(text))) << text << "\n" << pdf.pageTexts[0].toStdString();
}

// ---- the company's logo

TEST_P(ListingFixture, LogoIsLookedUpOnceWhateverThePagesAndPrints)
{
    // Every entry with every entry: enough rows for several pages.
    entries.setSql(u("SELECT a.DOCUMENTO \"Documento\" FROM KORVA_FIS.LANCAMENTO_CONTABIL a, KORVA_FIS.LANCAMENTO_CONTABIL b"));
    // The query is opened directly because openEntries would replace the statement. Company 1
    // alone has 10 entries, so the join gives at least 10 × 10 = 100 rows.
    entries.open();
    ui::DBGrid grid(u("DBGrid1"), nullptr);
    grid.setDataSource(&source);
    TF_Listagem5 listing(nullptr);
    listing.CriaRelatorio(grid);
    if (tracing())
        session.traceStatements();

    // The trace began after the listing was built, so the one lookup counted below must come from
    // these layouts. The second layout has to reuse the image of the first.
    const report::Document first = listing.QuickRep.layout();
    const report::Document second = listing.QuickRep.layout();

    EXPECT_GT(first.pages.size(), 2u);
    if (tracing()) {
        EXPECT_EQ(logoLookups(), 1) << session.traced().join(u("\n")).toStdString();
    }
    EXPECT_FALSE(listing.QRImage1->image().isNull());
    // Every page's header shows it.
    for (const report::Page& page : second.pages)
        EXPECT_FALSE(page.bands.front().instance->elements.front().image.isNull()) << page.number;
}

struct LogoCase {
    const char* name;
    // Runs on a listing that is already built and before the trace starts, so it can change the
    // database or the report without affecting the count.
    std::function<void(TDataModule_Library&, TF_Listagem5&)> arrange;
    int lookups;
    friend void PrintTo(const LogoCase& c, std::ostream* os) { *os << c.name; }
};

class ListingWithoutLogo : public libtest::CasesOnEachBackend<ListingDatabase, LogoCase> {};

TEST_P(ListingWithoutLogo, PrintsAnEmptyLogoAreaSilently)
{
    openEntries();
    ui::DBGrid grid(u("DBGrid1"), nullptr);
    grid.setDataSource(&source);
    grid.addColumn(u("Documento"), u("Documento"), 90);
    TF_Listagem5 listing(nullptr);
    listing.CriaRelatorio(grid);
    // A leftover image makes the test stricter: a lookup that finds no usable logo has to clear
    // it, not just leave the area as it was.
    QImage stale(20, 20, QImage::Format_RGB32);
    stale.fill(Qt::red);
    listing.QRImage1->setImage(stale);
    param().arrange(*dm, listing);
    if (tracing())
        session.traceStatements();

    const PdfFacts pdf = render(listing.QuickRep);

    if (tracing()) {
        EXPECT_EQ(logoLookups(), param().lookups);
    }
    // A disabled logo is not looked up, so nothing is required of the image it still holds.
    if (listing.QRImage1->enabled()) {
        EXPECT_TRUE(listing.QRImage1->image().isNull());
    }
    ASSERT_EQ(pdf.pages, 1);
    // The entry's text shows that the rows were printed in spite of the absent logo.
    EXPECT_TRUE(pdf.pageTexts[0].contains(u("NF 1001")));
}

// Switching the data module to company 2 changes just the logo, since the entries' statement names
// company 1 itself. An unreadable logo still costs one lookup; a disabled one costs none.
INSTANTIATE_CASES_ON_EACH_BACKEND(
    Cases, ListingWithoutLogo,
    testing::Values(LogoCase{"CompanyWithoutLogo", [](TDataModule_Library& dm, TF_Listagem5&) { dm.SetEmpresa(2); }, 1},
                    LogoCase{"LogoUnreadable",
                             [](TDataModule_Library& dm, TF_Listagem5&) {
                                 data::Query damage;
                                 damage.setConnection(dm.Database1);
                                 // This statement names the logo column too, and would raise the
                                 // count to 2 if it ran while tracing.
                                 damage.setSql(u("UPDATE KORVA_FIS.EMPRESA SET LOGOTIPO = '0' WHERE CODIGO_EMPRESA = 1"));
                                 damage.execSql();
                             },
                             1},
                    LogoCase{"LogoDisabled", [](TDataModule_Library&, TF_Listagem5& l) { l.QRImage1->setEnabled(false); },
                             0}));

// ---- the printed listing

TEST_P(ListingFixture, WideGridPrintsInLandscapeWithoutTheColumnThatDoesNotFit)
{
    openEntries();
    Grids grids(&source, {{"Documento", "Documento", 300},
                          {"Complemento", "Complemento", 400},
                          {"Valor", "Valor", 200},
                          {"Data", "Data", 200},
                          {"Lançamento", "Nº", 100}});
    TF_Listagem5 listing(nullptr);
    grids.build(listing, GridKind::DBGrid);
    listing.QRLabel1->setCaption(u("Lançamentos de março"));

    const PdfFacts pdf = render(listing.QuickRep);

    ASSERT_EQ(pdf.pages, 1);
    EXPECT_NEAR(pdf.pageSize.width(), 841.89, 0.5);
    EXPECT_NEAR(pdf.pageSize.height(), 595.28, 0.5);
    const QString& text = pdf.pageTexts[0];
    SCOPED_TRACE(text.toStdString());
    // Turns a pixel position within a band into the coordinates of the PDF, in which the word
    // boxes are measured.
    const auto x = [&](qreal pixels) { return bandX(listing.QuickRep, pixels); };
    // Expects the word exactly once. If it is absent, an empty Word is returned so that the
    // remaining checks still run instead of reading from an empty vector.
    const auto one = [&](const char* word) {
        const std::vector<Word> found = pdf.find(u(word));
        EXPECT_EQ(found.size(), 1u) << word;
        return found.empty() ? Word{} : found.front();
    };
    // Documento 0-300, Complemento 310-710, Valor 720-920 turned the page; Data (930-1130) is
    // left out; Nº takes its place at 930.
    EXPECT_NEAR(one("Documento").box.left(), x(0), 0.5);
    EXPECT_NEAR(one("Complemento").box.left(), x(310), 0.5);
    // Number columns are set to the right, so their right edge is compared: 720 + 200 = 920. For
    // text columns the left edge is the exact one.
    EXPECT_NEAR(one("Valor").box.right(), x(920), 0.5);
    EXPECT_TRUE(pdf.find(u("Data")).empty());
    EXPECT_FALSE(text.contains(u("04/03/2024")));
    // The refused column leaves no gap: Nº starts at 930 and ends at 930 + 100 = 1030.
    EXPECT_NEAR(one("Nº").box.right(), x(1030), 0.5);
    EXPECT_NEAR(one("1500").box.right(), x(920), 0.5);
    EXPECT_NEAR(one("REC").box.left(), x(0), 0.5);
    // Header and footer on the wider page: the title and the page number at its right edge,
    // the date and page groups 328 pixels further right.
    EXPECT_NEAR(one("março").box.right(), x(1047), 0.5);
    // The caption begins with a space, so the word starts a little to the right of the band's edge
    // and needs a wider tolerance.
    EXPECT_NEAR(one("KORVA").box.left(), x(0), 5);
    EXPECT_NEAR(one("Emissão:").box.left(), x(393 + 328), 0.5);
    EXPECT_NEAR(one("Página:").box.left(), x(624 + 328), 0.5);
    // The text "1" may occur elsewhere on the page, so the page number is recognised by standing
    // level with "Página:" and ending at the band's right edge.
    bool pageNumber = false;
    for (const Word& w : pdf.find(u("1")))
        pageNumber = pageNumber || (std::abs(w.box.top() - one("Página:").box.top()) < 1 && std::abs(w.box.right() - x(1047)) < 0.5);
    EXPECT_TRUE(pageNumber);
}

TEST_P(ListingFixture, EmptyDataSetPrintsHeaderColumnTitlesAndFooter)
{
    // The condition is false for every row, which leaves the fields and their types known while
    // the data set is empty.
    openEntries(u(" AND 1 = 0"));
    Grids grids(&source, {{"Documento", "Documento", 300}, {"Valor", "Valor", 100}});
    TF_Listagem5 listing(nullptr);
    grids.build(listing, GridKind::TableView);
    listing.QRLabel1->setCaption(u("Nada a listar"));

    const PdfFacts pdf = render(listing.QuickRep);

    ASSERT_EQ(pdf.pages, 1);
    EXPECT_NEAR(pdf.pageSize.width(), 595.28, 0.5);
    const QString& text = pdf.pageTexts[0];
    for (const char* expected : {"Nada a listar", "Documento", "Valor", "KORVA - Sistemas Corporativos", "Emissão:", "Página:"})
        EXPECT_TRUE(text.contains(u(expected))) << expected << "\n" << text.toStdString();
    // "listar" is the title's last word, so its right edge is that of the whole title, here the
    // portrait width. If the word is not found, at(0) throws and the test fails.
    EXPECT_NEAR(pdf.find(u("listar")).at(0).box.right(), bandX(listing.QuickRep, 718), 0.5);
}

// ---- the print command

QAction* command(QWidget* window, const char* name)
{
    // Gives null when no action has that name; the callers use the result at once, so the name
    // must exist in the preview window.
    return window->findChild<QAction*>(u(name));
}

TEST_P(ListingFixture, PrintCommandBuildsTitlesPreviewsAndFreesTheListing)
{
    openEntries();
    Grids grids(&source, {{"Documento", "Documento", 300}, {"Valor", "Valor", 100}});
    bool shown = false;
    QPointer<TF_Listagem5> listing;
    // The probe acts on the preview while ImprimeListagem is still running, which is the time when
    // the listing can be inspected. It has to close the window for the call to return.
    libtest::ModalProbe probe([&](QWidget* window) {
        shown = true;
        // Searching the application's direct children finds the listing, which the command does
        // not hand out. The QPointer turns null by itself when the listing is destroyed.
        listing = qApp->findChild<TF_Listagem5*>(QString(), Qt::FindDirectChildrenOnly);
        EXPECT_TRUE(qobject_cast<report::PreviewWindow*>(window) != nullptr);
        EXPECT_EQ(window->windowTitle(), u("Visualização"));
        EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(window->findChild<QLabel*>(u("L_Pagina"))->text(), u("Página 1 de 1"));
        if (listing) {
            EXPECT_EQ(listing->QRLabel1->caption(), u("Lançamentos do período"));
            EXPECT_EQ(captions(*listing->ColumnHeaderBand1), (QStringList{u("Documento"), u("Valor")}));
        }
        command(window, "B_Fecha")->trigger();
    });

    ImprimeListagem(*grids.tableView, u("Lançamentos do período"));

    EXPECT_TRUE(shown);
    EXPECT_TRUE(listing.isNull()) << "the listing outlived its preview";
    EXPECT_EQ(qApp->findChild<TF_Listagem5*>(), nullptr);
}

TEST_P(ListingFixture, PrintCommandFreesTheListingWhenPrintingFails)
{
    openEntries();
    // The entries' statement selects no "Saldo", so printing this column fails with a ReportError.
    Grids grids(&source, {{"Documento", "Documento", 300}, {"Saldo", "Saldo", 100}});
    bool shown = false;
    // No preview is expected, but should one open, closing it lets the test fail instead of
    // waiting forever.
    libtest::ModalProbe probe([&](QWidget* window) {
        shown = true;
        command(window, "B_Fecha")->trigger();
    });

    EXPECT_THROW(ImprimeListagem(grids.dbGrid, u("Lançamentos")), report::ReportError);

    EXPECT_FALSE(shown);
    // The error leaves through ImprimeListagem, so the listing must be destroyed on that path too
    // and not just after a closed preview.
    EXPECT_EQ(qApp->findChild<TF_Listagem5*>(), nullptr);
}

} // namespace
