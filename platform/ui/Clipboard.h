#pragma once

#include <QString>

namespace ui::clipboard {

// Plain text on the system clipboard.
void setText(const QString& text);
QString text();

} // namespace ui::clipboard
