#pragma once

#include <QString>

class QObject;

namespace ui {

// The caption and hint of any component as translations set them: a window's title, a
// button's or label's text, a group's title, a menu item's caption. Components without a
// caption ignore it.
QString caption(const QObject* component);
void setCaption(QObject* component, const QString& text);
QString hint(const QObject* component);
void setHint(QObject* component, const QString& text);

} // namespace ui
