#pragma once

#include "ModalResult.h"

#include <QString>

#include <functional>

namespace ui {

enum class MsgIcon { Warning, Error, Information, Confirmation };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };

// One question or message as the user is asked it.
struct Message {
    QString text;
    MsgIcon icon = MsgIcon::Information;
    MsgButtons buttons = MsgButtons::Ok;
    QString caption;
};

// Shows a modal message box and returns the modal result of the button pressed (mrOk, mrYes,
// mrNo, mrCancel). Closing the box by its frame answers Cancel, or OK/No where there is no
// Cancel button. An empty caption takes the application's title.
int messageBox(const QString& text, MsgIcon icon = MsgIcon::Information, MsgButtons buttons = MsgButtons::Ok,
               const QString& caption = QString());

// Where every message box goes instead of the screen while a test answers them
// (see MessageResponder). Empty: real message boxes.
using MessageHook = std::function<int(const Message&)>;
MessageHook setMessageHook(MessageHook hook); // returns the previous hook

} // namespace ui
