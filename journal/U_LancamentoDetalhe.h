#pragma once

#include "C_LancamentoDetalhe.h"

namespace ui {
struct CellDraw;
}

// The entry header editor: edits the header of the browser's current entry and, through the
// item editor or the double-entry dialog, its items. It holds no data of its own; the browser
// creates it once and reuses it for every entry, so what a show does not set again carries over.
class TF_LancamentoDetalhe : public TCF_LancamentoDetalhe {
    Q_OBJECT
public:
    explicit TF_LancamentoDetalhe(TF_Lancamento* browser);

    void FormShow(QObject* sender) override;
    void FormClose(QObject* sender, ui::CloseAction& action) override;
    void SpeedButton8Click(QObject* sender);
    void DBEdit20KeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);
    void DBEdit20Exit(QObject* sender);
    void DBEdit1Exit(QObject* sender);
    void SpeedButton1Click(QObject* sender);
    void SpeedButton2Click(QObject* sender);
    void SpeedButton3Click(QObject* sender);
    void b_PartidaDobradaClick(QObject* sender);
    void PartidaDobrada1Click(QObject* sender);
    void PartidaDobrada2Click(QObject* sender);
    void Adiciona1Click(QObject* sender);
    void Modifica1Click(QObject* sender);
    void Exclui1Click(QObject* sender);
    void DBGrid1DblClick(QObject* sender);
    void DBGrid1DrawColumnCell(QObject* sender, ui::CellDraw& cell);

private:
    void HabilitaBotoesOrigem(double origem);
    // Whether this call may change the entry and its items (by its origin, the user's right
    // and the mode).
    bool podeAlterar() const;
    // The header saved when it is new, then in editing: items need a stored entry.
    void headerIntoEditing();
    void abrePartidaDobrada();
    bool headerEditing() const;
};
