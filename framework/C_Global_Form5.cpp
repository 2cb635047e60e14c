#include "C_Global_Form5.h"

#include <QVBoxLayout>

TF_Global_Form5::TF_Global_Form5(QWidget* owner, const QString& name)
    : ui::Form(owner, name)
{
    setCaption(QString::fromUtf8("<Inserir um Título>"));
    setPosition(ui::FormPosition::ScreenCenter);
    setBorderStyle(ui::BorderStyle::Single);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel_ToolBar = new ui::Panel(QStringLiteral("Panel_ToolBar"), this);
    Panel_ToolBar->setColor(Qt::white);
    Panel_ToolBar->setFixedHeight(37);
    auto* strip = new QVBoxLayout(Panel_ToolBar);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);

    Panel_TopToolBar = new ui::Panel(QStringLiteral("Panel_TopToolBar"), Panel_ToolBar);
    Panel_TopToolBar->setColor(Qt::white);
    Panel_TopToolBar->setFixedHeight(5);
    strip->addWidget(Panel_TopToolBar);

    ToolBar1 = new ui::ToolBar(QStringLiteral("ToolBar1"), Panel_ToolBar, QSize(70, 26));
    ToolBar1->setFixedHeight(26);
    strip->addWidget(ToolBar1);
    strip->addStretch(1);

    Bevel_Panel = new ui::Bevel(QStringLiteral("Bevel_Panel"), Panel_ToolBar);
    strip->addWidget(Bevel_Panel);
    layout->addWidget(Panel_ToolBar);

    client_ = new QWidget(this);
    layout->addWidget(client_, 1);
}
