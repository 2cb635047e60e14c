#pragma once

#include <ui/Form.h>

namespace lang {
class TranslationTable;
}
namespace ui {
class SpeedButton;
class ToolBar;
}

// The journal browser as Ex_F_Lancamento opens it. For now an empty browse window: the
// toolbar's exit command (translated with the browse windows' table) and the window's real
// life cycle; the selection panel, the grids and the totals come with the browser itself.
class TF_Lancamento : public ui::Form {
    Q_OBJECT
public:
    explicit TF_Lancamento(QWidget* owner);

    ui::ToolBar* ToolBar1;
    ui::SpeedButton* B_Sair;
    lang::TranslationTable* siLang_F_EntryGrid5;

    void B_SairClick(QObject* Sender);
};
