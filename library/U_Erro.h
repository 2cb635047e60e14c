#pragma once

#include <ui/Form.h>

#include <QPointer>
#include <QString>

#include <exception>

class QLabel;

namespace ui {
class Memo;
class SpeedButton;
class PopupMenu;
class MenuItem;
}

// The library's error window and global error handler. Translate receives every exception
// that escapes an event handler of the library's windows: a refused posting ("CTB_ONLINE")
// opens the posting's inconsistency report; any other error is shown with the message the
// database server makes of its text, while the text itself stays available for copying.
class TF_Erro : public ui::Form {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* owner);

    QLabel* Image1;
    QLabel* Image2;
    ui::Memo* Memo1;
    ui::SpeedButton* SpeedButton1;
    ui::PopupMenu* PopupMenu1;
    ui::MenuItem* Copiarinformaestcnicas1;
    ui::MenuItem* Fechar1;

    // The application's exception handler. Nothing escapes it: when its own server calls
    // fail, the window shows the exception's text untranslated.
    void Translate(QObject* Sender, const std::exception& E);

    void SpeedButton1Click(QObject* Sender);
    void Copiarinformaestcnicas1Click(QObject* Sender);

    // The text of the last error shown, exactly as the exception carried it.
    QString technicalMessage() const { return sMensagemTecnica; }

private:
    void showError(const QString& errorText);
    // Shows the window modally, or brings it to the front when it is showing already.
    void present();
    void reportInconsistencies();
    QString displayedMessage() const;

    QString sMensagemTecnica;
};

extern QPointer<TF_Erro> F_Erro;
