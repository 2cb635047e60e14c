#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;

// Waits for the plug-in's window to open, saves a picture of it and closes it, so that a
// run without anybody at the screen ends by itself. Given the name of an editor, it first goes
// there as a user would: in the browser it lists March 2024 of the demo data and alters the
// first entry (F_LancamentoDetalhe); in that editor it alters the first item (F_ItemLancamento)
// or opens the double-entry dialog (F_LancamentoDetalhePartidaDobrada). For the inconsistency
// report it lists the closed January instead and books a pair there, which the database refuses.
class WindowCapture : public QObject {
    Q_OBJECT
public:
    explicit WindowCapture(const QString& path, const QString& target = QString(), QObject* parent = nullptr);

    bool saved() const { return saved_; }
    QString windowName() const { return windowName_; }

private:
    void poll();
    static QWidget* openedWindow();
    // One user's step from this window towards the target; false when it offers none.
    bool stepTowardsTarget(QWidget* window);

    QString target_;
    QString stepped_; // the window whose step was taken last
    bool closing_ = false;

    // After the picture: closes the windows on top one by one, down to the browser.
    void closeDown();

    QString path_;
    QTimer timer_;
    int settleTicks_ = 0;
    bool saved_ = false;
    QString windowName_;
};
