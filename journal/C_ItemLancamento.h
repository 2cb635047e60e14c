#pragma once

#include <framework/C_DetailGrid5.h>

class TF_Lancamento;
namespace data {
class DataSource;
class Query;
}
namespace ui {
class DBDateEdit;
class DBEdit;
class DBLookupComboBox;
class DBRadioGroup;
class DBText;
class GroupBox;
class Label;
class Panel;
}

// The layout of the entry item editor: type, branch, account, cost object, analytic origin and
// code, complement and the value (national, or foreign with its exchange date and rate), each
// code with its search button and the name that belongs to it; the list of analytic origins
// and the account rule query. Every data control binds to the item data source of the browser
// that created the header editor. Controls and datasets only: the behaviour is TF_ItemLancamento's.
class TCF_ItemLancamento : public TF_DetailGrid5 {
    Q_OBJECT
public:
    TCF_ItemLancamento(QWidget* owner, TF_Lancamento* browser);

    // The browser whose item query this editor edits.
    TF_Lancamento* const Browser;

    ui::Label* Label1;
    ui::DBRadioGroup* rgTipo;
    ui::Label* Label3;
    ui::DBEdit* DBEdit2; // branch
    ui::SpeedButton* SpeedButton1;
    ui::DBText* DBText2;
    ui::Label* Label4;
    ui::DBEdit* DBEdit3; // account
    ui::SpeedButton* SpeedButton2;
    ui::DBText* DBText3;
    ui::Label* Label2;
    ui::DBEdit* DBEdit1; // cost object
    ui::SpeedButton* SpeedButton8;
    ui::DBText* DBText1;
    ui::Label* Label5;
    ui::DBLookupComboBox* cxDBLookupComboBox1; // analytic origin
    ui::Label* Label6;
    ui::DBEdit* DBEdit4; // analytic code
    ui::SpeedButton* SpeedButton3;
    ui::Label* Label11; // the analytic party's name
    ui::Label* Label12;
    ui::DBEdit* DBEdit8; // complement
    ui::Panel* PanelValorNacional;
    ui::Label* Label13;
    ui::DBEdit* DBEdit9; // value
    ui::GroupBox* GroupBox1;
    ui::Label* Label7;
    ui::DBEdit* DBEdit5; // national value
    ui::Label* Label8;
    ui::DBEdit* DBEdit6; // foreign value
    ui::Label* Label9;
    ui::DBDateEdit* cxDBDateEdit1; // exchange date
    ui::Label* Label10;
    ui::DBEdit* DBEdit7; // exchange rate

    data::Query* Q_Origem;
    data::DataSource* DS_Origem;
    data::Query* Q_Origem_Ponteiro;
    data::Query* Q_ContaContabil;

private:
    data::Query* makeQuery(const QString& name, const QStringList& statement);
    void buildValue(QWidget* parent);
};
