/*
 * Recolours one palette role in a copy of the widget's palette, which takes effect only through
 * the final setPalette().
 */
#include "TextColour.h"

#include <QWidget>

namespace ui {

void setEnabledColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Active, role, colour);
    p.setColor(QPalette::Inactive, role, colour);
    widget->setPalette(p);
}

} // namespace ui
