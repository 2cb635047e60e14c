#pragma once

#include "C_Lancamento.h"

#include <ui/BusyCursor.h>

#include <QPointer>

#include <memory>

class ItemEditorLink;
namespace ui {
struct CellDraw;
}
class TF_LancamentoDetalhe;

// The journal browser: a company, a branch and a period chosen above, the entries of the
// period, the items of the focused entry and the period's totals. It owns every dataset of the
// journal screens; the header editor it creates and the item editors that one opens work on
// this browser's datasets, and the defaults of new records and the checks of items run here,
// whichever editor caused them.
class TF_Lancamento : public TCF_Lancamento {
    Q_OBJECT
public:
    explicit TF_Lancamento(QWidget* owner);
    ~TF_Lancamento() override;

    // The user's right to alter entries of other origins (not 0: may, except origin 99).
    int permite_alterar = 0;
    // 1: the unified chart's rules apply to items.
    int plano_contas_unificado = 0;

    // This browser's header editor, created with it and released with it.
    TF_LancamentoDetalhe* F_LancamentoDetalhe = nullptr;
    // The item editor open on this browser's items, or none.
    ItemEditorLink* F_ItemLancamento = nullptr;

    void ativa_filiais();

    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void FormDestroy(QObject* Sender) override;
    void FormKeyPress(QObject* Sender, QChar& Key) override;

    void B_NovoClick(QObject* Sender);
    void B_AlteraClick(QObject* Sender) override;
    void B_ExcluiClick(QObject* Sender) override;
    void B_LocalizaClick(QObject* Sender) override;
    void B_DuplicaClick(QObject* Sender);
    void B_EstornaClick(QObject* Sender);
    void Duplica1Click(QObject* Sender);
    void Estorna1Click(QObject* Sender);
    void Importa1Click(QObject* Sender);

    void DBLookupComboBox1CloseUp(QObject* Sender);
    void DBLookupComboBox1Exit(QObject* Sender);
    void cxGrid1DBTVLancamentoFocusedRecordChanged(QObject* Sender);
    void cxGrid1DBTVLancamentoCellDblClick(QObject* Sender);
    void DBGrid2DblClick(QObject* Sender);
    void DBGrid2DrawColumnCell(QObject* Sender, ui::CellDraw& Cell);

    void MainTableAfterInsert(data::Query& DataSet);
    void MainTableBeforePost(data::Query& DataSet);
    void MainTableAfterPost(data::Query& DataSet) override;
    void MainTableAfterOpen(data::Query& DataSet) override;
    void MainTableAfterDelete(data::Query& DataSet) override;
    void Q_LancamentoAfterInsert(data::Query& DataSet);
    void Q_LancamentoBeforePost(data::Query& DataSet);
    void Q_LancamentoAfterDelete(data::Query& DataSet);
    void Q_LancamentoAfterOpen(data::Query& DataSet);
    void Q_DiferencaAfterOpen(data::Query& DataSet);

private:
    bool EmpresaColigada(double codigoEmpresa) const;
    bool outraEmpresa();
    // The origin rule of the alter and delete commands for the focused entry.
    void aplicaOrigem();
    // The period totals read now, or after the entries' first screen (concluiTotais).
    void leTotais(bool bindBranch);
    void bindTotais(bool bindBranch);
    void concluiTotais();
    void propoeContrapartida(data::Query& item);
    // Duplicar and Estornar: by the insert right, on a listed entry.
    bool podeCopiar() const;
    void ativaCopias();
    // Lists the entry, moving the period to its day when it falls outside; whether it is listed.
    bool mostraLancamento(double chave, const QDate& dia);
    double empresaSelecionada() const;
    QDateTime inicio() const;
    QDateTime fim() const;

    // While a search's totals are still to be read: the hourglass they keep up.
    std::unique_ptr<ui::BusyCursor> totaisPendentes_;
};
