/*
 * Drives the library's windows, its dialogs, a posting and a PDF listing on the one VolumeSession,
 * timing the actions in wall-clock milliseconds and checking what they produced. Row checks go
 * through requireSame(), which runs a dataset's current statement and bindings again on the raw
 * engine and compares the rows; they stay outside the timed spans. A Browser is constructed, then
 * search() and finish() are called before requireSameRows(), because its rows may go on arriving
 * after the first paint. The dialogs live only while their modal loop runs, so work on them is
 * passed in as a callback.
 */
#include "Actions.h"

#include "RawRows.h"
#include "VolumeSession.h"

#include "BenchSupport.h"
#include "EntryStatements.h"
#include "ListingReport.h"
#include "WhileModal.h"

#include "data/Field.h"
#include "data/Query.h"
#include "data/Transaction.h"
#include "journal/U_Lancamento.h"
#include "report/Output.h"
#include "report/QueryRowSource.h"
#include "search/C_PesquisaGlobal.h"
#include "search/C_PesquisaGlobal5Report.h"
#include "ui/DBGrid.h"
#include "ui/DataControls.h"
#include "ui/DateEdit.h"
#include "ui/GridView.h"

#include <QApplication>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <string>

namespace volumebench {

namespace {

double msSince(double start)
{
    return (bench::wallSeconds() - start) * 1e3;
}

// The window's statement with the values bound to it now: what the engine is asked for on its own.
Bindings boundValues(const data::Query& q)
{
    Bindings b;
    for (const data::Param& p : q.params())
        b.emplace_back(p.name(), p.value());
    return b;
}

void requireSame(const std::string& what, data::Query& q, int fewest)
{
    const std::vector<RawRow> raw = VolumeSession::instance().raw().run(q.sqlText(), boundValues(q));
    const std::string fault = difference(q, raw);
    if (!fault.empty())
        bench::failCheck(what + ": " + fault);
    // Two empty results would compare as equal; the minimum catches a search that found too little
    // to prove anything. Passing 0 turns this guard off.
    if (q.recordCount() < fewest)
        bench::failCheck(what + ": " + std::to_string(q.recordCount()) + " rows, fewer than " + std::to_string(fewest));
}

// glibc counts the blocks it maps on their own (hblkhd) apart from the used bytes of its arenas
// (uordblks), so both are added; without the first, large allocations would be missed.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

// ---- the journal browser's "&Localiza"

namespace {

// The window needs the session's data module from its construction on.
TF_Lancamento* newBrowserWindow()
{
    VolumeSession::instance();
    return new TF_Lancamento(nullptr);
}

} // namespace

Browser::Browser(const QDate& from, const QDate& to)
    : window_(newBrowserWindow())
{
    window_->show();
    QCoreApplication::processEvents();
    // The numbering runs against the order of the dates: cxDateEdit2 takes the start of the period
    // and cxDateEdit1 its end.
    window_->cxDateEdit2->setDate(from);
    window_->cxDateEdit1->setDate(to);
    // As a user does: the focus leaves the company list (whose leave handler puts the
    // company's first branch in the branch list), then "<Todas>" is chosen.
    window_->setActiveControl(window_->DBLookupComboBox2);
    window_->DBLookupComboBox2->setKeyValue(0.0);
}

Browser::~Browser()
{
    window_->free();
}

double Browser::search()
{
    const double start = bench::wallSeconds();
    window_->B_LocalizaClick(window_->B_Localiza);
    // repaint() paints at once, where update() would only queue the painting, so the time runs up
    // to the first painted rows but leaves out what finish() waits for.
    window_->cxGrid1DBTVLancamento->viewport()->repaint();
    return msSince(start);
}

void Browser::finish()
{
    // The search is whole once the entries are all read and the totals are open; the items and
    // totals may come after the first row is painted.
    const double start = bench::wallSeconds();
    // Both conditions are needed, as the entries may be complete while the totals are still to be
    // opened. Events are handled between two looks, so the window can go on working.
    while (window_->MainTable->reading() || !window_->Q_Diferenca->isActive()) {
        QCoreApplication::processEvents();
        if (bench::wallSeconds() - start > 1800)
            bench::failCheck("the browser's search did not complete in 30 minutes");
    }
}

void Browser::requireSameRows(int fewest) const
{
    data::Query& entries = *window_->MainTable;
    requireSame("the browser's entries", entries, fewest);
    // The rows are the engine's; their order is the browser's own: by the day's number.
    const int number = entries.fieldByName(QStringLiteral("SEQUENCIAL_DIA")).index();
    // Each row is held against the one before it and equal numbers pass, since entries of
    // different days can share one: 3, 3, 5 is in order, 3, 5, 4 is not.
    for (int r = 1; r < entries.recordCount(); ++r)
        if (entries.valueAt(r, number).toNumber() < entries.valueAt(r - 1, number).toNumber())
            bench::failCheck("the browser's entries are not in the order of the day's number");
    requireSame("the focused entry's items", *window_->Q_Lancamento, 2);
    requireSame("the period's totals", *window_->Q_Diferenca, 1);
    // The comparison of the items above reuses the key their query is bound to, so it would also
    // pass for items left over from another entry. Only this check ties them to the entry that has
    // the focus.
    const data::Value focused = window_->MainTable->fieldByName(QStringLiteral("ID_LANCAMENTO_CONTABIL")).value();
    const data::Query& items = *window_->Q_Lancamento;
    const int column = items.fieldByName(QStringLiteral("ID_LANCAMENTO_CONTABIL")).index();
    for (int r = 0; r < items.recordCount(); ++r)
        if (items.valueAt(r, column).toInteger() != focused.toInteger())
            bench::failCheck("the items listed are not the focused entry's");
}

int Browser::entriesListed() const
{
    return window_->MainTable->recordCount();
}

// Measures the heap before and after closing the entries' dataset and divides the difference by
// its rows. finish() must come first, or rows still being read would be missing from both figures;
// the count is taken while the dataset is open.
double bytesPerEntryRow()
{
    Browser browser(kYearFrom, kYearTo);
    browser.search();
    browser.finish();
    const int rows = browser.entriesListed();
    // What closing the dataset gives back is what its rows held.
    const std::size_t held = heapInUse();
    browser.window()->MainTable->close();
    const std::size_t left = heapInUse();
    // The sizes are unsigned, so a heap that did not shrink would wrap to a huge difference, and
    // no rows would mean a division by zero.
    if (rows == 0 || left >= held)
        bench::failCheck("the year's entries held no memory");
    return static_cast<double>(held - left) / rows;
}

// ---- the oldest search dialog over the complements

namespace {

const QString kComplementSearch = QStringLiteral(
    "SELECT LC.DOCUMENTO, LC.DATA, LC.COMPLEMENTO, LC.VALOR\n"
    "  FROM KORVA_FIS.LANCAMENTO_CONTABIL LC\n"
    " WHERE UPPER(LC.COMPLEMENTO) LIKE :WordSearch\n"
    " ORDER BY LC.DOCUMENTO");

} // namespace

// Open() returns only after the dialog has closed, so the time is taken inside the callback, once
// the grid is painted. whileOpen runs after that and does not count; it is also the only place
// where the dialog can be used, as it is destroyed on return.
double openComplementDialog(const std::function<void(TF_PesquisaGlobal&)>& whileOpen)
{
    VolumeSession::instance();
    TF_PesquisaGlobal dialog(nullptr);
    dialog.Query->setSql(kComplementSearch);
    dialog.WordSearch = true;
    dialog.ResultField = 1;
    double opened = 0;
    const double start = bench::wallSeconds();
    bench::whileModal(dialog, [&] { dialog.Open(); }, [&] {
        dialog.DBGrid1->viewport()->repaint();
        opened = msSince(start);
        whileOpen(dialog);
    });
    return opened;
}

// The word and the search mode are set before the clock starts; only the click and the painting of
// the grid are timed.
double searchComplements(TF_PesquisaGlobal& dialog)
{
    dialog.Word_Search->setText(QStringLiteral("volume 12"));
    dialog.RadioConteudo->setChecked(true);
    const double start = bench::wallSeconds();
    dialog.B_Pesquisa->click();
    dialog.DBGrid1->viewport()->repaint();
    return msSince(start);
}

// Compares with the statement and bindings the dialog's query holds at this moment, so it checks
// the latest search and must be called while the dialog is open.
void requireDialogRows(TF_PesquisaGlobal& dialog, int fewest)
{
    requireSame("the complement dialog", *dialog.Query, fewest);
}

// ---- the multiple-selection dialog

void withTickDialog(const std::function<void(TF_PesquisaGlobal5Report&)>& whileOpen)
{
    VolumeSession::instance();
    TF_PesquisaGlobal5Report dialog(nullptr);
    // SEL starts at 0 in each row and is the tick column: requireAllTicked() counts the rows in
    // which it has become 1.
    dialog.parametrosPesquisa.Sql = QString::fromUtf8(
        "SELECT 0 SEL, LC.ID_LANCAMENTO_CONTABIL \"Lançamento\", LC.DOCUMENTO \"Documento\", LC.DATA \"Data\",\n"
        "       LC.VALOR \"Valor\", LC.COMPLEMENTO \"Complemento\"\n"
        "  FROM KORVA_FIS.LANCAMENTO_CONTABIL LC\n"
        " WHERE LC.CODIGO_EMPRESA = 1\n"
        "   AND LC.DATA BETWEEN TO_DATE('01/03/2023', 'DD/MM/YYYY') AND TO_DATE('31/03/2023', 'DD/MM/YYYY')");
    dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
    bench::whileModal(dialog, [&] { dialog.Open(); }, [&] { whileOpen(dialog); });
}

double tickAll(TF_PesquisaGlobal5Report& dialog)
{
    // The search comes before the clock, so only the ticking and the events it causes are timed,
    // on rows whose SEL the statement has just given as 0.
    dialog.B_LocalizaClick(&dialog);
    QApplication::processEvents();
    const double start = bench::wallSeconds();
    dialog.b_SelecionarTodos->click();
    QApplication::processEvents();
    return msSince(start);
}

// Checks the rows first and the ticks second. With 100,000 entries in the session, the dialog must
// list at least 2,500 rows.
void requireAllTicked(TF_PesquisaGlobal5Report& dialog)
{
    data::Query& q = *dialog.Query;
    // March's share of company 1's entries, with room for the generator's spread.
    requireSame("the multiple-selection dialog", q, VolumeSession::instance().entries() / 40);
    // Ticking has to follow the comparison: afterwards SEL reads 1 in the dataset, while the
    // engine's own run of the statement still returns 0.
    tickAll(dialog);
    const int sel = q.fieldByName(QStringLiteral("SEL")).index();
    int ticked = 0;
    for (int r = 0; r < q.recordCount(); ++r)
        ticked += q.valueAt(r, sel).toInteger() == 1 ? 1 : 0;
    if (ticked != q.recordCount())
        bench::failCheck("Selecionar Todos ticked " + std::to_string(ticked) + " of " + std::to_string(q.recordCount()) +
                         " rows");
}

// ---- posting a double entry

namespace {

struct Keys {
    double entry = 0, debit = 0, credit = 0;
};

// Works on the session's shared connection, so a transaction the caller has open there covers this
// statement too.
std::int64_t run(const QString& text, const servertest::Bindings& bindings)
{
    data::Query q;
    q.setConnection(&VolumeSession::instance().connection());
    q.setSql(text);
    for (const auto& [name, value] : bindings)
        q.paramByName(name).setValue(value);
    return q.execSql();
}

double nextKey(const char* sequence)
{
    data::Query q;
    q.setConnection(&VolumeSession::instance().connection());
    // The sequence's name is put into the text because a parameter can stand for a value but not
    // for an identifier.
    q.setSql(QStringLiteral("SELECT %1.NEXTVAL SEQUENCIAL FROM DUAL").arg(QLatin1String(sequence)));
    q.open();
    return q.field(0).asNumber();
}

// The join gives one row per item, so a posted double entry yields 2 rows and a removed one yields
// 0.
const QString kPostedRows = QStringLiteral(
    "SELECT LC.ID_LANCAMENTO_CONTABIL, LC.CODIGO_EMPRESA, LC.DATA, LC.DOCUMENTO, I.ID_ITEM_LANCAMENTO, I.TIPO,\n"
    "       I.VALOR, I.CODIGO_CONTA_CONTABIL\n"
    "  FROM KORVA_FIS.LANCAMENTO_CONTABIL LC, KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I\n"
    " WHERE I.ID_LANCAMENTO_CONTABIL = LC.ID_LANCAMENTO_CONTABIL AND LC.ID_LANCAMENTO_CONTABIL = :ID\n"
    " ORDER BY I.ID_ITEM_LANCAMENTO");

int postedRows(const Keys& keys, bool compare)
{
    data::Query q;
    q.setConnection(&VolumeSession::instance().connection());
    q.setSql(kPostedRows);
    q.paramByName(QStringLiteral("ID")).setValue(keys.entry);
    q.open();
    if (compare)
        requireSame("the posted entry", q, 0);
    return q.recordCount();
}

} // namespace

// Times the three keys, the inserts and the commit as one posting. The entry is deleted again
// after the clock has stopped, so repeated calls do not make the database grow.
double postDoubleEntry(bool check)
{
    data::Connection& c = VolumeSession::instance().connection();
    Keys keys;
    const double start = bench::wallSeconds();
    keys.entry = nextKey("KORVA_FIS.SQ_LANCAMENTO_CONTABIL");
    keys.debit = nextKey("KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL");
    keys.credit = nextKey("KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL");
    {
        data::Transaction tx(c);
        run(servertest::insertEntry, servertest::newEntry(keys.entry, 1, servertest::day(2023, 6, 14)));
        run(servertest::insertItem, servertest::newItem(keys.debit, keys.entry, 1, 1101));
        // Both items are built from the same arguments apart from their key; overwriting Tipo with
        // "C" makes this one the credit side.
        servertest::Bindings credit = servertest::newItem(keys.credit, keys.entry, 1, 1101);
        for (auto& [name, value] : credit)
            if (name == QLatin1String("Tipo"))
                value = QStringLiteral("C");
        run(servertest::insertItem, credit);
        tx.commit();
    }
    const double ms = msSince(start);
    if (check && postedRows(keys, true) != 2)
        bench::failCheck("the posted entry does not have its two items");
    {
        data::Transaction tx(c);
        const servertest::Bindings entry{{QStringLiteral("ID"), keys.entry}};
        // The items refer to the entry by its key, so they are deleted before it.
        run(QStringLiteral("DELETE FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = :ID"), entry);
        run(QStringLiteral("DELETE FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = :ID"), entry);
        tx.commit();
    }
    if (check && postedRows(keys, false) != 0)
        bench::failCheck("the posted entry could not be removed again");
    return ms;
}

// ---- a listing to PDF

namespace {

const QString kListing = QStringLiteral(
    "SELECT LC.ID_LANCAMENTO_CONTABIL CODIGO, LC.DATA, HI.DESCRICAO HISTORICO, LC.DOCUMENTO, LC.COMPLEMENTO, LC.VALOR\n"
    "  FROM KORVA_FIS.LANCAMENTO_CONTABIL LC, KORVA_FIS.HISTORICO HI\n"
    " WHERE LC.ID_HISTORICO = HI.ID_HISTORICO AND LC.ID_LANCAMENTO_CONTABIL <= 10000\n"
    " ORDER BY LC.ID_LANCAMENTO_CONTABIL");

// The first name in each row must be a column that kListing returns, under its alias where it has
// one, such as CODIGO for the entry's key.
std::vector<reporttest::ListingColumn> listingColumns()
{
    return {{QStringLiteral("CODIGO"), QStringLiteral("Código"), 50, true},
            {QStringLiteral("DATA"), QStringLiteral("Data"), 70, false},
            {QStringLiteral("HISTORICO"), QStringLiteral("Histórico"), 150, false},
            {QStringLiteral("DOCUMENTO"), QStringLiteral("Documento"), 80, false},
            {QStringLiteral("COMPLEMENTO"), QStringLiteral("Complemento"), 170, false},
            {QStringLiteral("VALOR"), QStringLiteral("Valor"), 80, true}};
}

} // namespace

// The report and its row source are set up before the clock starts; running the query, laying out
// the pages and writing the PDF are timed together.
double listingToPdf(bool check)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("listing.pdf"));
    data::Query q;
    q.setConnection(&VolumeSession::instance().connection());
    q.setSql(kListing);
    reporttest::Listing listing(listingColumns());
    report::QueryRowSource rows(q);
    listing.report.setRows(&rows);
    if (check) {
        q.open();
        // The listing stops at key 10000, so a session of 100,000 entries must give 10,000 rows
        // and one of 5,000 entries all 5,000.
        requireSame("the listing's rows", q, std::min(10000, VolumeSession::instance().entries()));
        // Closed again so that the timed part opens the query itself, with or without the check.
        q.close();
    }
    const double start = bench::wallSeconds();
    q.open();
    const int pages = report::writePdf(listing.report.layout(), path);
    const double ms = msSince(start);
    if (check && pages < 10)
        bench::failCheck("the listing has only " + std::to_string(pages) + " pages");
    return ms;
}

} // namespace volumebench
