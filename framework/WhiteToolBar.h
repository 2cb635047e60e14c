#pragma once

#include <ui/Controls.h>

#include <QSize>

class QVBoxLayout;

// The white toolbar the framework's windows open with: a 37-pixel white panel holding a 5-pixel
// white strip and the button bar, stacked in `strip`, to which the window adds its rule line.
struct WhiteToolBar {
    ui::Panel* Panel_ToolBar;
    ui::Panel* Panel_TopToolBar;
    ui::ToolBar* ToolBar1;
    QVBoxLayout* strip;
};

WhiteToolBar buildWhiteToolBar(QWidget* parent, QSize buttonSize);
