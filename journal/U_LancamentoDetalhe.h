#pragma once

#include <framework/C_DetailGrid5.h>

class TF_Lancamento;
namespace ui {
class DBDateEdit;
class DBEdit;
class DBGrid;
}

// The entry header editor as far as the browser needs it: the edit window over the browser's
// entries with the header's fields and the entry's items. Its item commands and lookups come
// with the editor itself; what it has binds to the data sources of the browser that created
// it, never to another browser's, however many are open.
class TF_LancamentoDetalhe : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_LancamentoDetalhe(TF_Lancamento* browser);

    // The browser that created this editor, whose datasets it works on.
    TF_Lancamento* const Browser;

    ui::DBDateEdit* cxDBDateEdit1;
    ui::DBEdit* DBEdit1; // history code
    ui::DBEdit* DBEdit3; // document
    ui::DBEdit* DBEdit4; // complement
    ui::DBEdit* DBEdit5; // value
    ui::DBGrid* DBGrid1; // the entry's items

    void FormClose(QObject* sender, ui::CloseAction& action) override;
};
