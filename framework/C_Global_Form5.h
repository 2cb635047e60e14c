#pragma once

#include <ui/Controls.h>
#include <ui/Form.h>

// The root window of the framework: a white toolbar strip along the top (a 5-pixel spacer,
// the button bar, a bottom line) above the window's own area.
class TF_Global_Form5 : public ui::Form {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Global_Form5"));

    ui::Panel* Panel_ToolBar;
    ui::Panel* Panel_TopToolBar;
    ui::ToolBar* ToolBar1;
    ui::Bevel* Bevel_Panel;

    // Where a derived window places its controls, below the strip.
    QWidget* clientArea() const { return client_; }

private:
    QWidget* client_;
};
