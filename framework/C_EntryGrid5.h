#pragma once

#include <ui/Controls.h>
#include <ui/Form.h>
#include <ui/Menu.h>

#include <QPointer>

namespace data {
class DataSource;
class Query;
class UpdateSql;
}
namespace lang {
class TranslationTable;
}
namespace ui {
class DBGrid;
class GridTableView;
class GridBandedTableView;
}
class FilterBuilder;

// The base of the browse windows: a white toolbar and the window's menu with the commands new,
// alter, delete, find, filter, print and exit; the main query with its data source and update
// object; the saved filter criteria; the user's insert and delete rights and the rule that
// enables the commands; two column-sorting handlers and Enter-key navigation. It has no grid of
// its own: a derived window adds its grid, binds B_Novo and overrides the handlers it needs,
// calling the base handler where it keeps the base behaviour.
//
// Handlers are virtual and bound by name. Make a window with construction followed by
// create(); it shows the rows of MainTable once its statement is set.
class TF_EntryGrid5 : public ui::Form {
    Q_OBJECT
public:
    explicit TF_EntryGrid5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_EntryGrid5"));
    ~TF_EntryGrid5() override;

    // Rights the server denies the user, read at every show. NO_Update is for the edit windows.
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;

    // What the print command lists: the first of the three that a derived window set.
    QPointer<ui::DBGrid> Grid;
    QPointer<ui::GridTableView> cxGridTV;
    QPointer<ui::GridBandedTableView> cxGridBandTV;

    // The filter builder while the filter command runs; none otherwise.
    FilterBuilder* F_FiltroGlobal2 = nullptr;

    ui::Panel* Panel_Top;
    ui::Panel* Panel_ToolBar;
    ui::Panel* Panel_TopToolBar;
    ui::ToolBar* ToolBar1;
    ui::SpeedButton* B_Novo;
    ui::SpeedButton* B_Altera;
    ui::SpeedButton* B_Exclui;
    ui::SpeedButton* B_Localiza;
    ui::SpeedButton* B_Pesquisa_Principal;
    ui::SpeedButton* B_Filtro;
    ui::SpeedButton* B_Print;
    ui::SpeedButton* B_Sair;
    ui::Bevel* Bevel_ToolBar;

    ui::PopupMenu* PopupMenu1;
    ui::MenuItem* Novo1;
    ui::MenuItem* Altera1;
    ui::MenuItem* Exclui1;
    ui::MenuItem* N1;
    ui::MenuItem* Filtro1;
    ui::MenuItem* Imprime1;
    ui::MenuItem* N2;
    ui::MenuItem* Sair1;

    data::Query* MainTable;
    data::DataSource* DS_MainTable;
    data::UpdateSql* UPD_MainTable;
    data::Query* Q_Criterio_Filtro2;
    data::UpdateSql* Upd_Criterio;

    lang::TranslationTable* siLang_F_EntryGrid5;

    // Where a derived window places its controls, below the toolbar.
    QWidget* clientArea() const { return client_; }

    // The command rule: new by the insert right; alter, delete and print by whether MainTable
    // has rows (delete also by the delete right); the menu items follow their buttons.
    void Ativa_Desativa_Botoes();

    virtual void FormCreate(QObject* Sender);
    virtual void FormShow(QObject* Sender);
    virtual void FormClose(QObject* Sender, ui::CloseAction& Action);
    virtual void FormDestroy(QObject* Sender);
    virtual void FormKeyPress(QObject* Sender, QChar& Key);

    virtual void B_AlteraClick(QObject* Sender);
    virtual void B_ExcluiClick(QObject* Sender);
    virtual void B_LocalizaClick(QObject* Sender);
    virtual void B_FiltroClick(QObject* Sender);
    virtual void B_PrintClick(QObject* Sender);
    virtual void B_SairClick(QObject* Sender);

    virtual void Novo1Click(QObject* Sender);
    virtual void Altera1Click(QObject* Sender);
    virtual void Exclui1Click(QObject* Sender);
    virtual void Filtro1Click(QObject* Sender);
    virtual void Imprime1Click(QObject* Sender);
    virtual void Sair1Click(QObject* Sender);

    virtual void MainTableAfterOpen(data::Query& DataSet);
    virtual void MainTableAfterPost(data::Query& DataSet);
    virtual void MainTableAfterDelete(data::Query& DataSet);

    // Sort the query behind a grid by a column, ascending. For derived windows to bind to a
    // classic grid's title click.
    virtual void CliqueTitulo(ui::DBGrid* grid, int Column);
    // Sort the query behind the window's grid table view named like pGrid by the view's focused
    // column, descending when the view shows that column ascending, else ascending. Column is
    // not consulted. For derived windows to bind to a view's header click.
    virtual void CliqueTituloCxGrid(ui::GridTableView* pGrid, int Column);

private:
    void readRights();
    static void sortBy(data::Query& query, const QString& orderLine);

    QWidget* client_;
};
