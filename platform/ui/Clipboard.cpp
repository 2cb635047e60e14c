/*
 * Reads and writes plain text through the application's QClipboard, which needs an existing
 * QGuiApplication.
 */
#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ui::clipboard {

void setText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString text()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace ui::clipboard
