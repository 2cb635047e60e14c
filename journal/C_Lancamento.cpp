/*
 * Builds the journal browser's window: its datasets, the controls that show them and the extra
 * commands. The base class brings the main table, its update object, the toolbar, the popup menu
 * and the translation table; the constructor gives these their statements and texts. Datasets come
 * first, because the build methods hand their data sources to the controls. Data then runs from
 * the entries to the items of the current entry, while a separate query feeds the totals. The
 * order of the last three build calls fixes the order of the menu.
 */
#include "C_Lancamento.h"

#include "LancamentoStatements.h"

#include <data/DataSource.h>
#include <data/Query.h>
#include <data/UpdateSql.h>
#include <lang/TranslationTable.h>
#include <ui/DBGrid.h>
#include <ui/DataControls.h>
#include <ui/DateEdit.h>
#include <ui/GridExport.h>
#include <ui/GridView.h>
#include <ui/RadioGroup.h>
#include <ui/TextColour.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Field names such as "Histórico" must reach the datasets with their accents intact, so literals
// are read as UTF-8.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The order is Portuguese, Spanish, English, and the translation table receives the texts by
// position. Swapping two arguments would show a text in the wrong language without any error.
QStringList texts(const char* pt, const char* es, const char* en)
{
    return {u(pt), u(es), u(en)};
}

} // namespace

ui::GridStyles TCF_Lancamento::WindowsStandard()
{
    ui::GridStyles s;
    s.content = Qt::white;
    s.contentText = Qt::black;
    // Even rows get a slightly darker ground than the white of the others, so that long lists are
    // easier to follow.
    s.contentEven = QColor(241, 240, 237);
    s.header = QColor(222, 222, 188);
    s.headerText = Qt::black;
    s.selection = QColor(10, 36, 106);
    s.selectionText = Qt::white;
    s.font = QFont(QStringLiteral("Verdana"), 8);
    // The font goes with this flag; a style sheet may also come without a font of its own.
    s.hasFont = true;
    return s;
}

// The members are plain pointers with no initial value, so each one has to be assigned before a
// later step reads it. Keep new datasets above the build calls that use them.
TCF_Lancamento::TCF_Lancamento(QWidget* owner, const QString& name)
    : TF_EntryGrid5(owner, name)
{
    setCaption(u("Lançamento"));
    setClientSize(808, 546);
    setKeyPreview(true);
    // The browser names no grid for printing: the print button goes, its menu item stays.
    B_Print->hide();

    // The select fills the list, and the three statements of the update object write an entry's
    // insert, change or deletion back. A column added to the select for editing needs its place in
    // those statements too.
    MainTable->setSql(lancamento::sql::entries());
    UPD_MainTable->setInsertSql(lancamento::sql::insertEntry());
    UPD_MainTable->setModifySql(lancamento::sql::modifyEntry());
    UPD_MainTable->setDeleteSql(lancamento::sql::deleteEntry());
    // With auto edit off here and on DS_Lancamento, typing in a bound control does not by itself
    // start an edit; the code must put the dataset in edit mode first.
    DS_MainTable->setAutoEdit(false);

    Q_Lancamento = makeQuery(QStringLiteral("Q_Lancamento"), lancamento::sql::items());
    UpdateSQL1 = new data::UpdateSql(this);
    ui::registerComponent(UpdateSQL1, QStringLiteral("UpdateSQL1"), QStringLiteral("TUpdateSQL"));
    UpdateSQL1->setInsertSql(lancamento::sql::insertItem());
    UpdateSQL1->setModifySql(lancamento::sql::modifyItem());
    UpdateSQL1->setDeleteSql(lancamento::sql::deleteItem());
    // Changes to items stay in the query's cache until they are applied, and are then written with
    // the statements of UpdateSQL1.
    Q_Lancamento->setCachedUpdates(true);
    Q_Lancamento->setUpdateObject(UpdateSQL1);
    // Makes the items a detail of the entries: the query takes its parameters from the current
    // entry, so it follows the focus in the upper grid.
    Q_Lancamento->setDataSource(DS_MainTable);
    // This is the source the item editor binds its controls to, besides the items grid here.
    DS_Lancamento = makeSource(QStringLiteral("DS_Lancamento"), Q_Lancamento);
    DS_Lancamento->setAutoEdit(false);
    // Supplies the fields DEBITO, CREDITO and DIFERENCA, which buildTotals binds by name.
    Q_Diferenca = makeQuery(QStringLiteral("Q_Diferenca"), lancamento::sql::periodTotals());
    DS_Diferenca = makeSource(QStringLiteral("DS_Diferenca"), Q_Diferenca);
    // This query and Q_FilialDefault have no data source, as no control shows them; their results
    // are read by code.
    Q_VerificaDiferenca = makeQuery(QStringLiteral("Q_VerificaDiferenca"), lancamento::sql::entryDifference());
    Q_Filial = makeQuery(QStringLiteral("Q_Filial"), lancamento::sql::branches());
    DS_Filial = makeSource(QStringLiteral("DS_Filial"), Q_Filial);
    Q_Empresa = makeQuery(QStringLiteral("Q_Empresa"), lancamento::sql::companies());
    DS_Empresa = makeSource(QStringLiteral("DS_Empresa"), Q_Empresa);
    Q_FilialDefault = makeQuery(QStringLiteral("Q_FilialDefault"), lancamento::sql::defaultBranch());

    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel_Selecao = new ui::Panel(QStringLiteral("Panel_Selecao"), clientArea());
    // As tall as its fields need, and no taller when the window grows.
    Panel_Selecao->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    buildSelection(Panel_Selecao);
    layout->addWidget(Panel_Selecao);

    // The splitter lets the user move the border between the selection and the lists.
    Splitter1 = new ui::Splitter(QStringLiteral("Splitter1"), clientArea(), Qt::Vertical);
    auto* lists = new QWidget(Splitter1);
    auto* listLayout = new QVBoxLayout(lists);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    // buildEntries and buildItems create their grids but do not place them, so each must run
    // before its addWidget. The entries have stretch 1 and take the height gained when the window
    // grows; the items keep their fixed 122 pixels.
    buildEntries(lists);
    listLayout->addWidget(cxGrid1, 1);
    buildItems(lists);
    listLayout->addWidget(DBGrid2);
    Splitter1->addWidget(lists);
    layout->addWidget(Splitter1, 1);

    Panel_Totais = new ui::Panel(QStringLiteral("Panel_Totais"), clientArea());
    // Together with the fixed height policy of the selection panel this leaves the spare height to
    // the middle part, the one widget added with a stretch.
    Panel_Totais->setFixedHeight(76);
    buildTotals(Panel_Totais);
    layout->addWidget(Panel_Totais);
    // Each call appends to the end of PopupMenu1, giving N3, Duplica1, Estorna1, Importa1, N4,
    // Exporta1 after the base's items. Reordering the calls reorders the menu and moves its
    // separators.
    buildCopyCommands();
    buildImportCommand();
    buildExportCommand();
}

// Makes a query owned by the window, registers it under its name and sets its statement without
// opening it, so parameters can be filled in first.
data::Query* TCF_Lancamento::makeQuery(const QString& name, const QStringList& statement)
{
    auto* q = new data::Query(this);
    q->setObjectName(name);
    ui::registerComponent(q, name, QStringLiteral("TQuery"));
    q->setDatabaseName(QStringLiteral("Data_Base"));
    q->setSql(statement);
    return q;
}

// The query must exist already, because the source is tied to it here, once.
data::DataSource* TCF_Lancamento::makeSource(const QString& name, data::Query* query)
{
    auto* s = new data::DataSource(this);
    ui::registerComponent(s, name, QStringLiteral("TDataSource"));
    s->setDataSet(query);
    return s;
}

// Lays out the filter fields. None of them is bound to a field of a dataset: the two combo boxes
// take just their lists from the company and branch queries, and the choices are there for code to
// read.
void TCF_Lancamento::buildSelection(QWidget* parent)
{
    auto* grid = new QGridLayout(parent);
    grid->setContentsMargins(8, 6, 8, 6);
    Label1 = new ui::Label(QStringLiteral("Label1"), parent, QStringLiteral("Empresa"));
    DBLookupComboBox1 = new ui::DBLookupComboBox(QStringLiteral("DBLookupComboBox1"), parent);
    // The first name is the key a choice stands for, the second the column shown. Both must be
    // spelled as in the statement; "Codigo Empresa" has no accent here.
    DBLookupComboBox1->setListSource(DS_Empresa, QStringLiteral("Codigo Empresa"), QStringLiteral("EMPRESA"));
    Label5 = new ui::Label(QStringLiteral("Label5"), parent, QStringLiteral("Filial"));
    DBLookupComboBox2 = new ui::DBLookupComboBox(QStringLiteral("DBLookupComboBox2"), parent);
    DBLookupComboBox2->setListSource(DS_Filial, QStringLiteral("ID_FILIAL"), QStringLiteral("RAZAO_SOCIAL"));
    Label21 = new ui::Label(QStringLiteral("Label21"), parent, u("Período"));
    // The start of the period is created before the end, despite the numbers in the names, so the
    // focus goes from start to end.
    cxDateEdit2 = new ui::DateEdit(QStringLiteral("cxDateEdit2"), parent);
    cxDateEdit1 = new ui::DateEdit(QStringLiteral("cxDateEdit1"), parent);
    cxRadioGroup1 = new ui::RadioGroup(QStringLiteral("cxRadioGroup1"), parent);
    // Captions and values pair up by position, and here the values equal the indexes: "Com
    // Diferença" is index 2 with value "2". Inserting a choice in the middle would break that
    // match.
    cxRadioGroup1->setItems({QStringLiteral("Todos"), QStringLiteral("Manual"), u("Com Diferença")},
                            {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    cxRadioGroup1->setColumns(3);
    cxRadioGroup1->setShowFrame(false);
    cxRadioGroup1->setTabStop(false);
    cxRadioGroup1->setItemIndex(0);

    grid->addWidget(Label1, 0, 0);
    grid->addWidget(DBLookupComboBox1, 0, 1, 1, 3);
    grid->addWidget(Label5, 1, 0);
    grid->addWidget(DBLookupComboBox2, 1, 1, 1, 3);
    grid->addWidget(Label21, 2, 0);
    grid->addWidget(cxDateEdit2, 2, 1);
    grid->addWidget(cxDateEdit1, 2, 2);
    grid->addWidget(cxRadioGroup1, 2, 3);
    grid->setColumnStretch(3, 1);
}

// Creates the entries grid with one table view over the main table. The columns are described in a
// table and added in a loop, so their order on screen is the order of the rows below.
void TCF_Lancamento::buildEntries(QWidget* parent)
{
    cxGrid1 = new ui::Grid(QStringLiteral("cxGrid1"), parent);
    auto* v = cxGrid1DBTVLancamento = cxGrid1->addTableView(QStringLiteral("cxGrid1DBTVLancamento"));
    v->setDataSource(DS_MainTable);
    // The key identifies a row by its entry and not by its position in the list.
    v->setKeyFieldNames(QStringLiteral("ID_LANCAMENTO_CONTABIL"));
    // The widths below add up to 738, and auto width then fits the columns to the view, so they
    // act as proportions more than as fixed sizes.
    v->setColumnAutoWidth(true);
    struct Column {
        const char* name;
        const char* title;
        const char* field;
        int width;
    };
    const Column columns[] = {
        {"cxGrid1DBTVLancamentoData", "Data", "Data", 70},
        {"cxGrid1DBTVLancamentoOrigem", "O", "Origem", 32},
        {"cxGrid1DBTVLancamentoSEQUENCIAL_DIA", "Sequencia", "SEQUENCIAL_DIA", 83},
        {"cxGrid1DBTVLancamentoHistorico", "Histórico", "Histórico", 71},
        {"cxGrid1DBTVLancamentoDescricao", "Descrição", "Descrição Histórico", 200},
        {"cxGrid1DBTVLancamentoDocumento", "Documento", "Documento", 93},
        {"cxGrid1DBTVLancamentoComplemento", "Complemento", "Complemento", 103},
        {"cxGrid1DBTVLancamentoValor", "Valor", "Valor", 86},
    };
    for (const Column& c : columns) {
        // The table lists name, title, field, but addColumn takes name, field, title. The swap
        // matters where the two differ, as for "Sequencia" and SEQUENCIAL_DIA.
        ui::GridColumn& col = v->addColumn(u(c.name), u(c.field), u(c.title), c.width);
        col.titleAlignment = Qt::AlignCenter;
    }
    // The last column is index 7, Valor. A column added after it would take the bold face instead.
    v->column(v->columnCount() - 1).bold = true;
    // Comes last, once the columns and their alignment and weight are set.
    v->applyColumns();
}

// Creates the items grid, which shows the detail query and allows no editing. Its table starts
// with the field and not with a name, unlike the one in buildEntries, so rows cannot be copied
// between the two.
void TCF_Lancamento::buildItems(QWidget* parent)
{
    DBGrid2 = new ui::DBGrid(QStringLiteral("DBGrid2"), parent);
    DBGrid2->setFixedHeight(122);
    DBGrid2->setDataSource(DS_Lancamento);
    DBGrid2->setReadOnly(true);
    // The menu is the one that later receives the copy, import and export commands; being the same
    // object, it offers them here as well.
    DBGrid2->setPopupMenu(PopupMenu1);
    struct Column {
        const char* field;
        const char* title;
        int width;
    };
    const Column columns[] = {
        {"Tipo", "Tipo", 30},
        {"Filial", "Filial", 35},
        {"Objeto Custo", "Objeto Custo", 70},
        {"Conta", "Conta", 50},
        {"Descrição Conta", "Descrição", 257},
        {"Origem Analítica", "O. Analítica", 71},
        {"Código Analítico", "Código Analítico", 109},
        {"Valor", "Valor", 140},
    };
    for (const Column& c : columns)
        DBGrid2->addColumn(u(c.field), u(c.title), c.width).titleAlignment = Qt::AlignCenter;
    // These indexes follow the table above: 0 is Tipo, and 4 is Descrição Conta, whose long names
    // get a smaller font. Moving a row in the table means changing them.
    DBGrid2->column(0).bold = true;
    DBGrid2->column(4).fontScale = 0.9;
    DBGrid2->applyColumns();
}

// Lays out debit, credit and, under a line, their difference. The three figures come from the
// totals query; nothing is added up here.
void TCF_Lancamento::buildTotals(QWidget* parent)
{
    auto* grid = new QGridLayout(parent);
    grid->setContentsMargins(8, 4, 8, 4);
    // Builds one line of the totals, filling the class members through the reference parameters.
    // Names and fields are plain ASCII, so Latin-1 is enough for them, while the captions have
    // accents and go through u().
    const auto total = [&](ui::Label*& label, const char* labelName, const char* caption, ui::DBText*& text,
                            const char* name, const char* field, const QColor& colour, int row) {
        label = new ui::Label(QString::fromLatin1(labelName), parent, u(caption));
        text = new ui::DBText(QString::fromLatin1(name), parent);
        text->bind(DS_Diferenca, QString::fromLatin1(field));
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont bold = text->font();
        bold.setBold(true);
        text->setFont(bold);
        ui::setEnabledColour(text, QPalette::WindowText, colour);
        grid->addWidget(label, row, 1);
        grid->addWidget(text, row, 2);
    };
    total(Label2, "Label2", "Total Débito", DBText1, "DBText1", "DEBITO", QColor(0, 0, 128), 0);
    total(Label3, "Label3", "Total Crédito", DBText2, "DBText2", "CREDITO", QColor(0, 0, 128), 1);
    Bevel1 = new ui::Bevel(QStringLiteral("Bevel1"), parent, ui::Bevel::Shape::TopLine);
    // The line takes row 2 and spans caption and figure, like the rule above a sum; the difference
    // therefore goes in row 3.
    grid->addWidget(Bevel1, 2, 1, 1, 2);
    total(Label4, "Label4", "Diferença", DBText3, "DBText3", "DIFERENCA", QColor(128, 0, 0), 3);
    // The empty column 0 takes the spare width and pushes the totals to the right. The minimum of
    // 140 keeps the figures' column from shrinking around short or empty values.
    grid->setColumnStretch(0, 1);
    grid->setColumnMinimumWidth(2, 140);
}

// Adds the copy and reversal commands twice, as toolbar buttons and as menu items, and then their
// texts in three languages.
void TCF_Lancamento::buildCopyCommands()
{
    ToolBar1->addSeparator(QStringLiteral("Divisor3"), 8);
    B_Duplica = ToolBar1->addButton(QStringLiteral("B_Duplica"), QStringLiteral("&Duplicar"),
                                    u("Cria uma cópia do lançamento corrente"));
    B_Estorna = ToolBar1->addButton(QStringLiteral("B_Estorna"), QStringLiteral("Es&tornar"),
                                    u("Cria o estorno do lançamento corrente"));
    // Ctrl with Shift: the window's menu takes its keys before the focused field, and Ctrl+D and
    // Ctrl+E alone are editing keys of a text field on some desktops.
    N3 = PopupMenu1->addItem(QStringLiteral("N3"), QStringLiteral("-"));
    Duplica1 = PopupMenu1->addItem(QStringLiteral("Duplica1"), QStringLiteral("&Duplicar"),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    Estorna1 = PopupMenu1->addItem(QStringLiteral("Estorna1"), QStringLiteral("Es&tornar"),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));

    // The base's translation table finds a component by its name, so the strings below must equal
    // the names given above. A button and its menu item share one caption.
    lang::TranslationTable* t = siLang_F_EntryGrid5;
    for (const char* name : {"B_Duplica", "Duplica1"})
        t->addCaption(u(name), texts("&Duplicar", "&Duplicar", "D&uplicate"));
    for (const char* name : {"B_Estorna", "Estorna1"})
        t->addCaption(u(name), texts("Es&tornar", "&Revertir", "&Reverse"));
    t->addHint(QStringLiteral("B_Duplica"), texts("Cria uma cópia do lançamento corrente",
                                                  "Crea una copia del asiento actual", "Copies the current entry"));
    t->addHint(QStringLiteral("B_Estorna"), texts("Cria o estorno do lançamento corrente",
                                                  "Crea la reversión del asiento actual", "Reverses the current entry"));
    // %1 is the place for the entry's identification: with 125 the Portuguese text reads "Estorno
    // do lançamento 125". Keep it in all three languages, or the reference to the entry is lost.
    t->addString(QStringLiteral("IDS_1"), texts("Estorno do lançamento %1", "Reversión del asiento %1",
                                                "Reversal of entry %1"));
    t->addString(QStringLiteral("IDS_2"), texts("O lançamento não existe mais.", "El asiento ya no existe.",
                                                "The entry no longer exists."));
}

void TCF_Lancamento::buildImportCommand()
{
    // Ctrl+Shift+I, as the copies' keys: no field takes it, and no other command of the window
    // uses it; "m" is no other item's mnemonic in any language.
    Importa1 = PopupMenu1->addItem(QStringLiteral("Importa1"), u("I&mportar lançamentos..."),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    // The Portuguese text stands both here and in the item above; change the two together.
    siLang_F_EntryGrid5->addCaption(QStringLiteral("Importa1"),
                                    texts("I&mportar lançamentos...", "I&mportar asientos...", "I&mport entries..."));
}

void TCF_Lancamento::buildExportCommand()
{
    // X and T: the letters no other item of the menu takes in the language (English "E&xit").
    N4 = PopupMenu1->addItem(QStringLiteral("N4"), QStringLiteral("-"));
    // The shortcut comes from the ui library and not from a key written here, so this window
    // follows whatever key the library sets for exporting.
    Exporta1 = PopupMenu1->addItem(QStringLiteral("Exporta1"), QStringLiteral("E&xportar..."), ui::exportShortcut());
    // Hands the item to the ui library's export command, which is why this window needs a member
    // for the item but no export code of its own here.
    ui::bindExportCommand(Exporta1);
    siLang_F_EntryGrid5->addCaption(QStringLiteral("Exporta1"), texts("E&xportar...", "E&xportar...", "Expor&t..."));
}
