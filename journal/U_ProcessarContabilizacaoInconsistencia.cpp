#include "U_ProcessarContabilizacaoInconsistencia.h"

#include <library/SessionRoutines.h>
#include <data/Field.h>
#include <data/Query.h>
#include <ui/Application.h>
#include <ui/Control.h>
#include <ui/Controls.h>

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

struct Column {
    const char* title;
    const char* field;
    int width;
};

const Column kColumns[] = {
    {"Empresa", "CODIGO_EMPRESA", 76}, {"Data", "DATA", 74},          {"Chave", "CHAVE", 69},
    {"Espécie", "ESPECIE", 126},       {"Documento", "DOCUMENTO", 146}, {"Descrição", "DESCRICAO", 0},
};

} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* owner)
    : ui::Form(owner, QStringLiteral("F_ProcessarContabilizacaoInconsistencia"))
{
    setCaption(QStringLiteral("Inconsistências Contábeis"));
    setClientSize(760, 400);
    setPosition(ui::FormPosition::ScreenCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar1 = new ui::ToolBar(QStringLiteral("ToolBar1"), this);
    B_Sair = ToolBar1->addButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"));
    layout->addWidget(ToolBar1);

    Q_Inconsistencia = new data::Query(this);
    ui::registerComponent(Q_Inconsistencia, QStringLiteral("Q_Inconsistencia"), QStringLiteral("TQuery"));
    Q_Inconsistencia->setDatabaseName(QStringLiteral("Data_Base"));
    Q_Inconsistencia->setSql(QStringList{
        QStringLiteral("select i.*,"),
        QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
        QStringLiteral("  from korva_fis.inconsistencia_contabilizacao i"),
        QStringLiteral("order by i.data,"),
        QStringLiteral("         i.especie"),
    });

    cxGrid1 = new QTableWidget(this);
    ui::registerComponent(cxGrid1, QStringLiteral("cxGrid1"), QStringLiteral("TcxGrid"));
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setColumnCount(static_cast<int>(std::size(kColumns)));
    for (int c = 0; c < cxGrid1->columnCount(); ++c) {
        cxGrid1->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(kColumns[c].title)));
        if (kColumns[c].width > 0)
            cxGrid1->setColumnWidth(c, kColumns[c].width);
    }
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->verticalHeader()->hide();
    layout->addWidget(cxGrid1, 1);

    onCreate = [this](QObject* sender) { FormCreate(sender); };
    onShow = [this](QObject* sender) { FormShow(sender); };
    B_Sair->onClick = [this](QObject* sender) { B_SairClick(sender); };
    create();
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject*)
{
    sEmpresaContabil = NomeEmpresa(static_cast<double>(EmpresaAtual().toInteger())).toUpper();
    const ui::Application& app = ui::Application::instance();
    const QString from = app.formatDate(DataHoraServidor().date());
    const QString to = app.formatDate(DataHoraServidor().date());
    sPeriodoContabil = from + QStringLiteral(" a ") + to;
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(QObject*)
{
    cxGrid1->setRowCount(0);
    if (!Q_Inconsistencia->isActive())
        return;
    for (Q_Inconsistencia->first(); !Q_Inconsistencia->eof(); Q_Inconsistencia->next()) {
        const int row = cxGrid1->rowCount();
        cxGrid1->insertRow(row);
        for (int c = 0; c < cxGrid1->columnCount(); ++c) {
            const data::Field* field = Q_Inconsistencia->findField(QString::fromLatin1(kColumns[c].field));
            cxGrid1->setItem(row, c, new QTableWidgetItem(field ? field->displayText() : QString()));
        }
    }
}

void TF_ProcessarContabilizacaoInconsistencia::B_SairClick(QObject*)
{
    closeForm();
}
