/*
 * Checks the tolerance of the clock comparison and the library's life cycle: startUp, dbSync and
 * libExit. The life cycle works on process-wide state, such as the application's date format, the
 * F_Erro window and the exception handler, so the fixture pairs startUp with libExit around each
 * test. dbSync needs a live session handle and is called after startUp.
 */
#include "LibraryTestSupport.h"

#include <library/LibraryEntry.h>
#include <library/U_Erro.h>
#include <library/WindowRegistry.h>

#include <data/DatabaseError.h>
#include <data/Query.h>
#include <ui/Application.h>
#include <ui/Controls.h>
#include <ui/Handler.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QWidget>

#include <stdexcept>

namespace {

struct ClockCase {
    std::string name;
    // Negative when the server's clock is behind the local one.
    qint64 serverAheadSeconds;
    int localMilliseconds; // the local clock runs finer than the server's
    bool tooFar;
};

class ClockCheck : public testing::TestWithParam<ClockCase> {};

TEST_P(ClockCheck, ToleratesThreeHoursEitherWay)
{
    const ClockCase& c = GetParam();
    const QDateTime local(QDate(2024, 3, 4), QTime(12, 0, 0, c.localMilliseconds), Qt::UTC);
    const QDateTime server = QDateTime(QDate(2024, 3, 4), QTime(12, 0, 0), Qt::UTC).addSecs(c.serverAheadSeconds);
    EXPECT_EQ(library::clockDiffersTooMuch(server, local), c.tooFar);
}

// The limit is inclusive and counts whole seconds. In exactly3hBehind the server stands at
// 09:00:00 and the local clock at 12:00:00.999, which is 10800.999 seconds apart and must still
// pass; 10801 seconds must not. The names become part of the test names, so they hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClockCheck,
    testing::Values(ClockCase{"same", 0, 0, false}, ClockCase{"exactly3hAhead", 3 * 3600, 999, false},
                    ClockCase{"exactly3hBehind", -3 * 3600, 999, false},
                    ClockCase{"oneSecondMoreAhead", 3 * 3600 + 1, 0, true},
                    ClockCase{"oneSecondMoreBehind", -3 * 3600 - 1, 0, true},
                    ClockCase{"aDayAhead", 86400, 0, true}),
    [](const testing::TestParamInfo<ClockCase>& i) { return i.param.name; });

} // namespace

namespace {

// The life cycle in this process, as the exported functions drive it.
class LifecycleFixture : public testing::Test {
protected:
    explicit LifecycleFixture(testbackend::Backend backend)
        : session(backend)
    {
        library::startUp();
    }
    // Runs before the session member is destroyed, so the library shuts down while the handle it
    // was given is still open.
    ~LifecycleFixture() override { library::libExit(); }

    libtest::ErpSession session;
};
class Lifecycle : public libtest::OnEachBackend<LifecycleFixture> {};
INSTANTIATE_ON_EACH_BACKEND(Lifecycle);

TEST_P(Lifecycle, StartUpSetsTheShortDateFormat)
{
    // The fixture has already started the library. It is stopped and given another format first,
    // so that the expected format can only come from the second startUp.
    library::libExit();
    ui::Application::instance().setShortDateFormat(libtest::u("mm/dd/yyyy"));
    library::startUp();
    EXPECT_EQ(ui::Application::instance().shortDateFormat(), libtest::u("dd/mm/yyyy"));
    EXPECT_EQ(ui::Application::instance().formatDate(QDate(2024, 3, 4)), libtest::u("04/03/2024"));
}

TEST_P(Lifecycle, AWindowTheLibraryCannotOpenIsNamedToTheUser)
{
    // The plug-in's load hook, which registers the windows, does not run in this program.
    struct Case {
        const char* name;
        ui::Form* (*create)(QWidget*);
        const char* error;
    };
    const Case cases[] = {
        {"browser", &library::windows::createBrowser,
         "A janela de lançamentos contábeis não está disponível nesta biblioteca."},
        {"inconsistency report", &library::windows::createInconsistencyReport,
         "A janela de inconsistências da contabilização não está disponível nesta biblioteca."},
    };
    for (const Case& c : cases) {
        try {
            c.create(nullptr);
            // Reached only if the call returned without throwing.
            ADD_FAILURE() << c.name << ": created";
        } catch (const data::DatabaseError& e) {
            EXPECT_EQ(e.text(), libtest::u(c.error)) << c.name;
        }
    }
}

TEST_P(Lifecycle, DBSyncInstallsTheErrorWindowAndClosesOpenQueries)
{
    // The first call connects the library, which lets the query below find Data_Base; only the
    // second call is the repeated one under test.
    library::dbSync(session.nativeHandle(), session.engine());
    data::Query open;
    open.setDatabaseName(libtest::u("Data_Base"));
    open.setSql(libtest::u("SELECT CODIGO_EMPRESA FROM KORVA_FIS.EMPRESA"));
    open.open();
    ASSERT_TRUE(open.isActive());

    library::dbSync(session.nativeHandle(), session.engine());
    EXPECT_FALSE(open.isActive()) << "a repeated DBSync closes the queries of open windows";

    QString shown;
    {
        libtest::ModalProbe probe([&](QWidget* w) {
            // F_Erro is dereferenced here, so dbSync must have created it. The object name is
            // recorded too, so another modal window with the same text would not pass.
            shown = w->objectName() + QLatin1Char('|') + F_Erro->Memo1->toPlainText();
            F_Erro->SpeedButton1->click();
        });
        // Blocks until the probe closes the window, hence the probe is set up first.
        ui::handleException(nullptr, std::make_exception_ptr(std::runtime_error("falha no evento")));
    }
    EXPECT_EQ(shown, libtest::u("F_Erro|Erro no banco de dados:\nfalha no evento"));
}

} // namespace
