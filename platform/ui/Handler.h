#pragma once

#include <QObject>

#include <exception>
#include <functional>

namespace ui {

// Event handlers of forms and controls: the object whose event fired is the sender.
using Notify = std::function<void(QObject* sender)>;
using KeyDownHandler = std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers modifiers)>;
// The character of a key press: '\r' for Enter, 27 for Esc, '\b' for backspace. Setting it to
// a null QChar consumes the key.
using KeyPressHandler = std::function<void(QObject* sender, QChar& key)>;

// The one boundary every event handler runs through, because no exception may cross Qt's event
// loop. The silent abort ends the action quietly; any other exception goes to the application's
// exception handler (or, with none installed, to a plain message box with its text).
// Returns true when the code ran to its end.
bool runHandler(QObject* sender, const std::function<void()>& code) noexcept;

// Hands a caught exception to the application's exception handler, as runHandler does.
void handleException(QObject* sender, std::exception_ptr error) noexcept;

// Runs a notify handler when one is assigned, through the boundary.
inline bool fire(const Notify& handler, QObject* sender) noexcept
{
    if (!handler)
        return true;
    return runHandler(sender, [&] { handler(sender); });
}

} // namespace ui
