// The database lost under a running browser and under an open header editor: on SQLite the file
// moved away or removed, made unreadable, the disk full, or held by another user beyond the busy
// timeout; on the server the user's session terminated and the database refusing connections
// (the test's own database: the shared server goes on for other tests). The next action shows
// a clear message through the error window, the user's typing stays in the window and nothing
// crashes; once the database is back, saving again succeeds where the connection survived.
//
// A connection the server ended stays dead: the session's state on the server (the user, the
// company, the role enabled with its password) went with it, and a connection opened in its
// place would run as nobody. Every later action tells the user to log in again, at once.

#include "Database.h"

#include <LibraryTestSupport.h>

#include <journal/U_Lancamento.h>
#include <journal/U_LancamentoDetalhe.h>
#include <library/U_Datamodule_Library.h>
#include <library/U_Erro.h>

#include <data/Query.h>
#include <server/postgres/PgConnection.h>
#include <ui/Application.h>
#include <ui/Controls.h>
#include <ui/DataControls.h>
#include <ui/DateEdit.h>
#include <ui/GridView.h>
#include <ui/MessageResponder.h>

#include <QApplication>
#include <QFile>
#include <QTest>

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <vector>

using libtest::u;
using namespace reliability;

namespace {

// What the loss acts on: the file and another user's connection to it (SQLite), or the test's
// database and the user's connection (the server).
struct Scene {
    const Database& db;
    sqlite3* other;
    PGconn* user;
};

// What happens to the database, and how it comes back.
struct Loss {
    const char* name;
    std::function<void(const Scene&)> lose;
    std::function<void(const Scene&)> restore;
    // What the error window shows for a save meanwhile; none: the save is sound and goes through.
    const char* saveMessage;
    // A removed file or an ended session cannot come back to the connection that had it.
    bool comesBack = true;
    // What a search shows meanwhile; none: it lists the period from what the session holds.
    const char* searchMessage = nullptr;
};

const char* const lostConnection = "A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente.";

void setFileSizeLimit(rlim_t limit)
{
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &r);
}

QString path(const Scene& s) { return s.db.demo().path(); }

const Loss fileLosses[] = {
    {"MovedAway",
     [](const Scene& s) { QFile::rename(path(s), path(s) + u(".away")); },
     [](const Scene& s) { QFile::rename(path(s) + u(".away"), path(s)); },
     lostConnection},
    {"Removed",
     [](const Scene& s) { QFile::remove(path(s)); },
     [](const Scene&) {},
     lostConnection,
     false},
    {"Unreadable",
     [](const Scene& s) {
         for (const char* suffix : {"", "-wal", "-shm"})
             QFile::setPermissions(path(s) + u(suffix), {});
     },
     [](const Scene& s) {
         for (const char* suffix : {"", "-wal", "-shm"})
             QFile::setPermissions(path(s) + u(suffix), QFile::ReadOwner | QFile::WriteOwner);
     },
     // The session keeps the file it opened: it reads and writes on as before.
     nullptr},
    // No file of the process may grow or be written: the disk is full.
    {"DiskFull",
     [](const Scene&) { setFileSizeLimit(0); },
     [](const Scene&) { setFileSizeLimit(RLIM_INFINITY); },
     lostConnection},
    {"HeldByAnotherUser",
     [](const Scene& s) { sqlite3_exec(s.other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); },
     [](const Scene& s) { sqlite3_exec(s.other, "COMMIT", nullptr, nullptr, nullptr); },
     "O banco de dados está ocupado por outro usuário. Tente novamente em instantes."},
};

// The test's own database on the server, let in or shut to every new connection; asked from
// the server's maintenance database, as the test's own may refuse it.
void allowConnections(const Scene& s, bool allow)
{
    server::pg::Connection admin(QStringLiteral("dbname=postgres"));
    admin.exec(QStringLiteral("ALTER DATABASE %1 WITH ALLOW_CONNECTIONS %2")
                   .arg(s.db.demo().databaseName(), allow ? u("true") : u("false")));
}

const Loss serverLosses[] = {
    // The server ends the user's session (as when it stops or restarts) and lets no one in.
    {"SessionEnded",
     [](const Scene& s) {
         allowConnections(s, false);
         server::pg::Connection admin(QStringLiteral("dbname=postgres"));
         admin.query(u("SELECT pg_terminate_backend($1, 10000)"), {QString::number(PQbackendPID(s.user))});
     },
     [](const Scene& s) { allowConnections(s, true); },
     lostConnection,
     false,
     lostConnection},
};

struct BackendLoss {
    std::string name;
    Backend backend;
    Loss loss;
};

void PrintTo(const BackendLoss& c, std::ostream* os) { *os << c.name; }

std::vector<BackendLoss> lossesOfTheRun()
{
    std::vector<BackendLoss> cases;
    for (Backend backend : testbackend::chosen()) {
        const bool server = backend == Backend::Postgres;
        for (const Loss& loss : server ? std::span<const Loss>(serverLosses) : std::span<const Loss>(fileLosses))
            cases.push_back({testbackend::nameOf(backend) + "_" + loss.name, backend, loss});
    }
    return cases;
}

class LostDatabase : public testing::TestWithParam<BackendLoss> {
protected:
    LostDatabase()
    {
        std::signal(SIGXFSZ, SIG_IGN);
        adoptSession(*dm, *session);
        DataModule_Library = dm.get();
        F_Erro = erro.get();
        ui::Application::instance().setExceptionHandler([](QObject* sender, const std::exception& error) { F_Erro->Translate(sender, error); });
        if (db.backend() == Backend::Postgres) {
            // The user's own connection goes with the loss: the database is read on another.
            checker = openSession(db.address());
            return;
        }
        sqlite3_busy_timeout(session->handle(), 300); // the host's five seconds, shortened for the test
        sqlite3_open(QFile::encodeName(db.demo().path()).constData(), &other);
    }
    ~LostDatabase() override
    {
        if (browser)
            browser->free();
        ui::Application::instance().setExceptionHandler({});
        if (other)
            sqlite3_close(other);
    }

    const Loss& loss() const { return GetParam().loss; }
    Scene scene() const
    {
        return {db, other, db.backend() == Backend::Postgres ? static_cast<PGconn*>(session->connection().driver().nativeHandle()) : nullptr};
    }
    servertest::Session& reader() { return checker ? *checker : *session; }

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

    Database db{GetParam().backend};
    std::unique_ptr<servertest::Session> session = openSession(db.address());
    std::unique_ptr<servertest::Session> checker;
    std::unique_ptr<TDataModule_Library> dm = std::make_unique<TDataModule_Library>(nullptr);
    std::unique_ptr<TF_Erro> erro = std::make_unique<TF_Erro>(nullptr);
    ui::MessageResponder answers;
    QPointer<TF_Lancamento> browser;
    sqlite3* other = nullptr;
};

TEST_P(LostDatabase, ABrowserSearchListsThePeriodOrShowsAMessageAndKeepsIt)
{
    TF_Lancamento* b = openMarch();
    const int listed = b->MainTable->recordCount();
    ASSERT_GT(listed, 0);
    loss().lose(scene());
    const QString shown = errorShownBy([&] { QTest::mouseClick(b->B_Localiza, Qt::LeftButton); });
    ASSERT_FALSE(browser.isNull()) << "nothing crashed";
    if (!loss().searchMessage) {
        // Reading needs nothing but the file the session holds open: the period is listed again.
        EXPECT_EQ(shown, QString());
        EXPECT_EQ(b->MainTable->recordCount(), listed);
    } else {
        EXPECT_EQ(shown, u(loss().searchMessage));
    }
    loss().restore(scene());
    EXPECT_EQ(b->cxDateEdit2->editor()->text(), u("01/03/2024"));
    EXPECT_EQ(b->cxDateEdit1->editor()->text(), u("31/03/2024"));
    const QString shownAgain = errorShownBy([&] { QTest::mouseClick(b->B_Localiza, Qt::LeftButton); });
    if (loss().comesBack) {
        EXPECT_EQ(shownAgain, QString());
        EXPECT_EQ(b->MainTable->recordCount(), listed);
    } else {
        EXPECT_EQ(shownAgain, u(loss().searchMessage ? loss().searchMessage : ""));
    }
}

TEST_P(LostDatabase, AHeaderEditorsSaveShowsAMessageKeepsTheTypingAndSavesOnceTheDatabaseIsBack)
{
    const Loss& loss = this->loss();
    TF_Lancamento* b = openMarch();
    const qint64 entry = b->MainTable->fieldByName(u("ID_LANCAMENTO_CONTABIL")).asInteger();
    const QString complement = QStringLiteral("SELECT NVL(COMPLEMENTO, '-') C FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = %1").arg(entry);
    const QString before = reader().value(complement).toText();
    QString shown;
    bool stayedOpen = false;
    QString kept;
    QString storedMeanwhile;
    QString shownAgain;
    QString closeShown;
    bool leftWindow = true;
    libtest::ModalProbe editor([&](QWidget* w) {
        auto* e = qobject_cast<TF_LancamentoDetalhe*>(w);
        ASSERT_NE(e, nullptr) << w->objectName().toStdString();
        e->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(e));
        e->DBEdit3->setFocus();
        e->DBEdit3->selectAll();
        QTest::keyClicks(e->DBEdit3, u("Conferido"));
        loss.lose(scene());
        shown = errorShownBy([&] { QTest::mouseClick(e->B_Grava, Qt::LeftButton); });
        stayedOpen = e->isVisible();
        kept = e->DBEdit3->text();
        storedMeanwhile = reader().value(complement).toText();
        loss.restore(scene());
        if (!e->isVisible())
            return;
        shownAgain = errorShownBy([&] { QTest::mouseClick(e->B_Grava, Qt::LeftButton); });
        if (e->isVisible()) {
            answers.answer(ui::mrNo); // do not save the changes
            closeShown = errorShownBy([&] { e->close(); });
            leftWindow = !e->isVisible();
            if (!leftWindow)
                e->reject(); // ends the test's modal loop: the user could not
        }
    });
    QTest::mouseClick(b->B_Altera, Qt::LeftButton);
    ASSERT_FALSE(browser.isNull()) << "nothing crashed";
    EXPECT_TRUE(leftWindow) << "the user can leave the editor without saving: " << closeShown.toStdString();

    if (!loss.saveMessage) {
        EXPECT_EQ(shown, QString());
        EXPECT_EQ(reader().value(complement).toText(), u("Conferido"));
        return;
    }
    EXPECT_EQ(shown, u(loss.saveMessage));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(kept, u("Conferido")) << "the typing stays in the window";
    EXPECT_EQ(storedMeanwhile, before) << "nothing written";
    if (loss.comesBack) {
        EXPECT_EQ(shownAgain, QString());
        EXPECT_EQ(reader().value(complement).toText(), u("Conferido")) << "saved once the database is back";
        return;
    }
    EXPECT_EQ(shownAgain, u(loss.saveMessage));
    if (db.backend() == Backend::Postgres) {
        // Logged in again, the user finds the entry as it was, held by no one, and saves it.
        auto again = openSession(db.address());
        EXPECT_EQ(again->value(complement).toText(), before);
        EXPECT_EQ(again->exec(QStringLiteral("UPDATE KORVA_FIS.LANCAMENTO_CONTABIL SET COMPLEMENTO = 'Conferido' "
                                             "WHERE ID_LANCAMENTO_CONTABIL = %1").arg(entry)),
                  1);
        EXPECT_EQ(reader().value(complement).toText(), u("Conferido"));
    }
}

INSTANTIATE_TEST_SUITE_P(Losses, LostDatabase, testing::ValuesIn(lossesOfTheRun()),
                         [](const testing::TestParamInfo<BackendLoss>& param) { return param.param.name; });

} // namespace
