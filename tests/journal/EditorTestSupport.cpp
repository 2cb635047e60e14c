/*
 * Installs what the editor tests need around the browser and drives the editors as a user would.
 * Opening an editor goes through the browser's own button, with the test's action running while
 * the editor is modal. Keys and text then go to real focused widgets, so window activation and
 * pending events are settled first. The error window and the search dialog are reached through
 * globals that live as long as their fixtures.
 */
#include "EditorTestSupport.h"

#include <data/Field.h>
#include <data/Query.h>
#include <journal/U_ProcessarContabilizacaoInconsistencia.h>
#include <library/WindowRegistry.h>
#include <ui/Application.h>
#include <ui/Controls.h>

#include <QApplication>
#include <QTest>

namespace journaltest {

ErrorWindowInstalled::ErrorWindowInstalled()
    : erro_(std::make_unique<TF_Erro>(nullptr))
{
    library::windows::setInconsistencyReportFactory(
        [](QWidget* owner) -> ui::Form* { return new TF_ProcessarContabilizacaoInconsistencia(owner); });
    // The handler below reads this global on each call, so it is set before the handler is
    // installed.
    F_Erro = erro_.get();
    ui::Application::instance().setExceptionHandler(
        [](QObject* sender, const std::exception& error) { F_Erro->Translate(sender, error); });
}

ErrorWindowInstalled::~ErrorWindowInstalled()
{
    // Both hooks are removed here, ahead of the error window, which is destroyed with the members
    // after this body.
    ui::Application::instance().setExceptionHandler({});
    library::windows::setInconsistencyReportFactory({});
}

JournalEditors::JournalEditors(Backend backend, const QString& user, double company)
    : JournalBrowser(backend, user, company)
{
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5(nullptr);
}

JournalEditors::~JournalEditors()
{
    delete F_PesquisaGlobal5;
}

TF_Lancamento* JournalEditors::openMarch()
{
    TF_Lancamento* b = open();
    search(b, "01/03/2024", "31/03/2024");
    return b;
}

bool JournalEditors::editEntry(TF_Lancamento* b, qint64 entry,
                               const std::function<void(TF_LancamentoDetalhe*)>& inEditor)
{
    // B_Altera edits the focused entry, so the focus comes first.
    focusEntry(b, entry);
    return whenShown<TF_LancamentoDetalhe>(inEditor, [&] { QTest::mouseClick(b->B_Altera, Qt::LeftButton); });
}

void JournalEditors::key(Qt::Key k, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeModalWidget();
    if (!target)
        target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr) << "no window to take the key";
    QTest::keyClick(target, k, modifiers);
    QCoreApplication::processEvents();
}

void JournalEditors::typeInto(QWidget* field, const QString& text)
{
    // A window that is not active gives its fields no keyboard focus.
    if (QWidget* window = field->window(); !window->isActiveWindow()) {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    field->setFocus();
    QCoreApplication::processEvents();
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    type(field, text);
}

void JournalEditors::searchFor(const QString& text)
{
    typeInto(F_PesquisaGlobal5->Word_Search, text);
    // Return starts the search, and the events it posts are handled before the caller continues.
    QTest::keyClick(F_PesquisaGlobal5->Word_Search, Qt::Key_Return);
    QCoreApplication::processEvents();
}

} // namespace journaltest
