#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;

// Waits for the plug-in's window to open, saves a picture of it and closes it, so that a
// run without anybody at the screen ends by itself.
class WindowCapture : public QObject {
    Q_OBJECT
public:
    explicit WindowCapture(const QString& path, QObject* parent = nullptr);

    bool saved() const { return saved_; }
    QString windowName() const { return windowName_; }

private:
    void poll();
    static QWidget* openedWindow();

    QString path_;
    QTimer timer_;
    int settleTicks_ = 0;
    bool saved_ = false;
    QString windowName_;
};
