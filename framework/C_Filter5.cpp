#include "C_Filter5.h"

#include "EnterKey.h"

#include <ui/ModalResult.h>

TFilter5::TFilter5(QWidget* owner, const QString& name)
    : TF_Global_Form5(owner, name)
{
    SpeedButton2 = ToolBar1->addButton(QStringLiteral("SpeedButton2"), QStringLiteral("&OK"));
    SpeedButton1 = ToolBar1->addButton(QStringLiteral("SpeedButton1"), QStringLiteral("&Cancela"));
    for (ui::SpeedButton* b : {SpeedButton2, SpeedButton1})
        b->setFixedWidth(76);
    setKeyPreview(true);

    SpeedButton2->onClick = [this](QObject* s) { SpeedButton2Click(s); };
    SpeedButton1->onClick = [this](QObject* s) { SpeedButton1Click(s); };
    onKeyPress = [this](QObject* s, QChar& k) { FormKeyPress(s, k); };
}

void TFilter5::endWith(int result)
{
    // The field being edited hands its text over and runs its leave check first; a check that
    // fails keeps the dialog open.
    setActiveControl(nullptr);
    setModalResult(result);
}

void TFilter5::SpeedButton2Click(QObject*)
{
    endWith(ui::mrOk);
}

void TFilter5::SpeedButton1Click(QObject*)
{
    endWith(ui::mrCancel);
}

void TFilter5::FormKeyPress(QObject*, QChar& Key)
{
    dialogKeyPress(*this, *SpeedButton1, Key);
}
