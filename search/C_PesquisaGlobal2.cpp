/*
 * Lists the rows of a caller's SELECT and returns one column of the row the user accepts. Open()
 * wraps the statement, runs it at once and then shows the form modally, with or without the search
 * panel. A search calls writeCondition() and opens Query again, and a title click goes through
 * orderByColumn(); both work on the statement that Open() laid out.
 */
#include "C_PesquisaGlobal2.h"

#include <data/DatabaseError.h>
#include <data/Query.h>
#include <ui/BusyCursor.h>
#include <ui/DBGrid.h>

#include <QHBoxLayout>
#include <QScopeGuard>
#include <QVBoxLayout>

QPointer<TF_PesquisaGlobal2> F_PesquisaGlobal2;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner)
    : SearchDialogBase(owner, QStringLiteral("F_PesquisaGlobal2"), search::olderOperatorEntries())
{
    setPosition(ui::FormPosition::ScreenCenter);
    DBGrid1 = new ui::DBGrid(QStringLiteral("DBGrid1"), this);
    DBGrid1->setDataSource(DataSource1);
    DBGrid1->setReadOnly(true);
    DBGrid1->setTitleBold(true);
    DBGrid1->setPopupMenu(PopupMenu1);
    body()->insertWidget(1, DBGrid1, 1);

    B_Pesquisa = addButton(Panel1, QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"));
    Panel1->layout()->addWidget(B_Pesquisa);
    // Enter in any control of the panel searches.
    Panel1->setPopupMenu(PopupMenu2);

    // Columns as wide as their contents (Qt samples a bounded number of rows).
    Query->afterOpen = [this](data::Query&) { DBGrid1->resizeColumnsToContents(); };
    onShow = [this](QObject* s) { FormShow(s); };
    B_Pesquisa->onClick = [this](QObject* s) { B_LocalizaClick(s); };
    Localizar2->onClick = [this](QObject*) { searchAndFocus(DBGrid1); };
    DBGrid1->onTitleClick = [this](QObject* s, int column) { DBGrid1TitleClick(s, column); };
    DBGrid1->onDblClick = [this](QObject* s) { DBGrid1DblClick(s); };
    create();
}

data::Value TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                     pgStyle Style)
{
    Query->close();
    // As a subquery the caller's SQL can have a WHERE of its own and still take a further
    // condition on its result columns. The two marker lines keep the places for the condition and
    // the ordering.
    Query->setSql(QStringList{QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"), search::whereMarker(),
                              search::orderByMarker()});
    auto closeQuery = qScopeGuard([this] { Query->close(); });
    // Opened before the form is shown, because the column list below is filled from the result's
    // field names. A statement that fails thus throws out of Open() with no dialog shown, and the
    // guard above still closes the query.
    Query->open();

    const bool wordSearch = Style == pgWordSearch;
    Panel1->setVisible(wordSearch);
    Localizar1->setEnabled(wordSearch);
    if (wordSearch) {
        fillColumnList(Query->fieldNames(), DefaultField);
        selectOperator(DefaultOperator);
    }
    Tag = wordSearch ? 1 : 0;

    // OK without an active query has no row to read and counts as a cancel.
    if (showModal() != ui::mrOk || !Query->isActive())
        return data::Value();
    if (ResultField < 1 || ResultField > Query->fieldCount())
        throw data::DatabaseError(QStringLiteral("The search has no result column %1").arg(ResultField));
    // The value is fetched before closeQuery runs, while the row is still there. ResultField 1 is
    // field(0).
    return Query->field(ResultField - 1).value();
}

void TF_PesquisaGlobal2::FormShow(QObject*)
{
    // isHidden() tells whether Open() hid the panel itself; isVisible() would also depend on the
    // form already being on the screen.
    if (!Panel1->isHidden())
        setActiveControl(Word_Search);
    else
        setActiveControl(DBGrid1);
}

void TF_PesquisaGlobal2::B_LocalizaClick(QObject*)
{
    ui::BusyCursor busy;
    writeCondition();
    Query->open();
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(QObject*, int column)
{
    orderByColumn(DBGrid1, column);
}

void TF_PesquisaGlobal2::DBGrid1DblClick(QObject* sender)
{
    B_OKClick(sender);
}
