/*
 * Builds the toolbar from the outside in, each part a child of the white panel, and returns plain
 * pointers that the parent widgets own.
 */
#include "WhiteToolBar.h"

#include <QVBoxLayout>

WhiteToolBar buildWhiteToolBar(QWidget* parent, QSize buttonSize)
{
    WhiteToolBar bar{};
    bar.Panel_ToolBar = new ui::Panel(QStringLiteral("Panel_ToolBar"), parent);
    bar.Panel_ToolBar->setColor(Qt::white);
    bar.Panel_ToolBar->setFixedHeight(37);
    bar.strip = new QVBoxLayout(bar.Panel_ToolBar);
    bar.strip->setContentsMargins(0, 0, 0, 0);
    bar.strip->setSpacing(0);

    bar.Panel_TopToolBar = new ui::Panel(QStringLiteral("Panel_TopToolBar"), bar.Panel_ToolBar);
    bar.Panel_TopToolBar->setColor(Qt::white);
    bar.Panel_TopToolBar->setFixedHeight(5);
    bar.strip->addWidget(bar.Panel_TopToolBar);

    bar.ToolBar1 = new ui::ToolBar(QStringLiteral("ToolBar1"), bar.Panel_ToolBar, buttonSize);
    bar.ToolBar1->setFixedHeight(26);
    bar.strip->addWidget(bar.ToolBar1);
    // The strip and the bar take 5 + 26 of the 37 pixels; the stretch absorbs the other 6, so
    // whatever is added to the layout later sits at the bottom.
    bar.strip->addStretch(1);
    return bar;
}
