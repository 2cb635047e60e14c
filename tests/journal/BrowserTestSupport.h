#pragma once

#include <LibraryTestSupport.h>

#include <journal/U_Lancamento.h>
#include <journal/U_LancamentoDetalhe.h>
#include <library/U_Datamodule_Library.h>
#include <ui/MessageResponder.h>

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace journaltest {

using libtest::u;

// The demo database of one user and session company attached as "Data_Base", the library's
// data module, message boxes answered by the test, and the browsers a test opens, freed at its end.
class JournalBrowser : public testing::Test {
protected:
    explicit JournalBrowser(const QString& user = QStringLiteral("ANA"), double company = 1.0);
    ~JournalBrowser() override;

    // A browser created and shown as Ex_F_Lancamento shows it, active.
    TF_Lancamento* open();
    // Types a period into the date fields, picks a branch (leaving the company list has put the
    // list's first one there; none: keep it) and presses "&Localiza".
    void search(TF_Lancamento* b, const char* from, const char* to, std::optional<double> branch = 0.0);
    void type(QWidget* target, const QString& text);
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The entry keys listed, in order.
    std::vector<qint64> listed(TF_Lancamento* b);
    // Makes the entry with this key the focused one, through the entries view.
    void focusEntry(TF_Lancamento* b, qint64 key);

    libtest::ErpSession session;
    std::unique_ptr<TDataModule_Library> dm = std::make_unique<TDataModule_Library>(nullptr);
    ui::MessageResponder answers;
    std::vector<QPointer<TF_Lancamento>> browsers;
};

} // namespace journaltest
