#include "EnterKey.h"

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
