#pragma once

#include "C_LancamentoDetalhePartidaDobrada.h"

#include <data/Value.h>

#include <QPointer>

#include <cstdint>

// The double-entry dialog: books a debit item and a credit item of one value into the browser's
// current entry in one confirmation. Every lookup is a read; the items are written only by the
// confirmation, by one server block in one transaction, and only when both sides that carry an
// account were written. A side whose account is 0 is not booked, so the dialog also books a
// single debit or credit.
//
// Opening: create it owned by the opener, optionally put a branch into NumFilial and call
// NumFilialExit, show it modally while the browser's current entry is the stored entry, free it.
class TF_LancamentoDetalhePartidaDobrada : public TCF_LancamentoDetalhePartidaDobrada {
    Q_OBJECT
public:
    TF_LancamentoDetalhePartidaDobrada(QWidget* owner, TF_Lancamento* browser);

    // 1: the unified chart's cost-object rules apply; read at every show.
    std::int32_t plano_contas_unificado = 0;

    void FormShow(QObject* sender);
    void SpeedButton2Click(QObject* sender) override;
    void OK1Click(QObject* sender);
    void Cancela1Click(QObject* sender);

    void NumFilialExit(QObject* sender);
    void b_filialClick(QObject* sender);

    // The handlers of one side, bound to the debit's and the credit's controls alike.
    void NumContaExit(LadoPartida& lado);
    void b_ContaClick(LadoPartida& lado);
    void NumObjetoExit(LadoPartida& lado);
    void b_objetoClick(LadoPartida& lado);
    void cxComboOrigemPropertiesChange(LadoPartida& lado);
    void NumCodigoAnaliticoExit(LadoPartida& lado);
    void b_AnaliticoClick(LadoPartida& lado);

    // Applies the account's cost-object rule ("D": debit, anything else credit).
    void verifica_conta_contabil(double conta, const QString& tipo);
    // Unlocks (true) or locks (false) the side's analytic code.
    void MudaStatus(bool Status, const QString& Tipo);

private:
    LadoPartida& lado(const QString& tipo) { return tipo == QLatin1String("D") ? Debito : Credito; }
    data::Value empresa() const;
    data::Value lancamento() const;
    // F3 in a field clicks its search button, when the button is enabled.
    void bindSearchKey(QWidget* field, ui::SpeedButton* button);
    void setUsable(QWidget* field, bool usable);
    // Shows the refusal, puts the focus into `focus` (none: back where the confirmation found
    // it) and ends the action with the silent abort.
    [[noreturn]] void recusa(const QString& text, QWidget* focus, bool warning = false);

    // The confirmation's tests, in their order.
    void verificaFilial();
    void verificaConta(LadoPartida& lado);
    void verificaObjetoPermitido(LadoPartida& lado);
    // Writes the items; returns the side with an account that the block did not write (after
    // rolling the transaction back), or nullptr once committed.
    LadoPartida* gravaItens();

    int possui_centro_custo() const;
    int possui_objeto_custo() const;
    data::Value codigo_conta_contabil() const;

    QPointer<QWidget> focoConfirmacao_;
};
