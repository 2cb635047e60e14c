#include "EnterKey.h"

#include <ui/Controls.h>
#include <ui/DBGrid.h>
#include <ui/Form.h>

void enterMovesOn(ui::Form& window, QChar& key)
{
    if (key != QLatin1Char('\r'))
        return;
    QWidget* focused = window.activeControl();
    if (auto* grid = dynamic_cast<ui::DBGrid*>(focused)) {
        grid->selectNextColumn();
        return;
    }
    if (auto* control = dynamic_cast<ui::Control*>(focused); control && control->isMultiLine())
        return;
    key = QChar();
    window.selectNext();
}

void dialogKeyPress(ui::Form& dialog, ui::SpeedButton& cancel, QChar& key)
{
    if (key == QChar(27)) {
        key = QChar();
        cancel.click();
        return;
    }
    // Without an active control the key goes on as it came. Moving the focus runs the leave
    // handling through the window's own boundary, so a refusing check only keeps the focus.
    if (dialog.activeControl())
        enterMovesOn(dialog, key);
}
