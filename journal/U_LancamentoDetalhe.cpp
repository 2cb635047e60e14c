#include "U_LancamentoDetalhe.h"

#include "U_Lancamento.h"

#include <ui/DBGrid.h>
#include <ui/DataControls.h>

#include <QFormLayout>

TF_LancamentoDetalhe::TF_LancamentoDetalhe(TF_Lancamento* browser)
    : TF_DetailGrid5(browser, QStringLiteral("F_LancamentoDetalhe"))
    , Browser(browser)
{
    setCaption(QString::fromUtf8("Lançamento Contábil"));
    auto* form = new QFormLayout(clientArea());
    const auto edit = [&](const char* name, const char* label, const char* field) {
        auto* e = new ui::DBEdit(QString::fromLatin1(name), clientArea());
        e->bind(Browser->DS_MainTable, QString::fromUtf8(field));
        form->addRow(QString::fromUtf8(label), e);
        return e;
    };
    cxDBDateEdit1 = new ui::DBDateEdit(QStringLiteral("cxDBDateEdit1"), clientArea());
    cxDBDateEdit1->bind(Browser->DS_MainTable, QStringLiteral("Data"));
    form->addRow(QStringLiteral("Data"), cxDBDateEdit1);
    DBEdit1 = edit("DBEdit1", "Histórico", "Histórico");
    DBEdit3 = edit("DBEdit3", "Documento", "Documento");
    DBEdit4 = edit("DBEdit4", "Complemento", "Complemento");
    DBEdit5 = edit("DBEdit5", "Valor", "Valor");
    DBGrid1 = new ui::DBGrid(QStringLiteral("DBGrid1"), clientArea());
    DBGrid1->setDataSource(Browser->DS_Lancamento);
    DBGrid1->setReadOnly(true);
    form->addRow(DBGrid1);
    FirstTabField = cxDBDateEdit1;
    setActiveControl(cxDBDateEdit1);
    create();
}

void TF_LancamentoDetalhe::FormClose(QObject* sender, ui::CloseAction& action)
{
    TF_DetailGrid5::FormClose(sender, action);
    // The browser lists what is saved now.
    Browser->B_LocalizaClick(this);
}
