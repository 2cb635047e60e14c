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
using testbackend::Backend;

// The demo database of one user and session company on a backend attached as "Data_Base", the
// library's data module, message boxes answered by the test, and the browsers a test opens,
// freed at its end. A suite runs on each backend through OnEachBackend or CasesOnEachBackend.
class JournalBrowser : public testing::Test {
protected:
    explicit JournalBrowser(Backend backend, const QString& user = QStringLiteral("ANA"), double company = 1.0);
    ~JournalBrowser() override;

    // A browser created and shown as Ex_F_Lancamento shows it, active.
    TF_Lancamento* open();
    // Types a period into the date fields, as a user does: the focus ends in the end date.
    void typePeriod(TF_Lancamento* b, const char* from, const char* to);
    // Types a period, picks a branch (none: keep the one the list shows) and presses
    // "&Localiza".
    void search(TF_Lancamento* b, const char* from, const char* to, std::optional<double> branch = 0.0);
    void type(QWidget* target, const QString& text);
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The entry keys listed, in order.
    std::vector<qint64> listed(TF_Lancamento* b);
    // The same for the search's own order, by the day's running number (SEQUENCIAL_DIA) alone:
    // entries of one number (of different days) come in no order the statement sets, and the
    // engines give them differently, so they are taken by key. Fails the test when the list is
    // not in running-number order.
    std::vector<qint64> listedByDayNumber(TF_Lancamento* b);
    // Makes the entry with this key the focused one, through the entries view.
    void focusEntry(TF_Lancamento* b, qint64 key);

    libtest::ErpSession session;
    std::unique_ptr<TDataModule_Library> dm = std::make_unique<TDataModule_Library>(nullptr);
    ui::MessageResponder answers;
    std::vector<QPointer<TF_Lancamento>> browsers;
};

using libtest::CasesOnEachBackend;
using libtest::OnEachBackend;

} // namespace journaltest
