/*
 * Runs a modal search over a statement the caller has put into Query and hands back one column of
 * the chosen row. Open() shows the form, and FormShow runs the statement, through B_PesquisaClick
 * when the search panel is offered and directly when it is not. A search sets the parameter
 * WordSearch and reopens Query, whose rows reach the grid through DataSource1. The OK button, its
 * menu item and a double click end in mrOk, after which Open() copies the current row into Results
 * for GetResults().
 */
#include "C_PesquisaGlobal.h"

#include "SearchStatement.h"

#include <data/DataSource.h>
#include <data/DatabaseError.h>
#include <data/Query.h>
#include <ui/BusyCursor.h>
#include <ui/DBGrid.h>
#include <ui/MessageBox.h>

#include <QHBoxLayout>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <utility>

QPointer<TF_PesquisaGlobal> F_PesquisaGlobal;

namespace {

ui::SpeedButton* pushButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new ui::SpeedButton(name, parent, caption);
    b->setAutoRaise(false);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(84, 26);
    return b;
}

} // namespace

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* owner)
    : ui::Form(owner, QStringLiteral("F_PesquisaGlobal"))
{
    setCaption(QStringLiteral("Pesquisa "));
    setClientSize(560, 400);
    setPosition(ui::FormPosition::ScreenCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    Panel1 = new ui::Panel(QStringLiteral("Panel1"), this);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    Word_Search = new ui::Edit(QStringLiteral("Word_Search"), Panel1);
    Label1 = new ui::Label(QStringLiteral("Label1"), Panel1, QStringLiteral("Modo de Pesquisa:"));
    RadioConteudo = new ui::RadioButton(QStringLiteral("RadioConteudo"), Panel1, QStringLiteral("Conteúdo"));
    RadioConteudo->setToolTip(QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RadioIniciado = new ui::RadioButton(QStringLiteral("RadioIniciado"), Panel1, QStringLiteral("Iniciado por"));
    RadioIniciado->setToolTip(QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioFinalizado = new ui::RadioButton(QStringLiteral("RadioFinalizado"), Panel1, QStringLiteral("Finalizado por"));
    RadioFinalizado->setToolTip(QStringLiteral("Considera o final do campo para executar a pesquisa"));
    RadioConteudo->setChecked(true);
    B_Pesquisa = pushButton(Panel1, QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"));
    panelLayout->addWidget(Word_Search, 1);
    panelLayout->addWidget(Label1);
    panelLayout->addWidget(RadioConteudo);
    panelLayout->addWidget(RadioIniciado);
    panelLayout->addWidget(RadioFinalizado);
    panelLayout->addWidget(B_Pesquisa);
    layout->addWidget(Panel1);

    Query = new data::Query(this);
    ui::registerComponent(Query, QStringLiteral("Query"), QStringLiteral("TQuery"));
    Query->setDatabaseName(QStringLiteral("Data_Base"));
    DataSource1 = new data::DataSource(this);
    ui::registerComponent(DataSource1, QStringLiteral("DataSource1"), QStringLiteral("TDataSource"));
    DataSource1->setAutoEdit(false);
    DataSource1->setDataSet(Query);

    DBGrid1 = new ui::DBGrid(QStringLiteral("DBGrid1"), this);
    DBGrid1->setDataSource(DataSource1);
    DBGrid1->setReadOnly(true);
    DBGrid1->setTitleBold(true);
    layout->addWidget(DBGrid1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    B_OK = pushButton(this, QStringLiteral("B_OK"), QStringLiteral("&OK"));
    B_Cancela = pushButton(this, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Cancela);
    layout->addLayout(buttons);

    PopupMenu1 = new ui::PopupMenu(QStringLiteral("PopupMenu1"), this);
    Pesquisar1 = PopupMenu1->addItem(QStringLiteral("Pesquisar1"), QStringLiteral("&Pesquisar"), QKeySequence(Qt::Key_F3));
    N1 = PopupMenu1->addItem(QStringLiteral("N1"), QStringLiteral("-"));
    OK1 = PopupMenu1->addItem(QStringLiteral("OK1"), QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    Cancela1 = PopupMenu1->addItem(QStringLiteral("Cancela1"), QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape));
    DBGrid1->setPopupMenu(PopupMenu1);
    // Enter has two meanings in this form: PopupMenu1 accepts the row, PopupMenu2 searches. Each
    // menu therefore belongs to its own control, and the focus decides which one gets the key.
    PopupMenu2 = new ui::PopupMenu(QStringLiteral("PopupMenu2"), this);
    Localizar1 = PopupMenu2->addItem(QStringLiteral("Localizar1"), QStringLiteral("&Localizar"), QKeySequence(Qt::Key_Return));
    Panel1->setPopupMenu(PopupMenu2);

    // Columns as wide as their contents (Qt samples a bounded number of rows).
    Query->afterOpen = [this](data::Query&) { DBGrid1->resizeColumnsToContents(); };
    onShow = [this](QObject* s) { FormShow(s); };
    B_Pesquisa->onClick = [this](QObject* s) { B_PesquisaClick(s); };
    Pesquisar1->onClick = [this](QObject* s) { B_PesquisaClick(s); };
    Localizar1->onClick = [this](QObject* s) { Localizar1Click(s); };
    B_OK->onClick = [this](QObject* s) { B_OKClick(s); };
    OK1->onClick = [this](QObject* s) { B_OKClick(s); };
    B_Cancela->onClick = [this](QObject* s) { B_CancelaClick(s); };
    Cancela1->onClick = [this](QObject* s) { B_CancelaClick(s); };
    DBGrid1->onDblClick = [this](QObject* s) { B_OKClick(s); };
    DBGrid1->onTitleClick = [this](QObject* s, int column) { DBGrid1TitleClick(s, column); };
    // Called last, so whatever it sets off finds the controls built and the handlers assigned.
    create();
}

data::Value TF_PesquisaGlobal::Open()
{
    // Closes the query on every way out, the cancelled return and the exceptions included. The
    // accepted values are copied before the guard runs.
    auto closeQuery = qScopeGuard([this] { Query->close(); });
    // F3 in the grid would reach B_PesquisaClick even with the panel hidden, and that handler
    // needs the parameter WordSearch in the statement.
    Pesquisar1->setEnabled(WordSearch);
    // An inactive query has no row to read, so OK then gives null just as Cancel does.
    if (showModal() != ui::mrOk || !Query->isActive())
        return data::Value();
    // ResultField counts from 1: with 4 columns, 1 to 4 pass, and 4 reads Results[3] below.
    if (ResultField < 1 || ResultField > Query->fieldCount())
        throw data::DatabaseError(QStringLiteral("The search has no result column %1").arg(ResultField));
    // Collected aside and moved into Results at the end, so a cancelled call or an error while
    // reading leaves the previously accepted row in place.
    std::vector<data::Value> row;
    for (int i = 0; i < Query->fieldCount(); ++i)
        row.push_back(Query->field(i).value());
    Results = std::move(row);
    return Results[static_cast<std::size_t>(ResultField - 1)];
}

// Checks the index against the stored row, since Open() has closed the query by now. Until a row
// has been accepted Results is empty and any index throws.
data::Value TF_PesquisaGlobal::GetResults(int index) const
{
    if (index < 1 || index > static_cast<int>(Results.size()))
        throw data::DatabaseError(QStringLiteral("The accepted row has no column %1").arg(index));
    return Results[static_cast<std::size_t>(index - 1)];
}

void TF_PesquisaGlobal::FormShow(QObject*)
{
    Word_Search->clear();
    Panel1->setVisible(WordSearch);
    if (WordSearch) {
        setActiveControl(Word_Search);
        // The box was just cleared, so this first search sends wildcards alone: "%%" or "%",
        // depending on the radio button that is checked.
        B_PesquisaClick(this);
    } else {
        setActiveControl(DBGrid1);
        // Closing first makes the statement run anew even if the caller left Query open.
        Query->close();
        Query->open();
    }
}

void TF_PesquisaGlobal::B_PesquisaClick(QObject*)
{
    ui::BusyCursor busy;
    // The text is sent in upper case, so the caller's statement has to compare it with upper-case
    // data. Typing " ana " gives "%ANA%" for Conteúdo, "ANA%" for Iniciado por and "%ANA" for
    // Finalizado por.
    const QString text = Word_Search->text().toUpper().trimmed();
    const QString percent = QStringLiteral("%");
    QString pattern = percent + text + percent;
    if (RadioIniciado->isChecked())
        pattern = text + percent;
    else if (RadioFinalizado->isChecked())
        pattern = percent + text;
    // The pattern travels as a parameter value, not as SQL text, and must be set before the reopen
    // below, which runs the statement with it.
    Query->paramByName(QStringLiteral("WordSearch")).setText(pattern);
    Query->close();
    Query->open();
}

void TF_PesquisaGlobal::Localizar1Click(QObject* sender)
{
    B_PesquisaClick(sender);
    // With the focus in the grid, the next Enter accepts the row instead of searching again.
    DBGrid1->setFocus(Qt::OtherFocusReason);
}

void TF_PesquisaGlobal::B_OKClick(QObject*)
{
    setModalResult(ui::mrOk);
}

void TF_PesquisaGlobal::B_CancelaClick(QObject*)
{
    setModalResult(ui::mrCancel);
}

void TF_PesquisaGlobal::DBGrid1TitleClick(QObject*, int column)
{
    OrdenaPorColuna(DBGrid1, column);
}

// Replaces the ordering in the statement behind the grid and reopens it. No direction is stored
// here: sortedStatement() gets only the current text and the field name, so the text itself has to
// tell how it was last sorted.
void TF_PesquisaGlobal::OrdenaPorColuna(ui::DBGrid* grid, int column)
{
    ui::BusyCursor busy;
    data::Query* query = grid->dataSet();
    data::Field* field = grid->dataModel()->field(column);
    if (!query || !field)
        return;
    const QStringList old = query->sql();
    // Names and values are copied so that restoreParams can put them back after each setSql(). The
    // search text thus survives the new statement, and a name that statement lacks is skipped.
    std::vector<std::pair<QString, data::Value>> kept;
    for (const data::Param& p : query->params())
        kept.emplace_back(p.name(), p.value());
    auto restoreParams = [&] {
        for (const auto& [name, value] : kept)
            if (data::Param* p = query->params().find(name))
                p->setValue(value);
    };

    query->setSql(search::sortedStatement(query->sqlText() + QLatin1Char('\n'), field->name()));
    restoreParams();
    // A DatabaseError here means the new ordering was rejected. The fallback brings back the old
    // statement with its parameter values; its own open() lies outside the try, so an error there
    // goes on to the caller.
    try {
        query->close();
        query->open();
    } catch (const data::DatabaseError&) {
        ui::messageBox(QStringLiteral("Erro no filtro!"), ui::MsgIcon::Error, ui::MsgButtons::Ok);
        query->setSql(old);
        restoreParams();
        query->close();
        query->open();
    }
}
