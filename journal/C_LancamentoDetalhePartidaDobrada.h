#pragma once

#include "VerificaItem.h"

#include <framework/C_Filter5.h>
#include <ui/Controls.h>

class TF_Lancamento;
class TNumEdit;
namespace data {
class Query;
}
namespace ui {
class MenuItem;
class PopupMenu;
}

// The drop-down list of the analytic origins ("TcxComboBox"), in the order of their indexes.
class OrigemComboBox : public ui::ComboBox {
    Q_OBJECT
public:
    OrigemComboBox(const QString& name, QWidget* parent);
};

// One side of the pair. Debit and credit are twins: the same controls, named with the side's
// suffix ("NumContaDebito", "NumContaCredito", ...), in a group of their own.
struct LadoPartida {
    enum class Tipo { Debito, Credito };

    explicit LadoPartida(Tipo t)
        : tipo(t)
    {
    }
    bool debito() const { return tipo == Tipo::Debito; }
    // "D" or "C": the item's type and the argument the side's routines take.
    QString letra() const { return debito() ? QStringLiteral("D") : QStringLiteral("C"); }
    // The refusal of an account the side cannot book into.
    QString contaInexistente() const { return lancamento::verifica::contaInexistente(debito()); }
    // The error number the write block fails with when the side's insert wrote no item.
    int erroSemItem() const { return debito() ? 20101 : 20102; }

    Tipo tipo;
    ui::GroupBox* Group = nullptr;
    TNumEdit* NumConta = nullptr;
    ui::SpeedButton* b_Conta = nullptr;
    ui::Label* lbNomeConta = nullptr;
    TNumEdit* NumObjeto = nullptr;
    ui::SpeedButton* b_objeto = nullptr;
    ui::Label* lbDescricaoObjeto = nullptr;
    OrigemComboBox* cxComboOrigem = nullptr;
    TNumEdit* NumCodigoAnalitico = nullptr;
    ui::SpeedButton* b_Analitico = nullptr;
    ui::Label* lbDescricaoAnalitico = nullptr;
    ui::Edit* EditComplemento = nullptr;
};

// The layout of the double-entry dialog: the branch, the debit and the credit group, the value,
// the pop-up menu with OK (Ctrl+S) and Cancel (Esc), and the dialog's queries. Controls only:
// the behaviour is TF_LancamentoDetalhePartidaDobrada's.
class TCF_LancamentoDetalhePartidaDobrada : public TFilter5 {
    Q_OBJECT
public:
    TCF_LancamentoDetalhePartidaDobrada(QWidget* owner, TF_Lancamento* browser);

    // The browser whose current entry receives the items.
    TF_Lancamento* const Browser;

    ui::Label* LabelFilial;
    TNumEdit* NumFilial;
    ui::SpeedButton* b_filial;
    ui::Label* lbNomeFilial;
    LadoPartida Debito{LadoPartida::Tipo::Debito};
    LadoPartida Credito{LadoPartida::Tipo::Credito};
    ui::Label* LabelValor;
    TNumEdit* NumValor;

    ui::PopupMenu* PopupMenu1;
    ui::MenuItem* OK1;
    ui::MenuItem* Cancela1;

    data::Query* Q_ContaContabil;
    data::Query* Q_InsereItem;

private:
    void buildSide(LadoPartida& lado, QWidget* area);
    data::Query* makeQuery(const QString& name, const QStringList& statement);
};
