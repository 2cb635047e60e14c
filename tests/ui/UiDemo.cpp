// Renders a named demo window of the window layer into a PNG file (scripts/screenshot).
// Add a window: one entry in demos() returning the window to grab.

#include <C_FiltroGlobal2.h>
#include <C_Form5.h>
#include <NumEdit.h>

#include <ui/Controls.h>
#include <ui/DBComboBox.h>
#include <ui/DBCtrlGrid.h>
#include <ui/DBNavigator.h>
#include <ui/DBGrid.h>
#include <ui/DataControls.h>
#include <ui/GridView.h>

#include <data/Connection.h>
#include <data/DataSource.h>
#include <data/Field.h>
#include <data/Query.h>
#include <sqlite/SqliteConnection.h>

#include <QApplication>
#include <QFormLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace {

QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Sample rows shared by the data demos.
struct DemoData {
    // Fills an in-memory table with 12 rows, reusing the five texts in turn and alternating D and
    // C. For i = 5 the row is n = 6, the first text again, tipo C and valor 1234.5 * 6 = 7407.
    DemoData()
    {
        conn.open(sqlite::openMemory());
        conn.execute(s("CREATE TABLE item (n NUMBER, historico VARCHAR2(40), tipo VARCHAR2(1), valor NUMBER)"));
        const char* texts[] = {"Aluguel da sede", "Energia elétrica", "Venda à vista", "Serviços de limpeza", "Juros recebidos"};
        for (int i = 0; i < 12; ++i) {
            data::Query ins;
            ins.setConnection(&conn);
            ins.setSql(s("INSERT INTO item VALUES (:n, :h, :t, :v)"));
            ins.paramByName(s("n")).setInteger(i + 1);
            ins.paramByName(s("h")).setText(s(texts[i % 5]));
            ins.paramByName(s("t")).setText(s(i % 2 ? "C" : "D"));
            ins.paramByName(s("v")).setNumber(1234.5 * (i + 1));
            ins.execSql();
        }
        q.setConnection(&conn);
        // The quoted aliases become the field names the demos bind to, accents included. Their
        // order counts too: the drawing handler in grids() reads Tipo as column 2.
        q.setSql(s("SELECT n \"N\", historico \"Histórico\", tipo \"Tipo\", valor \"Valor\" FROM item ORDER BY n"));
        ds.setDataSet(&q);
        ds.setAutoEdit(false);
        q.open();
        q.fieldByName(s("Valor")).setDisplayFormat(s(",0.00"));
    }
    // Declared first and so destroyed last, after the query and the data source that depend on it.
    data::Connection conn;
    data::Query q;
    data::DataSource ds;
};

// Shows number inputs with a whole number, a value with three decimals and a negative one. The
// window gets no parent, so the caller owns it, and its client area owns the controls.
QWidget* singleForm()
{
    auto* w = new TF_Single_Form5;
    w->setCaption(s("Janela simples"));
    auto* form = new QFormLayout(w->clientArea());
    auto* branch = new TNumEdit(s("NumEdit1"), w->clientArea());
    branch->setDecimals(0);
    branch->setValue(12);
    auto* amount = new TNumEdit(s("NumEdit2"), w->clientArea());
    amount->setValue(1234567.891);
    auto* negative = new TNumEdit(s("NumEdit3"), w->clientArea());
    negative->setValue(-150);
    form->addRow(new ui::Label(s("Label1"), w->clientArea(), s("Filial")), branch);
    form->addRow(new ui::Label(s("Label2"), w->clientArea(), s("Valor")), amount);
    form->addRow(new ui::Label(s("Label3"), w->clientArea(), s("Diferença")), negative);
    form->addRow(new ui::Label(s("Label4"), w->clientArea(), s("Histórico")), new ui::Edit(s("Edit1"), w->clientArea()));
    w->resize(420, 220);
    w->create();
    return w;
}

QWidget* grids()
{
    // Static because the returned window still reads these rows when main grabs it. main destroys
    // the window before static objects go, so the data outlives its users.
    static DemoData data;
    auto* w = new TF_Single_Form5;
    w->setCaption(s("Grades"));
    auto* layout = new QVBoxLayout(w->clientArea());
    auto* grid = new ui::Grid(s("cxGrid1"), w->clientArea());
    auto* view = grid->addBandedTableView(s("cxGrid1DBBandedTableView1"));
    // The index returned for each band is what places a column under it in the addColumn calls
    // below.
    const int entry = view->addBand(s("Lançamento"));
    const int amount = view->addBand(s("Valores"));
    view->setDataSource(&data.ds);
    view->addColumn(s("cxN"), s("N"), s("Nº"), 40, entry);
    view->addColumn(s("cxHistorico"), s("Histórico"), s("Histórico"), 180, entry);
    view->addColumn(s("cxValor"), s("Valor"), s("Valor"), 110, amount).alignment = Qt::AlignRight | Qt::AlignVCenter;
    ui::GridStyles st;
    st.contentEven = QColor(241, 240, 237);
    st.header = QColor(222, 222, 188);
    view->setStyles(st);
    view->addFooterSummary(1, ui::SummaryKind::Count, s("Total: "));
    view->addFooterSummary(2, ui::SummaryKind::Sum, QString());
    view->setFooterVisible(true);
    auto* items = new ui::DBGrid(s("DBGrid2"), w->clientArea());
    items->setDataSource(&data.ds);
    items->addColumn(s("Tipo"), s("Tipo"), 40).bold = true;
    items->addColumn(s("Histórico"), s("Histórico"), 200);
    items->addColumn(s("Valor"), s("Valor"), 110).alignment = Qt::AlignRight | Qt::AlignVCenter;
    // Selected cells keep their own colours. For the rest, the grid's row is turned into the
    // query's row before Tipo is read, so row n = 1 (D) is red and n = 2 (C) is blue. The captured
    // pointer is the grid that holds this handler, so it is valid whenever the handler runs.
    items->onDrawColumnCell = [items](QObject*, ui::CellDraw& cell) {
        if (cell.selected)
            return;
        const QString tipo = items->dataSet()->valueAt(items->dataModel()->sourceRow(cell.row), 2).toText();
        cell.textColor = tipo == s("D") ? QColor(Qt::red) : QColor(Qt::blue);
    };
    layout->addWidget(grid, 2);
    layout->addWidget(items, 1);
    w->resize(560, 480);
    w->create();
    return w;
}

QWidget* ctrlGrid()
{
    static DemoData data;
    auto* w = new TF_Single_Form5;
    w->setCaption(s("Grade de painéis"));
    auto* layout = new QVBoxLayout(w->clientArea());
    auto* nav = new ui::DBNavigator(s("DBNavigator1"), w->clientArea());
    nav->setDataSource(&data.ds);
    nav->setVisibleButtons({ui::NavigateButton::Insert, ui::NavigateButton::Delete});
    nav->setFixedSize(50, 22);
    auto* grid = new ui::DBCtrlGrid(s("DBCtrlGrid1"), w->clientArea(), 8);
    grid->setDataSource(&data.ds);
    // Each entry gives a name, a rectangle and a function that builds the control inside the panel
    // it is handed. These functions use data without capturing it, which works only because it is
    // static.
    grid->setPanelTemplate({
        {s("DBComboBox1"), QRect(4, 3, 50, 22),
         [](const QString& name, QWidget* panel) {
             auto* list = new ui::DBComboBox(name, panel);
             list->setItems({s("D"), s("C")});
             list->bind(&data.ds, s("Tipo"));
             return list;
         }},
        {s("DBEdit1"), QRect(60, 3, 220, 22),
         [](const QString& name, QWidget* panel) {
             auto* edit = new ui::DBEdit(name, panel);
             edit->bind(&data.ds, s("Histórico"));
             return edit;
         }},
        {s("DBEdit2"), QRect(286, 3, 110, 22),
         [](const QString& name, QWidget* panel) {
             auto* edit = new ui::DBEdit(name, panel);
             edit->bind(&data.ds, s("Valor"));
             return edit;
         }},
    });
    // The 8 repeats the one passed to the constructor, so change both together; the height comes
    // to 8 * 29 + 4 = 236.
    grid->setFixedSize(424, 8 * 29 + 4);
    // Moves to record 10 of 12 once the grid is attached, so the picture shows a position well
    // down the data and not the first record.
    data.q.setRecNo(10);
    layout->addWidget(nav);
    layout->addWidget(grid);
    w->resize(450, 340);
    w->create();
    return w;
}

// The filter builder over the sample rows with three criteria. Filtro fills the field lists
// while the builder is up; it is cancelled at once and then shown again for the picture.
QWidget* filterBuilder()
{
    static DemoData data;
    auto* w = new TF_FiltroGlobal2;
    data::Query& rows = w->Q_Criterio();
    rows.setConnection(&data.conn);
    rows.open();
    // Values are stored by position, so each row must follow the field order of the criteria
    // query. ENTRE fills both of the last two places, 1000 and 5000, where the other operators
    // fill one.
    const char* criteria[][5] = {
        {"E", "Histórico", "CONTENDO", "Aluguel", ""},
        {"E", "Valor", "ENTRE", "1000", "5000"},
        {"OU", "Tipo", "IGUAL", "C", ""},
    };
    for (const auto& c : criteria) {
        rows.append();
        int column = 0;
        for (const char* value : c)
            rows.field(column++).setValue(s(value));
        rows.post();
    }
    // Must be queued before Filtro: the timer fires only when an event loop runs, here the one
    // inside that call. Queued afterwards, it would come too late to end it. With w as context,
    // the click is dropped if the window is gone.
    QTimer::singleShot(0, w, [w] { w->B_Cancela->click(); });
    w->Filtro(data.q);
    return w;
}

// Maps names to functions rather than to windows, so listing the names builds nothing and only the
// requested demo is created. The map itself is built on the first call.
const std::map<QString, std::function<QWidget*()>>& demos()
{
    static const std::map<QString, std::function<QWidget*()>> all{
        {s("single-form"), singleForm},
        {s("grids"), grids},
        {s("ctrl-grid"), ctrlGrid},
        {s("filter-builder"), filterBuilder},
    };
    return all;
}

} // namespace

// Returns 0 once the picture is written, 1 if it can't be saved and 2 for missing arguments or an
// unknown window name.
int main(int argc, char** argv)
{
    // Has to exist before any widget is made. The window is declared later, so it is destroyed
    // first.
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The size is tested first, so args[1] is read only when it is there.
    if (args.size() < 3 || !demos().count(args[1])) {
        std::fprintf(stderr, "usage: ui_demo <window> <out.png>\nwindows:");
        for (const auto& [name, make] : demos())
            std::fprintf(stderr, " %s", qPrintable(name));
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::unique_ptr<QWidget> window(demos().at(args[1])());
    window->show();
    window->activateWindow();
    // Handles the pending show and layout events, so that the grab below finds the window laid
    // out.
    QApplication::processEvents();
    // Without an explicit format, Qt picks one from the file name's suffix, so a name with no
    // known suffix ends in the error branch.
    if (!window->grab().save(args[2])) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
