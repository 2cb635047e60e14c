/*
 * Builds a browse window around one cached-update query and keeps its commands in step with the
 * rows and the user's rights. Showing the window opens the saved filter criteria, reads the
 * rights, then opens MainTable; opening, posting and deleting each run Ativa_Desativa_Botoes
 * again. Menu items click their buttons, so a command has a single path. The filter command lends
 * the saved criteria to a temporary builder and takes them back only when confirmed. Both
 * title-click handlers end in sortBy, which rewrites the ordering of the statement and reopens the
 * query.
 */
#include "C_EntryGrid5.h"

#include "CriteriaTable.h"
#include "FilterBuilder.h"
#include "QueryMarkers.h"
#include "U_Listagem5.h"
#include "UserRights.h"
#include "WhiteToolBar.h"

#include <data/DataSource.h>
#include <data/Query.h>
#include <data/UpdateSql.h>
#include <lang/TranslationTable.h>
#include <library/SessionRoutines.h>
#include <library/U_Datamodule_Library.h>
#include <ui/Application.h>
#include <ui/BusyCursor.h>
#include <ui/DBGrid.h>
#include <ui/GridView.h>
#include <ui/TextColour.h>

#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// The order Portuguese, Spanish, English is the one the translation table receives for each
// caption and string below.
QStringList texts(const char* pt, const char* es, const char* en)
{
    return {QString::fromUtf8(pt), QString::fromUtf8(es), QString::fromUtf8(en)};
}

} // namespace

TF_EntryGrid5::TF_EntryGrid5(QWidget* owner, const QString& name)
    : ui::Form(owner, name)
{
    setClientSize(619, 323);
    setPosition(ui::FormPosition::ScreenCenter);
    ui::setEnabledColour(this, QPalette::WindowText, Qt::black);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The white toolbar (a 5-pixel strip, the buttons, a rule line) in a 41-pixel top panel.
    Panel_Top = new ui::Panel(QStringLiteral("Panel_Top"), this);
    Panel_Top->setFixedHeight(41);
    auto* top = new QVBoxLayout(Panel_Top);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    // The helper builds the toolbar panels and hands back its parts. The strip layout is kept
    // because the rule line is added to it further down, after the buttons exist.
    const WhiteToolBar bar = buildWhiteToolBar(Panel_Top, QSize(65, 26));
    Panel_ToolBar = bar.Panel_ToolBar;
    Panel_TopToolBar = bar.Panel_TopToolBar;
    ToolBar1 = bar.ToolBar1;
    QVBoxLayout* strip = bar.strip;
    top->addWidget(Panel_ToolBar);
    // The stretch takes the spare height of the panel, keeping the toolbar at the top.
    top->addStretch(1);
    ToolBar1->addSeparator(QStringLiteral("Separador1"), 5);
    B_Novo = ToolBar1->addButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"), QStringLiteral("Cria um novo registro"));
    B_Altera = ToolBar1->addButton(QStringLiteral("B_Altera"), QStringLiteral("&Altera"),
                                   QStringLiteral("Altera o registro corrente"));
    B_Exclui = ToolBar1->addButton(QStringLiteral("B_Exclui"), QStringLiteral("&Exclui"),
                                   QStringLiteral("Exclui o registro corrente"));
    ToolBar1->addSeparator(QStringLiteral("Divisor1"), 8);
    B_Localiza = ToolBar1->addButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localiza"),
                                     QStringLiteral("Localiza um registro"));
    B_Pesquisa_Principal = ToolBar1->addButton(QStringLiteral("B_Pesquisa_Principal"), QStringLiteral("&Pesquisa"),
                                               QStringLiteral("Localiza um registro"));
    // Hidden and without a click handler here; a derived window that wants this search command
    // shows and binds it.
    B_Pesquisa_Principal->hide();
    B_Filtro = ToolBar1->addButton(QStringLiteral("B_Filtro"), QStringLiteral("&Filtro"), QStringLiteral("Filtra os dados"));
    B_Print = ToolBar1->addButton(QStringLiteral("B_Print"), QStringLiteral("&Imprime"),
                                  QString::fromUtf8("Imprime relatório de conferência"));
    ToolBar1->addSeparator(QStringLiteral("Divisor2"), 8);
    B_Sair = ToolBar1->addButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"));

    Bevel_ToolBar = new ui::Bevel(QStringLiteral("Bevel_ToolBar"), Panel_ToolBar);
    strip->addWidget(Bevel_ToolBar);
    layout->addWidget(Panel_Top);

    client_ = new QWidget(this);
    // The stretch factor gives the client area all the height left under the fixed toolbar panel.
    layout->addWidget(client_, 1);

    PopupMenu1 = new ui::PopupMenu(QStringLiteral("PopupMenu1"), this);
    Novo1 = PopupMenu1->addItem(QStringLiteral("Novo1"), QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert));
    Altera1 = PopupMenu1->addItem(QStringLiteral("Altera1"), QStringLiteral("&Altera"),
                                  QKeySequence(Qt::ALT | Qt::Key_Return));
    Exclui1 = PopupMenu1->addItem(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"),
                                  QKeySequence(Qt::CTRL | Qt::Key_Delete));
    N1 = PopupMenu1->addItem(QStringLiteral("N1"), QStringLiteral("-"));
    Filtro1 = PopupMenu1->addItem(QStringLiteral("Filtro1"), QStringLiteral("&Filtro"), QKeySequence(Qt::CTRL | Qt::Key_F));
    Imprime1 = PopupMenu1->addItem(QStringLiteral("Imprime1"), QStringLiteral("&Imprime"),
                                   QKeySequence(Qt::CTRL | Qt::Key_P));
    N2 = PopupMenu1->addItem(QStringLiteral("N2"), QStringLiteral("-"));
    Sair1 = PopupMenu1->addItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QKeySequence(Qt::ALT | Qt::Key_F4));
    setPopupMenu(PopupMenu1);

    // The window is the parent of the queries, update objects and data source, so they live as
    // long as it does.
    MainTable = new data::Query(this);
    MainTable->setObjectName(QStringLiteral("MainTable"));
    // Registered under a name and a class name, like the other non-visual components below.
    ui::registerComponent(MainTable, QStringLiteral("MainTable"), QStringLiteral("TQuery"));
    MainTable->setDatabaseName(QStringLiteral("Data_Base"));
    UPD_MainTable = new data::UpdateSql(this);
    ui::registerComponent(UPD_MainTable, QStringLiteral("UPD_MainTable"), QStringLiteral("TUpdateSQL"));
    // Changes stay in the cache until they are applied, with UPD_MainTable as the object that
    // carries them out. The edit windows depend on this: their question about unsaved changes is
    // asked only for cached updates.
    MainTable->setCachedUpdates(true);
    MainTable->setUpdateObject(UPD_MainTable);
    DS_MainTable = new data::DataSource(this);
    ui::registerComponent(DS_MainTable, QStringLiteral("DS_MainTable"), QStringLiteral("TDataSource"));
    DS_MainTable->setDataSet(MainTable);

    Q_Criterio_Filtro2 = new data::Query(this);
    Q_Criterio_Filtro2->setObjectName(QStringLiteral("Q_Criterio_Filtro2"));
    ui::registerComponent(Q_Criterio_Filtro2, QStringLiteral("Q_Criterio_Filtro2"), QStringLiteral("TQuery"));
    Upd_Criterio = new data::UpdateSql(this);
    ui::registerComponent(Upd_Criterio, QStringLiteral("Upd_Criterio"), QStringLiteral("TUpdateSQL"));
    criteria::setUp(*Q_Criterio_Filtro2, *Upd_Criterio);

    // The dispatcher is null when the library data module does not exist.
    siLang_F_EntryGrid5 = new lang::TranslationTable(
        QStringLiteral("siLang_F_EntryGrid5"), this,
        DataModule_Library ? DataModule_Library->siLangDispatcher_Main : nullptr);
    auto* t = siLang_F_EntryGrid5;
    // One list of names shares one set of texts, which keeps a button and its menu item alike in
    // each language.
    const auto captions = [t](std::initializer_list<const char*> names, const QStringList& translations) {
        for (const char* n : names)
            t->addCaption(QString::fromUtf8(n), translations);
    };
    captions({"B_Novo", "Novo1"}, texts("&Novo", "&Nuevo", "&New"));
    captions({"B_Altera", "Altera1"}, texts("&Altera", "&Edita", "&Edit"));
    captions({"B_Exclui", "Exclui1"}, texts("&Exclui", "&Borra", "&Delete"));
    captions({"B_Localiza"}, texts("&Localiza", "En&contra", "&Find"));
    captions({"B_Pesquisa_Principal"}, texts("&Pesquisa", "", ""));
    // English "F&ilter": "&Find" holds Alt+F.
    captions({"B_Filtro", "Filtro1"}, texts("&Filtro", "&Filtro", "F&ilter"));
    captions({"B_Print", "Imprime1"}, texts("&Imprime", "&Imprime", "&Print"));
    captions({"B_Sair", "Sair1"}, texts("&Sair", "&Salir", "E&xit"));
    // The hints have a single text, taken from the tooltip given at creation, so this must come
    // after the buttons are made.
    for (ui::SpeedButton* b : {B_Novo, B_Altera, B_Exclui, B_Localiza, B_Pesquisa_Principal, B_Filtro, B_Print, B_Sair})
        t->addHint(b->objectName(), {b->toolTip()});
    t->addString(QStringLiteral("IDS_0"), texts("Listagem ", "Listado", "Report"));

    // The lambdas reach virtual methods, so derived windows override a handler instead of binding
    // it again. B_Novo is left unbound, which also means Novo1 has no effect until a derived
    // window binds the button.
    onCreate = [this](QObject* s) { FormCreate(s); };
    onShow = [this](QObject* s) { FormShow(s); };
    onClose = [this](QObject* s, ui::CloseAction& a) { FormClose(s, a); };
    onDestroy = [this](QObject* s) { FormDestroy(s); };
    onKeyPress = [this](QObject* s, QChar& k) { FormKeyPress(s, k); };
    B_Altera->onClick = [this](QObject* s) { B_AlteraClick(s); };
    B_Exclui->onClick = [this](QObject* s) { B_ExcluiClick(s); };
    B_Localiza->onClick = [this](QObject* s) { B_LocalizaClick(s); };
    B_Filtro->onClick = [this](QObject* s) { B_FiltroClick(s); };
    B_Print->onClick = [this](QObject* s) { B_PrintClick(s); };
    B_Sair->onClick = [this](QObject* s) { B_SairClick(s); };
    Novo1->onClick = [this](QObject* s) { Novo1Click(s); };
    Altera1->onClick = [this](QObject* s) { Altera1Click(s); };
    Exclui1->onClick = [this](QObject* s) { Exclui1Click(s); };
    Filtro1->onClick = [this](QObject* s) { Filtro1Click(s); };
    Imprime1->onClick = [this](QObject* s) { Imprime1Click(s); };
    Sair1->onClick = [this](QObject* s) { Sair1Click(s); };
    // These three events can change whether there are rows, on which the enabled commands depend.
    MainTable->afterOpen = [this](data::Query& q) { MainTableAfterOpen(q); };
    MainTable->afterPost = [this](data::Query& q) { MainTableAfterPost(q); };
    MainTable->afterDelete = [this](data::Query& q) { MainTableAfterDelete(q); };
}

TF_EntryGrid5::~TF_EntryGrid5() = default;

void TF_EntryGrid5::FormCreate(QObject*)
{
}

// The order counts. The criteria must be open before the filter command copies them, and the
// rights must be known before MainTable opens, because its afterOpen event already applies the
// command rule with them.
void TF_EntryGrid5::FormShow(QObject*)
{
    Q_Criterio_Filtro2->open();
    // Lets waiting events, painting among them, be handled before the main query is opened.
    ui::Application::processMessages();
    readRights();
    MainTable->open();
    // Called directly as well, since a derived window may override MainTableAfterOpen without
    // calling the base.
    Ativa_Desativa_Botoes();
}

// Copies the denied rights into the window at each show, so a change of rights takes effect the
// next time it is shown.
void TF_EntryGrid5::readRights()
{
    const UserRights rights = readUserRights();
    NO_Insert = rights.NO_Insert;
    NO_Update = rights.NO_Update;
    NO_Delete = rights.NO_Delete;
}

void TF_EntryGrid5::Ativa_Desativa_Botoes()
{
    // "Visible" is the button's own setting, not whether the window is on screen: a hidden
    // button keeps its enabled state.
    const auto setIfVisible = [this](ui::SpeedButton* b, bool enabled) {
        // Testing isVisible() instead would fail for every button while the window itself is not
        // on screen, and the rule would then change nothing.
        if (b->isVisibleTo(this))
            b->setEnabled(enabled);
    };
    // Independent of the rows, since an empty table must still accept its first record.
    B_Novo->setEnabled(!NO_Insert);
    // A closed query counts as having no rows; isEmpty is asked only of an open one.
    const bool hasRows = MainTable->isActive() && !MainTable->isEmpty();
    // The update right is not consulted: without it the edit window can still show the record,
    // locked.
    setIfVisible(B_Altera, hasRows);
    setIfVisible(B_Print, hasRows);
    // With rows present but NO_Delete set, alter and print are enabled and delete is not.
    setIfVisible(B_Exclui, hasRows && !NO_Delete);
    // The items copy the buttons' final state, so these lines must stay below the ones that set
    // it.
    Novo1->setEnabled(B_Novo->isEnabled());
    Altera1->setEnabled(B_Altera->isEnabled());
    Exclui1->setEnabled(B_Exclui->isEnabled());
    Imprime1->setEnabled(B_Print->isEnabled());
}

void TF_EntryGrid5::FormClose(QObject*, ui::CloseAction&)
{
    // Only the criteria are closed here, and FormShow opens them again. MainTable stays open until
    // the window is destroyed, so its current record can still be read after closing.
    Q_Criterio_Filtro2->close();
}

void TF_EntryGrid5::FormDestroy(QObject*)
{
    MainTable->close();
}

void TF_EntryGrid5::FormKeyPress(QObject*, QChar& Key)
{
    if (Key != QLatin1Char('\r'))
        return;
    // In a grid Enter moves between columns; elsewhere it moves to the next control.
    if (auto* grid = dynamic_cast<ui::DBGrid*>(activeControl())) {
        // Next column, back to the first after the last; the grid still gets the Enter.
        grid->selectNextColumn();
        return;
    }
    // The key is cleared so that the control being left does not also act on the Enter.
    Key = QChar();
    selectNext();
}

// Empty but already bound to the button, so a derived window only has to override it. The delete
// handler below works the same way.
void TF_EntryGrid5::B_AlteraClick(QObject*)
{
}

void TF_EntryGrid5::B_ExcluiClick(QObject*)
{
}

void TF_EntryGrid5::B_LocalizaClick(QObject*)
{
    // The field being edited runs its leave handling before the derived window re-runs its query.
    setActiveControl(nullptr);
}

void TF_EntryGrid5::B_FiltroClick(QObject*)
{
    // The builder lives for this command only, released however it ends; F_FiltroGlobal2 names
    // it meanwhile.
    const std::unique_ptr<FilterBuilder> builder = createFilterBuilder(this);
    F_FiltroGlobal2 = builder.get();
    // Declared after the builder and therefore run before its release, so F_FiltroGlobal2 does not
    // point to a destroyed builder, even when an exception ends the command.
    const auto forget = qScopeGuard([this] { F_FiltroGlobal2 = nullptr; });
    // The builder works on its own copy of the criteria. They are copied back only when OK() is
    // true, so a cancelled dialog leaves the saved criteria as they were.
    criteria::copy(*Q_Criterio_Filtro2, builder->Q_Criterio());
    builder->Filtro(*MainTable);
    if (builder->OK())
        criteria::copy(builder->Q_Criterio(), *Q_Criterio_Filtro2);
}

void TF_EntryGrid5::B_PrintClick(QObject*)
{
    const QString title = siLang_F_EntryGrid5->string(QStringLiteral("IDS_0")) + caption();
    // The pointers are guarded, so a grid destroyed in the meantime counts as not set. With none
    // of the three set the command does nothing.
    if (Grid)
        ImprimeListagem(*Grid, title, this);
    else if (cxGridTV)
        ImprimeListagem(*cxGridTV, title, this);
    else if (cxGridBandTV)
        ImprimeListagem(*cxGridBandTV, title, this);
}

void TF_EntryGrid5::B_SairClick(QObject*)
{
    closeForm();
}

void TF_EntryGrid5::Novo1Click(QObject*)
{
    // Clicks the button rather than calling a handler, because the base class has none for B_Novo.
    // The other menu handlers do likewise, keeping menu and toolbar on one path.
    B_Novo->click();
}

void TF_EntryGrid5::Altera1Click(QObject*)
{
    B_Altera->click();
}

void TF_EntryGrid5::Exclui1Click(QObject*)
{
    B_Exclui->click();
}

void TF_EntryGrid5::Filtro1Click(QObject*)
{
    B_Filtro->click();
}

void TF_EntryGrid5::Imprime1Click(QObject*)
{
    B_Print->click();
}

void TF_EntryGrid5::Sair1Click(QObject*)
{
    B_Sair->click();
}

void TF_EntryGrid5::MainTableAfterOpen(data::Query&)
{
    Ativa_Desativa_Botoes();
}

// Posting the first row of an empty table enables alter, print and, with the right, delete.
void TF_EntryGrid5::MainTableAfterPost(data::Query&)
{
    Ativa_Desativa_Botoes();
}

// Deleting the last row disables those commands again.
void TF_EntryGrid5::MainTableAfterDelete(data::Query&)
{
    Ativa_Desativa_Botoes();
}

// Works on a copy of the statement's lines and sets it back whole before reopening. The busy
// cursor object lives until the function returns, so it covers the query's run and is released on
// an exception too.
void TF_EntryGrid5::sortBy(data::Query& query, const QString& orderLine)
{
    const ui::BusyCursor wait(ui::Cursor::DatabaseWait);
    QStringList lines = query.sql();
    markers::replaceOrdering(lines, orderLine);
    query.setSql(lines);
    query.open();
}

// The caller supplies an existing grid and a valid column index. A grid without a query is
// ignored.
void TF_EntryGrid5::CliqueTitulo(ui::DBGrid* grid, int Column)
{
    data::Query* query = grid->dataSet();
    if (!query)
        return;
    sortBy(*query, QStringLiteral("ORDER BY ") + markers::quoteIdentifier(grid->column(Column).fieldName));
}

void TF_EntryGrid5::CliqueTituloCxGrid(ui::GridTableView* pGrid, int)
{
    // The view is looked up in this window by the name of the one passed in; if none is found,
    // nothing is sorted.
    auto* view = find<ui::GridTableView>(pGrid->objectName());
    data::Query* query = view ? view->dataSet() : nullptr;
    if (!query)
        return;
    // An empty view has no focused column, and so nothing to sort by.
    const int focused = view->focusedColumn();
    if (focused < 0)
        return;
    // A focused column shown ascending gives DESC; one shown descending or not sorted at all gives
    // ASC.
    const QString direction = IIf(view->sortOrder(focused) == ui::SortOrder::Ascending, QStringLiteral("DESC"),
                                  QStringLiteral("ASC"))
                                  .toText();
    sortBy(*query, QStringLiteral("ORDER BY ") + markers::quoteIdentifier(view->column(focused).fieldName)
                       + QLatin1Char(' ') + direction);
}
