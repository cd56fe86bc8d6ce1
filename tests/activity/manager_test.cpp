// The activity manager: a restart of the running activity with a new argument, a switch to an
// unknown name, a power-off while no activity is current, and the answers of the queries.
#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include "tests/activity/activity_fixture.h"

namespace {

using namespace activity_test;

class Manager : public ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(qn_activity_mng_create(), 2);  // the charge class is not there: logged
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("create qn_activity_charge fail"), std::string::npos) << log;
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        // Freed before the base TearDown, the reverse of SetUp, because the manager was created on
        // top of what the base fixture prepared.
        qn_activity_mng_free();
        ::testing::internal::GetCapturedStdout();
        ActivityTest::TearDown();
    }
    // Runs the manager on the calling thread and returns once its loop ends, so a test can check
    // the recorded calls right after it. The script set beforehand has to end the run, which the
    // tests here do with qn_activity_mng_switch(nullptr).
    void run() {
        ::testing::internal::CaptureStdout();
        qn_activity_mng_run(&system);
        ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(Manager, RestartWithANewArgumentThenPowerOff) {
    int32_t runs = 0;
    // The first pass asks for a restart under the same name with another argument, the second ends
    // the run. Either way the exit flag of the running activity must already be 1 when the request
    // returns.
    the_script().loop = [&](qn_activity* a) {
        EXPECT_EQ(qn_activity_mng_current(), a);
        EXPECT_EQ(system.current_activity, a);
        EXPECT_STREQ(qn_activity_mng_current_name(), "qn_activity_main");
        if (++runs == 1) {
            EXPECT_EQ(qn_activity_mng_start("usb_insert", "qn_activity_main"), 0);
        } else {
            EXPECT_EQ(qn_activity_mng_switch(nullptr), 0);
        }
        EXPECT_EQ(std::atomic_ref<int32_t>(a->exit).load(), 1);
    };
    EXPECT_EQ(qn_activity_mng_current(), nullptr);
    EXPECT_EQ(qn_activity_mng_start("first", "qn_activity_main"), 0);
    run();
    // The old activity is destroyed before the new one is created, and the argument of the start
    // call made inside the loop reaches the second create.
    EXPECT_EQ(the_script().calls, (std::vector<std::string>{"create:first", "destroy",
                                                            "create:usb_insert", "destroy"}));
}

TEST_F(Manager, AnUnknownNameEndsTheCurrentOneWhichRunsAgainFirst) {
    int32_t runs = 0;
    the_script().loop = [&](qn_activity*) {
        if (++runs == 1) {
            // Both requests are refused with -1, one for its name and one for its type value 2
            // beside a known name. Neither argument x shows up in the calls: the activity comes
            // back with its old argument, first.
            const qn_activity_intent unknown = {1, "x", "qn_activity_nowhere", 0};
            EXPECT_EQ(qn_activity_mng_switch(&unknown), -1);
            const qn_activity_intent wrong_type = {2, "x", "qn_activity_main", 0};
            EXPECT_EQ(qn_activity_mng_switch(&wrong_type), -1);
        } else {
            qn_activity_mng_switch(nullptr);
        }
    };
    qn_activity_mng_start("first", "qn_activity_main");
    run();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(the_script().calls,
              (std::vector<std::string>{"create:first", "destroy", "create:first", "destroy"}));
}

TEST_F(Manager, StartIfOtherLeavesTheCurrentOneRunning) {
    the_script().loop = [&](qn_activity* a) {
        const qn_activity_intent same_one = {1, "again", "qn_activity_main", 0};
        // Asking for the name that is already running succeeds with 0 but leaves the exit flag at
        // 0, so the argument again never reaches a create. The null request that follows is what
        // ends the run.
        EXPECT_EQ(qn_activity_mng_start_if_other(&same_one), 0);
        EXPECT_EQ(std::atomic_ref<int32_t>(a->exit).load(), 0);
        qn_activity_mng_start_if_other(nullptr);
    };
    qn_activity_mng_start("first", "qn_activity_main");
    run();
    EXPECT_EQ(the_script().calls, (std::vector<std::string>{"create:first", "destroy"}));
}

TEST_F(Manager, PowerOffWithoutACurrentActivityEndsTheIdleRun) {
    // Static because the hook is a lambda without captures, and reset by hand so that a repeated
    // run of the test counts from zero.
    static int32_t stops = 0;
    stops = 0;
    static qn_activity_hooks hooks{};
    hooks.music_update_stop = [] { ++stops; };
    qn_activity_set_hooks(&hooks);
    // Calls the manager directly instead of run(), since gtest allows one stdout capture at a time
    // and the main thread needs it around qn_power_off.
    std::thread manager([this] { qn_activity_mng_run(&system); });
    qn_sleep(50);
    EXPECT_EQ(qn_activity_mng_current(), nullptr);
    ::testing::internal::CaptureStdout();
    qn_power_off();
    ::testing::internal::GetCapturedStdout();
    manager.join();  // the next idle turn sees the quit flag
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(the_script().calls.empty());
}

// A stop signal while no activity runs (the manager between activities, or started again with
// none pending) powers off: the idle run ends.
TEST_F(Manager, StopSignalWhileIdleEndsTheRun) {
    // Must come before the raise, as the default action of SIGTERM would end the test process.
    qn_host_install_stop_signals();
    auto done = std::async(std::launch::async, [this] {
        ::testing::internal::CaptureStdout();
        qn_activity_mng_run(&system);
        ::testing::internal::GetCapturedStdout();
    });
    // Nothing waits for the task to enter the run, so the signal may arrive before or during it;
    // the run has to end in both cases.
    std::raise(SIGTERM);
    const bool ended = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the idle run ignored the stop signal";
    // After a time-out this asks the run to end, because the wait below has no limit of its own.
    if (!ended) qn_activity_mng_switch(nullptr);
    done.wait();
    // Zero shows that the run consumed the request, leaving none behind for a later test.
    EXPECT_EQ(qn_host_take_stop_request(), 0);
    EXPECT_TRUE(the_script().calls.empty());
}

}  // namespace
