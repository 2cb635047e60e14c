/*
 * Asks for one date in a small modal dialog and hands it back through data(). The constructor lays
 * out a label and a date edit filled with the proposed date, registers the texts in three
 * languages under the controls' names and ends with create(). OK goes through to the base class
 * only with a valid date; otherwise the handler warns and leaves by data::Abort.
 */
#include "U_DataEstorno.h"

#include <data/DatabaseError.h>
#include <lang/TranslationTable.h>
#include <library/U_Datamodule_Library.h>
#include <ui/DateEdit.h>
#include <ui/MessageBox.h>

#include <QHBoxLayout>

namespace {

QStringList texts(const char* pt, const char* es, const char* en)
{
    return {QString::fromUtf8(pt), QString::fromUtf8(es), QString::fromUtf8(en)};
}

} // namespace

TF_DataEstorno::TF_DataEstorno(QWidget* owner, const QDate& proposta)
    : TFilter5(owner, QStringLiteral("F_DataEstorno"))
{
    auto* row = new QHBoxLayout(clientArea());
    row->setContentsMargins(12, 12, 12, 12);
    Label1 = new ui::Label(QStringLiteral("Label1"), clientArea());
    cxDateEdit1 = new ui::DateEdit(QStringLiteral("cxDateEdit1"), clientArea());
    cxDateEdit1->setDate(proposta);
    row->addWidget(Label1);
    row->addWidget(cxDateEdit1, 1);
    setActiveControl(cxDateEdit1);

    siLang_F_DataEstorno = new lang::TranslationTable(
        QStringLiteral("siLang_F_DataEstorno"), this,
        DataModule_Library ? DataModule_Library->siLangDispatcher_Main : nullptr);
    auto* t = siLang_F_DataEstorno;
    t->addCaption(objectName(), texts("Estornar lançamento", "Revertir asiento", "Reverse entry"));
    t->addCaption(QStringLiteral("Label1"), texts("Data do estorno", "Fecha de la reversión", "Reversal date"));
    t->addCaption(QStringLiteral("SpeedButton2"), texts("&OK", "&OK", "&OK"));
    t->addCaption(QStringLiteral("SpeedButton1"), texts("&Cancela", "&Cancelar", "&Cancel"));
    t->addString(QStringLiteral("IDS_0"),
                 texts("Informe a data do estorno!", "¡Informe la fecha de la reversión!", "Enter the reversal date!"));
    create();
}

// Reads the edit itself, with no copy kept: the answer is whatever the edit holds at the time of
// the call.
QDate TF_DataEstorno::data() const
{
    return cxDateEdit1->date();
}

void TF_DataEstorno::SpeedButton2Click(QObject* Sender)
{
    // The date being typed is taken before it is looked at.
    setActiveControl(nullptr);
    // The edit gets the focus back before the warning, and Abort skips the base class call below
    // that accepts the click.
    if (!data().isValid()) {
        setActiveControl(cxDateEdit1);
        ui::messageBox(siLang_F_DataEstorno->string(QStringLiteral("IDS_0")), ui::MsgIcon::Warning, ui::MsgButtons::Ok);
        throw data::Abort();
    }
    TFilter5::SpeedButton2Click(Sender);
}
