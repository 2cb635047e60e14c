#pragma once

#include <ui/Form.h>

class QTableWidget;

namespace data {
class Query;
}
namespace ui {
class SpeedButton;
class ToolBar;
}

// The report of a refused posting's inconsistencies, opened only by the error window. This
// form lists them with the report's own query; printing comes with the full report.
class TF_ProcessarContabilizacaoInconsistencia : public ui::Form {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* owner);

    ui::ToolBar* ToolBar1;
    ui::SpeedButton* B_Sair;
    data::Query* Q_Inconsistencia;
    QTableWidget* cxGrid1;

    // The company and the period the printed report names, computed at creation.
    QString sEmpresaContabil;
    QString sPeriodoContabil;

    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void B_SairClick(QObject* Sender);
};
