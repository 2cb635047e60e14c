#pragma once

#include <framework/C_EntryGrid5.h>

namespace data {
class DataSource;
class Query;
class UpdateSql;
}
namespace ui {
class DBGrid;
class DBLookupComboBox;
class DBText;
class DateEdit;
class Grid;
struct GridStyles;
class GridTableView;
class Label;
class RadioGroup;
class Splitter;
}

// The layout of the journal browser: under the browse toolbar the selection panel (company,
// branch, period, filter options), a splitter, the entries, the items of the focused entry and
// the period's totals; the datasets of the journal screens with their statements. Controls
// and datasets only: the behaviour is TF_Lancamento's.
class TCF_Lancamento : public TF_EntryGrid5 {
    Q_OBJECT
public:
    explicit TCF_Lancamento(QWidget* owner, const QString& name = QStringLiteral("F_Lancamento"));

    ui::Panel* Panel_Selecao;
    ui::Label* Label1;
    ui::DBLookupComboBox* DBLookupComboBox1;
    ui::Label* Label5;
    ui::DBLookupComboBox* DBLookupComboBox2;
    ui::Label* Label21;
    ui::DateEdit* cxDateEdit2; // start of the period
    ui::DateEdit* cxDateEdit1; // end of the period
    ui::RadioGroup* cxRadioGroup1;
    ui::Splitter* Splitter1;
    ui::Grid* cxGrid1;
    ui::GridTableView* cxGrid1DBTVLancamento;
    ui::DBGrid* DBGrid2;
    ui::Panel* Panel_Totais;
    ui::Label* Label2;
    ui::DBText* DBText1;
    ui::Label* Label3;
    ui::DBText* DBText2;
    ui::Bevel* Bevel1;
    ui::Label* Label4;
    ui::DBText* DBText3;

    // Duplicar and Estornar, after the base's commands in the toolbar and in the menu.
    ui::SpeedButton* B_Duplica;
    ui::SpeedButton* B_Estorna;
    ui::MenuItem* N3;
    ui::MenuItem* Duplica1;
    ui::MenuItem* Estorna1;
    // Entries from a file, at the end of the menu.
    ui::MenuItem* Importa1;
    // Exportar: the grid the menu was opened on (or the focused one) to a spreadsheet file.
    ui::MenuItem* N4;
    ui::MenuItem* Exporta1;

    data::Query* Q_Lancamento;
    data::UpdateSql* UpdateSQL1;
    data::DataSource* DS_Lancamento;
    data::Query* Q_Diferenca;
    data::DataSource* DS_Diferenca;
    data::Query* Q_VerificaDiferenca;
    data::Query* Q_Filial;
    data::DataSource* DS_Filial;
    data::Query* Q_Empresa;
    data::DataSource* DS_Empresa;
    data::Query* Q_FilialDefault;

    // The window's table style sheet "Windows Standard", which the entries view takes.
    static ui::GridStyles WindowsStandard();

private:
    data::Query* makeQuery(const QString& name, const QStringList& statement);
    data::DataSource* makeSource(const QString& name, data::Query* query);
    void buildSelection(QWidget* parent);
    void buildEntries(QWidget* parent);
    void buildItems(QWidget* parent);
    void buildTotals(QWidget* parent);
    void buildCopyCommands();
    void buildImportCommand();
    void buildExportCommand();
};
