// The real plug-in, loaded with dlopen by this test host and driven through its three exported
// functions. What happens inside it is seen as a host sees it: through the database and through
// Qt's object tree (its windows and the published properties of its data module).

#include "LibraryTestSupport.h"

#include "TestBackend.h"

#include <library/LancamentoPlugin.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTime>
#include <QToolButton>

#include <dlfcn.h>
#include <libpq-fe.h>

#include <stdexcept>

using libtest::u;

namespace {

// Drives a shared library through function pointers that plugin() resolves once per process, and
// checks what the calls leave in the host's widget tree and database. PluginFixture holds a
// session whose native handle a test passes to DBSync; hand-over rows are written before that
// call, and Ex_F_Lancamento then opens a browser, modal or modeless. A modal call blocks, so an
// Answer has to exist beforehand to close the window from inside the call and remember it. The
// application window is looked up afresh at each check, because LibExit removes it between tests
// while the library itself stays loaded.
struct PluginApi {
    void* handle;
    DBSyncFunction DBSync;
    ExFLancamentoFunction Ex_F_Lancamento;
    LibExitFunction LibExit;
};

// Loaded once per process and never unmapped, as erp-host loads it.
const PluginApi& plugin()
{
    // The initializer runs on the first call. If it throws, the static stays uninitialized and the
    // next call tries the load again, so each test's SetUp reports the failure for itself.
    static const PluginApi api = [] {
        // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test.
        // RTLD_LOCAL keeps the plug-in's symbols out of the global lookup, so they are reached
        // through this handle.
        void* handle = dlopen(LANCAMENTO_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle)
            throw std::runtime_error(dlerror());
        return PluginApi{handle, reinterpret_cast<DBSyncFunction>(dlsym(handle, "DBSync")),
                         reinterpret_cast<ExFLancamentoFunction>(dlsym(handle, "Ex_F_Lancamento")),
                         reinterpret_cast<LibExitFunction>(dlsym(handle, "LibExit"))};
    }();
    return api;
}

// The plug-in's hidden application window, owner of its shared instances.
QWidget* applicationWindow()
{
    // Both conditions must hold, so a window that merely shares the object name is not taken. Null
    // means the plug-in has no application window, as after LibExit.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u("Application") && w->testAttribute(Qt::WA_DontShowOnScreen))
            return w;
    return nullptr;
}

QObject* sharedInstance(const char* name)
{
    QWidget* app = applicationWindow();
    // The search stops at direct children, so an object of the same name deeper in a window is not
    // mistaken for the shared instance.
    return app ? app->findChild<QObject*>(u(name), Qt::FindDirectChildrenOnly) : nullptr;
}

QVariant dataModule(const char* property)
{
    QObject* dm = sharedInstance("DataModule_Library");
    // Without a data module this is an invalid QVariant, which converts to false, 0 or an empty
    // list.
    return dm ? dm->property(property) : QVariant();
}

QList<QWidget*> browsers()
{
    QList<QWidget*> found;
    // Hidden windows are in this list too; the modeless test relies on that to find a browser that
    // was closed but not destroyed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u("F_Lancamento"))
            found << w;
    return found;
}

// The window a modal call opened: what it was, as the user saw it.
struct Opened {
    QString window;  // object name, or "message" for a message box
    QString text;    // the message box's or the error window's text
};

// Answers the first modal window and records it; a browser is closed with its exit button.
class Answer {
public:
    Answer()
        : probe_([this](QWidget* w) {
              // The message box is answered with its first button, and the early return keeps the
              // steps for other windows away from it.
              if (auto* box = qobject_cast<QMessageBox*>(w)) {
                  opened_ = {u("message"), box->text()};
                  box->buttons().first()->click();
                  return;
              }
              opened_.window = w->objectName();
              // The error window is recognized by its Memo1, a browser by its B_Sair, whose
              // caption shows the active language. With neither present the text stays empty and
              // the window name alone is recorded.
              if (auto* memo = w->findChild<QPlainTextEdit*>(u("Memo1")))
                  opened_.text = memo->toPlainText();
              if (auto* exit = w->findChild<QToolButton*>(u("B_Sair")))
                  opened_.text = exit->text();
              w->close();
          })
    {
    }
    const Opened& opened() const { return opened_; }

private:
    // Declared before probe_, so it is constructed first and destroyed last: the probe's callback
    // writes to it through the captured this.
    Opened opened_;
    libtest::ModalProbe probe_;
};

// The host's session on the backend, handed over by the DBSync of its engine.
class PluginFixture : public testing::Test {
protected:
    explicit PluginFixture(testbackend::Backend backend)
        : session(backend, QStringLiteral("ANA"), 1.0)
    {
    }
    void SetUp() override { ASSERT_NO_THROW(plugin()); }
    // Takes the application window down, so the next test does not start with this one's windows
    // or parameters.
    void TearDown() override { plugin().LibExit(); }

    bool onPostgres() const { return session.backend() == testbackend::Backend::Postgres; }
    int dbSync(void* handle)
    {
        if (!onPostgres())
            return plugin().DBSync(0, handle, 0);
        const auto dbSyncPostgres = reinterpret_cast<DBSyncFunction>(dlsym(plugin().handle, "DBSyncPostgres"));
        // A missing export gives -1, so a test that expects 0 fails instead of calling a null
        // pointer.
        return dbSyncPostgres ? dbSyncPostgres(0, handle, 0) : -1;
    }
    int dbSync() { return dbSync(session.nativeHandle()); }
    void row(const char* name, const char* value, double position)
    {
        libtest::writeSessionRow(session, u(name), u(value), position);
    }
    // Opens a modal browser and returns what the user saw.
    Opened openModal()
    {
        // The server counts whole seconds: start early in a second, so that both clocks are
        // read within the same one.
        while (QTime::currentTime().msec() > 300)
            QTest::qWait(20);
        // The clock now stands between 0 and 300 ms of its second, which leaves about 700 ms for
        // the call. At .650 the loop waits into the next second; at .120 it does not wait. The
        // answer has to be in place first, as the modal call returns only after its window has
        // closed.
        Answer answer;
        plugin().Ex_F_Lancamento(0, true);
        return answer.opened();
    }
    // Positive seconds put the server ahead of this computer, negative ones behind it.
    void shiftServerClock(qint64 seconds) { session.setServerSetting(u("clock_offset_seconds"), QString::number(seconds)); }

    libtest::ErpSession session;
};
class PluginTest : public libtest::OnEachBackend<PluginFixture> {};
INSTANTIATE_ON_EACH_BACKEND(PluginTest);

TEST(PluginLoad, StartUpCreatesTheSharedInstancesWithoutTouchingTheDatabase)
{
    ASSERT_NO_THROW(plugin());
    // Only the load has happened so far, so this window was created while dlopen ran. A LibExit
    // earlier in the same process would leave nothing to find, since plugin() does not load a
    // second time.
    QWidget* app = applicationWindow();
    ASSERT_NE(app, nullptr);
    QStringList order;
    // Qt keeps children in the order they were added, so comparing the list checks the order of
    // creation as well. Unnamed children are skipped.
    for (QObject* child : app->children())
        if (!child->objectName().isEmpty())
            order << child->objectName();
    EXPECT_EQ(order, (QStringList{u("F_PesquisaGlobal"), u("F_PesquisaGlobal2"), u("F_PesquisaGlobal5"),
                                  u("F_PesquisaGlobal5Report"), u("F_Erro"), u("DataModule_Library")}));
    for (const char* hidden :
         {"F_PesquisaGlobal", "F_PesquisaGlobal2", "F_PesquisaGlobal5", "F_PesquisaGlobal5Report", "F_Erro"}) {
        auto* window = qobject_cast<QWidget*>(sharedInstance(hidden));
        ASSERT_NE(window, nullptr) << hidden;
        EXPECT_FALSE(window->isVisible()) << hidden;
    }
    EXPECT_EQ(dataModule("connected").toBool(), false);
    // Also proves that the data module was found: without it the property would read 0, while the
    // check for false above would still pass.
    EXPECT_EQ(dataModule("activeLanguage").toInt(), 1);

    plugin().LibExit();
    EXPECT_EQ(applicationWindow(), nullptr);
    // A second call finds nothing left to release and must still return normally.
    plugin().LibExit();
    EXPECT_EQ(applicationWindow(), nullptr);
}

TEST(PluginLoad, ExportsOnlyItsEntryPoints)
{
    const PluginApi& api = plugin();
    EXPECT_NE(api.DBSync, nullptr);
    EXPECT_NE(dlsym(api.handle, "DBSyncPostgres"), nullptr);
    EXPECT_NE(api.Ex_F_Lancamento, nullptr);
    EXPECT_NE(api.LibExit, nullptr);
    // The library's and the platform's own functions stay inside.
    for (const char* hidden : {"_ZN7library7startUpEv", "_Z11NomeEmpresad", "_ZN4data10Connection11findByAliasERK7QString"})
        EXPECT_EQ(dlsym(api.handle, hidden), nullptr) << hidden;
}

TEST(PluginWithoutApplication, RefusesEachCallOnTheErrorStream)
{
    QProcess host;
    host.start(u(NO_APPLICATION_HOST_PATH), {u(LANCAMENTO_PLUGIN_PATH)});
    ASSERT_TRUE(host.waitForFinished(30000));
    const QString errors = QString::fromLocal8Bit(host.readAllStandardError());
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(host.exitCode(), 0) << errors.toStdString();
    EXPECT_EQ(QString::fromLocal8Bit(host.readAllStandardOutput()), u("DBSync returned 1\n"));
    // Two messages, because the host calls the function once modal and once modeless, and each
    // call is refused separately.
    EXPECT_EQ(errors.count(u("Ex_F_Lancamento failed: The host must create its application object")), 2)
        << errors.toStdString();
}

TEST_P(PluginTest, DBSyncTakesOverAndConsumesTheHandOverRows)
{
    // The rows are written out of order. Sorted by position they give LANGUAGE (1), SERVER NAME
    // (2), USER NAME (3), the order expected below. The mark is removed wherever it stands, so
    // "*BDE*USER *BDE*NAME" becomes "USER NAME". "HOST STATE" carries no mark and has to stay in
    // the table.
    row("*BDE*SERVER NAME", "demo.db", 2);
    row("*BDE*LANGUAGE", "3", 1);
    row("*BDE*USER *BDE*NAME", "ANA", 3);
    row("HOST STATE", "kept", 0);
    ASSERT_EQ(dbSync(), 0);

    EXPECT_EQ(dataModule("connectionParams").toStringList(),
              (QStringList{u("LANGUAGE=3"), u("SERVER NAME=demo.db"), u("USER NAME=ANA")}));
    EXPECT_EQ(dataModule("activeLanguage").toInt(), 3);
    EXPECT_TRUE(dataModule("adopted").toBool());
    EXPECT_EQ(session.values(u("SELECT NAME FROM KORVA.KORVA_SESSION")), QStringList{u("HOST STATE")});
}

TEST_P(PluginTest, TheLanguageRowTranslatesTheWindows)
{
    struct Case {
        const char* language; // null: no hand-over rows at all
        int active;
        const char* exitCaption;
    };
    // The cases share one session and depend on DBSync consuming its rows: the last case adds none
    // and must find none left from "abc". Text that is no number falls back to language 1, as does
    // a missing row.
    const Case cases[] = {{"3", 3, "E&xit"}, {"2", 2, "&Salir"}, {"abc", 1, "&Sair"}, {nullptr, 1, "&Sair"}};
    for (const Case& c : cases) {
        const std::string name = c.language ? c.language : "no rows";
        if (c.language)
            row("*BDE*LANGUAGE", c.language, 1);
        ASSERT_EQ(dbSync(), 0) << name;
        EXPECT_EQ(dataModule("activeLanguage").toInt(), c.active) << name;
        if (!c.language) {
            EXPECT_EQ(dataModule("connectionParams").toStringList(), QStringList()) << name;
        }
        EXPECT_EQ(openModal().text, u(c.exitCaption)) << name;
    }
}

TEST_P(PluginTest, AFailedDBSyncReturnsAndKeepsTheLastParameters)
{
    // A successful hand-over comes first, so there are parameters and a language that the failed
    // calls below could wrongly replace.
    row("*BDE*LANGUAGE", "2", 1);
    ASSERT_EQ(dbSync(), 0);

    // A connection that is no ERP session.
    if (onPostgres()) {
        const testbackend::ScratchDatabase none(testbackend::Backend::Postgres, testbackend::withOracleFunctions());
        PGconn* other = PQconnectdb(none.conninfo().toUtf8().constData());
        ASSERT_EQ(PQstatus(other), CONNECTION_OK) << PQerrorMessage(other);
        EXPECT_NE(dbSync(other), 0);
        // The connection still belongs to the test after the refused call, so it is closed here.
        PQfinish(other);
    } else {
        libtest::ErpSession other;
        other.sqliteExec(u("DROP TABLE temp.KORVA__KORVA_SESSION"));
        EXPECT_NE(dbSync(other.handle()), 0);
    }
    EXPECT_NE(dbSync(nullptr), 0);
    EXPECT_EQ(dataModule("connectionParams").toStringList(), QStringList{u("LANGUAGE=2")});
    EXPECT_EQ(dataModule("activeLanguage").toInt(), 2);
}

struct ClockCase {
    std::string name;
    // In seconds; negative when the server is behind.
    qint64 serverAhead;
    const char* opened;
};

class ServerClock : public libtest::CasesOnEachBackend<PluginFixture, ClockCase> {};

TEST_P(ServerClock, ModalBrowserOpensOnlyWithinThreeHours)
{
    ASSERT_EQ(dbSync(), 0);
    shiftServerClock(param().serverAhead);
    const Opened opened = openModal();
    EXPECT_EQ(opened.window, u(param().opened));
    if (opened.window == u("message")) {
        EXPECT_EQ(opened.text, u("Data/hora do servidor é muito diferente do computador local."));
    }
    EXPECT_TRUE(browsers().isEmpty()) << "a modal browser is destroyed when the call returns";
}

// The limit is inclusive: 10800 seconds either way still open the browser, 10805 bring the
// message. The five extra seconds are more than a tick between the two clock readings could hide.
INSTANTIATE_CASES_ON_EACH_BACKEND(Offsets, ServerClock,
                                  testing::Values(ClockCase{"exactly3hAhead", 3 * 3600, "F_Lancamento"},
                                                  ClockCase{"exactly3hBehind", -3 * 3600, "F_Lancamento"},
                                                  ClockCase{"aFewSecondsMoreAhead", 3 * 3600 + 5, "message"},
                                                  ClockCase{"aFewSecondsMoreBehind", -3 * 3600 - 5, "message"}));

TEST_P(PluginTest, ModelessBrowsersSkipTheClockAndLiveUntilLibExit)
{
    ASSERT_EQ(dbSync(), 0);
    // A full day is far outside the three hours a modal call accepts, so the browser opening below
    // shows that the modeless call does not apply that limit.
    shiftServerClock(86400);
    plugin().Ex_F_Lancamento(0, false);
    ASSERT_EQ(browsers().size(), 1);
    QWidget* first = browsers().first();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    first->findChild<QToolButton*>(u("B_Sair"))->click();
    QTest::qWait(20);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(browsers().size(), 1) << "closing hides a modeless browser";

    // The hidden browser is not reused: the second call creates another one, which makes two.
    plugin().Ex_F_Lancamento(0, false);
    EXPECT_EQ(browsers().size(), 2);

    plugin().LibExit();
    EXPECT_TRUE(browsers().isEmpty());
    EXPECT_EQ(applicationWindow(), nullptr);
}

TEST_P(PluginTest, LibExitTwiceReleasesTheConnectionOnce)
{
    ASSERT_EQ(dbSync(), 0);
    openModal();
    plugin().LibExit();
    plugin().LibExit();
    EXPECT_EQ(applicationWindow(), nullptr);
    // The host's connection is still open, and the plug-in left no statement on it.
    EXPECT_EQ(session.number(u("SELECT COUNT(*) FROM KORVA.KORVA_SESSION")), 0);
    if (onPostgres()) {
        // The view pg_prepared_statements lists the statements of the asking session only, so the
        // query has to run on the host's own connection.
        EXPECT_EQ(session.nativeInSession(u("SELECT count(*) FROM pg_prepared_statements")), u("0"));
    }
    EXPECT_TRUE(session.closeCleanly());
}

TEST_P(PluginTest, AFailureInsideEx_F_LancamentoGoesToTheErrorWindow)
{
    ASSERT_EQ(dbSync(), 0);
    // The modal call reads this setting for its clock check. Text that is no number makes it fail
    // inside the plug-in, and the error window's memo then names the setting.
    session.setServerSetting(u("clock_offset_seconds"), u("unreadable"));
    const Opened opened = openModal();
    EXPECT_EQ(opened.window, u("F_Erro"));
    EXPECT_TRUE(opened.text.contains(u("clock_offset_seconds"))) << opened.text.toStdString();
    EXPECT_TRUE(browsers().isEmpty());
}

} // namespace
