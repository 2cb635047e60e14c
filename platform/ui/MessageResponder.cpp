/*
 * Takes the place of the screen by installing itself as the message hook and answering from a
 * queue, oldest answer first. The constructor keeps the hook it displaced and the destructor puts
 * it back, so nested responders must end in the reverse order of their creation.
 */
#include "MessageResponder.h"

#include <QStringList>

namespace ui {

MessageResponder::MessageResponder()
{
    previous_ = setMessageHook([this](const Message& m) { return respond(m); });
}

MessageResponder::~MessageResponder()
{
    setMessageHook(std::move(previous_));
}

QStringList MessageResponder::texts() const
{
    QStringList out;
    for (const Message& m : asked_)
        out << m.text;
    return out;
}

void MessageResponder::clear()
{
    answers_.clear();
    asked_.clear();
    unanswered_ = 0;
}

int MessageResponder::respond(const Message& m)
{
    // Recorded before the answer is chosen, so texts() lists a box whether or not an answer was
    // queued for it.
    asked_.append(m);
    if (!answers_.empty()) {
        const int a = answers_.front();
        answers_.pop_front();
        return a;
    }
    switch (m.buttons) {
    case MsgButtons::Ok:
        return mrOk;
    case MsgButtons::YesNo:
        ++unanswered_;
        return mrNo;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel:
        ++unanswered_;
        return mrCancel;
    }
    return mrCancel;
}

} // namespace ui
