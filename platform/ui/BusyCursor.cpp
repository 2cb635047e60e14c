/*
 * Pushes a cursor on Qt's application-wide override stack for the guard's lifetime, and translates
 * the top of that stack back to a Cursor value.
 */
#include "BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace ui {

BusyCursor::BusyCursor(Cursor cursor)
{
    QGuiApplication::setOverrideCursor(QCursor(cursor == Cursor::DatabaseWait ? Qt::BusyCursor : Qt::WaitCursor));
}

BusyCursor::~BusyCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

Cursor currentCursor()
{
    // Null when the override stack is empty.
    const QCursor* c = QGuiApplication::overrideCursor();
    if (!c)
        return Cursor::Default;
    switch (c->shape()) {
    case Qt::WaitCursor: return Cursor::Hourglass;
    case Qt::BusyCursor: return Cursor::DatabaseWait;
    default: return Cursor::Default;
    }
}

} // namespace ui
