#pragma once

#include <framework/C_DetailGrid5.h>

class TF_Lancamento;
namespace ui {
class Bevel;
class DBEdit;
class DBGrid;
class DBText;
class GroupBox;
class Label;
}

// The layout of the entry header editor: the header's fields with the entry's date, history
// description, the day's totals and the stamps read-only, the item commands at the right edge
// and the entry's items below. Every control binds to the data sources of the browser that
// created the editor. Controls only: the behaviour is TF_LancamentoDetalhe's.
class TCF_LancamentoDetalhe : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TCF_LancamentoDetalhe(TF_Lancamento* browser);

    // The browser that created this editor, whose datasets it works on.
    TF_Lancamento* const Browser;

    ui::Label* Label4;
    ui::DBText* DBText1; // the entry's date
    ui::Label* Label21;
    ui::DBEdit* DBEdit20; // history code
    ui::SpeedButton* SpeedButton8;
    ui::DBText* DBText7; // history description
    ui::Label* Label1;
    ui::DBEdit* DBEdit2; // document
    ui::Label* Label3;
    ui::DBEdit* DBEdit3; // complement
    ui::Label* Label5;
    ui::DBEdit* DBEdit1; // value
    ui::GroupBox* GroupBox1;
    ui::DBText* DBText3;
    ui::DBText* DBText4;
    ui::DBText* DBText5;
    ui::GroupBox* GroupBox2;
    ui::DBText* DBText8;
    ui::DBText* DBText2;
    ui::DBText* DBText9;
    ui::DBText* DBText6;
    ui::SpeedButton* SpeedButton1;
    ui::SpeedButton* SpeedButton2;
    ui::SpeedButton* SpeedButton3;
    ui::Bevel* Bevel1;
    ui::SpeedButton* b_PartidaDobrada;
    ui::DBGrid* DBGrid1;
    ui::MenuItem* N3;
    ui::MenuItem* PartidaDobrada2;
    ui::MenuItem* N2;
    ui::MenuItem* PartidaDobrada1;
    ui::MenuItem* N4;
    ui::MenuItem* Exporta2;

private:
    void buildHeader(QWidget* parent);
    void buildTotals(QWidget* parent);
    void buildItemCommands(QWidget* parent);
    void buildItems(QWidget* parent);
};
