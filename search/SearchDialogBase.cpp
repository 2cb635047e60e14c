/*
 * Builds the common window of the word searches and turns its panel into a condition on the query.
 * The constructor creates the controls, the query and its data source and wires the menus, OK and
 * Cancel; the derived dialog adds its grid and implements the search. That search needs a
 * statement with the marker lines in place, calls writeCondition and opens the query, after which
 * holdsSingleRow can decide on accepting at once. OK and Cancel only set the modal result, which
 * the code behind showModal evaluates.
 */
#include "SearchDialogBase.h"

#include <data/DataSource.h>
#include <data/Query.h>
#include <ui/BusyCursor.h>
#include <ui/DataTableView.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

SearchDialogBase::SearchDialogBase(QWidget* owner, const QString& name, const QStringList& operators)
    : ui::Form(owner, name)
{
    setCaption(QStringLiteral("Pesquisa "));
    setBorderStyle(ui::BorderStyle::Sizeable, false, true);
    setClientSize(620, 420);

    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(6, 6, 6, 6);

    // The panel's tab order is the order of creation: the two lists, the text, the case modes.
    Panel1 = new ui::Panel(QStringLiteral("Panel1"), this);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    ComboBox1 = new ui::ComboBox(QStringLiteral("ComboBox1"), Panel1);
    ComboBox1->setMinimumWidth(140);
    ComboBox2 = new ui::ComboBox(QStringLiteral("ComboBox2"), Panel1);
    ComboBox2->addItems(operators);
    Word_Search = new ui::Edit(QStringLiteral("Word_Search"), Panel1);
    RadioMaiuscula = new ui::RadioButton(QStringLiteral("RadioMaiuscula"), Panel1, QStringLiteral("&Maiúsculas"));
    RadioMinuscula = new ui::RadioButton(QStringLiteral("RadioMinuscula"), Panel1, QStringLiteral("Mi&núsculas"));
    RadioIdentico = new ui::RadioButton(QStringLiteral("RadioIdentico"), Panel1, QStringLiteral("&Idêntico"));
    RadioMaiuscula->setChecked(true);
    panelLayout->addWidget(ComboBox1);
    panelLayout->addWidget(ComboBox2);
    panelLayout->addWidget(Word_Search, 1);
    panelLayout->addWidget(RadioMaiuscula);
    panelLayout->addWidget(RadioMinuscula);
    panelLayout->addWidget(RadioIdentico);
    body_->addWidget(Panel1);

    // Has to exist before the first addButton call, which puts the dialog's own buttons into it.
    buttons_ = new QHBoxLayout;
    buttons_->addStretch(1);
    B_OK = addButton(this, QStringLiteral("B_OK"), QStringLiteral("&OK"));
    B_Cancela = addButton(this, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    body_->addLayout(buttons_);

    PopupMenu1 = new ui::PopupMenu(QStringLiteral("PopupMenu1"), this);
    Localizar1 = PopupMenu1->addItem(QStringLiteral("Localizar1"), QStringLiteral("&Localizar"), QKeySequence(Qt::Key_F3));
    N1 = PopupMenu1->addItem(QStringLiteral("N1"), QStringLiteral("-"));
    OK1 = PopupMenu1->addItem(QStringLiteral("OK1"), QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    Cancela1 = PopupMenu1->addItem(QStringLiteral("Cancela1"), QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape));
    setPopupMenu(PopupMenu1);
    PopupMenu2 = new ui::PopupMenu(QStringLiteral("PopupMenu2"), this);
    Localizar2 = PopupMenu2->addItem(QStringLiteral("Localizar2"), QStringLiteral("Localizar"), QKeySequence(Qt::Key_Return));

    Query = new data::Query(this);
    ui::registerComponent(Query, QStringLiteral("Query"), QStringLiteral("TQuery"));
    Query->setDatabaseName(QStringLiteral("Data_Base"));
    DataSource1 = new data::DataSource(this);
    ui::registerComponent(DataSource1, QStringLiteral("DataSource1"), QStringLiteral("TDataSource"));
    DataSource1->setAutoEdit(false);
    DataSource1->setDataSet(Query);

    B_OK->onClick = [this](QObject* s) { B_OKClick(s); };
    B_Cancela->onClick = [this](QObject* s) { B_CancelaClick(s); };
    // The search is virtual and is looked up at the click, so this reaches the derived dialog
    // although it is wired in the base constructor.
    Localizar1->onClick = [this](QObject* s) { B_LocalizaClick(s); };
    OK1->onClick = [this](QObject* s) { B_OKClick(s); };
    Cancela1->onClick = [this](QObject* s) { B_CancelaClick(s); };
}

ui::SpeedButton* SearchDialogBase::addButton(QWidget* parent, const QString& name, const QString& caption,
                                             const QString& hint)
{
    // Plain push-button look: raised, caption only.
    auto* b = new ui::SpeedButton(name, parent, caption, hint);
    b->setAutoRaise(false);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(84, 26);
    // Only buttons placed directly on the dialog join the button row; for another parent, such as
    // a panel, the caller adds the button to its own layout.
    if (parent == this)
        buttons_->addWidget(b);
    return b;
}

ui::SpeedButton* SearchDialogBase::addLocalizaButton()
{
    auto* b = addButton(this, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                        QStringLiteral("Localiza um registro"));
    // addButton has appended the button at the end of the row; inserting it again moves it in
    // front of the stretch, to the start.
    buttons_->insertWidget(0, b);
    const auto follow = [this, b] { b->setEnabled(!Word_Search->text().isEmpty()); };
    follow();
    Word_Search->onChange = [follow](QObject*) { follow(); };
    return b;
}

void SearchDialogBase::B_OKClick(QObject*)
{
    setModalResult(ui::mrOk);
}

void SearchDialogBase::B_CancelaClick(QObject*)
{
    setModalResult(ui::mrCancel);
}

search::CaseMode SearchDialogBase::caseMode() const
{
    if (RadioMinuscula->isChecked())
        return search::CaseMode::Lower;
    if (RadioIdentico->isChecked())
        return search::CaseMode::Identical;
    return search::CaseMode::Upper;
}

// Steps once past the first row: with one row the query is then at its end, with two it stands on
// the second and is not. An empty result is sorted out first, as it would be at its end too. The
// query's cursor moves although the method is const.
bool SearchDialogBase::holdsSingleRow() const
{
    if (Query->isEmpty())
        return false;
    Query->first();
    Query->next();
    const bool single = Query->eof();
    Query->first();
    return single;
}

// NOME, "Contendo", silva and upper case give the line WHERE Upper(NOME) LIKE :PESQUISA_VALOR,
// with the name quoted and %SILVA% bound. Predicado comes before any change, so an unknown
// operator throws while the statement is still untouched.
void SearchDialogBase::writeCondition(const QStringList& trailing)
{
    const search::CaseMode mode = caseMode();
    const search::Comparison c = search::Predicado(ComboBox2->currentText(), search::caseText(mode, Word_Search->text()));
    QStringList lines = Query->sql();
    search::replaceCondition(lines, QStringLiteral("WHERE ") + search::columnExpression(mode, ComboBox1->currentText())
                                        + QLatin1Char(' ') + c.text);
    lines << trailing;
    Query->setSql(lines);
    // The parameter belongs to the new statement, so it is bound only after setSql.
    Query->paramByName(search::searchParameter()).setText(c.pattern);
}

void SearchDialogBase::fillColumnList(const QStringList& names, int defaultField)
{
    ComboBox1->clear();
    ComboBox1->addItems(names);
    ComboBox1->setCurrentIndex(defaultField >= 1 && defaultField <= names.size() ? defaultField - 1 : -1);
}

// The number counts in the list given to the constructor: 3 is "Contendo" in operatorEntries but
// "Finalizado" in olderOperatorEntries. A number out of range selects nothing, and a search
// without a choice then throws in Predicado.
void SearchDialogBase::selectOperator(int defaultOperator)
{
    ComboBox2->setCurrentIndex(defaultOperator >= 1 && defaultOperator <= ComboBox2->count() ? defaultOperator - 1 : -1);
}

void SearchDialogBase::searchAndFocus(QWidget* grid)
{
    B_LocalizaClick(Localizar2);
    grid->setFocus(Qt::OtherFocusReason);
}

// Replaces everything from the ORDER BY marker on, so the condition before it stays but trailing
// lines appended by writeCondition do not. A column without a field changes nothing.
void SearchDialogBase::orderByColumn(ui::DataTableView* grid, int column)
{
    ui::BusyCursor busy;
    data::Field* field = grid->dataModel()->field(column);
    if (!field)
        return;
    QStringList lines = Query->sql();
    search::replaceOrdering(lines, field->name());
    Query->setSql(lines);
    Query->open();
}
