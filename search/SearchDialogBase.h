#pragma once

#include "SearchStatement.h"

#include <ui/Controls.h>
#include <ui/Form.h>
#include <ui/Menu.h>

#include <QStringList>

class QHBoxLayout;
class QVBoxLayout;

namespace data {
class DataSource;
class Query;
}
namespace ui {
class DataTableView;
}

// What the word-search dialogs share: the search panel (column list, operator list, search
// text, case modes), the OK and Cancel buttons, the dialog's query on the shared connection,
// the window menu ("&Localizar" F3, "OK" Enter, "Cancela" Esc) and the search text's menu
// ("Localizar" Enter). The derived dialog adds its grid and its search button.
class SearchDialogBase : public ui::Form {
    Q_OBJECT
public:
    ui::Panel* Panel1;
    ui::ComboBox* ComboBox1; // search column
    ui::ComboBox* ComboBox2; // operator
    ui::Edit* Word_Search;
    ui::RadioButton* RadioMaiuscula;
    ui::RadioButton* RadioMinuscula;
    ui::RadioButton* RadioIdentico;
    ui::SpeedButton* B_OK;
    ui::SpeedButton* B_Cancela;
    ui::PopupMenu* PopupMenu1;
    ui::MenuItem* Localizar1;
    ui::MenuItem* N1;
    ui::MenuItem* OK1;
    ui::MenuItem* Cancela1;
    ui::PopupMenu* PopupMenu2;
    ui::MenuItem* Localizar2;
    data::Query* Query;
    data::DataSource* DataSource1;

    // The style of the current call: 1 for pgWordSearch, 0 for pgSingle.
    int Tag = 0;

    // The search run by the search button and the "Localizar" commands.
    virtual void B_LocalizaClick(QObject* sender) = 0;
    void B_OKClick(QObject* sender);
    void B_CancelaClick(QObject* sender);

    search::CaseMode caseMode() const;

protected:
    SearchDialogBase(QWidget* owner, const QString& name, const QStringList& operators);

    // Where the derived dialog puts its grid (between the panel and the buttons) and buttons.
    QVBoxLayout* body() const { return body_; }
    QHBoxLayout* buttonRow() const { return buttons_; }
    ui::SpeedButton* addButton(QWidget* parent, const QString& name, const QString& caption,
                               const QString& hint = QString());
    // The "&Localizar" button, first of the row: enabled only while the search text is not
    // empty. The "&Localizar" command (F3) and Enter in the search text still search for an
    // empty text.
    ui::SpeedButton* addLocalizaButton();

    // Steps shared by every word search: the condition between the markers of the query's
    // statement is replaced by one on the selected column, with the selected operator and the
    // search text in the chosen case mode, and the text is bound as a parameter. `trailing`
    // lines go at the end (the active filter of the multiple-selection dialog). Leaves the
    // query closed.
    void writeCondition(const QStringList& trailing = QStringList());
    // Whether the open query holds exactly one row, looking at no more than two; the cursor is
    // left on the first row.
    bool holdsSingleRow() const;
    // Fills the column list with these names and selects the 1-based default column.
    void fillColumnList(const QStringList& names, int defaultField);
    void selectOperator(int defaultOperator);
    // Sorts ascending by the field shown in a column of the grid, keeping the condition.
    void orderByColumn(ui::DataTableView* grid, int column);
    // Enter in the search text: search, then the grid takes the focus.
    void searchAndFocus(QWidget* grid);

private:
    QVBoxLayout* body_;
    QHBoxLayout* buttons_;
};
