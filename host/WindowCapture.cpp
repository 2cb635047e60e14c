#include "WindowCapture.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int kPollMs = 100;
constexpr int kSettleTicks = 5; // lets the window paint before it is captured

} // namespace

WindowCapture::WindowCapture(const QString& path, QObject* parent)
    : QObject(parent)
    , path_(path)
{
    timer_.setInterval(kPollMs);
    connect(&timer_, &QTimer::timeout, this, &WindowCapture::poll);
    timer_.start();
}

QWidget* WindowCapture::openedWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->testAttribute(Qt::WA_DontShowOnScreen))
            found = w;
    return found;
}

void WindowCapture::poll()
{
    QWidget* window = openedWindow();
    if (!window) {
        settleTicks_ = 0;
        return;
    }
    if (++settleTicks_ < kSettleTicks)
        return;
    timer_.stop();
    windowName_ = window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                 : window->objectName();
    saved_ = window->grab().save(path_, "PNG");
    window->close();
}
