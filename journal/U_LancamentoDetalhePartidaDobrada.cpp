#include "U_LancamentoDetalhePartidaDobrada.h"

#include <library/SessionRoutines.h>
#include <ui/Controls.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

TF_LancamentoDetalhePartidaDobrada::TF_LancamentoDetalhePartidaDobrada(QWidget* owner)
    : ui::Form(owner, QStringLiteral("F_LancamentoDetalhePartidaDobrada"))
{
    setCaption(QStringLiteral("Partida Dobrada"));
    auto* layout = new QVBoxLayout(this);
    auto* branch = new QHBoxLayout;
    NumFilial = new ui::Edit(QStringLiteral("NumFilial"), this);
    NomeFilial = new ui::Label(QStringLiteral("NomeFilial"), this);
    branch->addWidget(new QLabel(QStringLiteral("Filial"), this));
    branch->addWidget(NumFilial);
    branch->addWidget(NomeFilial, 1);
    layout->addLayout(branch);
    auto* buttons = new QHBoxLayout;
    B_OK = new ui::SpeedButton(QStringLiteral("B_OK"), this, QStringLiteral("&OK"));
    B_Cancela = new ui::SpeedButton(QStringLiteral("B_Cancela"), this, QStringLiteral("&Cancela"));
    buttons->addStretch(1);
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Cancela);
    layout->addLayout(buttons);
    NumFilial->onExit = [this](QObject* s) { NumFilialExit(s); };
    B_OK->onClick = [this](QObject*) { setModalResult(ui::mrOk); };
    B_Cancela->onClick = [this](QObject*) { setModalResult(ui::mrCancel); };
    create();
}

void TF_LancamentoDetalhePartidaDobrada::NumFilialExit(QObject*)
{
    bool number = false;
    const double code = NumFilial->text().trimmed().toDouble(&number);
    NomeFilial->setText(number ? BuscaValor(QStringLiteral("KORVA_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"),
                                            QStringLiteral("CODIGO_EMPRESA"), QString(), code)
                                     .toText()
                               : QString());
}
