#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace ui {

// Gives a control a colour of its own for `role` (its caption, its text) while it is enabled:
// the active and inactive groups only. The disabled group keeps the style's grey, which tells
// the user that the command or field cannot be used now; a colour set for every group would
// make a disabled control look exactly like an enabled one.
void setEnabledColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);

} // namespace ui
