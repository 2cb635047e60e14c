/*
 * Runs a modal search over the statement in parametrosPesquisa and returns the chosen values as
 * strings. Open lists the statement once without a condition to learn its column names, lays them
 * over the fixed grid columns and shows the window. Searches, the first one from FormShow
 * included, go through B_LocalizaClick, which rebuilds the statement, adds the condition and the
 * active filter and reopens the query. Ticks are values of the SEL field, which tickAll and the
 * double click write and collect reads back. The parameters must hold until collect has run.
 */
#include "C_PesquisaGlobal5Report.h"

#include <data/DatabaseError.h>
#include <data/Query.h>
#include <data/UpdateSql.h>
#include <ui/BusyCursor.h>
#include <ui/GridView.h>
#include <ui/Handler.h>
#include <ui/MessageBox.h>

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <utility>

QPointer<TF_PesquisaGlobal5Report> F_PesquisaGlobal5Report;

namespace {

// The view's columns: the tick column, nine display columns, the hidden active flag.
constexpr int kTickColumn = 0;
constexpr int kDisplayColumns = 10; // the tick column and nine data columns
// The grid index right after the display columns, so grdAtivo must be the last column the
// constructor adds.
constexpr int kActiveColumn = 10;
constexpr int kMaxDataColumns = 9;

QString selectionField()
{
    return QStringLiteral("SEL");
}

// The active-flag column is written into the statement as a name, so it must be one. The text
// reaches the user through the error window, in Portuguese.
void requireColumnName(const QString& name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    if (!identifier.match(name).hasMatch())
        throw data::DatabaseError(QStringLiteral("Nome de coluna de situação inválido: %1").arg(name));
}

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* owner)
    : SearchDialogBase(owner, QStringLiteral("F_PesquisaGlobal5Report"), search::operatorEntries())
{
    pnlAtivo = new ui::Panel(QStringLiteral("pnlAtivo"), this);
    auto* activeLayout = new QHBoxLayout(pnlAtivo);
    activeLayout->setContentsMargins(0, 0, 0, 0);
    chkAtivos = new ui::CheckBox(QStringLiteral("chkAtivos"), pnlAtivo, QStringLiteral("Ativos"));
    chkInativos = new ui::CheckBox(QStringLiteral("chkInativos"), pnlAtivo, QStringLiteral("Inativos"));
    activeLayout->addWidget(chkAtivos);
    activeLayout->addWidget(chkInativos);
    activeLayout->addStretch(1);
    body()->insertWidget(1, pnlAtivo);

    cxGrid1 = new ui::Grid(QStringLiteral("cxGrid1"), this);
    cxGrid1DBTableView1 = cxGrid1->addTableView(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setDataSource(DataSource1);
    cxGrid1DBTableView1->setPopupMenu(PopupMenu1);
    // The order of the addColumn calls fixes the indexes that Open and activeFlagText use: 0 for
    // the tick column, 1 to 9 for data, 10 for the flag.
    cxGrid1DBTableView1->addColumn(QStringLiteral("grdColunSelecionado"), QString(), QString(), 30).checkBox = true;
    for (int i = 1; i < kDisplayColumns; ++i)
        cxGrid1DBTableView1->addColumn(QStringLiteral("grdColuna%1").arg(i), QString(), QString(), 100);
    cxGrid1DBTableView1->addColumn(QStringLiteral("grdAtivo"), QString(), QString(), 0).visible = false;
    body()->insertWidget(2, cxGrid1, 1);

    pnlMultiplasSelecao = new ui::Panel(QStringLiteral("pnlMultiplasSelecao"), this);
    auto* selectionLayout = new QHBoxLayout(pnlMultiplasSelecao);
    selectionLayout->setContentsMargins(0, 0, 0, 0);
    b_SelecionarTodos = addButton(pnlMultiplasSelecao, QStringLiteral("b_SelecionarTodos"),
                                  QStringLiteral("Selecionar Todos"), QStringLiteral("Selecionar Todos"));
    b_DesmarcarTodos = addButton(pnlMultiplasSelecao, QStringLiteral("b_DesmarcarTodos"),
                                 QStringLiteral("Desmarcar Todos"), QStringLiteral("Desmarcar Todos"));
    b_InverterSelecao = addButton(pnlMultiplasSelecao, QStringLiteral("b_InverterSelecao"),
                                  QStringLiteral("Inverter Seleção"), QStringLiteral("Inverter Seleção"));
    selectionLayout->addWidget(b_SelecionarTodos);
    selectionLayout->addWidget(b_DesmarcarTodos);
    selectionLayout->addWidget(b_InverterSelecao);
    selectionLayout->addStretch(1);
    body()->insertWidget(3, pnlMultiplasSelecao);

    B_Localiza = addLocalizaButton();
    B_Tabela = addButton(this, QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"));
    B_Tabela->hide();
    Word_Search->setPopupMenu(PopupMenu2);

    // Ticks change the dialog's copy of the rows only: the update object writes nothing.
    Query->setCachedUpdates(true);
    UpdateSQL1 = new data::UpdateSql(this);
    ui::registerComponent(UpdateSQL1, QStringLiteral("UpdateSQL1"), QStringLiteral("TUpdateSQL"));
    Query->setUpdateObject(UpdateSQL1);

    onShow = [this](QObject* s) { FormShow(s); };
    onCloseQuery = [this](QObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
    B_Localiza->onClick = [this](QObject* s) { B_LocalizaClick(s); };
    Localizar2->onClick = [this](QObject*) { searchAndFocus(cxGrid1DBTableView1); };
    chkAtivos->onClick = [this](QObject* s) { B_LocalizaClick(s); };
    chkInativos->onClick = [this](QObject* s) { B_LocalizaClick(s); };
    b_SelecionarTodos->onClick = [this](QObject* s) { b_SelecionarTodosClick(s); };
    b_DesmarcarTodos->onClick = [this](QObject* s) { b_DesmarcarTodosClick(s); };
    b_InverterSelecao->onClick = [this](QObject* s) { b_InverterSelecaoClick(s); };
    cxGrid1DBTableView1->onCellDblClick = [this](QObject* s) { cxGrid1DBTableView1DblClick(s); };
    cxGrid1DBTableView1->onCustomDrawCell = [this](QObject* s, ui::CellDraw& cell) {
        cxGrid1DBTableView1CustomDrawCell(s, cell);
    };
    LimpaParametros();
    create();
}

void TF_PesquisaGlobal5Report::LimpaParametros()
{
    parametrosPesquisa = TParametrosPesquisa();
}

// Wraps the caller's statement as the derived table T, so that a condition can name its result
// columns, computed ones included. The two marker lines are SQL comments: the statement runs as it
// stands, and writeCondition later puts the WHERE line between them.
void TF_PesquisaGlobal5Report::MontaConsulta()
{
    Query->close();
    Query->setSql(QStringList{QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql, QStringLiteral(") T "),
                              search::whereMarker(), search::orderByMarker()});
}

// Returns nullopt when the search was cancelled or failed; an empty list means OK on an empty
// result, or with nothing ticked among several rows.
std::optional<QStringList> TF_PesquisaGlobal5Report::Open()
{
    // Closes the query on every way out, and only after collect has read the rows, since the guard
    // runs when the function returns.
    auto closeQuery = qScopeGuard([this] { Query->close(); });
    try {
        TParametrosPesquisa& p = parametrosPesquisa;
        ui::GridTableView* view = cxGrid1DBTableView1;
        const bool multiple = p.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multiple);

        if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(QLatin1String("ATIVO")))
            p.nomeCampoAtivo = QStringLiteral("ATIVO");
        if (!p.nomeCampoAtivo.isEmpty())
            requireColumnName(p.nomeCampoAtivo);
        pnlAtivo->setVisible(!p.nomeCampoAtivo.isEmpty());

        MontaConsulta();
        Query->open();
        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Localizar1->setEnabled(true);

        const QStringList names = Query->fieldNames();
        const QString activeName = p.nomeCampoAtivo.toUpper();
        int activePos = -1;
        int selectionPos = -1;
        for (int i = 0; i < names.size(); ++i) {
            if (!activeName.isEmpty() && names[i].toUpper() == activeName)
                activePos = i;
            if (multiple && names[i].toUpper() == selectionField())
                selectionPos = i;
        }
        // Neither SEL nor the flag takes one of the nine data places: SEL, nine columns and ATIVO
        // make eleven names, and 11 - 1 - 1 = 9 still fits.
        const int dataColumns = static_cast<int>(names.size()) - (selectionPos >= 0 ? 1 : 0) - (activePos >= 0 ? 1 : 0);
        if (dataColumns > kMaxDataColumns)
            throw data::DatabaseError(
                QStringLiteral("A pesquisa mostra no máximo %1 colunas; a consulta tem %2.").arg(kMaxDataColumns).arg(dataColumns));

        for (int c = 0; c < kDisplayColumns; ++c) {
            view->column(c).fieldName.clear();
            view->column(c).title.clear();
        }
        ComboBox1->clear();
        ComboBox1->addItems(names);
        for (int i = 0; i < names.size(); ++i) {
            // With multiple selection SEL is field 0 and falls on the tick column; otherwise field
            // 0 moves to grid column 1 and the tick column stays unbound.
            const int c = multiple ? i : i + 1;
            if (c <= kActiveColumn) {
                view->column(c).fieldName = names[i];
                view->column(c).title = names[i];
            }
        }
        view->column(kActiveColumn).fieldName = p.nomeCampoAtivo;
        if (activePos >= 0)
            ComboBox1->removeItem(activePos);
        // The flag is already out of the list but SEL is still in it. SEL, A, B, C, ATIVO give n =
        // 4 and show columns 1 to 3 through c < n; A, B, C, ATIVO give n = 3 and show the same
        // three through c <= n.
        const int n = ComboBox1->count();
        for (int c = 1; c < kDisplayColumns; ++c)
            view->column(c).visible = multiple ? c < n : c <= n;
        view->column(kTickColumn).visible = multiple;
        view->column(kActiveColumn).visible = false;
        if (multiple)
            view->column(kTickColumn).title.clear();
        view->dataModel()->refresh();
        if (n > 3) {
            view->setColumnAutoWidth(false);
            for (int c = 0; c < kDisplayColumns; ++c) {
                if (!view->column(c).visible)
                    continue;
                view->resizeColumnToContents(c);
                view->column(c).width = view->columnWidth(c);
            }
            view->applyColumns();
        } else {
            view->setColumnAutoWidth(true);
        }
        // Removed by the position found earlier, which still holds after the flag's removal
        // because the flag stands behind SEL in the statement.
        if (selectionPos >= 0)
            ComboBox1->removeItem(selectionPos);
        // Counts in the list as it is now, without SEL and the flag: for SEL, A, B, C the default
        // 2 selects B. A number outside the list leaves no column selected.
        const int defaultField = static_cast<int>(p.DefaultField.toInteger());
        ComboBox1->setCurrentIndex(defaultField >= 1 && defaultField <= ComboBox1->count() ? defaultField - 1 : -1);
        selectOperator(static_cast<int>(p.DefaultOperator.toInteger()));
        Tag = 1;

        // Must precede showModal, as FormShow runs the first search while the window opens.
        firstSearch_ = true;
        if (showModal() != ui::mrOk)
            return std::nullopt;
        // Reads ResultField and the selection mode, so it has to come before the reset.
        QStringList values = collect();
        LimpaParametros();
        return values;
    } catch (...) {
        // Reported here, not passed on: the caller sees no list, the user sees why.
        LimpaParametros();
        ui::handleException(this, std::current_exception());
        return std::nullopt;
    }
}

// Without multiple selection the query's current row is the result. With it the ticks decide,
// except that a result of one row is returned whether ticked or not, which lets the single-hit
// acceptance work without a tick.
QStringList TF_PesquisaGlobal5Report::collect()
{
    QStringList values;
    if (!Query->isActive() || Query->isEmpty())
        return values;
    const bool multiple = parametrosPesquisa.utilizaMultiplasSelecao;
    // With multiple selection the selection column comes first and is not counted.
    const int column = static_cast<int>(parametrosPesquisa.ResultField.toInteger()) - (multiple ? 0 : 1);
    // ResultField 1 means field 1, right after SEL, with multiple selection and field 0 without
    // it; a number past either end stops here before a field is read.
    if (column < 0 || column >= Query->fieldCount())
        throw data::DatabaseError(
            QStringLiteral("The search has no result column %1").arg(parametrosPesquisa.ResultField.toInteger()));
    if (!multiple) {
        values << Query->field(column).asText();
        return values;
    }
    Query->first();
    if (Query->recordCount() == 1) {
        values << Query->field(column).asText();
        return values;
    }
    const data::Field& selected = Query->fieldByName(selectionField());
    for (; !Query->eof(); Query->next())
        if (selected.asInteger() == 1)
            values << Query->field(column).asText();
    return values;
}

// Each showing starts with active rows only and searches with the text Word_Search holds. An empty
// text under "Contendo" becomes %%, which matches every row whose search column is not null.
void TF_PesquisaGlobal5Report::FormShow(QObject*)
{
    setActiveControl(Word_Search);
    Word_Search->selectAll();
    chkAtivos->setChecked(true);
    chkInativos->setChecked(false);
    B_LocalizaClick(this);
}

// On OK the parameters must outlive the closing, because Open calls collect only after showModal
// has returned.
void TF_PesquisaGlobal5Report::FormCloseQuery(QObject*, bool&)
{
    if (modalResult() != ui::mrOk)
        LimpaParametros();
}

void TF_PesquisaGlobal5Report::B_LocalizaClick(QObject*)
{
    // activeFilterShown asks isHidden, the panel's own state, so the answer does not depend on the
    // window being visible yet. Returning here leaves the current list as it is.
    if (activeFilterShown() && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        ui::messageBox(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"), ui::MsgIcon::Information,
                       ui::MsgButtons::Ok);
        return;
    }
    const bool firstSearch = std::exchange(firstSearch_, false);
    // Needed before writeCondition: that call replaces only the lines between the markers, while
    // the active filter sits behind the ORDER BY marker and would pile up from search to search.
    MontaConsulta();
    ui::BusyCursor busy;
    // The filter line continues the WHERE line across the ORDER BY marker, which is only a comment
    // to the database. With both boxes ticked the line is empty and rows with any flag value pass.
    QStringList activeFilter;
    if (activeFilterShown()) {
        const QString& name = parametrosPesquisa.nomeCampoAtivo;
        if (chkAtivos->isChecked() && !chkInativos->isChecked())
            activeFilter << QStringLiteral(" AND ") + name + QStringLiteral(" = 1 ");
        else if (!chkAtivos->isChecked() && chkInativos->isChecked())
            activeFilter << QStringLiteral(" AND ") + name + QStringLiteral(" = 0 ");
        else
            activeFilter << QString();
    }
    writeCondition(activeFilter);
    Query->open();
    // Single-hit acceptance; not on the search the window runs when it opens.
    if (holdsSingleRow() && !firstSearch)
        B_OKClick(this);
}

// Writes SEL on each row of the result and brings the cursor back to where the user had it. An
// empty or closed query is left alone.
void TF_PesquisaGlobal5Report::tickAll(Tick how)
{
    if (!Query->isActive() || Query->isEmpty())
        return;
    ui::DatasetModel* model = cxGrid1DBTableView1->dataModel();
    data::Field& selected = Query->fieldByName(selectionField());
    const int remembered = Query->recNo();
    Query->disableControls();
    // Runs after the cursor is restored, and also when a row fails to post, so the grid does not
    // stay cut off from the query.
    auto enable = qScopeGuard([this] { Query->enableControls(); });
    const int rows = Query->recordCount();
    for (int r = 0; r < rows; ++r) {
        // sourceRow counts from 0 and record numbers from 1, so source row 4 is record 5.
        Query->setRecNo(model->sourceRow(r) + 1);
        int value = how == Tick::Set ? 1 : 0;
        // Only here does the old value matter: 0 becomes 1, and anything else becomes 0.
        if (how == Tick::Invert)
            value = selected.asInteger() == 0 ? 1 : 0;
        Query->edit();
        selected.setValue(value);
        Query->post();
    }
    Query->setRecNo(remembered);
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick(QObject*)
{
    tickAll(Tick::Set);
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick(QObject*)
{
    tickAll(Tick::Clear);
}

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick(QObject*)
{
    tickAll(Tick::Invert);
}

// With multiple selection the clicked row is ticked first, never toggled, because collect goes by
// ticks; rows ticked earlier are returned as well.
void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick(QObject* sender)
{
    if (!Query->isActive() || Query->isEmpty())
        return;
    if (parametrosPesquisa.utilizaMultiplasSelecao) {
        Query->edit();
        Query->fieldByName(selectionField()).setValue(1);
        Query->post();
    }
    B_OKClick(sender);
}

// Looks the row up by number, after sourceRow has translated it from grid order to query order, so
// painting needs no cursor move here. Empty when the flag column has no field.
QString TF_PesquisaGlobal5Report::activeFlagText(int viewRow)
{
    ui::DatasetModel* model = cxGrid1DBTableView1->dataModel();
    const data::Field* flag = model->field(kActiveColumn);
    if (!flag)
        return QString();
    return flag->displayTextOf(Query->valueAt(model->sourceRow(viewRow), flag->index()));
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1CustomDrawCell(QObject*, ui::CellDraw& cell)
{
    // Selected cells are settled first, so an inactive row loses its red while it is selected.
    if (cell.selected) {
        cell.textColor = Qt::white;
        cell.background = QColor(10, 36, 106);
        return;
    }
    cell.textColor = Qt::black;
    if (activeFilterShown() && activeFlagText(cell.row) != QLatin1String("1"))
        cell.textColor = Qt::red;
}
