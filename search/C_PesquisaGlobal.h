#pragma once

#include <data/Value.h>
#include <ui/Controls.h>
#include <ui/Form.h>
#include <ui/Menu.h>

#include <QPointer>

#include <vector>

namespace data {
class DataSource;
class Query;
}
namespace ui {
class DBGrid;
}

// The oldest search dialog. The caller writes the statement of Query itself, with the
// parameter WordSearch wherever the search text is to be compared, sets ResultField and
// WordSearch, and calls Open. Every column of the accepted row can be read back with
// GetResults. A title click sorts by that column, ascending and descending in turn.
class TF_PesquisaGlobal : public ui::Form {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* owner);

    ui::Panel* Panel1;
    ui::Label* Label1;
    ui::Edit* Word_Search;
    ui::RadioButton* RadioConteudo;
    ui::RadioButton* RadioIniciado;
    ui::RadioButton* RadioFinalizado;
    ui::SpeedButton* B_Pesquisa;
    ui::DBGrid* DBGrid1;
    ui::SpeedButton* B_OK;
    ui::SpeedButton* B_Cancela;
    ui::PopupMenu* PopupMenu1; // the grid's: "&Pesquisar" F3, "OK" Enter, "Cancela" Esc
    ui::MenuItem* Pesquisar1;
    ui::MenuItem* N1;
    ui::MenuItem* OK1;
    ui::MenuItem* Cancela1;
    ui::PopupMenu* PopupMenu2; // the panel's: "&Localizar" Enter
    ui::MenuItem* Localizar1;
    data::Query* Query;
    data::DataSource* DataSource1;

    // 1-based column whose value Open returns.
    int ResultField = 1;
    // Whether the search panel is offered (the statement then holds the parameter WordSearch).
    bool WordSearch = false;

    // Shows the dialog modally. On OK returns the value of column ResultField of the current
    // row and keeps every value of that row for GetResults; otherwise null. Closes the query.
    data::Value Open();
    // The value of column `index` (1-based) of the row accepted by the last Open ended with OK.
    data::Value GetResults(int index) const;

    void B_PesquisaClick(QObject* sender);
    void Localizar1Click(QObject* sender);
    void B_OKClick(QObject* sender);
    void B_CancelaClick(QObject* sender);
    void DBGrid1TitleClick(QObject* sender, int column);
    void FormShow(QObject* sender);

    // Sorts the grid's query by a column: ascending, or descending when it was ordered
    // ascending by that column; the caller's ordering is replaced. A statement that fails
    // afterwards is put back after the message "Erro no filtro!".
    void OrdenaPorColuna(ui::DBGrid* grid, int column);

private:
    std::vector<data::Value> Results;
};

extern QPointer<TF_PesquisaGlobal> F_PesquisaGlobal;
