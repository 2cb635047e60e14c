#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace bench {

// Runs `open`, which shows `dialog` modally, and `action` once the dialog is up and visible
// (from the dialog's own event loop); then closes the dialog by its cancel button, as a user
// would. The dialog names its cancel button B_Cancela, as the search dialogs do.
template <class Dialog>
void whileModal(Dialog& dialog, const std::function<void()>& open, const std::function<void()>& action)
{
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        if (QApplication::activeModalWidget() != &dialog || !dialog.isVisible())
            return;
        probe.stop();
        action();
        dialog.B_Cancela->click();
    });
    probe.start();
    open();
}

} // namespace bench
