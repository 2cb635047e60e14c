/*
 * Lets the user build a filter as a list of criteria and reopens a query with it. Filtro puts the
 * query's field names into the panels, saves its parameter values and shows the dialog. On OK,
 * apply reads the rows, has criteria::clauseLines write the clause, tries the new text on QryTeste
 * and then hands it to the query. The query keeps its old text until that trial succeeds, and ok_
 * turns true only once it has reopened. ParametersValues carries the values over to both texts,
 * matched by position. Meanwhile the operator and value handlers clear or lock the values that a
 * row's operator does not use.
 */
#include "C_FiltroGlobal2.h"

#include "CriteriaClause.h"
#include "CriteriaTable.h"
#include "EnterKey.h"
#include "QueryMarkers.h"

#include <data/DataSource.h>
#include <data/DatabaseError.h>
#include <data/Query.h>
#include <data/UpdateSql.h>
#include <ui/DBComboBox.h>
#include <ui/DBCtrlGrid.h>
#include <ui/DBNavigator.h>
#include <ui/DataControls.h>
#include <ui/MessageBox.h>
#include <ui/ModalResult.h>

#include <QScopeGuard>

namespace {

const int kPanels = 8;
// A field 22 high at top 3 leaves 4 pixels below it in a panel of 29. Eight panels and 4 spare
// pixels make the grid 236 high.
const int kPanelHeight = 29;

// Reads the current row, not a control. The column is selected as a literal of fifteen blanks, so
// the word is trimmed before it is compared with the plain operator names.
QString operatorOf(const data::Query& criterio)
{
    return criterio.fieldByName(QStringLiteral("operador")).asText().trimmed();
}

// Value fields that take no typing show the "no" cursor, the others the text cursor.
void setTyping(QObject* edit, bool allowed)
{
    auto* e = qobject_cast<ui::DBEdit*>(edit);
    if (!e)
        return;
    e->setReadOnly(!allowed);
    e->setCursor(allowed ? Qt::IBeamCursor : Qt::ForbiddenCursor);
}

} // namespace

TF_FiltroGlobal2::TF_FiltroGlobal2(QWidget* owner)
    : TF_Global_Form5(owner, QStringLiteral("F_FiltroGlobal2"))
{
    setCaption(QStringLiteral("Filtro"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setClientSize(602, 309);

    B_OK = ToolBar1->addButton(QStringLiteral("B_OK"), QStringLiteral("&OK"));
    B_Cancela = ToolBar1->addButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    for (ui::SpeedButton* b : {B_OK, B_Cancela})
        b->setFixedWidth(76);

    QWidget* area = clientArea();
    Label1 = new ui::Label(QStringLiteral("Label1"), area, QString::fromUtf8("Critério de Seleção"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->move(8, 4);
    Label2 = new ui::Label(QStringLiteral("Label2"), area, QStringLiteral("Campo"));
    // The column captions start four pixels inside the fields they head: 60 over 56, 264 over 260
    // and 384 over 380.
    Label2->move(60, 20);
    Label3 = new ui::Label(QStringLiteral("Label3"), area, QStringLiteral("Operador"));
    Label3->move(264, 20);
    Label4 = new ui::Label(QStringLiteral("Label4"), area, QStringLiteral("Valor"));
    Label4->move(384, 20);

    criterio_ = new data::Query(this);
    criterio_->setObjectName(QStringLiteral("Q_Criterio"));
    ui::registerComponent(criterio_, QStringLiteral("Q_Criterio"), QStringLiteral("TQuery"));
    Upd_Criterio = new data::UpdateSql(this);
    ui::registerComponent(Upd_Criterio, QStringLiteral("Upd_Criterio"), QStringLiteral("TUpdateSQL"));
    // The five columns that the panels bind to come from the text set here, so this must precede
    // the first opening of the query.
    criteria::setUp(*criterio_, *Upd_Criterio);
    DS_Criterio = new data::DataSource(this);
    ui::registerComponent(DS_Criterio, QStringLiteral("DS_Criterio"), QStringLiteral("TDataSource"));
    DS_Criterio->setDataSet(criterio_);
    QryTeste = new data::Query(this);
    QryTeste->setObjectName(QStringLiteral("QryTeste"));
    ui::registerComponent(QryTeste, QStringLiteral("QryTeste"), QStringLiteral("TQuery"));
    QryTeste->setDatabaseName(QStringLiteral("Data_Base"));

    DBNavigator1 = new ui::DBNavigator(QStringLiteral("DBNavigator1"), area);
    DBNavigator1->setDataSource(DS_Criterio);
    DBNavigator1->setVisibleButtons({ui::NavigateButton::Insert, ui::NavigateButton::Delete});
    DBNavigator1->setConfirmDelete(false);
    DBNavigator1->setGeometry(540, 11, 50, 24);

    DBCtrlGrid1 = new ui::DBCtrlGrid(QStringLiteral("DBCtrlGrid1"), area, kPanels);
    DBCtrlGrid1->setDataSource(DS_Criterio);
    DBCtrlGrid1->setGeometry(0, 36, 602, kPanels * kPanelHeight + 4);
    buildPanels();

    B_OK->onClick = [this](QObject* s) { B_OK1Click(s); };
    B_Cancela->onClick = [this](QObject* s) { B_Cancela1Click(s); };
    criterio_->afterInsert = [this](data::Query& q) { Q_CriterioAfterInsert(q); };
    // The window sees Esc and Enter before the focused list or value field does.
    setKeyPreview(true);
    onKeyPress = [this](QObject* s, QChar& k) { FormKeyPress(s, k); };
    // Comes last, when the controls and handlers are in place. Callers therefore do not call
    // create() themselves, and a derived class would find the window created before its own
    // constructor body runs.
    create();
}

// Hands the grid one factory per control, to be called with the panel that receives it. The
// factories capture by value, including the local helpers list and edit, so they stay valid after
// this method returns. Columns are 4 pixels apart: the field list covers 56 to 256 and the
// operator list starts at 260.
void TF_FiltroGlobal2::buildPanels()
{
    // From the left: connector, field, operator, value 1, value 2, each bound to its column.
    const auto list = [this](const QString& field, const QStringList& items) {
        return [this, field, items](const QString& name, QWidget* panel) -> QWidget* {
            auto* l = new ui::DBComboBox(name, panel);
            l->setItems(items);
            l->bind(DS_Criterio, field);
            return l;
        };
    };
    const auto edit = [this](const QString& field) {
        return [this, field](const QString& name, QWidget* panel) -> ui::DBEdit* {
            auto* e = new ui::DBEdit(name, panel);
            e->bind(DS_Criterio, field);
            return e;
        };
    };
    // The field list is as wide as the longest column title of the journal's grids, so that a
    // chosen field shows whole.
    DBCtrlGrid1->setPanelTemplate({
        {QStringLiteral("DBComboBox3"), QRect(4, 3, 48, 22),
         list(QStringLiteral("conector"), {QStringLiteral("E"), QStringLiteral("OU")})},
        {QStringLiteral("DBComboBox1"), QRect(56, 3, 200, 22), list(QStringLiteral("campo"), {})},
        {QStringLiteral("DBComboBox2"), QRect(260, 3, 116, 22),
         [this, list](const QString& name, QWidget* panel) {
             // The cast holds because the factory made by list creates nothing but a DBComboBox,
             // though it returns it as a QWidget.
             auto* l = static_cast<ui::DBComboBox*>(
                 list(QStringLiteral("operador"), criteria::operatorWords())(name, panel));
             l->onChange = [this](QObject* s) { DBComboBox2Change(s); };
             return l;
         }},
        {QStringLiteral("DBEdit1"), QRect(380, 3, 100, 22),
         [this, edit](const QString& name, QWidget* panel) {
             ui::DBEdit* e = edit(QStringLiteral("valor1"))(name, panel);
             e->onClick = [this](QObject* s) { DBEdit1Click(s); };
             return e;
         }},
        {QStringLiteral("DBEdit2"), QRect(484, 3, 100, 22),
         [this, edit](const QString& name, QWidget* panel) {
             ui::DBEdit* e = edit(QStringLiteral("valor2"))(name, panel);
             // A new row starts with IGUAL, which takes one value, so the second value looks
             // locked from the start. Entering the field by keyboard must run the same check as a
             // click, hence onEnter below.
             e->setCursor(Qt::ForbiddenCursor);
             e->onClick = [this](QObject* s) { DBEdit2Click(s); };
             e->onDblClick = [this](QObject* s) { DBEdit2Click(s); };
             e->onEnter = [this](QObject* s) { DBEdit2Click(s); };
             return e;
         }},
    });
}

void TF_FiltroGlobal2::Filtro(data::Query& MTable)
{
    const QStringList fields = MTable.fieldNames();
    // Each panel has its own field list, and the template leaves them empty because the names
    // depend on the query being filtered.
    for (QWidget* w : DBCtrlGrid1->controls(QStringLiteral("DBComboBox1")))
        static_cast<ui::DBComboBox*>(w)->setItems(fields);
    CampoDefault = fields.isEmpty() ? QString() : fields.first();
    ParametersValues.clear();
    // Saved before the text is replaced, since the trial query and the new text both take their
    // values from here.
    for (const data::Param& p : MTable.params())
        ParametersValues.push_back(p.value());

    // A list that is already open keeps the rows the caller put in it; reopening would start from
    // an empty one.
    if (!criterio_->isActive())
        criterio_->open();
    criterio_->first();
    // Reset for every run, so that a cancelled or failed one does not report the success of an
    // earlier one.
    ok_ = false;
    if (showModal() != ui::mrOk)
        return;
    apply(MTable);
}

void TF_FiltroGlobal2::apply(data::Query& MTable)
{
    // Going to the first row posts the row still being edited.
    criterio_->first();
    // Works on a local copy. The ordering is taken out because the WHERE clause must stand before
    // it; it is put back after the clause at the end.
    QStringList lines = MTable.sql();
    const QStringList ordering = markers::takeOrdering(lines);

    std::vector<criteria::Criterion> rows;
    for (; !criterio_->eof(); criterio_->next()) {
        const auto text = [this](const char* column) {
            return criterio_->fieldByName(QLatin1String(column)).asText();
        };
        rows.push_back({text("conector"), text("campo"), text("operador"), text("valor1"), text("valor2")});
    }
    criterio_->first();

    // Three outcomes are kept apart: no value means a row could not be written, an empty list
    // means there are no criteria, and anything else is the clause.
    std::optional<QStringList> clause;
    try {
        clause = criteria::clauseLines(rows, MTable);
    } catch (const criteria::InvalidDate&) {
        ui::messageBox(QString::fromUtf8("Data Inválida!\n\rFormato válido : DD/MM/AAAA"), ui::MsgIcon::Error);
        // Leaves Filtro by exception, with the main query unchanged and ok_ still false.
        throw data::Abort();
    }

    // Drops the saved values on every way out from here on, including an exception from the final
    // open.
    const auto forget = qScopeGuard([this] { ParametersValues.clear(); });
    // Without criteria nothing is added, so the main query reopens unfiltered. A single row with
    // IGUAL and Ana on a text field adds the marker, the WHERE line and a line ending in = 'Ana'.
    if (clause && !clause->isEmpty())
        lines << markers::whereMarker() << QStringLiteral("WHERE ") << *clause;

    bool proven = false;
    if (clause) {
        // The extra condition lets the test select nothing: proving costs little more than a parse.
        QryTeste->setConnection(&MTable.connection());
        const QString nothing = rows.empty() ? QStringLiteral("WHERE 1 = 0") : QStringLiteral("AND 1 = 0");
        QryTeste->setSql(lines + QStringList{nothing});
        restoreParameters(*QryTeste);
        proven = TestaCriterio(*QryTeste);
    }
    // Covers both a clause that could not be written and a text that did not open. The main query
    // keeps its text.
    if (!proven) {
        ui::messageBox(QString::fromUtf8("Erro no Critério de Seleção!"), ui::MsgIcon::Error);
        return;
    }
    MTable.setSql(lines + ordering);
    // Must follow setSql, because the values belong in the parameters of the new text.
    restoreParameters(MTable);
    MTable.open();
    ok_ = true;
}

void TF_FiltroGlobal2::restoreParameters(data::Query& query) const
{
    // The counts may differ, so the smaller one bounds the loop: with three saved values and two
    // parameters, the first two are set and the third is ignored.
    const int n = std::min(query.params().count(), static_cast<int>(ParametersValues.size()));
    for (int i = 0; i < n; ++i)
        query.params().at(i).setValue(ParametersValues[static_cast<std::size_t>(i)]);
}

bool TF_FiltroGlobal2::TestaCriterio(data::Query& teste)
{
    // Only whether the text opens matters: the server's reason is not shown.
    try {
        teste.open();
    } catch (const std::exception&) {
    }
    // Read before close(), which would make the answer false in every case.
    const bool opened = teste.isActive();
    teste.close();
    return opened;
}

void TF_FiltroGlobal2::B_OK1Click(QObject*)
{
    // Only ends the dialog. The clause is built after showModal returns, so an error message
    // appears once the dialog has ended.
    setModalResult(ui::mrOk);
}

void TF_FiltroGlobal2::B_Cancela1Click(QObject*)
{
    setModalResult(ui::mrCancel);
}

// Gives a new row values that clauseLines can read: E as connector, which the first row ignores,
// and IGUAL as operator. The default field is filled in only when the current panel's list has no
// selection.
void TF_FiltroGlobal2::Q_CriterioAfterInsert(data::Query& DataSet)
{
    DataSet.fieldByName(QStringLiteral("conector")).setValue(QStringLiteral("E"));
    DataSet.fieldByName(QStringLiteral("operador")).setValue(QStringLiteral("IGUAL"));
    const auto* fieldList = dynamic_cast<ui::DBComboBox*>(DBCtrlGrid1->currentControl(QStringLiteral("DBComboBox1")));
    if (!fieldList || fieldList->itemIndex() < 0)
        DataSet.fieldByName(QStringLiteral("campo")).setValue(CampoDefault);
}

// Clears what the new operator does not use. NULO empties both values, since it also differs from
// ENTRE; ENTRE keeps both; the others keep only the first.
void TF_FiltroGlobal2::DBComboBox2Change(QObject*)
{
    const QString op = operatorOf(*criterio_);
    if (op == QLatin1String("NULO"))
        criterio_->fieldByName(QStringLiteral("valor1")).clear();
    if (op != QLatin1String("ENTRE"))
        criterio_->fieldByName(QStringLiteral("valor2")).clear();
}

void TF_FiltroGlobal2::DBEdit1Click(QObject* Sender)
{
    setTyping(Sender, operatorOf(*criterio_) != QLatin1String("NULO"));
}

void TF_FiltroGlobal2::DBEdit2Click(QObject* Sender)
{
    setTyping(Sender, operatorOf(*criterio_) == QLatin1String("ENTRE"));
}

void TF_FiltroGlobal2::FormKeyPress(QObject*, QChar& Key)
{
    dialogKeyPress(*this, *B_Cancela, Key);
}
