#pragma once

#include <framework/C_Form5.h>
#include <report/Report.h>

#include <memory>

namespace data {
class DataSource;
class Query;
}
namespace report {
class QueryRowSource;
}
namespace ui {
class Grid;
class GridTableView;
}

// The inconsistencies of a refused posting, as the server recorded them: a list with its count,
// and the printed report. Only the error window opens it, after a posting signalled as refused,
// and shows it only when the list holds a row.
class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* owner);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    ui::SpeedButton* B_Imprime;
    data::Query* Q_Inconsistencia;
    data::DataSource* DS_Inconsistencia;
    ui::Grid* cxGrid1;
    ui::GridTableView* cxGrid1DBTableView1;

    // The printed report over the list's query (its rows are the pipeline Q_Relatorio).
    report::Report Relatorio;
    report::Label* pplbEmpresa = nullptr;
    report::Label* pplbPeriodo = nullptr;

    // The company and the period the printed report names, computed at creation: the current
    // company's name in capitals, and the server's date as both ends of the period.
    QString sEmpresaContabil;
    QString sPeriodoContabil;

    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void B_ImprimeClick(QObject* Sender);
    void RelatorioBeforePrint(report::Report& Sender);

private:
    void buildReport();

    std::unique_ptr<report::QueryRowSource> Q_Relatorio;
};
