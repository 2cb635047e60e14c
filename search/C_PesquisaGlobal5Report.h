#pragma once

#include "SearchDialogBase.h"

#include <data/Value.h>

#include <QPointer>
#include <QStringList>

#include <optional>

namespace data {
class UpdateSql;
}
namespace ui {
class Grid;
class GridTableView;
struct CellDraw;
}

// What the caller of the multiple-selection search fills before each Open; Open resets it.
struct TParametrosPesquisa {
    QString Sql;                      // first column SEL (0) with multiple selection; active flag last
    data::Value ResultField = 1;      // 1-based, the selection column not counted
    data::Value DefaultField = 2;     // 1-based position in the search-column list
    data::Value DefaultOperator = 3;  // "Contendo"
    QString nomeCampoAtivo;           // active-flag column, in capitals; empty for none
    pgStyle Style = pgWordSearch;     // accepted; the search panel always shows
    bool utilizaMultiplasSelecao = false;
};

// The search that can return several rows: the word search of the journal's search dialog,
// an optional filter on active and inactive rows, and ticks on any number of rows. Ticks live
// in the dialog's own copy of the rows and never reach the database.
class TF_PesquisaGlobal5Report : public SearchDialogBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* owner);

    ui::SpeedButton* B_Localiza;
    ui::SpeedButton* B_Tabela;
    ui::Panel* pnlAtivo;
    ui::CheckBox* chkAtivos;
    ui::CheckBox* chkInativos;
    ui::Grid* cxGrid1;
    ui::GridTableView* cxGrid1DBTableView1;
    ui::Panel* pnlMultiplasSelecao;
    ui::SpeedButton* b_SelecionarTodos;
    ui::SpeedButton* b_DesmarcarTodos;
    ui::SpeedButton* b_InverterSelecao;
    data::UpdateSql* UpdateSQL1;

    TParametrosPesquisa parametrosPesquisa;

    // Lists parametrosPesquisa.Sql. On OK returns the string form of the ResultField value of
    // the ticked rows (of the only row, when the result holds one; of the current row without
    // multiple selection); on cancel no list. A failure of its own steps is shown by the
    // application's error window and gives no list.
    std::optional<QStringList> Open();

    void B_LocalizaClick(QObject* sender) override;
    void FormShow(QObject* sender);
    void FormCloseQuery(QObject* sender, bool& canClose);
    void b_SelecionarTodosClick(QObject* sender);
    void b_DesmarcarTodosClick(QObject* sender);
    void b_InverterSelecaoClick(QObject* sender);
    void cxGrid1DBTableView1DblClick(QObject* sender);
    void cxGrid1DBTableView1CustomDrawCell(QObject* sender, ui::CellDraw& cell);

    // The statement the dialog lists, rebuilt from parametrosPesquisa.Sql (the query closed).
    void MontaConsulta();
    void LimpaParametros();

private:
    enum class Tick { Set, Clear, Invert };
    void tickAll(Tick how);
    QStringList collect();
    bool activeFilterShown() const { return !pnlAtivo->isHidden(); }
    QString activeFlagText(int viewRow);

    bool firstSearch_ = false;
};

extern QPointer<TF_PesquisaGlobal5Report> F_PesquisaGlobal5Report;
