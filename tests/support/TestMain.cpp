/*
 * Starts Qt, GoogleTest and a watchdog, then runs the tests. The watchdog notes the name and start
 * time of the running test under a mutex, while its own thread checks them about every 200 ms, so
 * it can end the run even when the test's thread is stuck.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Ends the whole run when one test takes longer than the limit: a modal dialog that no test
// answers would otherwise hang CI until its own timeout.
class Watchdog : public testing::EmptyTestEventListener {
public:
    explicit Watchdog(int seconds) : limit_(seconds)
    {
        thread_ = std::thread([this] { watch(); });
    }
    ~Watchdog() override
    {
        // The flag has to be set before the join, or the loop would not end; the join may wait out
        // one sleep of 200 ms.
        stop_ = true;
        thread_.join();
    }
    void OnTestStart(const testing::TestInfo& info) override
    {
        std::lock_guard lock(mutex_);
        name_ = std::string(info.test_suite_name()) + "." + info.name();
        started_ = std::chrono::steady_clock::now();
        running_ = true;
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }

private:
    void watch()
    {
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::lock_guard lock(mutex_);
            if (running_ && std::chrono::steady_clock::now() - started_ > std::chrono::seconds(limit_)) {
                std::fprintf(stderr, "\nwatchdog: %s ran longer than %d s; stopping the run\n", name_.c_str(), limit_);
                std::fflush(stderr);
                // Leaves without running destructors or exit handlers, which could themselves wait
                // on the stuck test.
                std::_Exit(3);
            }
        }
    }

    int limit_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string name_;
    std::chrono::steady_clock::time_point started_;
    bool running_ = false;
    std::thread thread_;
};

} // namespace

int main(int argc, char** argv)
{
    // Has to happen before QApplication is built, which loads the platform plugin. A value already
    // set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int limit = qEnvironmentVariableIsSet("TEST_WATCHDOG_SECONDS")
                          ? qEnvironmentVariableIntValue("TEST_WATCHDOG_SECONDS")
                          : 60;
    auto* watchdog = new Watchdog(limit);
    // The listener list takes ownership and deletes the watchdog, which joins its thread.
    testing::UnitTest::GetInstance()->listeners().Append(watchdog);
    return RUN_ALL_TESTS();
}
