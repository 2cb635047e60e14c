/*
 * Turns a question into an answer code: text, icon, button set and caption become a Message that
 * goes either to the installed hook or to a modal QMessageBox. The hook is one slot for the whole
 * process, so a function installed by setMessageHook() takes over later messageBox() calls until
 * another replaces it. On the screen path, one table of choices drives both the buttons added and
 * the result returned.
 */
#include "MessageBox.h"

#include "Application.h"
#include "BuiltinTexts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {

// A function-local static is built on first use, so the slot is ready even for a caller that runs
// during static initialisation.
MessageHook& hook()
{
    static MessageHook h;
    return h;
}

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MessageHook setMessageHook(MessageHook h)
{
    return std::exchange(hook(), std::move(h));
}

int messageBox(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& caption)
{
    // The caption is settled before the hook is tried, so a hook sees the application's title
    // where the caller left the caption empty.
    Message m{text, icon, buttons, caption.isEmpty() ? Application::instance().title() : caption};
    if (hook())
        return hook()(m);

    QMessageBox box(qtIcon(icon), m.caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    struct Choice { QMessageBox::ButtonRole role; BuiltinText label; int result; };
    std::vector<Choice> choices;
    switch (buttons) {
    case MsgButtons::Ok:
        choices = {{QMessageBox::AcceptRole, BuiltinText::MessageOk, mrOk}};
        break;
    case MsgButtons::OkCancel:
        choices = {{QMessageBox::AcceptRole, BuiltinText::MessageOk, mrOk},
                   {QMessageBox::RejectRole, BuiltinText::MessageCancel, mrCancel}};
        break;
    case MsgButtons::YesNo:
        choices = {{QMessageBox::YesRole, BuiltinText::MessageYes, mrYes},
                   {QMessageBox::NoRole, BuiltinText::MessageNo, mrNo}};
        break;
    case MsgButtons::YesNoCancel:
        choices = {{QMessageBox::YesRole, BuiltinText::MessageYes, mrYes},
                   {QMessageBox::NoRole, BuiltinText::MessageNo, mrNo},
                   {QMessageBox::RejectRole, BuiltinText::MessageCancel, mrCancel}};
        break;
    }
    std::vector<std::pair<QAbstractButton*, int>> made;
    for (const Choice& c : choices)
        made.emplace_back(box.addButton(builtinText(c.label), c.role), c.result);
    // The order of the choices matters here: the first is what Enter presses, the last is the
    // escape answer. YesNoCancel thus gives mrYes on Enter and mrCancel on Esc.
    box.setDefaultButton(static_cast<QPushButton*>(made.front().first));
    // Without a Cancel button, the frame's close answers the last button (OK or No).
    box.setEscapeButton(made.back().first);
    box.exec();
    for (const auto& [button, result] : made)
        if (box.clickedButton() == button)
            return result;
    // Reached when no added button was recorded as clicked; the answer is then that of the escape
    // button.
    return made.back().second;
}

} // namespace ui
