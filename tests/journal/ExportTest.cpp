// "Exportar..." in the journal browser and the header editor, driven as a user drives it: the
// menu opened by a right click or from the keyboard, the save dialog answered, the file read
// back by a spreadsheet reader and compared cell by cell with the grid's dataset.

#include "EditorTestSupport.h"

#include <SaveDialog.h>
#include <XlsxReader.h>

#include <data/Field.h>
#include <data/Query.h>
#include <sheet/NumberFormat.h>
#include <ui/DBGrid.h>
#include <ui/GridView.h>
#include <ui/Menu.h>
#include <ui/MessageResponder.h>

#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

using namespace journaltest;

namespace {

// What a grid shows, taken from its columns and its dataset: the titles of the visible columns
// in order, and each row's values of their fields.
struct Shown {
    // The three lists run in step: index `c` means the same visible column in each. The field
    // pointers are borrowed from the grid's dataset and hold only as long as it does.
    QStringList titles;
    std::vector<data::Field*> fields;
    std::vector<int> widths;
};

Shown shownBy(ui::DataTableView* grid)
{
    Shown s;
    for (int c = 0; c < grid->columnCount(); ++c) {
        // Skipping hidden columns means that positions in the result are not the grid's own column
        // numbers once one is hidden.
        if (grid->isColumnHidden(c))
            continue;
        s.titles.append(grid->column(c).title);
        s.fields.push_back(&grid->dataSet()->fieldByName(grid->column(c).fieldName));
        s.widths.push_back(grid->columnWidth(c));
    }
    return s;
}

void expectXlsxMatches(const sheettest::ReadSheet& sheet, ui::DataTableView* grid)
{
    const Shown shown = shownBy(grid);
    data::Query& q = *grid->dataSet();
    // One row more than the dataset, for the titles in row 0.
    ASSERT_EQ(sheet.rows.size(), static_cast<std::size_t>(q.recordCount()) + 1);
    for (std::size_t c = 0; c < shown.fields.size(); ++c) {
        EXPECT_EQ(sheet.at(0, c).value.toString(), shown.titles.at(static_cast<qsizetype>(c)));
        // Turns pixels into a sheet's character widths, with 5 pixels of padding and 7 for a
        // character: 75 pixels become 10. One character of difference is allowed.
        EXPECT_NEAR(sheet.widths.at(c), (shown.widths[c] - 5) / 7.0, 1.0) << shown.titles.at(static_cast<qsizetype>(c)).toStdString();
    }
    EXPECT_EQ(sheet.at(0, shown.fields.size()).type, 0) << "a column past the visible ones";
    for (int r = 0; r < q.recordCount(); ++r) {
        for (std::size_t c = 0; c < shown.fields.size(); ++c) {
            const data::Field& f = *shown.fields[c];
            const data::Value v = q.valueAt(r, f.index());
            // Dataset row `r` is sheet row `r + 1`, below the titles.
            const sheettest::ReadCell cell = sheet.at(static_cast<std::size_t>(r) + 1, c);
            const std::string where = "row " + std::to_string(r) + " " + f.name().toStdString();
            if (v.isNull()) {
                // A null must leave the cell empty, not write a zero or an empty text.
                EXPECT_EQ(cell.type, 0) << where;
            } else if (f.isNumeric()) {
                EXPECT_EQ(cell.type, 'n') << where;
                EXPECT_EQ(cell.value.toDouble(), v.toNumber()) << where;
                // The cell holds the bare number and carries the grid's picture as its format, so
                // value and look are checked separately.
                EXPECT_EQ(cell.format, sheet::numberFormat(f.displayFormat())) << where;
            } else if (f.type() == data::FieldType::DateTime) {
                EXPECT_EQ(cell.type, 'd') << where;
                // Wall-clock values: the reader's carry no zone, the dataset's are held as UTC.
                const QString wall = QStringLiteral("yyyy-MM-dd HH:mm:ss");
                EXPECT_EQ(cell.value.toDateTime().toString(wall), v.toDateTime().toString(wall)) << where;
            } else {
                EXPECT_EQ(cell.value.toString(), f.displayTextOf(v)) << where;
            }
        }
    }
}

// The number as a CSV file of the language writes it.
QString csvNumber(double v, QChar mark)
{
    return sheet::plainNumber(v, mark);
}

void expectCsvMatches(const std::vector<std::vector<QString>>& records, ui::DataTableView* grid, QChar mark)
{
    const Shown shown = shownBy(grid);
    data::Query& q = *grid->dataSet();
    ASSERT_EQ(records.size(), static_cast<std::size_t>(q.recordCount()) + 1);
    EXPECT_EQ(QStringList(records[0].begin(), records[0].end()), shown.titles);
    for (int r = 0; r < q.recordCount(); ++r) {
        const auto& record = records[static_cast<std::size_t>(r) + 1];
        ASSERT_EQ(record.size(), shown.fields.size()) << "row " << r;
        for (std::size_t c = 0; c < shown.fields.size(); ++c) {
            const data::Field& f = *shown.fields[c];
            const data::Value v = q.valueAt(r, f.index());
            // CSV has no cell formats, so numbers are written plainly with the language's decimal
            // mark and other values as the grid displays them. A null becomes an empty field.
            const QString expected = v.isNull() ? QString() : f.isNumeric() ? csvNumber(v.toNumber(), mark) : f.displayTextOf(v);
            EXPECT_EQ(record[c], expected) << "row " << r << " " << f.name().toStdString();
        }
    }
}

class ExportSupport : public JournalEditors {
protected:
    using JournalEditors::JournalEditors;

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Hidden files are listed too, so a temporary file left behind by an export would make the
    // comparisons fail.
    QStringList files() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    void answerSaveDialog(const QString& name) { sheettest::answerSaveDialog(name, offered); }

    // A right click on the grid, then a click on the menu's item.
    void rightClickAndChoose(ui::DataTableView* grid, ui::PopupMenu* menu, QAction* item)
    {
        QWidget* where = grid->viewport();
        const QPoint at(10, 10);
        // The event is sent to the viewport, as the grid's cells live there, with the same point
        // given in local and in screen coordinates.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, where->mapToGlobal(at));
        QApplication::sendEvent(where, &click);
        QMenu* shown = menu->menu();
        // The item's rectangle is used for the click below, so the menu has to be on screen first.
        ASSERT_TRUE(QTest::qWaitFor([shown] { return shown->isVisible(); }, 2000));
        // An action of another menu would have no rectangle here, and the click would miss.
        ASSERT_TRUE(shown->actions().contains(item));
        QTest::mouseClick(shown, Qt::LeftButton, {}, shown->actionGeometry(item).center());
        QCoreApplication::processEvents();
    }

    // A click on a cell of the grid, which takes the focus there as a user's click does.
    void clickCell(ui::DataTableView* grid, int row, int column)
    {
        // The cell's rectangle is in viewport coordinates, hence the click on the viewport and not
        // on the grid.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, column)).center());
        QCoreApplication::processEvents();
    }

    // Each test gets its own empty folder, so `files()` shows exactly what that test's export
    // wrote.
    QTemporaryDir dir;
    // Shared with the helper that answers the save dialog, which fills in the file types it was
    // offered.
    std::shared_ptr<QStringList> offered = std::make_shared<QStringList>();
};

class Export : public OnEachBackend<ExportSupport> {};
INSTANTIATE_ON_EACH_BACKEND(Export);

TEST_P(Export, TheEntriesByARightClickToXlsxMatchTheListCellByCell)
{
    TF_Lancamento* b = openMarch();
    // With a single row, an export that repeated or mixed up rows could go unnoticed.
    ASSERT_GT(b->MainTable->recordCount(), 1);
    // Arranged before the menu is used, since the save dialog opens as a result of choosing the
    // item.
    answerSaveDialog(path("lancamentos"));
    rightClickAndChoose(b->cxGrid1DBTVLancamento, b->PopupMenu1, b->Exporta1);

    EXPECT_EQ(*offered, (QStringList{QStringLiteral("Planilha (*.xlsx)"), QStringLiteral("Valores separados (*.csv)")}));
    // The name without a suffix takes the type offered first.
    EXPECT_EQ(files(), QStringList{QStringLiteral("lancamentos.xlsx")});
    const sheettest::ReadSheet sheet = sheettest::readXlsx(path("lancamentos.xlsx"));
    EXPECT_EQ(sheet.name, u("Lançamento"));
    expectXlsxMatches(sheet, b->cxGrid1DBTVLancamento);
    // The amounts keep their picture, the days are days.
    const int valor = static_cast<int>(shownBy(b->cxGrid1DBTVLancamento).titles.indexOf(QStringLiteral("Valor")));
    // Row 1 is the first entry, and the column is found by its title among the visible ones, so
    // moving columns in the grid does not break this.
    EXPECT_EQ(sheet.at(1, static_cast<std::size_t>(valor)).format, QStringLiteral("#,##0.00"));
    EXPECT_EQ(sheet.at(1, 0).type, 'd');
    EXPECT_TRUE(answers.asked().empty());
}

TEST_P(Export, TheItemsByShiftF10AndTheMenusLetterToCsvInPortuguese)
{
    TF_Lancamento* b = openMarch();
    // The item grid follows the focused entry, so this decides which items are exported.
    focusEntry(b, 1);
    clickCell(b->DBGrid2, 0, 0);
    // The export has to take the grid the user is in. Both of the browser's grids use this menu,
    // so the focus must be on the items before the key is sent.
    ASSERT_EQ(QApplication::focusWidget(), b->DBGrid2);
    ASSERT_GT(b->Q_Lancamento->recordCount(), 1);
    answerSaveDialog(path("itens.csv"));
    QTest::keyClick(b->DBGrid2, Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = b->PopupMenu1->menu();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
    // X is the letter marked in the Portuguese caption "E&xportar...".
    QTest::keyClick(menu, Qt::Key_X);
    QCoreApplication::processEvents();

    bool bom = false;
    // Portuguese uses the comma as its decimal mark, so the fields are separated by semicolons.
    const auto records = sheettest::readCsv(path("itens.csv"), QLatin1Char(';'), &bom);
    EXPECT_TRUE(bom);
    expectCsvMatches(records, b->DBGrid2, QLatin1Char(','));
    EXPECT_EQ(files(), QStringList{QStringLiteral("itens.csv")});
}

TEST_P(Export, InEnglishTheCommandIsTranslatedAndCsvUsesCommaAndPoint)
{
    // Switched before the browser opens, so it comes up in English. The captions checked here show
    // 3 to be English and 1 Portuguese.
    dm->siLangDispatcher_Main->setActiveLanguage(3);
    TF_Lancamento* b = openMarch();
    EXPECT_EQ(b->Exporta1->caption(), QStringLiteral("Expor&t..."));
    clickCell(b->cxGrid1DBTVLancamento, 0, 0);
    answerSaveDialog(path("entries.csv"));
    // The shortcut goes straight to the grid, so this export runs without the menu being opened.
    QTest::keyClick(b->cxGrid1DBTVLancamento, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    dm->siLangDispatcher_Main->setActiveLanguage(1);

    expectCsvMatches(sheettest::readCsv(path("entries.csv"), QLatin1Char(',')), b->cxGrid1DBTVLancamento, QLatin1Char('.'));
    // The browser was open during the switch back, so its command has to follow a change of
    // language while it is shown.
    EXPECT_EQ(b->Exporta1->caption(), QStringLiteral("E&xportar..."));
}

TEST_P(Export, AFolderThatCannotBeWrittenIsToldAndLeavesNoFile)
{
    TF_Lancamento* b = openMarch();
    // The folder "falta" is never created, which is what makes the write fail.
    const QString target = path("falta/lancamentos.xlsx");
    answerSaveDialog(target);
    rightClickAndChoose(b->cxGrid1DBTVLancamento, b->PopupMenu1, b->Exporta1);

    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked().at(0).icon, ui::MsgIcon::Error);
    // Only the beginning is compared: the sentence and the path in the platform's own notation.
    // Whatever follows is left open.
    EXPECT_TRUE(answers.asked().at(0).text.startsWith(u("Não foi possível gravar o arquivo ") + QDir::toNativeSeparators(target)))
        << answers.asked().at(0).text.toStdString();
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(b->isVisible());
}

TEST_P(Export, ACancelledSaveDialogWritesNothing)
{
    TF_Lancamento* b = openMarch();
    answerSaveDialog(QString());
    rightClickAndChoose(b->DBGrid2, b->PopupMenu1, b->Exporta1);
    // The two offered types prove that the dialog did open, so the missing file comes from
    // cancelling and not from a command that never ran.
    EXPECT_EQ(offered->size(), 2);
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(answers.asked().empty());
}

// The header editor's item list has its own menu, which offers the export too.
TEST_P(Export, TheHeaderEditorsItemsFromTheirListMenu)
{
    TF_Lancamento* b = openMarch();
    // The export runs while the header editor is modal, and the file is compared there because the
    // grid still shows the entry's items.
    EXPECT_TRUE(editEntry(b, 1, [&](TF_LancamentoDetalhe* e) {
        answerSaveDialog(path("itens.xlsx"));
        rightClickAndChoose(e->DBGrid1, e->PopupMenu2, e->Exporta2);
        expectXlsxMatches(sheettest::readXlsx(path("itens.xlsx")), e->DBGrid1);
        // The editor has to be closed here, or the click that opened it would not return.
        e->B_Sair->click();
    }));
    EXPECT_EQ(files(), QStringList{QStringLiteral("itens.xlsx")});
}

} // namespace
