/*
 * Reads and writes captions and hints of arbitrary components by testing their runtime type, since
 * Qt names the text differently per class. The first matching type wins, and caption() and
 * setCaption() test in the same order so that one reads what the other wrote. A null pointer, or a
 * component that matches no branch, reads as an empty string and ignores writes.
 */
#include "Captions.h"

#include "Controls.h"
#include "Menu.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>

namespace ui {

QString caption(const QObject* c)
{
    if (auto* item = qobject_cast<const MenuItem*>(c))
        return item->caption();
    if (auto* b = qobject_cast<const QAbstractButton*>(c))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(c))
        return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(c))
        return g->title();
    // Tested last, because buttons, labels and group boxes are widgets too; other child widgets
    // have no caption.
    if (auto* w = qobject_cast<const QWidget*>(c); w && w->isWindow())
        return w->windowTitle();
    return {};
}

void setCaption(QObject* c, const QString& text)
{
    if (auto* item = qobject_cast<MenuItem*>(c))
        item->setCaption(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(c))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(c))
        l->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(c))
        g->setTitle(text);
    else if (auto* w = qobject_cast<QWidget*>(c); w && w->isWindow())
        w->setWindowTitle(text);
}

QString hint(const QObject* c)
{
    if (auto* a = qobject_cast<const QAction*>(c))
        return a->toolTip();
    if (auto* w = qobject_cast<const QWidget*>(c))
        return w->toolTip();
    return {};
}

void setHint(QObject* c, const QString& text)
{
    if (auto* a = qobject_cast<QAction*>(c)) {
        a->setToolTip(text);
    } else if (auto* w = qobject_cast<QWidget*>(c)) {
        w->setToolTip(text);
        // Widgets get the hint as status tip too, but hint() reads only the tool tip.
        w->setStatusTip(text);
    }
}

} // namespace ui
