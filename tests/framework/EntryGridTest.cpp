#include "BrowseTestSupport.h"
#include "../ui/DisabledLook.h"

#include <C_EntryGrid5.h>
#include <CriteriaTable.h>
#include <FilterBuilder.h>
#include <U_Listagem5.h>

#include <data/DataSource.h>
#include <data/Query.h>
#include <data/UpdateSql.h>
#include <lang/TranslationTable.h>
#include <report/PreviewWindow.h>
#include <ui/Application.h>
#include <ui/BusyCursor.h>
#include <ui/DBGrid.h>
#include <ui/GridView.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

using namespace browsetest;

namespace {

// The demo histories with a lower bound on their code, so that a test can empty the list.
const char* const kHistorias = "SELECT codigo_historico \"Código\", descricao \"Descrição\", tipo \"Tipo\" "
                               "FROM KORVA_FIS.HISTORICO WHERE codigo_historico >= :MINIMO";

// A browse window over the demo histories, built as a derived window builds one: two edits, a
// classic grid bound to the title sort and printed, a grid table view bound to the header sort,
// and key preview on, as the journal browser has it.
class TF_Historicos : public TF_EntryGrid5 {
public:
    // The controls, the statement and the handlers are set up before create() at the end, so that
    // whatever it runs finds a complete window. Here, in the derived constructor body, virtual
    // calls already reach this class's overrides, which they would not do from the base
    // constructor.
    TF_Historicos()
        : TF_EntryGrid5(nullptr, u("F_Historicos"))
    {
        setCaption(u("Históricos"));
        auto* layout = new QVBoxLayout(clientArea());
        // Edit1 comes before Edit2 because Qt's default tab order follows creation, and the Enter
        // test expects to go from the first to the second.
        Edit1 = new ui::Edit(u("Edit1"), clientArea());
        Edit2 = new ui::Edit(u("Edit2"), clientArea());
        DBGrid1 = new ui::DBGrid(u("DBGrid1"), clientArea());
        cxGrid1 = new ui::Grid(u("cxGrid1"), clientArea());
        cxGrid1DBTableView1 = cxGrid1->addTableView(u("cxGrid1DBTableView1"));
        for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Edit2, DBGrid1, cxGrid1})
            layout->addWidget(w);
        DBGrid1->setDataSource(DS_MainTable);
        cxGrid1DBTableView1->setDataSource(DS_MainTable);
        // These names have to equal the quoted aliases in kHistorias. They serve as field names
        // here, and the column sorts are expected to put the same text after ORDER BY.
        for (const char* field : {"Código", "Descrição", "Tipo"}) {
            DBGrid1->addColumn(u(field), u(field), 120);
            cxGrid1DBTableView1->addColumn(u("Coluna") + u(field), u(field), u(field), 120);
        }
        DBGrid1->applyColumns();
        cxGrid1DBTableView1->applyColumns();

        MainTable->setSql(u(kHistorias));
        // The parameter needs a value before the first open. With 0 the demo data gives five rows,
        // and the tests raise it to shorten the list.
        MainTable->paramByName(u("MINIMO")).setInteger(0);
        // The base prints the grid this points to. The print tests null it to reach the other
        // cases.
        Grid = DBGrid1;
        setKeyPreview(true);

        // New is counted by a handler assigned to the button, whereas Altera and Exclui are
        // counted by overriding the base's virtual handlers, so both ways of attaching a command
        // are exercised.
        B_Novo->onClick = [this](QObject*) { ++novos; };
        DBGrid1->onTitleClick = [this](QObject*, int column) { CliqueTitulo(DBGrid1, column); };
        cxGrid1DBTableView1->onHeaderClick = [this](QObject*, int column) {
            CliqueTituloCxGrid(cxGrid1DBTableView1, column);
        };
        create();
    }

    // The base handler runs first, so the count goes up only if it returns without throwing.
    void B_AlteraClick(QObject* sender) override
    {
        TF_EntryGrid5::B_AlteraClick(sender);
        ++alteracoes;
    }
    void B_ExcluiClick(QObject* sender) override
    {
        TF_EntryGrid5::B_ExcluiClick(sender);
        ++exclusoes;
    }

    ui::Edit* Edit1;
    ui::Edit* Edit2;
    ui::DBGrid* DBGrid1;
    ui::Grid* cxGrid1;
    ui::GridTableView* cxGrid1DBTableView1;
    // The counters are how the shortcut and rights tests tell that a command ran: one run adds
    // one.
    int novos = 0;
    int alteracoes = 0;
    int exclusoes = 0;
};

// Takes the exceptions that reach the application's handler while it lives.
class Errors {
public:
    Errors()
        : previous_(ui::Application::instance().exceptionHandler())
    {
        // The lambda holds this object's address, so the handler must not stay installed after the
        // object is gone. The destructor puts the earlier one back for that reason.
        ui::Application::instance().setExceptionHandler(
            [this](QObject*, const std::exception& e) { texts << QString::fromUtf8(e.what()); });
    }
    ~Errors() { ui::Application::instance().setExceptionHandler(previous_); }
    // A copy would restore the previous handler a second time, and the installed lambda would
    // still write to the first object's list.
    Errors(const Errors&) = delete;
    Errors& operator=(const Errors&) = delete;

    QStringList texts;

private:
    ui::Application::ExceptionHandler previous_;
};

// A filter builder standing in for the real one: it shows what it was handed and does what the
// test scripts in place of the user.
struct BuilderScript {
    QList<QStringList> received;              // the criteria Filtro found in Q_Criterio
    // Runs inside Filtro after the received criteria have been recorded, so its edits do not show
    // in received until a later run.
    std::function<void(data::Query&)> user;   // edits Q_Criterio
    // The answer OK() gives once Filtro has finished; false plays a user who cancels.
    bool ok = false;
    // Makes Filtro throw after the scripted edits, so a failure can be tested with the builder's
    // criteria already changed.
    bool fail = false;
    // Compared with released to prove that a builder does not outlive its command.
    int created = 0;
    int released = 0;
    QObject* owner = nullptr;
    // Set by the fixture. While it is null, namedWhileRunning simply becomes false.
    const TF_EntryGrid5* window = nullptr;
    bool namedWhileRunning = false;            // the window's F_FiltroGlobal2 was the builder
};

// Keeps its criteria in a query of its own, apart from the window's Q_Criterio_Filtro2. That
// separation lets a test change the builder's copy and then check whether the window took the
// change over or dropped it.
class StandInBuilder : public FilterBuilder {
public:
    // The owner is only recorded for the tests. The query has to be set up here because the
    // criteria are put into it before Filtro is called.
    StandInBuilder(QWidget* owner, BuilderScript& script)
        : script_(script)
    {
        ++script_.created;
        script_.owner = owner;
        criteria::setUp(criterio_, update_);
    }
    ~StandInBuilder() override { ++script_.released; }

    data::Query& Q_Criterio() override { return criterio_; }
    bool OK() const override { return ok_; }
    // Works in a fixed order: record what was handed over, apply the scripted edits, fail if
    // asked, and only then take the answer. The query passed in is not used.
    void Filtro(data::Query&) override
    {
        script_.namedWhileRunning = script_.window && script_.window->F_FiltroGlobal2 == this;
        // Cleared on each run, so received describes the latest builder and not the sum of
        // several.
        script_.received.clear();
        // Columns 1 and 3 hold what addCriterion writes to campo and valor1, so a criterion of
        // Tipo equal to D is recorded as the pair "Tipo", "D". Trimming keeps padding around the
        // stored text out of the comparison.
        for (criterio_.first(); !criterio_.eof(); criterio_.next())
            script_.received << QStringList{criterio_.field(1).value().toText().trimmed(),
                                            criterio_.field(3).value().toText().trimmed()};
        if (script_.user)
            script_.user(criterio_);
        // Thrown before ok_ is assigned, so a failed run leaves OK() false even when the script
        // says true.
        if (script_.fail)
            throw std::runtime_error("the builder failed");
        ok_ = script_.ok;
    }

private:
    // A reference, so the script must outlive the builder. Results stay readable there after the
    // window has released the builder.
    BuilderScript& script_;
    data::Query criterio_;
    data::UpdateSql update_;
    bool ok_ = false;
};

// Adds one criterion at the end of the query, which must be open. The connector and operator are
// fixed to E and IGUAL, so the tests vary just the field and the value, and rows come back in the
// order they were added.
void addCriterion(data::Query& q, const char* field, const char* value)
{
    q.append();
    q.fieldByName(u("conector")).setValue(u("E"));
    q.fieldByName(u("campo")).setValue(u(field));
    q.fieldByName(u("operador")).setValue(u("IGUAL"));
    q.fieldByName(u("valor1")).setValue(u(value));
    q.post();
}

QAction* command(QWidget* window, const char* name)
{
    // Searches the whole child tree by object name. Callers trigger the result directly, so the
    // name must exist in the window they pass.
    return window->findChild<QAction*>(u(name));
}

class BrowseWindowFixture : public BrowseDatabase {
protected:
    // The base class opens the database before the window member is built, and this body runs
    // after both. The window is therefore constructed without a builder factory, which is enough
    // because the factory is needed only when the filter command runs.
    explicit BrowseWindowFixture(testbackend::Backend backend, const QString& user = u("ANA"))
        : BrowseDatabase(backend, user)
    {
        setFilterBuilderFactory([this](QWidget* owner) { return std::make_unique<StandInBuilder>(owner, script); });
        script.window = window;
    }
    ~BrowseWindowFixture() override
    {
        // The factory captures the fixture, so it is withdrawn before the fixture's members go
        // away.
        setFilterBuilderFactory({});
        // A test may already have freed the window, in which case the QPointer is null. Otherwise
        // it is freed here, while the script and the database of the base class still exist.
        if (window)
            window->free();
    }

    void show()
    {
        window->show();
        window->activateWindow();
        // Key presses are sent to the widget with the focus, which needs an active window. A
        // failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Falls back to the window itself when no control has the focus, so a shortcut can be
        // tested in that state too.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
        QTest::keyClick(target, k, modifiers);
        QCoreApplication::processEvents();
    }
    // The new bound takes effect through the close and reopen. That also makes the window apply
    // its command rule to the new row count, which the rights tests depend on.
    void requery(int minimo)
    {
        window->MainTable->close();
        window->MainTable->paramByName(u("MINIMO")).setInteger(minimo);
        window->MainTable->open();
    }
    // Reads the displayed text row by row from the grid, not from the query, so a sort is checked
    // as the user sees it.
    QStringList column(ui::DataTableView* grid, int c)
    {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->cellAt(r, c).text;
        return out;
    }
    void clickTitle(QTableView* grid, int c)
    {
        QHeaderView* header = grid->horizontalHeader();
        // Aims 5 pixels inside the section's left edge and 5 down. The position is relative to the
        // viewport, so the click has to go to the viewport and not to the header itself.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(c) + 5, 5));
        QCoreApplication::processEvents();
    }
    // Counts the lines that contain the text anywhere, so a marker should be specific enough not
    // to match another line.
    int linesWith(const char* marker) const { return window->MainTable->sql().filter(u(marker)).size(); }

    // Declared before the window because members are initialised in this order and destroyed in
    // reverse.
    BuilderScript script;
    // Becomes null by itself when the window is deleted, which is how tests tell a hidden window
    // from a destroyed one.
    QPointer<TF_Historicos> window = new TF_Historicos;
};
class BrowseWindow : public libtest::OnEachBackend<BrowseWindowFixture> {};
INSTANTIATE_ON_EACH_BACKEND(BrowseWindow);

// ---- layout, names, texts

TEST_P(BrowseWindow, ToolbarButtonsInOrderWithCaptionsHintsAndSize)
{
    // The positions compared below exist only after the layout has run.
    show();
    struct Button {
        ui::SpeedButton* button;
        const char* caption;
        const char* hint;
    };
    const Button buttons[] = {
        {window->B_Novo, "&Novo", "Cria um novo registro"},
        {window->B_Altera, "&Altera", "Altera o registro corrente"},
        {window->B_Exclui, "&Exclui", "Exclui o registro corrente"},
        {window->B_Localiza, "&Localiza", "Localiza um registro"},
        {window->B_Pesquisa_Principal, "&Pesquisa", "Localiza um registro"},
        {window->B_Filtro, "&Filtro", "Filtra os dados"},
        {window->B_Print, "&Imprime", "Imprime relatório de conferência"},
        {window->B_Sair, "&Sair", "Fechar a janela"},
    };
    int x = 0;
    // Each width follows the larger of 65 and the caption's need: a size hint of 58 gives 65, one
    // of 80 gives 80. Strictly growing x positions prove the order without fixing the widths.
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.button->objectName().toStdString());
        EXPECT_EQ(ui::componentClass(b.button), u("TSpeedButton"));
        EXPECT_EQ(b.button->caption(), u(b.caption));
        EXPECT_EQ(b.button->toolTip(), u(b.hint));
        EXPECT_EQ(b.button->parentWidget(), window->ToolBar1);
        // The bar's size, wider only where the caption needs more.
        EXPECT_EQ(b.button->size(), QSize(std::max(65, b.button->sizeHint().width()), 26));
        if (b.button == window->B_Pesquisa_Principal)
            continue; // hidden, out of the row
        EXPECT_GT(b.button->x(), x) << "out of order";
        x = b.button->x();
    }
    // isVisibleTo asks whether the button would show along with the window, so the button's own
    // hidden state is tested.
    EXPECT_FALSE(window->B_Pesquisa_Principal->isVisibleTo(window));
    EXPECT_EQ(window->B_Novo->x(), 5) << "a 5-pixel separator first";
    // An 8-pixel gap separates the two groups: after a button 65 wide, the next one starts 73
    // pixels further right.
    EXPECT_EQ(window->B_Localiza->x() - window->B_Exclui->x(), window->B_Exclui->width() + 8);
    EXPECT_EQ(window->B_Sair->x() - window->B_Print->x(), window->B_Print->width() + 8);
    EXPECT_EQ(window->Panel_Top->height(), 41);
    EXPECT_EQ(window->Panel_ToolBar->height(), 37);
    EXPECT_EQ(window->Panel_TopToolBar->height(), 5);
    EXPECT_EQ(window->ToolBar1->y(), 5);
}

TEST_P(BrowseWindow, MenuItemsInOrderWithCaptionsAndShortcuts)
{
    // A caption of "-" stands for a separator line and has no shortcut. Localiza and Pesquisa have
    // no menu item, so they do not appear here.
    struct Item {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
    };
    const Item expected[] = {
        {"Novo1", "&Novo", QKeySequence(Qt::Key_Insert)},
        {"Altera1", "&Altera", QKeySequence(Qt::ALT | Qt::Key_Return)},
        {"Exclui1", "&Exclui", QKeySequence(Qt::CTRL | Qt::Key_Delete)},
        {"N1", "-", QKeySequence()},
        {"Filtro1", "&Filtro", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"Imprime1", "&Imprime", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"N2", "-", QKeySequence()},
        {"Sair1", "&Sair", QKeySequence(Qt::ALT | Qt::Key_F4)},
    };
    ASSERT_EQ(window->popupMenu(), window->PopupMenu1);
    const auto& items = window->PopupMenu1->items();
    // Must stop the test on a mismatch, since the loop indexes the menu by the length of the
    // expected table.
    ASSERT_EQ(items.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(items.at(i)->objectName(), u(expected[i].name));
        EXPECT_EQ(items.at(i)->caption(), u(expected[i].caption));
        EXPECT_EQ(items.at(i)->shortcutKey(), expected[i].shortcut) << expected[i].name;
    }
}

// Reads what construction alone sets up; the window is never shown here.
TEST_P(BrowseWindow, ComponentsOfTheBaseAndTheirSettings)
{
    struct Component {
        const char* name;
        const char* className;
    };
    for (const Component& c : {Component{"MainTable", "TQuery"}, Component{"DS_MainTable", "TDataSource"},
                               Component{"UPD_MainTable", "TUpdateSQL"}, Component{"Q_Criterio_Filtro2", "TQuery"},
                               Component{"Upd_Criterio", "TUpdateSQL"}, Component{"PopupMenu1", "TPopupMenu"},
                               Component{"siLang_F_EntryGrid5", "TTranslationTable"}})
        EXPECT_EQ(ui::componentClass(window->findComponent(u(c.name))), u(c.className)) << c.name;
    EXPECT_EQ(window->MainTable->databaseName(), u("Data_Base"));
    // Cached updates let other tests delete and append rows and then drop the changes with
    // cancelUpdates.
    EXPECT_TRUE(window->MainTable->cachedUpdates());
    EXPECT_EQ(window->MainTable->updateObject(), window->UPD_MainTable);
    EXPECT_EQ(window->DS_MainTable->dataSet(), window->MainTable);
    EXPECT_EQ(window->Q_Criterio_Filtro2->updateObject(), window->Upd_Criterio);

    // The fixture's window switches key preview on in its constructor, so the base's own default
    // can be read only from a plain instance.
    TF_EntryGrid5 bare;
    EXPECT_FALSE(bare.keyPreview()) << "the base leaves key preview to the derived window";
    EXPECT_EQ(bare.size(), QSize(619, 323));
}

// One row per language: the number given to the dispatcher, then the captions expected. The
// listing title is compared exactly, including whether it ends in a space.
struct LanguageCase {
    int language;
    const char* novo;
    const char* altera;
    const char* exclui;
    const char* localiza;
    const char* pesquisa;
    const char* filtro;
    const char* imprime;
    const char* sair;
    const char* listagem;
};

class Translations : public libtest::CasesOnEachBackend<BrowseWindowFixture, LanguageCase> {};

TEST_P(Translations, CaptionsAndTheListingTitleFollowTheLanguageHintsStayPortuguese)
{
    const LanguageCase& c = param();
    // Changing the language afterwards translates an open window; one created later starts in it.
    dm->siLangDispatcher_Main->setActiveLanguage(c.language);
    // Built after the switch, so the loop covers both routes: a window translated while it exists
    // and one that starts in the language.
    TF_Historicos later;
    for (TF_Historicos* w : {window.data(), &later}) {
        EXPECT_EQ(w->B_Novo->caption(), u(c.novo));
        EXPECT_EQ(w->Novo1->caption(), u(c.novo));
        EXPECT_EQ(w->B_Altera->caption(), u(c.altera));
        EXPECT_EQ(w->Altera1->caption(), u(c.altera));
        EXPECT_EQ(w->B_Exclui->caption(), u(c.exclui));
        EXPECT_EQ(w->Exclui1->caption(), u(c.exclui));
        EXPECT_EQ(w->B_Localiza->caption(), u(c.localiza));
        // The caption of this hidden button is "&Pesquisa" in each of the three languages.
        EXPECT_EQ(w->B_Pesquisa_Principal->caption(), u(c.pesquisa));
        EXPECT_EQ(w->B_Filtro->caption(), u(c.filtro));
        EXPECT_EQ(w->Filtro1->caption(), u(c.filtro));
        EXPECT_EQ(w->B_Print->caption(), u(c.imprime));
        EXPECT_EQ(w->Imprime1->caption(), u(c.imprime));
        EXPECT_EQ(w->B_Sair->caption(), u(c.sair));
        EXPECT_EQ(w->Sair1->caption(), u(c.sair));
        EXPECT_EQ(w->siLang_F_EntryGrid5->string(u("IDS_0")), u(c.listagem));
        EXPECT_EQ(w->B_Exclui->toolTip(), u("Exclui o registro corrente"));
        EXPECT_EQ(w->B_Print->toolTip(), u("Imprime relatório de conferência"));
        // Alt and a letter clicks one shown button: two buttons on one letter would both only
        // take the focus in turn.
        QSet<int> letters;
        // B_Pesquisa_Principal is left out because it is hidden. In language 3 it would otherwise
        // clash, as "&Print" and "&Pesquisa" both use P.
        for (ui::SpeedButton* b : {w->B_Novo, w->B_Altera, w->B_Exclui, w->B_Localiza, w->B_Filtro, w->B_Print, w->B_Sair}) {
            // Takes the letter after the ampersand, so "En&contra" gives Alt+C and "E&xit" gives
            // Alt+X, leaving E to "&Edit".
            const int letter = QKeySequence::mnemonic(b->caption())[0].toCombined();
            EXPECT_FALSE(letters.contains(letter)) << b->caption().toStdString() << " shares its letter";
            letters.insert(letter);
        }
    }
    // Going back checks that an open window can be translated more than once.
    dm->siLangDispatcher_Main->setActiveLanguage(1);
    EXPECT_EQ(window->B_Localiza->caption(), u("&Localiza"));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, Translations,
    testing::Combine(testing::ValuesIn(testbackend::chosen()),
                     testing::Values(LanguageCase{1, "&Novo", "&Altera", "&Exclui", "&Localiza", "&Pesquisa", "&Filtro",
                                                  "&Imprime", "&Sair", "Listagem "},
                                     LanguageCase{2, "&Nuevo", "&Edita", "&Borra", "En&contra", "&Pesquisa", "&Filtro",
                                                  "&Imprime", "&Salir", "Listado"},
                                     LanguageCase{3, "&New", "&Edit", "&Delete", "&Find", "&Pesquisa", "F&ilter",
                                                  "&Print", "E&xit", "Report"})),
    [](const testing::TestParamInfo<std::tuple<testbackend::Backend, LanguageCase>>& p) {
        // Joins the backend's name and the language number, for example a suffix of _2, which
        // keeps the generated names distinct as the test framework requires.
        return testbackend::nameOf(std::get<0>(p.param)) + "_" + std::to_string(std::get<1>(p.param).language);
    });

// ---- rights and the command rule

struct Enabled {
    // Filled by position, so the order novo, altera, exclui, imprime matters in each braced list.
    bool novo, altera, exclui, imprime;
};

// Checks each button together with its menu item, because the item is meant to follow the button.
void expectCommands(TF_EntryGrid5& w, Enabled e)
{
    EXPECT_EQ(w.B_Novo->isEnabled(), e.novo);
    EXPECT_EQ(w.Novo1->isEnabled(), e.novo);
    EXPECT_EQ(w.B_Altera->isEnabled(), e.altera);
    EXPECT_EQ(w.Altera1->isEnabled(), e.altera);
    EXPECT_EQ(w.B_Exclui->isEnabled(), e.exclui);
    EXPECT_EQ(w.Exclui1->isEnabled(), e.exclui);
    EXPECT_EQ(w.B_Print->isEnabled(), e.imprime);
    EXPECT_EQ(w.Imprime1->isEnabled(), e.imprime);
}

TEST_P(BrowseWindow, AUserWithEveryRightGetsEveryCommandAndAnEmptyListDisablesTheRowCommands)
{
    show();
    EXPECT_FALSE(window->NO_Insert || window->NO_Update || window->NO_Delete);
    EXPECT_EQ(window->MainTable->recordCount(), 5);
    expectCommands(*window, {true, true, true, true});

    // No demo code reaches 1000, so the list is empty. New stays enabled since it needs no current
    // row, while the other three do.
    requery(1000);
    ASSERT_TRUE(window->MainTable->isEmpty());
    expectCommands(*window, {true, false, false, false});

    requery(500);
    expectCommands(*window, {true, true, true, true});
}

// Changes the rows without closing the query, so the rule must be triggered by the delete and the
// post themselves and not by an open.
TEST_P(BrowseWindow, EveryPostAndDeleteOfTheMainQueryAppliesTheRuleAgain)
{
    show();
    requery(500);
    // With exactly one row, a single delete empties the list and a single append fills it again.
    ASSERT_EQ(window->MainTable->recordCount(), 1);
    window->MainTable->deleteRecord();
    expectCommands(*window, {true, false, false, false});

    window->MainTable->append();
    window->MainTable->fieldByName(u("Código")).setValue(600);
    window->MainTable->fieldByName(u("Descrição")).setValue(u("Nova"));
    window->MainTable->post();
    expectCommands(*window, {true, true, true, true});
    // Drops the cached delete and insert, so neither is written to the demo table.
    window->MainTable->cancelUpdates();
}

class DeniedUserFixture : public BrowseWindowFixture {
protected:
    // Differs from the base fixture only in the user, whose stored rights deny insert, update and
    // delete.
    explicit DeniedUserFixture(testbackend::Backend backend) : BrowseWindowFixture(backend, u("CARLA")) {}
};
class DeniedUser : public libtest::OnEachBackend<DeniedUserFixture> {};
INSTANTIATE_ON_EACH_BACKEND(DeniedUser);

TEST_P(DeniedUser, InsertAndDeleteDeniedDisableNewAndDeleteAtShowAndAfterEveryRequery)
{
    show();
    EXPECT_TRUE(window->NO_Insert);
    EXPECT_TRUE(window->NO_Update);
    EXPECT_TRUE(window->NO_Delete);
    // Altera stays enabled although NO_Update is true: the rule switches off New and Delete by
    // right, and Altera only when there is no row.
    expectCommands(*window, {false, true, false, true});

    requery(300);
    expectCommands(*window, {false, true, false, true});
    requery(1000);
    expectCommands(*window, {false, false, false, false});
}

TEST_P(DeniedUser, RightsAreReadAgainAtEveryShowAndOnlyThen)
{
    show();
    // Changes the stored rights behind the open window. NO_UPDATE is left alone, which is why
    // NO_Update is still true after the second show.
    session.exec(u("UPDATE KORVA.USUARIO_DIREITO SET NO_INSERT = 0, NO_DELETE = 0 WHERE USERNAME = 'CARLA'"));
    // Reopening the query applies the rule with the rights already held, so the old denials are
    // still in force.
    requery(0);
    expectCommands(*window, {false, true, false, true});

    window->B_Sair->click();
    ASSERT_FALSE(window->isVisible());
    show();
    EXPECT_FALSE(window->NO_Insert);
    EXPECT_TRUE(window->NO_Update);
    EXPECT_FALSE(window->NO_Delete);
    expectCommands(*window, {true, true, true, true});
}

TEST_P(DeniedUser, AHiddenButtonKeepsItsEnabledStateAndItsMenuItemFollowsIt)
{
    // Both buttons are hidden before the show, because that is when the rule first runs. They are
    // set against it in opposite directions: Exclui enabled though denied, Imprime disabled though
    // rows exist.
    window->B_Exclui->hide();
    window->B_Print->setEnabled(false);
    window->B_Print->hide();
    show();
    EXPECT_TRUE(window->B_Exclui->isEnabled()) << "delete is denied, but the hidden button is left alone";
    EXPECT_TRUE(window->Exclui1->isEnabled());
    EXPECT_FALSE(window->B_Print->isEnabled()) << "rows exist, but the hidden button is left alone";
    EXPECT_FALSE(window->Imprime1->isEnabled());
}

TEST_P(DeniedUser, AButtonRunsItsHandlerEvenDisabledWhileItsMenuItemAndShortcutDoNothing)
{
    show();
    ASSERT_FALSE(window->B_Novo->isEnabled());
    // Neither the menu item nor its shortcut gets through, so the count is still 0 before the
    // button is tried.
    window->Novo1->click();
    key(Qt::Key_Insert);
    EXPECT_EQ(window->novos, 0);
    // Unlike QAbstractButton::click in Qt, click() on this button runs the handler even while
    // disabled. Code may rely on that, so the mouse event below is tested separately.
    window->B_Novo->click();
    EXPECT_EQ(window->novos, 1);
    QTest::mouseClick(window->B_Novo, Qt::LeftButton);
    EXPECT_EQ(window->novos, 1) << "the user cannot click a disabled button";
}

// "&Novo" denied by the rights is drawn apart from "&Novo" allowed: greyed, not navy. So is a
// label of the derived window (the base gives the window black captions).
TEST_P(DeniedUser, ADeniedCommandLooksDisabled)
{
    // Added before the show so that it is laid out and drawn with the rest of the window.
    auto* label = new ui::Label(u("Label1"), window->clientArea(), u("Históricos"));
    window->clientArea()->layout()->addWidget(label);
    show();
    ASSERT_FALSE(window->B_Novo->isEnabled());
    // The probe compares two looks of the same button and so may change its state, which is why
    // the state is checked again afterwards.
    EXPECT_TRUE(uitest::looksDisabledWhenDisabled(window->B_Novo));
    EXPECT_FALSE(window->B_Novo->isEnabled()) << "the rule's state is given back";
    EXPECT_TRUE(uitest::looksDisabledWhenDisabled(label));
}

// Uses no window fixture: the session has to lose its rights function before a window on it is
// shown, so the test builds session, data module and window itself.
class BrowseWindowRights : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(BrowseWindowRights);

TEST_P(BrowseWindowRights, AFailingRightsQueryEndsTheShowBeforeTheMainQueryOpens)
{
    // A server without the rights function, as with a missing package.
    libtest::ErpSession session(backend(), u("ANA"));
    if (backend() == testbackend::Backend::Postgres) {
        session.execNativeAsServer(u("DROP FUNCTION korva.pkg_korva__get_no_insert()"));
    } else {
        // Registering a function with null callbacks removes it in SQLite. The name, the argument
        // count of 0 and the encoding identify which one.
        ASSERT_EQ(sqlite3_create_function_v2(session.handle(), "korva__pkg_korva__get_no_insert", 0, SQLITE_UTF8,
                                             nullptr, nullptr, nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    TDataModule_Library dm(nullptr);
    // The data module takes over this session's handle. SQLite functions belong to a connection,
    // so a second connection would not show the removal.
    dm.adoptHandle(session.nativeHandle(), session.engine());
    // Declared before the window, so the handler is in place from its construction until after its
    // destruction.
    Errors errors;
    TF_Historicos window;
    bool opened = false;
    // The hook is the evidence for the order: if the rights were read after the main query opened,
    // opened would be true.
    window.MainTable->beforeOpen = [&](data::Query&) { opened = true; };
    window.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_TRUE(errors.texts.at(0).contains(u("NO_INSERT"))) << errors.texts.at(0).toStdString();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(window.Q_Criterio_Filtro2->isActive()) << "the criteria open first";
    window.hide();
}

// ---- keys, commands and the window's life

TEST_P(BrowseWindow, ShortcutsRunTheirCommands)
{
    show();
    // The shortcuts are pressed from inside an edit, the hard case: Ctrl+Delete, for one, is also
    // an editing key of QLineEdit, and the command must win.
    window->Edit1->setFocus();
    key(Qt::Key_Insert);
    EXPECT_EQ(window->novos, 1);
    key(Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(window->alteracoes, 1);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(window->exclusoes, 1);
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(script.created, 1);
    EXPECT_EQ(script.owner, window.data()) << "the builder belongs to the browse window";

    bool previewed = false;
    {
        // The probe is in place before the key that opens the preview, and its callback closes the
        // preview again through B_Fecha. The inner scope ends the probe before the next keys are
        // sent.
        libtest::ModalProbe probe([&](QWidget* preview) {
            previewed = qobject_cast<report::PreviewWindow*>(preview) != nullptr;
            command(preview, "B_Fecha")->trigger();
        });
        key(Qt::Key_P, Qt::ControlModifier);
    }
    EXPECT_TRUE(previewed);

    // Back in the window after the preview, as the user is.
    show();
    window->Edit1->setFocus();
    key(Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window.isNull()) << "closing only hides the window";
    // Closing shuts the criteria query, so the saved criteria do not survive into the next show.
    EXPECT_FALSE(window->Q_Criterio_Filtro2->isActive());
    // None of the commands above raised a question or message, so the base's own handlers do not
    // ask for confirmation.
    EXPECT_EQ(answers.asked().size(), 0) << answers.texts().join(u("|")).toStdString();
}

TEST_P(BrowseWindow, EnterMovesToTheNextControlAndAlongTheGridColumnsWrapping)
{
    show();
    int returns = 0;
    // returnPressed would fire if the edit itself received the Enter. A count of 0 shows the
    // window took the key first.
    QObject::connect(window->Edit1, &QLineEdit::returnPressed, [&] { ++returns; });
    window->Edit1->setFocus();
    key(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), window->Edit2);
    EXPECT_EQ(returns, 0) << "the Enter is consumed";

    window->DBGrid1->setFocus();
    // Starts at the middle one of three columns, so two presses cover both cases: 1 to 2 is a
    // plain step and 2 to 0 is the wrap.
    window->DBGrid1->setSelectedIndex(1);
    key(Qt::Key_Return);
    EXPECT_EQ(window->DBGrid1->selectedIndex(), 2);
    key(Qt::Key_Return);
    EXPECT_EQ(window->DBGrid1->selectedIndex(), 0) << "from the last column back to the first";
    EXPECT_EQ(QApplication::focusWidget(), window->DBGrid1);
}

TEST_P(BrowseWindow, FindClearsTheActiveControlSoItsLeaveHandlingRuns)
{
    show();
    int leaves = 0;
    window->Edit1->onExit = [&](QObject*) { ++leaves; };
    window->Edit1->setFocus();
    // Lets the focus settle in the edit first, so the one leave counted below comes from the
    // click.
    QCoreApplication::processEvents();
    // A click made by code does not move the focus on its own, so the leave has to come from the
    // handler clearing the active control.
    window->B_Localiza->click();
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(window->activeControl(), nullptr);
}

TEST_P(BrowseWindow, DestroyClosesTheMainQuery)
{
    show();
    bool closed = false;
    window->MainTable->afterClose = [&](data::Query&) { closed = true; };
    // free() destroys the window at once, without waiting for the event loop, so the hook and the
    // null pointer can be checked on the next lines. The fixture's destructor then finds nothing
    // to free.
    window->free();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(window.isNull());
}

// ---- the filter command

TEST_P(BrowseWindow, FilterHandsTheSavedCriteriaOverAndKeepsTheBuildersOnOk)
{
    show();
    // Added after the show because the criteria query is open only while the window is shown.
    addCriterion(*window->Q_Criterio_Filtro2, "Tipo", "D");
    script.ok = true;
    script.user = [](data::Query& q) { addCriterion(q, "Descrição", "Ajuste"); };

    window->B_Filtro->click();
    EXPECT_EQ(script.received, (QList<QStringList>{{u("Tipo"), u("D")}}));
    EXPECT_EQ(script.released, 1);
    EXPECT_TRUE(script.namedWhileRunning);
    EXPECT_EQ(window->F_FiltroGlobal2, nullptr);

    // The second run changes nothing and serves to read back what the window stored: the original
    // criterion first, then the one added by the first run.
    script.user = nullptr;
    window->B_Filtro->click();
    EXPECT_EQ(script.received, (QList<QStringList>{{u("Tipo"), u("D")}, {u("Descrição"), u("Ajuste")}}))
        << "the builder's criteria were kept";
}

TEST_P(BrowseWindow, FilterKeepsTheSavedCriteriaOnCancelAndWhenTheBuilderFails)
{
    show();
    addCriterion(*window->Q_Criterio_Filtro2, "Tipo", "D");
    // Deletes the criterion from the builder's copy. Since the script's ok is still false, the
    // window must not take the deletion over.
    script.user = [](data::Query& q) {
        q.first();
        q.deleteRecord();
    };
    window->B_Filtro->click(); // cancelled
    script.fail = true;
    Errors errors;
    window->Edit1->setFocus();
    // Sent as a key so that the exception passes through event delivery and is expected at the
    // application's handler, not in the test body.
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(errors.texts, QStringList{u("the builder failed")});
    EXPECT_EQ(script.created, 2);
    EXPECT_EQ(script.released, 2) << "the builder is released in every case";
    EXPECT_EQ(window->F_FiltroGlobal2, nullptr);

    script.fail = false;
    script.user = nullptr;
    // A third run reveals the saved criteria: Tipo equal to D has survived both the cancel and the
    // failure.
    window->B_Filtro->click();
    EXPECT_EQ(script.received, (QList<QStringList>{{u("Tipo"), u("D")}}));
}

TEST_P(BrowseWindow, AWindowShownAgainStartsWithoutCriteriaAndKeepsItsStatement)
{
    show();
    addCriterion(*window->Q_Criterio_Filtro2, "Tipo", "D");
    // Changes the statement, so that a statement kept across the shows can be told from one set
    // back to its start.
    clickTitle(window->DBGrid1, 1);
    const QStringList sorted = window->MainTable->sql();
    window->B_Sair->click();
    show();
    window->B_Filtro->click();
    EXPECT_TRUE(script.received.isEmpty());
    EXPECT_EQ(window->MainTable->sql(), sorted);
}

TEST_P(BrowseWindow, WithoutAFilterBuilderTheUserIsToldAndNothingChanges)
{
    // Replaces the factory installed by the fixture with an empty one.
    setFilterBuilderFactory({});
    show();
    addCriterion(*window->Q_Criterio_Filtro2, "Tipo", "D");
    const QStringList before = window->MainTable->sql();
    Errors errors;
    window->Edit1->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(answers.texts(), QStringList{u("O filtro não está disponível nesta versão.")});
    EXPECT_TRUE(errors.texts.isEmpty());
    EXPECT_EQ(window->MainTable->sql(), before);
    // The criterion added above is still there, so the command gave up before touching the saved
    // criteria.
    EXPECT_EQ(window->Q_Criterio_Filtro2->recordCount(), 1);
}

// ---- print

TEST_P(BrowseWindow, PrintListsTheGridUnderTheTranslatedTitleAndTheWindowCaption)
{
    dm->siLangDispatcher_Main->setActiveLanguage(3);
    show();
    QString title;
    QStringList columns;
    {
        libtest::ModalProbe probe([&](QWidget* preview) {
            // The listing exists only while the preview is open, so its title and column captions
            // are copied inside the callback.
            if (auto* listing = qApp->findChild<TF_Listagem5*>(QString(), Qt::FindDirectChildrenOnly)) {
                title = listing->QRLabel1->caption();
                // The cast is unchecked and relies on the header band holding nothing but labels.
                for (const auto& e : listing->ColumnHeaderBand1->elements())
                    columns << static_cast<const report::Label&>(*e).caption();
            }
            command(preview, "B_Fecha")->trigger();
        });
        window->Imprime1->click();
    }
    dm->siLangDispatcher_Main->setActiveLanguage(1);
    // The title is the translated text followed directly by the window's caption. Language 3 has
    // "Report" without a trailing space, hence "ReportHistóricos"; language 1 has "Listagem " with
    // one, hence "Listagem Históricos" further down.
    EXPECT_EQ(title, u("ReportHistóricos"));
    EXPECT_EQ(columns, (QStringList{u("Código"), u("Descrição"), u("Tipo")}));
    EXPECT_EQ(qApp->findChild<TF_Listagem5*>(), nullptr) << "the listing is freed";

    // With no classic grid assigned, the print command turns to the table view, and the title must
    // be built the same way.
    window->Grid = nullptr;
    window->cxGridTV = window->cxGrid1DBTableView1;
    {
        libtest::ModalProbe probe([&](QWidget* preview) {
            if (auto* listing = qApp->findChild<TF_Listagem5*>(QString(), Qt::FindDirectChildrenOnly))
                title = listing->QRLabel1->caption();
            command(preview, "B_Fecha")->trigger();
        });
        window->B_Print->click();
    }
    EXPECT_EQ(title, u("Listagem Históricos"));
}

TEST_P(BrowseWindow, PrintWithoutAGridDoesNothing)
{
    // TF_Historicos does not assign cxGridTV, so clearing Grid leaves nothing to print.
    window->Grid = nullptr;
    show();
    bool previewed = false;
    {
        libtest::ModalProbe probe([&](QWidget* preview) {
            previewed = true;
            command(preview, "B_Fecha")->trigger();
        });
        window->B_Print->click();
        // Allows a preview that opens late to appear, so the check is not made too early.
        QTest::qWait(50);
    }
    EXPECT_FALSE(previewed);
}

// ---- column sorts

TEST_P(BrowseWindow, TitleClicksSortAscendingKeepingOneMarkerOfEachAndTheParameter)
{
    show();
    clickTitle(window->DBGrid1, 1);
    EXPECT_TRUE(window->MainTable->isActive());
    EXPECT_EQ(column(window->DBGrid1, 1),
              (QStringList{u("Ajuste de saldo"), u("Pagamento a fornecedor"), u("Provisão de despesas"),
                           u("Recebimento de cliente"), u("Transferência entre contas")}));
    // The first line is the original statement, which holds no line break. The sort adds its
    // markers and the ORDER BY line below it.
    EXPECT_EQ(window->MainTable->sql().mid(1),
              (QStringList{u("/* Clausula WHERE */"), u("/* Clausula ORDER BY */"), u("ORDER BY \"Descrição\"")}));

    // A bound of 200 leaves four of the five rows. The sort reopens the query, and if it lost the
    // value the list would show A, C, D, D, T.
    requery(200);
    clickTitle(window->DBGrid1, 2);
    EXPECT_EQ(column(window->DBGrid1, 2), (QStringList{u("A"), u("C"), u("D"), u("T")}))
        << "the parameter's value stays";
    EXPECT_EQ(window->MainTable->sql().last(), u("ORDER BY \"Tipo\""));
    // A second sort has to replace the ORDER BY line under the existing markers, not add another
    // set.
    EXPECT_EQ(linesWith("/* Clausula WHERE */"), 1);
    EXPECT_EQ(linesWith("/* Clausula ORDER BY */"), 1);
}

TEST_P(BrowseWindow, HeaderClicksSortByTheFocusedColumnAgainstTheViewsOwnOrder)
{
    show();
    ui::GridTableView* view = window->cxGrid1DBTableView1;
    clickTitle(view, 2);
    // This sort writes its direction, unlike a title click on the classic grid. A column without
    // an order in the view starts with ASC.
    EXPECT_EQ(window->MainTable->sql().last(), u("ORDER BY \"Tipo\" ASC"));
    EXPECT_EQ(column(view, 2), (QStringList{u("A"), u("C"), u("D"), u("D"), u("T")}));

    // The new direction is the opposite of the one the view shows: Ascending leads to DESC, and
    // Descending to ASC below.
    view->setSortOrder(0, ui::SortOrder::Ascending);
    clickTitle(view, 0);
    EXPECT_EQ(window->MainTable->sql().last(), u("ORDER BY \"Código\" DESC"));
    view->setSortOrder(0, ui::SortOrder::Descending);
    clickTitle(view, 0);
    EXPECT_EQ(window->MainTable->sql().last(), u("ORDER BY \"Código\" ASC"));

    // The column argument is not consulted: the view's focused column is.
    view->setFocusedColumn(1);
    // Column 1 has the focus while 2 is passed; sorting by Descrição shows which of them counts.
    window->CliqueTituloCxGrid(view, 2);
    EXPECT_EQ(window->MainTable->sql().last(), u("ORDER BY \"Descrição\" ASC"));

    // Both sorts, any number of times, in any order.
    for (int i = 0; i < 3; ++i) {
        clickTitle(window->DBGrid1, i);
        // The view runs through the columns backwards, 2, 1, 0, while the titles go 0, 1, 2. The
        // two kinds of sort thus replace each other's line six times.
        clickTitle(view, 2 - i);
    }
    EXPECT_EQ(linesWith("/* Clausula WHERE */"), 1);
    EXPECT_EQ(linesWith("/* Clausula ORDER BY */"), 1);
    // The quote in the search text excludes the marker comment, which also contains ORDER BY, so
    // this counts the real clause.
    EXPECT_EQ(linesWith("ORDER BY \""), 1);
}

TEST_P(BrowseWindow, AHeaderClickOnAnEmptyViewHasNoColumnToSortBy)
{
    show();
    requery(1000);
    const QStringList before = window->MainTable->sql();
    Errors errors;
    // Called directly, since the case is about the missing focused column. The handler has to
    // return before it closes the query or edits the statement.
    window->CliqueTituloCxGrid(window->cxGrid1DBTableView1, 1);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join(u("|")).toStdString();
    EXPECT_EQ(window->MainTable->sql(), before);
    EXPECT_TRUE(window->MainTable->isActive());
}

TEST_P(BrowseWindow, ASortTheServerRefusesReachesTheErrorHandlerAndLeavesTheQueryClosed)
{
    // Adds a fourth column, index 3, whose name the statement does not select. The grid accepts
    // it, and the refusal comes only when the sort reopens the query.
    window->DBGrid1->addColumn(u("Inexistente"), u("Inexistente"), 60);
    window->DBGrid1->applyColumns();
    show();
    Errors errors;
    ui::Cursor whileOpening = ui::Cursor::Default;
    // Installed after the show, so it sees the reopening done by the sort and not the first open.
    window->MainTable->beforeOpen = [&](data::Query&) { whileOpening = ui::currentCursor(); };
    clickTitle(window->DBGrid1, 3);
    EXPECT_EQ(whileOpening, ui::Cursor::DatabaseWait);
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_TRUE(errors.texts.at(0).contains(u("Error opening MainTable"))) << errors.texts.at(0).toStdString();
    // The sort closes the query before reopening it, so a refused statement leaves it closed with
    // no rows from the earlier order.
    EXPECT_FALSE(window->MainTable->isActive());
    // The waiting cursor has to be given back on the way out of the exception as well.
    EXPECT_EQ(ui::currentCursor(), ui::Cursor::Default);
}

} // namespace
