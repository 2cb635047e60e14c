#pragma once

#include <framework/C_Filter5.h>

#include <QDate>

namespace lang {
class TranslationTable;
}
namespace ui {
class DateEdit;
class Label;
}

// The day of a reversal, asked before the browser writes it: a date proposed, OK or Cancel.
// OK without a date is refused; the dialog stays open.
class TF_DataEstorno : public TFilter5 {
    Q_OBJECT
public:
    TF_DataEstorno(QWidget* owner, const QDate& proposta);

    ui::Label* Label1;
    ui::DateEdit* cxDateEdit1;
    lang::TranslationTable* siLang_F_DataEstorno;

    QDate data() const;

    void SpeedButton2Click(QObject* Sender) override;
};
