#pragma once

#include "C_Global_Form5.h"
#include "FilterBuilder.h"

#include <data/Value.h>

#include <vector>

namespace data {
class DataSource;
class Query;
class UpdateSql;
}
namespace ui {
class DBCtrlGrid;
class DBNavigator;
}

// The filter builder ("Filtro"): the user edits a list of criteria (connector, field,
// operator, one or two values), one panel per row; on OK the criteria become the WHERE clause
// of the main query's text, between the marker lines, the new text is proven with a test query
// that selects nothing, and the main query is reopened with it. Its criteria table is filled
// by the caller before Filtro and read back by it when OK() is true.
class TF_FiltroGlobal2 : public TF_Global_Form5, public FilterBuilder {
    Q_OBJECT
public:
    explicit TF_FiltroGlobal2(QWidget* owner = nullptr);

    data::Query& Q_Criterio() override { return *criterio_; }
    void Filtro(data::Query& MTable) override;
    bool OK() const override { return ok_; }

    // The main query's parameter values while the builder works on it, by position.
    std::vector<data::Value> ParametersValues;
    // The main query's first field: the field of a new row.
    QString CampoDefault;

    ui::SpeedButton* B_OK;
    ui::SpeedButton* B_Cancela;
    ui::Label* Label1; // "Critério de Seleção"
    ui::Label* Label2; // "Campo"
    ui::Label* Label3; // "Operador"
    ui::Label* Label4; // "Valor"
    ui::DBNavigator* DBNavigator1;
    ui::DBCtrlGrid* DBCtrlGrid1;
    data::DataSource* DS_Criterio;
    data::UpdateSql* Upd_Criterio;
    data::Query* QryTeste;

    virtual void B_OK1Click(QObject* Sender);
    virtual void B_Cancela1Click(QObject* Sender);
    virtual void Q_CriterioAfterInsert(data::Query& DataSet);
    virtual void DBComboBox2Change(QObject* Sender);
    virtual void DBEdit1Click(QObject* Sender);
    virtual void DBEdit2Click(QObject* Sender);
    // Esc cancels the builder; Enter moves to the next field.
    virtual void FormKeyPress(QObject* Sender, QChar& Key);

    // Whether the test query opens; an error while opening counts as no.
    bool TestaCriterio(data::Query& teste);

private:
    void buildPanels();
    // Rewrites and reopens MTable with the criteria in Q_Criterio, or tells the user why not.
    void apply(data::Query& MTable);
    void restoreParameters(data::Query& query) const;

    data::Query* criterio_;
    bool ok_ = false;
};
