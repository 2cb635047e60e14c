#pragma once

#include <ui/Form.h>

namespace ui {
class Edit;
class Label;
class SpeedButton;
}

// The double-entry dialog as far as the header editor opens it: the branch it starts with and
// its name, OK and Cancel. Booking the debit and the credit together comes with the dialog itself;
// until then OK books nothing.
class TF_LancamentoDetalhePartidaDobrada : public ui::Form {
    Q_OBJECT
public:
    explicit TF_LancamentoDetalhePartidaDobrada(QWidget* owner);

    ui::Edit* NumFilial;
    ui::Label* NomeFilial;
    ui::SpeedButton* B_OK;
    ui::SpeedButton* B_Cancela;

    // Shows the name of the branch typed.
    void NumFilialExit(QObject* sender);
};
