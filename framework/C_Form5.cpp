/*
 * Gives simple windows a way to close by button, menu or Esc, and routes their events to virtual
 * handlers. Esc is the shortcut of the menu item, which clicks the button, so each of these ways
 * ends in B_SairClick.
 */
#include "C_Form5.h"

#include "EnterKey.h"

#include <ui/Application.h>
#include <ui/TextColour.h>

TF_Single_Form5::TF_Single_Form5(QWidget* owner, const QString& name)
    : TF_Global_Form5(owner, name)
{
    setBorderStyle(ui::BorderStyle::Sizeable, true, false);
    ui::setEnabledColour(this, QPalette::WindowText, Qt::black);

    B_Sair = ToolBar1->addButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"));
    PopupMenu3 = new ui::PopupMenu(QStringLiteral("PopupMenu3"), this);
    Sair1 = PopupMenu3->addItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape));
    setPopupMenu(PopupMenu3);
    setKeyPreview(true);

    // The lambdas make virtual calls when the event fires, so an override in a derived window is
    // reached without wiring it again.
    onCreate = [this](QObject* s) { FormCreate(s); };
    onShow = [this](QObject* s) { FormShow(s); };
    onDestroy = [this](QObject* s) { FormDestroy(s); };
    onKeyPress = [this](QObject* s, QChar& k) { FormKeyPress(s, k); };
    B_Sair->onClick = [this](QObject* s) { B_SairClick(s); };
    Sair1->onClick = [this](QObject* s) { Sair1Click(s); };
}

void TF_Single_Form5::FormCreate(QObject*)
{
    ui::Application::processMessages();
}

void TF_Single_Form5::FormShow(QObject*)
{
}

void TF_Single_Form5::FormDestroy(QObject*)
{
}

void TF_Single_Form5::FormKeyPress(QObject*, QChar& key)
{
    enterMovesOn(*this, key);
}

void TF_Single_Form5::B_SairClick(QObject*)
{
    closeForm();
}

void TF_Single_Form5::Sair1Click(QObject*)
{
    // Goes through the button, so overriding B_SairClick is enough to change how the menu and Esc
    // close the window.
    B_Sair->click();
}
