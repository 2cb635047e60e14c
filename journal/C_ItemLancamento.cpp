/*
 * Builds the window in which one item of a journal entry is edited, and the queries that serve its
 * lookups. The constructor makes the queries first, then lays the controls out in a four-column
 * grid, and leaves the value row to buildValue. The input controls are bound to one data source,
 * the browser's DS_Lancamento, so the editor works on the browser's current item and holds no copy
 * of it. The statements are set here but not opened.
 */
#include "C_ItemLancamento.h"

#include "ItemLookups.h"
#include "U_Lancamento.h"

#include <data/DataSource.h>
#include <data/Query.h>
#include <ui/Controls.h>
#include <ui/DataControls.h>

#include <QGridLayout>
#include <QHBoxLayout>

namespace {

// Captions, hints and field names here hold accented letters, so their literals are read as UTF-8;
// read as Latin-1, "Descrição" would no longer match its field.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The six analytic origins, in the order of their indexes.
QStringList origins()
{
    // Having no origin is a row of its own with the code '.', so the user can pick it from the
    // list like the others. The aliases are unquoted, so the database returns them in upper case,
    // which is how the combo box names them: ORIGEM and DESCRICAO.
    return {QStringLiteral("select 'Nenhum' descricao, '.' origem from dual"),
            QStringLiteral("union all"),
            u("select 'D.A.B. - Diário Banco' descricao, 'DAB' origem from dual"),
            QStringLiteral("union all"),
            u("select 'D.A.C. - Diário Cliente' descricao, 'DAC' origem from dual"),
            QStringLiteral("union all"),
            u("select 'D.A.F. - Diário Fornecedor' descricao, 'DAF' origem from dual"),
            QStringLiteral("union all"),
            u("select 'A.C. - Diário Adiantamento Cliente' descricao, 'AC' origem from dual"),
            QStringLiteral("union all"),
            u("select 'A.F. - Diário Adiantamento Fornecedor' descricao, 'AF' origem from dual")};
}

QStringList origin()
{
    // Wraps the same union as a subquery, so the list and the search by code cannot drift apart.
    // The codes differ, so :p_origem = 'DAC' gives one row and an unknown code gives none.
    QStringList lines{QStringLiteral("select o.descricao, o.origem from (")};
    lines << origins() << QStringLiteral(") o where o.origem = :p_origem");
    return lines;
}

} // namespace

// The browser must already have its datasets, since its DS_Lancamento is read here and again in
// buildValue.
TCF_ItemLancamento::TCF_ItemLancamento(QWidget* owner, TF_Lancamento* browser)
    : TF_DetailGrid5(owner, QStringLiteral("F_ItemLancamento"))
    , Browser(browser)
{
    setCaption(u("Lançamento Itens"));
    setClientSize(647, 329);

    // The list source has to exist before the combo box further down takes it.
    Q_Origem = makeQuery(QStringLiteral("Q_Origem"), origins());
    DS_Origem = new data::DataSource(this);
    ui::registerComponent(DS_Origem, QStringLiteral("DS_Origem"), QStringLiteral("TDataSource"));
    DS_Origem->setDataSet(Q_Origem);
    Q_Origem_Ponteiro = makeQuery(QStringLiteral("Q_Origem_Ponteiro"), origin());
    Q_ContaContabil = makeQuery(QStringLiteral("Q_ContaContabil"), lancamento::items::accountRule(QStringLiteral("/*PRG# 4826*/ ")));

    data::DataSource* item = Browser->DS_Lancamento;
    QWidget* area = clientArea();
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(8, 8, 8, 8);

    Label1 = new ui::Label(QStringLiteral("Label1"), area, QStringLiteral("Tipo"));
    rgTipo = new ui::DBRadioGroup(QStringLiteral("rgTipo"), area);
    // Captions and stored values pair up by position: "Débito" writes D and "Crédito" writes C to
    // Tipo.
    rgTipo->setItems({u("Débito"), u("Crédito")}, {QStringLiteral("D"), QStringLiteral("C")});
    rgTipo->setColumns(2);
    rgTipo->setTabStop(false);
    rgTipo->bind(item, QStringLiteral("Tipo"));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(rgTipo, 0, 1, 1, 3);

    // Builds one code row: label, edit and search button in columns 0 to 2. The pointers come in
    // by reference so that the class members themselves are filled; a plain pointer parameter
    // would leave them unset.
    const auto code = [&](ui::Label*& label, const char* labelName, const char* caption, ui::DBEdit*& edit,
                          const char* editName, const char* field, ui::SpeedButton*& button, const char* buttonName,
                          const char* hint, int row) {
        label = new ui::Label(QString::fromLatin1(labelName), area, u(caption));
        edit = new ui::DBEdit(QString::fromLatin1(editName), area);
        edit->bind(item, u(field));
        button = new ui::SpeedButton(QString::fromLatin1(buttonName), area, QStringLiteral("..."), u(hint));
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(button, row, 2);
    };
    // Puts the name belonging to a code in column 3 of the same row. It is a field of the item
    // too, so it comes from the item query and not from a lookup made here.
    const auto name = [&](ui::DBText*& text, const char* textName, const char* field, int row) {
        text = new ui::DBText(QString::fromLatin1(textName), area);
        text->bind(item, u(field));
        grid->addWidget(text, row, 3);
    };
    // The numbers in the control names do not follow the rows: row 1 holds DBEdit2 with DBText2,
    // row 3 holds DBEdit1 with DBText1. Go by the bound field when changing a row.
    code(Label3, "Label3", "Filial", DBEdit2, "DBEdit2", "Filial", SpeedButton1, "SpeedButton1", "Pesquisar Filial", 1);
    name(DBText2, "DBText2", "Descrição Filial", 1);
    code(Label4, "Label4", "Conta", DBEdit3, "DBEdit3", "Conta", SpeedButton2, "SpeedButton2", "Pesquisar Conta", 2);
    name(DBText3, "DBText3", "Descrição Conta", 2);
    code(Label2, "Label2", "Objeto Custo", DBEdit1, "DBEdit1", "Objeto Custo", SpeedButton8, "SpeedButton8",
         "Pesquisar Objeto Custo", 3);
    name(DBText1, "DBText1", "Descrição Objeto Custo", 3);

    Label5 = new ui::Label(QStringLiteral("Label5"), area, u("Origem Analítica"));
    cxDBLookupComboBox1 =
        new ui::DBLookupComboBox(QStringLiteral("cxDBLookupComboBox1"), area, QStringLiteral("TcxDBLookupComboBox"));
    // The list shows DESCRICAO while the item's field receives ORIGEM, for example AC for the
    // customer advance.
    cxDBLookupComboBox1->setListSource(DS_Origem, QStringLiteral("ORIGEM"), QStringLiteral("DESCRICAO"));
    cxDBLookupComboBox1->bind(item, u("Origem Analítica"));
    grid->addWidget(Label5, 4, 0);
    grid->addWidget(cxDBLookupComboBox1, 4, 1, 1, 3);

    Label6 = new ui::Label(QStringLiteral("Label6"), area, u("Código Analítico"));
    DBEdit4 = new ui::DBEdit(QStringLiteral("DBEdit4"), area);
    DBEdit4->bind(item, u("Código Analítico"));
    SpeedButton3 = new ui::SpeedButton(QStringLiteral("SpeedButton3"), area, QStringLiteral("..."));
    // Unlike the names above, this is a plain label with no field behind it; it starts without
    // text and has to be filled by code, as the code's meaning depends on the chosen origin.
    Label11 = new ui::Label(QStringLiteral("Label11"), area);
    grid->addWidget(Label6, 5, 0);
    grid->addWidget(DBEdit4, 5, 1);
    grid->addWidget(SpeedButton3, 5, 2);
    grid->addWidget(Label11, 5, 3);

    Label12 = new ui::Label(QStringLiteral("Label12"), area, QStringLiteral("Complemento"));
    DBEdit8 = new ui::DBEdit(QStringLiteral("DBEdit8"), area);
    DBEdit8->bind(item, QStringLiteral("Complemento"));
    grid->addWidget(Label12, 6, 0);
    grid->addWidget(DBEdit8, 6, 1, 1, 3);

    // The value row gets a widget and layout of its own, so its columns do not disturb the widths
    // of the grid above.
    auto* value = new QWidget(area);
    buildValue(value);
    grid->addWidget(value, 7, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    // The empty row 8 takes the spare height and keeps the fields together at the top.
    grid->setRowStretch(8, 1);

    // The tab order of the fields; the type takes the focus only by a click.
    for (auto [from, to] : {std::pair<QWidget*, QWidget*>{DBEdit2, DBEdit3}, {DBEdit3, DBEdit1},
                            {DBEdit1, cxDBLookupComboBox1}, {cxDBLookupComboBox1, DBEdit4}, {DBEdit4, DBEdit8}})
        setTabOrder(from, to);
}

// Makes two alternative displays of the amount side by side: one edit for national currency, and a
// group that adds the foreign value, date and rate. DBEdit9 and DBEdit5 are bound to the same
// field, Valor, so switching displays moves no data.
void TCF_ItemLancamento::buildValue(QWidget* parent)
{
    data::DataSource* item = Browser->DS_Lancamento;
    auto* row = new QHBoxLayout(parent);
    row->setContentsMargins(0, 0, 0, 0);

    PanelValorNacional = new ui::Panel(QStringLiteral("PanelValorNacional"), parent);
    auto* single = new QHBoxLayout(PanelValorNacional);
    Label13 = new ui::Label(QStringLiteral("Label13"), PanelValorNacional, QStringLiteral("Valor"));
    DBEdit9 = new ui::DBEdit(QStringLiteral("DBEdit9"), PanelValorNacional);
    DBEdit9->bind(item, QStringLiteral("Valor"));
    single->addWidget(Label13);
    single->addWidget(DBEdit9);
    single->addStretch(1);
    row->addWidget(PanelValorNacional);

    GroupBox1 = new ui::GroupBox(QStringLiteral("GroupBox1"), parent, QStringLiteral("Valor"));
    auto* foreign = new QGridLayout(GroupBox1);
    // Sets a caption above its edit. The edit arrives ready made as a QWidget because the date
    // control has another type than the rest.
    const auto field = [&](ui::Label*& label, const char* labelName, const char* caption, QWidget* edit, int column) {
        label = new ui::Label(QString::fromLatin1(labelName), GroupBox1, u(caption));
        foreign->addWidget(label, 0, column);
        foreign->addWidget(edit, 1, column);
    };
    // These are created in the order of their columns, which is Qt's default focus order; the
    // constructor's explicit tab order ends at DBEdit8.
    DBEdit5 = new ui::DBEdit(QStringLiteral("DBEdit5"), GroupBox1);
    DBEdit5->bind(item, QStringLiteral("Valor"));
    DBEdit6 = new ui::DBEdit(QStringLiteral("DBEdit6"), GroupBox1);
    DBEdit6->bind(item, QStringLiteral("Moeda Estrangeira"));
    cxDBDateEdit1 = new ui::DBDateEdit(QStringLiteral("cxDBDateEdit1"), GroupBox1);
    cxDBDateEdit1->bind(item, u("Data Câmbio"));
    DBEdit7 = new ui::DBEdit(QStringLiteral("DBEdit7"), GroupBox1);
    DBEdit7->bind(item, u("Valor Câmbio"));
    field(Label7, "Label7", "Moeda Nacional", DBEdit5, 0);
    field(Label8, "Label8", "Moeda Estrangeira", DBEdit6, 1);
    field(Label9, "Label9", "Data Câmbio", cxDBDateEdit1, 2);
    field(Label10, "Label10", "Valor Câmbio", DBEdit7, 3);
    row->addWidget(GroupBox1, 1);
    // The window starts with the national display; a hidden widget takes no room in the layout.
    GroupBox1->hide();
}

// Makes a query owned by the window, registers it under its name and gives it its statement. It is
// not opened, so parameters can still be set.
data::Query* TCF_ItemLancamento::makeQuery(const QString& queryName, const QStringList& statement)
{
    auto* q = new data::Query(this);
    q->setObjectName(queryName);
    ui::registerComponent(q, queryName, QStringLiteral("TQuery"));
    q->setDatabaseName(QStringLiteral("Data_Base"));
    q->setSql(statement);
    return q;
}
