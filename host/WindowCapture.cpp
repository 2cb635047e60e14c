#include "WindowCapture.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int kPollMs = 100;
constexpr int kSettleTicks = 5; // lets the window paint before it is captured

// Types into an edit key by key, as the keyboard would.
void typeKeys(QLineEdit* edit, const QString& text)
{
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    for (const QChar c : text) {
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
    }
}

// Clicks a button once the current event is done: the click may open a modal window, whose
// loop must not run inside the capture's own poll.
bool clickLater(QWidget* window, const char* name)
{
    auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
    if (!button || !button->isEnabled())
        return false;
    QTimer::singleShot(0, button, &QAbstractButton::click);
    return true;
}

} // namespace

WindowCapture::WindowCapture(const QString& path, const QString& target, QObject* parent)
    : QObject(parent)
    , target_(target)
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
    if (closing_) {
        closeDown();
        return;
    }
    QWidget* window = openedWindow();
    if (!window) {
        settleTicks_ = 0;
        return;
    }
    if (++settleTicks_ < kSettleTicks)
        return;
    if (!target_.isEmpty() && window->objectName() != target_.section(QLatin1Char('/'), 0, 0)) {
        if (stepped_ != window->objectName() && stepTowardsTarget(window)) {
            stepped_ = window->objectName();
            settleTicks_ = 0;
            return;
        }
        // Nothing leads on from here: the picture shows where the way ended.
    }
    timer_.stop();
    windowName_ = window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                 : window->objectName();
    saved_ = window->grab().save(path_, "PNG");
    if (target_.isEmpty()) {
        window->close();
        return;
    }
    closing_ = true;
    timer_.start();
}

void WindowCapture::closeDown()
{
    QWidget* window = openedWindow();
    if (!window) {
        timer_.stop();
        return;
    }
    // A question whether to save the changes made on the way is answered No: closing it would
    // cancel the close that asked it, over and over.
    if (auto* question = qobject_cast<QMessageBox*>(window))
        for (QAbstractButton* button : question->buttons())
            if (question->buttonRole(button) == QMessageBox::NoRole) {
                QTimer::singleShot(0, button, &QAbstractButton::click);
                return;
            }
    // A close may ask a question or open a modal loop: it runs after this poll has returned.
    QTimer::singleShot(0, window, &QWidget::close);
}

bool WindowCapture::stepTowardsTarget(QWidget* window)
{
    const QString name = window->objectName();
    if (name == QLatin1String("F_Lancamento")) {
        const auto dateEditor = [window](const char* edit) {
            QWidget* date = window->findChild<QWidget*>(QString::fromLatin1(edit));
            return date ? date->findChild<QLineEdit*>() : nullptr;
        };
        QLineEdit* from = dateEditor("cxDateEdit2");
        QLineEdit* to = dateEditor("cxDateEdit1");
        if (!from || !to)
            return false;
        // The inconsistency report comes from a posting into the demo's closed January.
        const bool closedPeriod = target_ == QLatin1String("F_ProcessarContabilizacaoInconsistencia");
        typeKeys(from, closedPeriod ? QStringLiteral("01012024") : QStringLiteral("01032024"));
        typeKeys(to, closedPeriod ? QStringLiteral("31012024") : QStringLiteral("31032024"));
        if (closedPeriod) {
            // Its entries have no branch: End in the branch list chooses its last row, "<Todas>".
            auto* branches = window->findChild<QWidget*>(QStringLiteral("DBLookupComboBox2"));
            if (!branches)
                return false;
            branches->setFocus(Qt::OtherFocusReason);
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
            QApplication::sendEvent(branches, &end);
        }
        auto* find = window->findChild<QAbstractButton*>(QStringLiteral("B_Localiza"));
        if (!find)
            return false;
        find->click();
        if (target_ == QLatin1String("F_DataEstorno"))
            return clickLater(window, "B_Estorna");
        if (target_ == QLatin1String("F_ImportaLancamentos")) {
            auto* import = window->findChild<QAction*>(QStringLiteral("Importa1"));
            if (!import || !import->isEnabled())
                return false;
            QTimer::singleShot(0, import, &QAction::trigger);
            return true;
        }
        if (target_ == QLatin1String("ExportDialog")) {
            // Ctrl+Shift+X in the entries, once this poll is done: the save dialog is modal.
            auto* entries = window->findChild<QWidget*>(QStringLiteral("cxGrid1DBTVLancamento"));
            if (!entries)
                return false;
            entries->setFocus(Qt::OtherFocusReason);
            QTimer::singleShot(0, entries, [entries] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
                QApplication::sendEvent(entries, &press);
            });
            return true;
        }
        if (target_ == QLatin1String("F_ItemLancamento/contrapartida")) {
            // "Com Diferença", the third filter option, lists only the entries out of balance;
            // Ctrl+End goes to the last of them, a single-sided entry that its history allows,
            // so that its header editor closes again after the picture.
            auto* options = window->findChild<QWidget*>(QStringLiteral("cxRadioGroup1"));
            const QList<QAbstractButton*> buttons =
                options ? options->findChildren<QAbstractButton*>() : QList<QAbstractButton*>();
            auto* entries = window->findChild<QWidget*>(QStringLiteral("cxGrid1DBTVLancamento"));
            if (buttons.size() < 3 || !entries)
                return false;
            buttons.at(2)->click();
            entries->setFocus(Qt::OtherFocusReason);
            QKeyEvent last(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
            QApplication::sendEvent(entries, &last);
        }
        return clickLater(window, "B_Altera");
    }
    if (name == QLatin1String("OpenDialog") && target_ == QLatin1String("F_ImportaLancamentos")) {
        // A file of three entries, two of whose rows the checks refuse; whole amounts read alike
        // in every language.
        QFile sample(QDir::temp().filePath(QStringLiteral("lancamentos-exemplo.csv")));
        if (!sample.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        sample.write(QStringLiteral(
                         "Lançamento;Data;Histórico;Documento;Complemento;Tipo;Filial;Conta;Objeto Custo;Origem Analítica;"
                         "Código Analítico;Valor;Moeda Estrangeira;Data Câmbio;Valor Câmbio\n"
                         "A;10/03/2024;100;NF 1;\"Compra; à vista\";D;1;3101;10;;;1250;;;\n"
                         "A;;;;;C;1;1101;;;;1250;;;\n"
                         "B;11/03/2024;300;;Tarifa;D;0;1102;;DAB;1001;99;;;\n"
                         "C;12/03/2024;300;DOC;;D;;3104;40;;;80;;;\n"
                         "C;;;;;C;;9999;;;;80;;;\n")
                         .toUtf8());
        sample.close();
        auto* fileName = window->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!fileName)
            return false;
        fileName->setText(sample.fileName());
        QTimer::singleShot(0, fileName, [fileName] {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(fileName, &enter);
        });
        return true;
    }
    if (name == QLatin1String("F_LancamentoDetalhe") && target_ == QLatin1String("F_ItemLancamento"))
        return clickLater(window, "SpeedButton2");
    if (name == QLatin1String("F_LancamentoDetalhe") && target_ == QLatin1String("F_ItemLancamento/contrapartida"))
        return clickLater(window, "SpeedButton1");
    if (name == QLatin1String("F_LancamentoDetalhe"))
        return clickLater(window, "b_PartidaDobrada");
    if (name == QLatin1String("F_LancamentoDetalhePartidaDobrada")) {
        // A debit and a credit of 10 that the closed period refuses.
        const auto edit = [window](const char* field) { return window->findChild<QLineEdit*>(QString::fromLatin1(field)); };
        QLineEdit* debit = edit("NumContaDebito");
        QLineEdit* credit = edit("NumContaCredito");
        QLineEdit* value = edit("NumValor");
        if (!debit || !credit || !value)
            return false;
        typeKeys(debit, QStringLiteral("1101"));
        typeKeys(credit, QStringLiteral("1102"));
        typeKeys(value, QStringLiteral("10"));
        return clickLater(window, "SpeedButton2");
    }
    return false;
}
