#pragma once

#include "MessageBox.h"

#include <QList>

#include <deque>

namespace ui {

// Answers the message boxes of a test instead of the user, and records what was asked.
// While it lives every messageBox() call takes the next queued answer; a box asked with no
// answer queued gets OK when it has only an OK button and otherwise the cautious answer
// (Cancel, or No where there is no Cancel), and counts as unanswered.
//
//     ui::MessageResponder answers;
//     answers.answer(ui::mrYes);
//     ... click ...
//     EXPECT_EQ(answers.asked().at(0).text, "Deseja excluir registro?");
class MessageResponder {
public:
    MessageResponder();
    ~MessageResponder();
    MessageResponder(const MessageResponder&) = delete;
    MessageResponder& operator=(const MessageResponder&) = delete;

    void answer(int modalResult) { answers_.push_back(modalResult); }
    const QList<Message>& asked() const { return asked_; }
    QStringList texts() const;
    int unanswered() const { return unanswered_; }
    int pendingAnswers() const { return static_cast<int>(answers_.size()); }
    void clear();

private:
    int respond(const Message& m);

    std::deque<int> answers_;
    QList<Message> asked_;
    int unanswered_ = 0;
    MessageHook previous_;
};

} // namespace ui
