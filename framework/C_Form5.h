#pragma once

#include "C_Global_Form5.h"

#include <ui/Menu.h>

// The base of simple single windows: a "&Sair" button, Esc to close, and Enter moving to the
// next control (to the next column in a data grid; a line break in a memo). The window sees
// every key before its controls.
//
// Handlers are virtual: a derived window overrides them and calls the inherited FormCreate
// and FormShow first. Make a window with construction followed by create().
class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Single_Form5"));

    ui::SpeedButton* B_Sair;
    ui::PopupMenu* PopupMenu3;
    ui::MenuItem* Sair1;

    virtual void FormCreate(QObject* sender);
    virtual void FormShow(QObject* sender);
    virtual void FormDestroy(QObject* sender);
    virtual void FormKeyPress(QObject* sender, QChar& key);
    virtual void B_SairClick(QObject* sender);
    virtual void Sair1Click(QObject* sender);
};
