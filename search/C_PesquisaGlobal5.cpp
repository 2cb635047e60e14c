/*
 * Lets the user search and pick a row from a caller's SELECT, with an optional initial ordering,
 * and returns one column of it. Open() wraps and runs the statement, prepares the search panel and
 * notes the mode in Tag, which FormShow reads to place the focus. ROWID is kept out of the visible
 * columns and the column list but stays in the result, so ResultField may still point at it. A
 * search that leaves a single row accepts it at once.
 */
#include "C_PesquisaGlobal5.h"

#include <data/DatabaseError.h>
#include <data/Query.h>
#include <ui/BusyCursor.h>
#include <ui/DBGrid.h>

#include <QHBoxLayout>
#include <QScopeGuard>
#include <QVBoxLayout>

QPointer<TF_PesquisaGlobal5> F_PesquisaGlobal5;

namespace {

bool isRowId(const QString& name)
{
    return name.toUpper() == QLatin1String("ROWID");
}

} // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* owner)
    : SearchDialogBase(owner, QStringLiteral("F_PesquisaGlobal5"), search::operatorEntries())
{
    DBGrid1 = new ui::DBGrid(QStringLiteral("DBGrid1"), this);
    DBGrid1->setDataSource(DataSource1);
    DBGrid1->setReadOnly(true);
    DBGrid1->setTitleBold(true);
    DBGrid1->setPopupMenu(PopupMenu1);
    body()->insertWidget(1, DBGrid1, 1);

    B_Localiza = addLocalizaButton();
    // Attached to the search box alone, so the menu's shortcut works while the text has the focus
    // and not from the rest of the panel.
    Word_Search->setPopupMenu(PopupMenu2);

    Query->afterOpen = [this](data::Query&) { QueryAfterOpen(); };
    onShow = [this](QObject* s) { FormShow(s); };
    B_Localiza->onClick = [this](QObject* s) { B_LocalizaClick(s); };
    Localizar2->onClick = [this](QObject*) { searchAndFocus(DBGrid1); };
    DBGrid1->onTitleClick = [this](QObject* s, int column) { DBGrid1TitleClick(s, column); };
    DBGrid1->onDblClick = [this](QObject* s) { DBGrid1DblClick(s); };
    create();
}

data::Value TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                     pgStyle Style, const QString& OrderField)
{
    Query->close();
    QStringList lines{QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"), search::whereMarker(),
                      search::orderByMarker()};
    // The ordering follows its marker on a line of its own. The whole text is quoted as one
    // identifier, so OrderField names a single column, not a list; a blank one adds no line.
    if (!OrderField.trimmed().isEmpty())
        lines << QStringLiteral("ORDER BY ") + search::quoteIdentifier(OrderField.trimmed());
    Query->setSql(lines);
    auto closeQuery = qScopeGuard([this] { Query->close(); });
    Query->open();

    const bool wordSearch = Style == pgWordSearch;
    B_Localiza->setVisible(wordSearch);
    Panel1->setVisible(wordSearch);
    Localizar1->setEnabled(wordSearch);
    if (wordSearch) {
        // Filled from the complete field list, so DefaultField is applied while ROWID is still
        // among the entries; it is taken out only afterwards.
        fillColumnList(Query->fieldNames(), DefaultField);
        int rowId = -1;
        for (int i = 0; i < ComboBox1->count(); ++i)
            if (isRowId(ComboBox1->itemText(i)))
                rowId = i;
        if (rowId >= 0) {
            // The selected column stays selected; a preselected ROWID leaves none selected.
            const bool wasSelected = ComboBox1->currentIndex() == rowId;
            ComboBox1->removeItem(rowId);
            if (wasSelected)
                ComboBox1->setCurrentIndex(-1);
        }
        selectOperator(DefaultOperator);
        Tag = 1;
    } else {
        Tag = 0;
    }

    if (showModal() != ui::mrOk || !Query->isActive())
        return data::Value();
    // Hidden columns count as well: for the columns ROWID, NOME a ResultField of 1 returns the
    // ROWID, though the grid shows only NOME.
    if (ResultField < 1 || ResultField > Query->fieldCount())
        throw data::DatabaseError(QStringLiteral("The search has no result column %1").arg(ResultField));
    return Query->field(ResultField - 1).value();
}

void TF_PesquisaGlobal5::FormShow(QObject*)
{
    if (Tag == 1) {
        setActiveControl(Word_Search);
        // Text left in the box is selected, so the first key typed replaces it.
        Word_Search->selectAll();
    } else {
        setActiveControl(DBGrid1);
    }
}

// Runs from Query's afterOpen, so the hiding is done again whenever the query opens, after a
// search too. The visible flags are applied before the widths are worked out.
void TF_PesquisaGlobal5::QueryAfterOpen()
{
    for (int c = 0; c < DBGrid1->columnCount(); ++c)
        if (isRowId(DBGrid1->column(c).fieldName))
            DBGrid1->column(c).visible = false;
    DBGrid1->applyColumns();
    // Columns as wide as their contents (Qt samples a bounded number of rows).
    DBGrid1->resizeColumnsToContents();
}

// The single-row check belongs to a search, not to the first listing: Open() opens Query directly,
// so a list that starts with one row still waits for the user.
void TF_PesquisaGlobal5::B_LocalizaClick(QObject*)
{
    ui::BusyCursor busy;
    writeCondition();
    Query->open();
    // Single-hit acceptance.
    if (holdsSingleRow())
        B_OKClick(this);
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(QObject*, int column)
{
    orderByColumn(DBGrid1, column);
}

void TF_PesquisaGlobal5::DBGrid1DblClick(QObject* sender)
{
    B_OKClick(sender);
}
