#pragma once

#include <QChar>

namespace ui {
class Form;
class SpeedButton;
}

// Enter as the framework's windows take it in their key preview: in a data grid the selected
// column moves one to the right (from the last back to the first) and the grid still gets the
// key; in a multi-line text the control gets its line break; anywhere else the key is consumed
// and the focus moves to the next control in tab order. Other keys are left alone.
void enterMovesOn(ui::Form& window, QChar& key);

// The keys of a modal dialog with an OK and a Cancel button, as its key preview takes them:
// Esc is a click on `cancel` (the key is consumed); Enter moves on as above while a control
// has the focus. Other keys are left alone.
void dialogKeyPress(ui::Form& dialog, ui::SpeedButton& cancel, QChar& key);
