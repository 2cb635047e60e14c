#include "U_Erro.h"

#include "ServerStatements.h"
#include "WindowRegistry.h"

#include <data/Connection.h>
#include <data/DatabaseError.h>
#include <data/Query.h>
#include <ui/Application.h>
#include <ui/Clipboard.h>
#include <ui/Control.h>
#include <ui/Controls.h>
#include <ui/Menu.h>
#include <ui/ModalResult.h>
#include <ui/TextColour.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

QPointer<TF_Erro> F_Erro;

namespace {

// The plug-in's start-up runs from its load hook, possibly before this file's namespace-scope
// objects are initialised: constants are functions.
QString alias()
{
    return QStringLiteral("Data_Base");
}

QColor navy()
{
    return QColor(0, 0, 128);
}

// The frame of a message box, drawn once for the window's size.
QPixmap messageFrame(const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(navy(), 2));
    p.drawRoundedRect(outer, 8, 8);
    QPainterPath band;
    band.addRoundedRect(outer.adjusted(4, 4, -4, -(outer.height() - 44)), 6, 6);
    p.fillPath(band, QColor(222, 228, 242));
    return pixmap;
}

void runStatement(const QString& text)
{
    data::Query q;
    q.setDatabaseName(alias());
    q.setSql(text);
    q.execSql();
}

QString serverMessage(const QString& errorText)
{
    data::Query q;
    q.setDatabaseName(alias());
    q.setSql(library::statements::mensagemErro());
    q.paramByName(QStringLiteral("1")).setText(errorText);
    q.open();
    if (q.isEmpty())
        throw data::DatabaseError(QStringLiteral("A consulta da mensagem de erro no servidor não retornou nenhuma linha"));
    return q.fieldByName(QStringLiteral("mensagem")).asText();
}

// The message when the lookup itself failed: the error's own text, unless the server ended the
// session (then no statement can run, and the technical text would only puzzle the user, who
// must log in again).
QString withoutLookup(const QString& errorText)
{
    const data::Connection* connection = data::Connection::findByAlias(alias());
    if (connection && connection->isLost())
        return QStringLiteral("A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente.");
    return errorText;
}

} // namespace

TF_Erro::TF_Erro(QWidget* owner)
    : ui::Form(owner, QStringLiteral("F_Erro"))
{
    setCaption(QStringLiteral("Mensagem"));
    setBorderStyle(ui::BorderStyle::None);
    setPosition(ui::FormPosition::ScreenCenter);
    setFixedSize(479, 208);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Image1 = new QLabel(this);
    ui::registerComponent(Image1, QStringLiteral("Image1"), QStringLiteral("TImage"));
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setPixmap(messageFrame(QSize(479, 208)));
    Image1->setAttribute(Qt::WA_TranslucentBackground);

    Image2 = new QLabel(this);
    ui::registerComponent(Image2, QStringLiteral("Image2"), QStringLiteral("TImage"));
    Image2->setGeometry(16, 10, 32, 32);
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    Image2->setAttribute(Qt::WA_TranslucentBackground);

    PopupMenu1 = new ui::PopupMenu(QStringLiteral("PopupMenu1"), this);
    Copiarinformaestcnicas1 = PopupMenu1->addItem(QStringLiteral("Copiarinformaestcnicas1"),
                                                  QStringLiteral("Copiar informações técnicas"));
    Fechar1 = PopupMenu1->addItem(QStringLiteral("Fechar1"), QStringLiteral("Fechar"), QKeySequence(Qt::Key_Return));

    Memo1 = new ui::Memo(QStringLiteral("Memo1"), this);
    Memo1->setGeometry(24, 52, 431, 104);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    QPalette memoPal = Memo1->palette();
    memoPal.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(memoPal);
    ui::setEnabledColour(Memo1, QPalette::Text, navy());
    Memo1->setPopupMenu(PopupMenu1);

    SpeedButton1 = new ui::SpeedButton(QStringLiteral("SpeedButton1"), this, QStringLiteral("&OK"));
    SpeedButton1->setGeometry(199, 166, 81, 30);
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    ui::setEnabledColour(SpeedButton1, QPalette::ButtonText, navy());

    SpeedButton1->onClick = [this](QObject* sender) { SpeedButton1Click(sender); };
    Fechar1->onClick = [this](QObject* sender) { SpeedButton1Click(sender); };
    Copiarinformaestcnicas1->onClick = [this](QObject* sender) { Copiarinformaestcnicas1Click(sender); };
    create();
}

void TF_Erro::Translate(QObject*, const std::exception& E)
{
    const QString text = QString::fromUtf8(E.what());
    try {
        if (text.contains(QLatin1String("CTB_ONLINE")))
            reportInconsistencies();
        else
            showError(text);
    } catch (const data::Abort&) {
        // A cancelled report ends quietly like any cancelled operation.
    } catch (...) {
        // The handler's own server calls failed (a lost connection, say): the user still
        // learns what went wrong, in the database's own words.
        try {
            sMensagemTecnica = text;
            Memo1->setPlainText(text);
            present();
        } catch (...) {
            // Nothing may leave the application's exception handler.
        }
    }
}

void TF_Erro::showError(const QString& errorText)
{
    sMensagemTecnica = errorText;
    QString message;
    try {
        message = serverMessage(errorText);
    } catch (const std::exception&) {
        message = withoutLookup(errorText);
    }
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo1->setPlainText(message);
    present();
}

void TF_Erro::present()
{
    if (!isShowingModal()) {
        showModal();
        return;
    }
    // A further error while the window is up (from a timer, say, or a window it left behind)
    // replaces the message: the user must see the window again to read it.
    raise();
    activateWindow();
}

void TF_Erro::reportInconsistencies()
{
    runStatement(library::statements::gravaInconsistencia());
    std::exception_ptr failure;
    QPointer<ui::Form> report;
    try {
        report = library::windows::createInconsistencyReport(ui::Application::instance().mainWindow());
        report->setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
        auto* inconsistencies = report->find<data::Query>(QStringLiteral("Q_Inconsistencia"));
        if (!inconsistencies)
            throw data::DatabaseError(QStringLiteral("O relatório de inconsistências não tem a consulta Q_Inconsistencia"));
        inconsistencies->close();
        inconsistencies->open();
        if (!inconsistencies->isEmpty())
            report->showModal();
    } catch (...) {
        failure = std::current_exception();
    }
    // The server's inconsistency table is emptied after every signalled posting, whatever
    // happened to the report.
    if (report)
        report->release();
    runStatement(library::statements::zeraInconsistencia());
    if (failure)
        std::rethrow_exception(failure);
}

QString TF_Erro::displayedMessage() const
{
    return Memo1->toPlainText();
}

void TF_Erro::SpeedButton1Click(QObject*)
{
    setModalResult(ui::mrOk);
}

void TF_Erro::Copiarinformaestcnicas1Click(QObject*)
{
    const QString crlf = QStringLiteral("\r\n");
    QString shown = displayedMessage();
    shown.replace(QLatin1Char('\n'), crlf);
    ui::clipboard::setText(QStringLiteral("****** Mensagem Exibida ******") + crlf + shown + crlf + crlf
                           + QStringLiteral("****** Mensagem Técnica ******") + crlf + sMensagemTecnica + crlf);
}
