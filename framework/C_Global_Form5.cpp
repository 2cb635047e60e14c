/*
 * Stacks a toolbar strip above an empty client area, which derived windows fill through
 * clientArea() and ToolBar1.
 */
#include "C_Global_Form5.h"

#include "WhiteToolBar.h"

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

    const WhiteToolBar bar = buildWhiteToolBar(this, QSize(70, 26));
    Panel_ToolBar = bar.Panel_ToolBar;
    Panel_TopToolBar = bar.Panel_TopToolBar;
    ToolBar1 = bar.ToolBar1;
    QVBoxLayout* strip = bar.strip;

    Bevel_Panel = new ui::Bevel(QStringLiteral("Bevel_Panel"), Panel_ToolBar);
    strip->addWidget(Bevel_Panel);
    layout->addWidget(Panel_ToolBar);

    client_ = new QWidget(this);
    // The stretch of 1 gives the client area the height left over, while the strip, added without
    // stretch, does not compete for it.
    layout->addWidget(client_, 1);
}
