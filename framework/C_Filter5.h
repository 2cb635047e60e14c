#pragma once

#include "C_Global_Form5.h"

// The base of the small modal dialogs: the white toolbar with "&OK" and "&Cancela", Enter
// moving to the next control, Esc as Cancel, and OK / Cancel that first take the focus off
// the current field, so that its leave handling runs before the dialog ends. OK ends it with
// 1, Cancel and the frame's close box with 2.
//
// A derived dialog overrides SpeedButton2Click and calls the base handler at the end of a
// successful confirmation. Make a dialog with construction followed by create().
class TFilter5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TFilter5(QWidget* owner = nullptr, const QString& name = QStringLiteral("Filter5"));

    ui::SpeedButton* SpeedButton2; // "&OK"
    ui::SpeedButton* SpeedButton1; // "&Cancela"

    virtual void SpeedButton2Click(QObject* Sender);
    virtual void SpeedButton1Click(QObject* Sender);
    virtual void FormKeyPress(QObject* Sender, QChar& Key);

private:
    void endWith(int result);
};
