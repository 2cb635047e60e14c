/*
 * Drives the error window through TF_Erro::Translate on each backend and checks the text shown,
 * the text copied and the technical message kept. Translate blocks in a modal loop, so report()
 * arms a ModalProbe first, and the probe's timer runs the test's action from inside that loop. The
 * action has to close the window, or Translate does not return. Errors of a refused posting take
 * another path: they open the inconsistency report, or nothing at all, and leave the error window
 * hidden.
 */
#include "LibraryTestSupport.h"

#include <journal/U_ProcessarContabilizacaoInconsistencia.h>
#include <library/U_Datamodule_Library.h>
#include <library/U_Erro.h>
#include <library/WindowRegistry.h>

#include <data/DatabaseError.h>
#include <data/Query.h>
#include <ui/Clipboard.h>
#include <ui/Controls.h>
#include <ui/GridView.h>
#include <ui/Menu.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>

using libtest::u;

namespace {

class ErrorWindowFixture : public testing::Test {
protected:
    explicit ErrorWindowFixture(testbackend::Backend backend)
        : session(backend)
    {
        // The factory is registered outside the fixture, so the destructor takes it back. The
        // Lifecycle tests expect createInconsistencyReport to throw when nothing is registered,
        // and a factory left behind in the same process would break them.
        library::windows::setInconsistencyReportFactory(
            [](QWidget* owner) -> ui::Form* { return new TF_ProcessarContabilizacaoInconsistencia(owner); });
        dm->adoptHandle(session.nativeHandle(), session.engine());
    }
    ~ErrorWindowFixture() override { library::windows::setInconsistencyReportFactory({}); }

    // Reports the error; `whileShown` sees the window that opened (it must close it).
    void report(const std::exception& error, std::function<void(QWidget*)> whileShown)
    {
        // The probe must exist before Translate is called, since nothing after that call runs
        // until the window closes. When no modal window opens, the action is not called at all,
        // which is how a test can tell that nothing was shown.
        libtest::ModalProbe probe(std::move(whileShown));
        EXPECT_NO_THROW(erro->Translate(nullptr, error));
    }
    // Reports the error and reads the message shown, closing the window with OK.
    QString shownFor(const std::exception& error)
    {
        // Stays a null string when no window opens, so a comparison with the expected message then
        // fails.
        QString shown;
        report(error, [&](QWidget* w) {
            shown = erro->Memo1->toPlainText();
            EXPECT_EQ(w, erro.get());
            QTest::mouseClick(erro->SpeedButton1, Qt::LeftButton);
        });
        return shown;
    }

    // Members are destroyed in reverse order: the error window, then the data module, then the
    // session. The module has therefore let go of the adopted handle before the session closes it.
    libtest::ErpSession session;
    std::unique_ptr<TDataModule_Library> dm = std::make_unique<TDataModule_Library>(nullptr);
    std::unique_ptr<TF_Erro> erro = std::make_unique<TF_Erro>(nullptr);
};
class ErrorWindow : public libtest::OnEachBackend<ErrorWindowFixture> {};
INSTANTIATE_ON_EACH_BACKEND(ErrorWindow);

// A real database error: the company 1 exists already.
data::DatabaseError duplicateCompany()
{
    try {
        data::Query q;
        q.setDatabaseName(u("Data_Base"));
        q.setSql(u("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'X')"));
        q.execSql();
    } catch (const data::DatabaseError& e) {
        // The error is returned by value, because the caught object ends with the handler.
        return e;
    }
    // Thrown outside the try block, so an insert that succeeds stops the test instead of handing
    // it an empty error.
    throw std::logic_error("the duplicate company was accepted");
}

TEST_P(ErrorWindow, ShowsTheServersMessageForTheErrorText)
{
    // Both backends must lead to the same Portuguese sentence in the window, while
    // technicalMessage() keeps the driver's own text, which may differ between them.
    const data::DatabaseError error = duplicateCompany();
    EXPECT_EQ(shownFor(error),
              u("Registro já cadastrado: já existe um registro com esta chave (KORVA_FIS.EMPRESA.CODIGO_EMPRESA)."));
    EXPECT_EQ(erro->technicalMessage(), error.text());
}

TEST_P(ErrorWindow, CopiesAMessageOfSeveralLinesInTheFiveLineLayout)
{
    const std::runtime_error error("primeira linha\nsegunda linha");
    report(error, [&](QWidget*) {
        erro->Copiarinformaestcnicas1->click();
        QTest::mouseClick(erro->SpeedButton1, Qt::LeftButton);
    });
    // The memo can still be read here because closing only hides the window; the fixture owns it.
    EXPECT_EQ(erro->Memo1->toPlainText(), u("Erro no banco de dados:\nprimeira linha\nsegunda linha"));
    // The displayed part is copied with its line breaks turned into CRLF, but the technical
    // message keeps the bare line feed it came with and only gains a CRLF at its end.
    EXPECT_EQ(ui::clipboard::text(), u("****** Mensagem Exibida ******\r\n"
                                       "Erro no banco de dados:\r\nprimeira linha\r\nsegunda linha\r\n"
                                       "\r\n"
                                       "****** Mensagem Técnica ******\r\n"
                                       "primeira linha\nsegunda linha\r\n"));
}

TEST_P(ErrorWindow, ClosesWithOkFecharOrEnterInTheMessage)
{
    const std::function<void()> closers[] = {
        [&] { QTest::mouseClick(erro->SpeedButton1, Qt::LeftButton); },
        [&] { erro->Fechar1->click(); },
        [&] {
            // The key goes to the memo and not to the button, so Enter has to close the window
            // even while the text has the focus.
            erro->Memo1->setFocus();
            QTest::keyClick(erro->Memo1, Qt::Key_Return);
        },
    };
    for (const auto& close : closers) {
        report(std::runtime_error("falha"), [&](QWidget*) { close(); });
        EXPECT_FALSE(erro->isVisible());
        // Each way of closing must give the same modal result, so merely hiding the window is not
        // enough.
        EXPECT_EQ(erro->modalResult(), 1);
    }
}

TEST_P(ErrorWindow, ASecondErrorWhileShowingBringsTheWindowBack)
{
    QString shown;
    report(std::runtime_error("primeira falha"), [&](QWidget*) {
        // Another window of the modal session takes the focus away from the error window.
        QWidget other(erro.get(), Qt::Window);
        other.show();
        other.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other));

        // This nested call must return while the window is still open. The probe stopped its timer
        // before running this action, so nothing would close a second modal loop.
        erro->Translate(nullptr, std::runtime_error("segunda falha"));
        // Activation arrives through the event loop, so the check keeps processing events for up
        // to a second.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == erro.get(); }, 1000))
            << "the error window is back in front";
        shown = erro->Memo1->toPlainText();
        QTest::mouseClick(erro->SpeedButton1, Qt::LeftButton);
    });
    // The second error replaces the first in the same window; it is neither appended nor queued.
    EXPECT_EQ(shown, u("Erro no banco de dados:\nsegunda falha"));
    EXPECT_EQ(erro->technicalMessage(), u("segunda falha"));
    EXPECT_FALSE(erro->isVisible());
}

TEST_P(ErrorWindow, ARightClickOnTheMessageOpensItsOwnMenu)
{
    QStringList entries;
    report(std::runtime_error("falha"), [&](QWidget*) {
        // The menu may run its own loop: it is read and closed from the event loop.
        QTimer::singleShot(50, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                // Menu texts may carry a shortcut after a tab; only the part before it is
                // compared, and separators are skipped.
                for (QAction* action : menu->actions())
                    if (!action->isSeparator())
                        entries << action->text().section(QLatin1Char('\t'), 0, 0);
                menu->close();
            }
        });
        // A scroll area receives its mouse and context menu events through the viewport, so the
        // event is sent there and not to the memo.
        QWidget* viewport = erro->Memo1->viewport();
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(viewport, &click);
        // Longer than the 50 ms timer, so the menu is read and closed even if opening it did not
        // block.
        QTest::qWait(100);
        QTest::mouseClick(erro->SpeedButton1, Qt::LeftButton);
    });
    EXPECT_EQ(entries, (QStringList{u("Copiar informações técnicas"), u("Fechar")}));
}

TEST_P(ErrorWindow, APostingWithoutRecordedInconsistenciesShowsNothing)
{
    // Leaves a known technical message behind, so the last check can prove that the silent posting
    // error did not overwrite it.
    shownFor(std::runtime_error("erro anterior"));
    // The server is asked to record the faults and then to forget them: seen in the embedded
    // engine's trace, on the server in the session's pending faults, which the call to forget
    // them empties.
    const bool embedded = session.backend() == testbackend::Backend::Sqlite;
    // The pending faults start as a non-empty value, so that emptying them can be seen afterwards.
    if (embedded)
        session.traceStatements();
    else
        session.nativeInSession(u("SELECT set_config('korva.pending_faults', '[]', false)"));
    bool shown = false;
    report(std::runtime_error("ORA-20001: CTB_ONLINE: recusado"), [&](QWidget* w) {
        shown = true;
        w->close();
    });
    QTest::qWait(50);
    EXPECT_FALSE(shown);
    if (embedded) {
        const QString ran = session.traced().join(QLatin1Char('\n'));
        EXPECT_TRUE(ran.contains(u("grava_inconsistencia"))) << ran.toStdString();
        EXPECT_TRUE(ran.contains(u("zera_inconsistencia"))) << ran.toStdString();
    } else {
        // A null and an empty QString compare equal, so both an unset and an emptied setting pass.
        EXPECT_EQ(session.nativeInSession(u("SELECT current_setting('korva.pending_faults', true)")), QString());
    }
    EXPECT_EQ(erro->technicalMessage(), u("erro anterior"));
}

TEST_P(ErrorWindow, APostingWithInconsistenciesListsThemThenClearsThem)
{
    // The fault of a refused posting, kept by the server for the session until it is recorded.
    const QString longText = u("CTB_ONLINE: período contábil fechado (lançamento 12 na empresa 1, data 15/01/2024) ")
        + QString(300, QLatin1Char('x'));
    const bool embedded = session.backend() == testbackend::Backend::Sqlite;
    // The server branch puts longText into the statement as a literal, so the text must not
    // contain a single quote.
    if (embedded)
        session.server().inconsistencies.push_back(
            {1.0, u("2024-01-15 00:00:00"), 12.0, u("LANÇAMENTO CONTÁBIL"), u("D-12"), longText, false});
    else
        session.nativeInSession(u("SELECT public.korva_pending_faults('%1')").arg(longText));

    QString name;
    int rows = -1;
    QString description;
    report(data::DatabaseError(u("Statement failed"), longText), [&](QWidget* w) {
        name = w->objectName();
        // A message box here means the report failed to open. Its text becomes the name, so the
        // failed comparison prints the reason, and closing it keeps the test from hanging.
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            name = box->text();
            box->close();
            return;
        }
        auto* report = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w);
        // Remains -1 for a window of another type, which tells it apart from a report with no
        // rows.
        rows = report ? report->Q_Inconsistencia->recordCount() : -1;
        description = rows > 0 ? report->cxGrid1DBTableView1->cellAt(0, 5).text : QString();
        QTest::mouseClick(w->findChild<ui::SpeedButton*>(u("B_Sair")), Qt::LeftButton);
    });
    EXPECT_EQ(name, u("F_ProcessarContabilizacaoInconsistencia"));
    EXPECT_EQ(rows, 1);
    // longText has 300 filler characters after its sentence, so this proves the cut to the first
    // 250.
    EXPECT_EQ(description, longText.left(250));
    EXPECT_FALSE(erro->isVisible());

    EXPECT_EQ(session.number(u("SELECT COUNT(*) FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO")), 0);
    if (embedded) {
        EXPECT_TRUE(session.server().inconsistencies.empty());
    } else {
        EXPECT_EQ(session.nativeInSession(u("SELECT current_setting('korva.pending_faults', true)")), QString());
    }
    // Lets a deletion that waits for the event loop take place before the top-level windows are
    // searched by name.
    QTest::qWait(20);
    bool reportLives = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        reportLives |= w->objectName() == u("F_ProcessarContabilizacaoInconsistencia");
    EXPECT_FALSE(reportLives);
}

TEST_P(ErrorWindow, ALostConnectionShowsTheUntranslatedText)
{
    dm->disconnect();
    // The second text carries the mark of a refused posting, yet without a connection it too must
    // appear in the error window, unchanged and without the usual heading.
    const char* texts[] = {"ORA-03113: end-of-file on communication channel\nsegunda linha",
                           "CTB_ONLINE: recusado\nsegunda linha"};
    for (const char* text : texts) {
        EXPECT_EQ(shownFor(std::runtime_error(text)), u(text));
        EXPECT_EQ(erro->technicalMessage(), u(text));
    }
}

} // namespace
