#pragma once

#include "SearchDialogBase.h"

#include <data/Value.h>

#include <QPointer>

namespace ui {
class DBGrid;
}

// The shared search dialog of the journal editors: lists the caller's statement, narrows it
// by a condition on one column, sorts it by a clicked title and gives back one value of the
// row the user accepts. A search that leaves exactly one row accepts it at once. A column
// named ROWID serves the caller's keys only: it is neither shown nor offered for searching.
class TF_PesquisaGlobal5 : public SearchDialogBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* owner);

    ui::SpeedButton* B_Localiza;
    ui::DBGrid* DBGrid1;

    // Lists SQL (no terminating semicolon) and returns the value of column ResultField (1-based,
    // ROWID counted) of the accepted row, with the column's own type; null when the user
    // cancels. DefaultField (counted the same way) and DefaultOperator preselect the search
    // column and the operator; OrderField, when not empty, names the column of the first
    // ordering. Throws when the statement fails (the window is then not shown).
    data::Value Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                     const QString& OrderField);

    void B_LocalizaClick(QObject* sender) override;
    void DBGrid1TitleClick(QObject* sender, int column);
    void DBGrid1DblClick(QObject* sender);
    void QueryAfterOpen();
    void FormShow(QObject* sender);
};

extern QPointer<TF_PesquisaGlobal5> F_PesquisaGlobal5;
