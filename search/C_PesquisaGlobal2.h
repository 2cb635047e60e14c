#pragma once

#include "SearchDialogBase.h"

#include <data/Value.h>

#include <QPointer>

namespace ui {
class DBGrid;
}

// The older grid search dialog: the same call as the journal's search dialog without an
// initial ordering; every column is shown and offered (ROWID too), and a search never accepts
// a row by itself. Enter anywhere in the search panel searches and moves to the grid.
class TF_PesquisaGlobal2 : public SearchDialogBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* owner);

    ui::SpeedButton* B_Pesquisa;
    ui::DBGrid* DBGrid1;

    // Lists SQL and returns the value of column ResultField (1-based) of the accepted row,
    // or null when the user cancels. Throws when the statement fails.
    data::Value Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    void B_LocalizaClick(QObject* sender) override;
    void DBGrid1TitleClick(QObject* sender, int column);
    void DBGrid1DblClick(QObject* sender);
    void FormShow(QObject* sender);
};

extern QPointer<TF_PesquisaGlobal2> F_PesquisaGlobal2;
