// The database lost under a running browser and under an open header editor: the file moved
// away or removed, made unreadable, the disk full, or held by another user beyond the busy
// timeout. The next action shows a clear message through the error window, the user's typing
// stays in the window and nothing crashes; once the database is back, saving again succeeds.

#include "Database.h"

#include <LibraryTestSupport.h>

#include <journal/U_Lancamento.h>
#include <journal/U_LancamentoDetalhe.h>
#include <library/U_Datamodule_Library.h>
#include <library/U_Erro.h>

#include <data/Query.h>
#include <ui/Application.h>
#include <ui/Controls.h>
#include <ui/DataControls.h>
#include <ui/DateEdit.h>
#include <ui/GridView.h>
#include <ui/MessageResponder.h>

#include <QApplication>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>
#include <functional>
#include <memory>
#include <ostream>

using libtest::u;
using namespace reliability;

namespace {

// What happens to the database file, and how it comes back.
struct Loss {
    const char* name;
    std::function<void(const QString& path, sqlite3* other)> lose;
    std::function<void(const QString& path, sqlite3* other)> restore;
    // What the error window shows for a save meanwhile; none: the save is sound and goes through.
    const char* saveMessage;
    // A removed file cannot come back to a connection that had it open.
    bool comesBack = true;
};

void PrintTo(const Loss& loss, std::ostream* os) { *os << loss.name; }

const char* const lostConnection = "A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente.";

void setFileSizeLimit(rlim_t limit)
{
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &r);
}

const Loss losses[] = {
    {"MovedAway",
     [](const QString& path, sqlite3*) { QFile::rename(path, path + u(".away")); },
     [](const QString& path, sqlite3*) { QFile::rename(path + u(".away"), path); },
     lostConnection},
    {"Removed",
     [](const QString& path, sqlite3*) { QFile::remove(path); },
     [](const QString&, sqlite3*) {},
     lostConnection,
     false},
    {"Unreadable",
     [](const QString& path, sqlite3*) {
         for (const char* suffix : {"", "-wal", "-shm"})
             QFile::setPermissions(path + u(suffix), {});
     },
     [](const QString& path, sqlite3*) {
         for (const char* suffix : {"", "-wal", "-shm"})
             QFile::setPermissions(path + u(suffix), QFile::ReadOwner | QFile::WriteOwner);
     },
     // The session keeps the file it opened: it reads and writes on as before.
     nullptr},
    // No file of the process may grow or be written: the disk is full.
    {"DiskFull",
     [](const QString&, sqlite3*) { setFileSizeLimit(0); },
     [](const QString&, sqlite3*) { setFileSizeLimit(RLIM_INFINITY); },
     lostConnection},
    {"HeldByAnotherUser",
     [](const QString&, sqlite3* other) { sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); },
     [](const QString&, sqlite3* other) { sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr); },
     "O banco de dados está ocupado por outro usuário. Tente novamente em instantes."},
};

class LostDatabase : public testing::TestWithParam<Loss> {
protected:
    LostDatabase()
    {
        std::signal(SIGXFSZ, SIG_IGN);
        dm->adoptHandle(session->handle());
        DataModule_Library = dm.get();
        F_Erro = erro.get();
        ui::Application::instance().setExceptionHandler([](QObject* sender, const std::exception& error) { F_Erro->Translate(sender, error); });
        sqlite3_busy_timeout(session->handle(), 300); // the host's five seconds, shortened for the test
        sqlite3_open(QFile::encodeName(db.path()).constData(), &other);
    }
    ~LostDatabase() override
    {
        if (browser)
            browser->free();
        ui::Application::instance().setExceptionHandler({});
        sqlite3_close(other);
    }

    TF_Lancamento* openMarch()
    {
        browser = new TF_Lancamento(nullptr);
        browser->show();
        browser->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(browser));
        for (const auto& [edit, text] : {std::pair{browser->cxDateEdit2, "01032024"}, std::pair{browser->cxDateEdit1, "31032024"}}) {
            edit->editor()->setFocus();
            edit->editor()->selectAll();
            QTest::keyClicks(edit->editor(), u(text));
        }
        QTest::mouseClick(browser->B_Localiza, Qt::LeftButton);
        return browser;
    }

    // Runs the action; returns the message the error window showed for it ("" when none).
    QString errorShownBy(const std::function<void()>& action)
    {
        QString shown;
        libtest::ModalProbe probe([&](QWidget* w) {
            if (w != erro.get())
                return;
            shown = erro->Memo1->toPlainText();
            QTest::mouseClick(erro->SpeedButton1, Qt::LeftButton);
        });
        action();
        QCoreApplication::processEvents();
        return shown;
    }

    servertest::DemoDatabase db;
    std::unique_ptr<servertest::Session> session = openSession({db.path(), db.rolePassword()});
    std::unique_ptr<TDataModule_Library> dm = std::make_unique<TDataModule_Library>(nullptr);
    std::unique_ptr<TF_Erro> erro = std::make_unique<TF_Erro>(nullptr);
    ui::MessageResponder answers;
    QPointer<TF_Lancamento> browser;
    sqlite3* other = nullptr;
};

TEST_P(LostDatabase, ABrowserSearchListsThePeriodFromTheFileItHoldsOpen)
{
    const Loss& loss = GetParam();
    TF_Lancamento* b = openMarch();
    const int listed = b->MainTable->recordCount();
    ASSERT_GT(listed, 0);
    loss.lose(db.path(), other);
    const QString shown = errorShownBy([&] { QTest::mouseClick(b->B_Localiza, Qt::LeftButton); });
    // Reading needs nothing but the file the session holds open: the period is listed again.
    EXPECT_EQ(shown, QString());
    EXPECT_EQ(b->MainTable->recordCount(), listed);
    loss.restore(db.path(), other);
    EXPECT_EQ(b->cxDateEdit2->editor()->text(), u("01/03/2024"));
    EXPECT_EQ(b->cxDateEdit1->editor()->text(), u("31/03/2024"));
    QTest::mouseClick(b->B_Localiza, Qt::LeftButton);
    EXPECT_EQ(b->MainTable->recordCount(), listed);
}

TEST_P(LostDatabase, AHeaderEditorsSaveShowsAMessageKeepsTheTypingAndSavesOnceTheDatabaseIsBack)
{
    const Loss& loss = GetParam();
    TF_Lancamento* b = openMarch();
    const qint64 entry = b->MainTable->fieldByName(u("ID_LANCAMENTO_CONTABIL")).asInteger();
    const QString complement = QStringLiteral("SELECT NVL(COMPLEMENTO, '-') C FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = %1").arg(entry);
    const QString before = session->value(complement).toText();
    QString shown;
    bool stayedOpen = false;
    QString kept;
    QString storedMeanwhile;
    QString shownAgain;
    libtest::ModalProbe editor([&](QWidget* w) {
        auto* e = qobject_cast<TF_LancamentoDetalhe*>(w);
        ASSERT_NE(e, nullptr) << w->objectName().toStdString();
        e->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(e));
        e->DBEdit3->setFocus();
        e->DBEdit3->selectAll();
        QTest::keyClicks(e->DBEdit3, u("Conferido"));
        loss.lose(db.path(), other);
        shown = errorShownBy([&] { QTest::mouseClick(e->B_Grava, Qt::LeftButton); });
        stayedOpen = e->isVisible();
        kept = e->DBEdit3->text();
        storedMeanwhile = session->value(complement).toText();
        loss.restore(db.path(), other);
        if (!e->isVisible())
            return;
        shownAgain = errorShownBy([&] { QTest::mouseClick(e->B_Grava, Qt::LeftButton); });
        if (e->isVisible()) {
            answers.answer(ui::mrNo); // do not save the changes
            e->close();
        }
    });
    QTest::mouseClick(b->B_Altera, Qt::LeftButton);
    ASSERT_FALSE(browser.isNull()) << "nothing crashed";

    if (!loss.saveMessage) {
        EXPECT_EQ(shown, QString());
        EXPECT_EQ(session->value(complement).toText(), u("Conferido"));
        return;
    }
    EXPECT_EQ(shown, u(loss.saveMessage));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(kept, u("Conferido")) << "the typing stays in the window";
    EXPECT_EQ(storedMeanwhile, before) << "nothing written";
    if (loss.comesBack) {
        EXPECT_EQ(shownAgain, QString());
        EXPECT_EQ(session->value(complement).toText(), u("Conferido")) << "saved once the database is back";
    } else {
        EXPECT_EQ(shownAgain, u(loss.saveMessage));
    }
}

INSTANTIATE_TEST_SUITE_P(Losses, LostDatabase, testing::ValuesIn(losses),
                         [](const testing::TestParamInfo<Loss>& param) { return std::string(param.param.name); });

} // namespace
