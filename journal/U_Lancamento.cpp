#include "U_Lancamento.h"

#include <library/U_Datamodule_Library.h>
#include <lang/TranslationTable.h>
#include <ui/Controls.h>

#include <QVBoxLayout>

TF_Lancamento::TF_Lancamento(QWidget* owner)
    : ui::Form(owner, QStringLiteral("F_Lancamento"))
{
    setCaption(QStringLiteral("Lançamento"));
    setClientSize(808, 546);
    setPosition(ui::FormPosition::ScreenCenter);
    setKeyPreview(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar1 = new ui::ToolBar(QStringLiteral("ToolBar1"), this);
    B_Sair = ToolBar1->addButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"));
    layout->addWidget(ToolBar1);
    layout->addStretch(1);

    siLang_F_EntryGrid5 = new lang::TranslationTable(
        QStringLiteral("siLang_F_EntryGrid5"), this,
        DataModule_Library ? DataModule_Library->siLangDispatcher_Main : nullptr);
    siLang_F_EntryGrid5->addCaption(QStringLiteral("B_Sair"),
                                    {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")});

    B_Sair->onClick = [this](QObject* sender) { B_SairClick(sender); };
    create();
}

void TF_Lancamento::B_SairClick(QObject*)
{
    closeForm();
}
