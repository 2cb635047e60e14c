#pragma once

#include "BrowserTestSupport.h"

#include <journal/U_ItemLancamento.h>
#include <library/U_Erro.h>
#include <journal/U_LancamentoDetalhe.h>
#include <search/C_PesquisaGlobal5.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace journaltest {

// Runs `action` with the first modal window of type T once it is up, however many other modal
// windows show (or events are processed) before it.
template <class T>
void whenModal(std::function<void(T*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(window);
    });
    timer->start();
}

// Runs `action` on the first modal window of type T shown while it lives: a window that never
// shows leaves nothing behind to act on a later test's windows.
template <class T>
class OnModal {
public:
    explicit OnModal(std::function<void(T*)> action)
        : action_(std::move(action))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!window || !window->isVisible())
                return;
            timer_.stop();
            shown_ = true;
            // Active, with the focus inside, as a user meets it.
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
            (void)QTest::qWaitFor([window] {
                return QApplication::focusWidget() && window->isAncestorOf(QApplication::focusWidget());
            }, 1000);
            action_(window);
        });
        timer_.start(10);
    }
    bool shown() const { return shown_; }

private:
    QTimer timer_;
    std::function<void(T*)> action_;
    bool shown_ = false;
};

// Types the file's name into the file dialog and presses Enter, as a user does.
inline void chooseFile(QFileDialog* dialog, const QString& path)
{
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
}

// While it lives, the error window is the application's exception handler and opens the
// posting inconsistency report for a refused posting, as DBSync and the plug-in set them up.
class ErrorWindowInstalled {
public:
    ErrorWindowInstalled();
    ~ErrorWindowInstalled();
    ErrorWindowInstalled(const ErrorWindowInstalled&) = delete;
    ErrorWindowInstalled& operator=(const ErrorWindowInstalled&) = delete;

private:
    std::unique_ptr<TF_Erro> erro_;
};

// The browser's fixture with the shared search dialog the editors use, and the ways a user
// reaches the editors.
class JournalEditors : public JournalBrowser {
protected:
    explicit JournalEditors(Backend backend, const QString& user = QStringLiteral("ANA"), double company = 1.0);
    ~JournalEditors() override;

    // A browser listing March 2024.
    TF_Lancamento* openMarch();
    // Focuses the entry and presses "&Altera" while `inEditor` drives the header editor; the
    // action must close the editor. Returns whether the editor was shown.
    bool editEntry(TF_Lancamento* b, qint64 entry, const std::function<void(TF_LancamentoDetalhe*)>& inEditor);
    // Runs `action` with the next modal window of type T once it is up; the action must close it.
    template <typename T>
    bool whenShown(const std::function<void(T*)>& action, const std::function<void()>& trigger)
    {
        bool shown = false;
        libtest::ModalProbe probe([&](QWidget* w) {
            auto* window = qobject_cast<T*>(w);
            ASSERT_NE(window, nullptr) << "unexpected window " << w->objectName().toStdString();
            shown = true;
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
            // The focus follows the activation; on a loaded machine it lands a moment later.
            (void)QTest::qWaitFor([&] { return QApplication::focusWidget() && window->isAncestorOf(QApplication::focusWidget()); },
                            1000);
            action(window);
        });
        trigger();
        return shown;
    }
    // A key to the focused control, else to the window on top (a window that a closed dialog
    // left inactive has no focus widget).
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Puts the focus into a field and types, as a user does.
    void typeInto(QWidget* field, const QString& text);
    // A search dialog's search for `text` with "&Localizar" (one row left is taken at once).
    void searchFor(const QString& text);
};

} // namespace journaltest
