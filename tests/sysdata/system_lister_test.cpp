// The state thread's parameters: which ids read and write, which counts a write restarts, user
// activity clearing the idle counts, and a missing state touching nothing.
#include "sysdata_fixture.h"

namespace {

// Checks the parameter interface alone: no state thread runs and no turn is taken, so a count
// changes only through a write or through sys_data_reset_idle. Values go in through the locked and
// unlocked setters and come back through param, whose preset result shows when a read wrote
// nothing. Refused ids are recognised by the log line on stdout.
class SystemLister : public qn_test::settings_store {};

TEST_F(SystemLister, StartValuesComeFromTheDeviceAndTheTable) {
    const std::pair<int32_t, int32_t> start[] = {
        {SYSTEM_LISTER_BACKLIGHT_ON, 1}, {SYSTEM_LISTER_STANDBY_TIME, 60},
        {SYSTEM_LISTER_STANDBY_ON, 1},   {SYSTEM_LISTER_STORAGE_REFRESH, 1},
        {SYSTEM_LISTER_CHARGER, 1},      {SYSTEM_LISTER_BATTERY_LEVEL, 77},
        {SYSTEM_LISTER_POWER_STATE, 2},  {SYSTEM_LISTER_SLEEP_SET, 0},
    };
    for (auto [id, value] : start) EXPECT_EQ(param(id), value) << id;
}

TEST_F(SystemLister, WritesRestartTheCountsThatDependOnThem) {
    struct row {
        int32_t id;
        int32_t value;
        int32_t powersave_count;  // after the write, both counts having been 9
        int32_t standby_count;
        int32_t sleep_count;
    };
    // A count that is written itself keeps the new value, as the 4 does, while standby still
    // restarts. The sleep count restarts only with the sleep time, and the last row restarts
    // nothing.
    const row rows[] = {
        {SYSTEM_LISTER_POWERSAVE_TIME, 300, 0, 0, 9}, {SYSTEM_LISTER_POWERSAVE_COUNT, 4, 4, 0, 9},
        {SYSTEM_LISTER_POWERSAVE_ON, 1, 0, 0, 9},     {SYSTEM_LISTER_SLEEP_TIME, 600, 9, 9, 0},
        {SYSTEM_LISTER_STANDBY_ON, 0, 9, 0, 9},       {SYSTEM_LISTER_BLOCKING, 1, 9, 9, 9},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.id);
        // This write sets the standby count to 0, so the standby count must be written after it;
        // the other way round it would start at 0 instead of 9.
        system_lister_set(SYSTEM_LISTER_POWERSAVE_COUNT, 9);
        system_lister_set(SYSTEM_LISTER_STANDBY_COUNT, 9);
        system_lister_set(SYSTEM_LISTER_SLEEP_COUNT, 9);
        system_lister_set(r.id, r.value);
        EXPECT_EQ(param(SYSTEM_LISTER_POWERSAVE_COUNT), r.powersave_count);
        EXPECT_EQ(param(SYSTEM_LISTER_STANDBY_COUNT), r.standby_count);
        EXPECT_EQ(param(SYSTEM_LISTER_SLEEP_COUNT), r.sleep_count);
    }
    // The unlocked form leaves the standby count alone.
    system_lister_set(SYSTEM_LISTER_STANDBY_COUNT, 9);
    system_lister_set_unlock(SYSTEM_LISTER_POWERSAVE_ON, 0);
    EXPECT_EQ(param(SYSTEM_LISTER_STANDBY_COUNT), 9);
    // The 600 is the sleep time left by the table above and the 9 the sleep count of its last
    // pass, so 591 seconds remain.
    EXPECT_EQ(param(SYSTEM_LISTER_SLEEP_LEFT), 600 - 9);
    // This was 0 at the start; the writes above turned it to 1 although SYSTEM_LISTER_SLEEP_ON was
    // never written.
    EXPECT_EQ(param(SYSTEM_LISTER_SLEEP_SET), 1);
}

TEST_F(SystemLister, UnknownIdsAreLoggedAndLeaveTheResult) {
    for (int32_t id : {0, 3, 20, 21, 22}) {
        SCOPED_TRACE(id);
        // gtest allows one stdout capture at a time, so each pass ends its own before the next
        // begins.
        testing::internal::CaptureStdout();
        EXPECT_EQ(param(id), -12345);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(
            log.find("unknown type for system_lister_get_param, type is " + std::to_string(id)),
            std::string::npos)
            << log;
    }
    for (int32_t id : {9, 11, 14, 99}) {
        testing::internal::CaptureStdout();
        system_lister_set(id, 1);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("system_lister_set_param"),
                  std::string::npos);
    }
    testing::internal::CaptureStdout();
    system_lister_set_unlock(SYSTEM_LISTER_LED_ON, 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("type is 21"), std::string::npos);
}

TEST_F(SystemLister, UserActivityClearsTheIdleCounts) {
    system_lister_set(SYSTEM_LISTER_POWERSAVE_COUNT, 50);
    system_lister_set(SYSTEM_LISTER_SLEEP_COUNT, 50);
    sys_data_reset_idle();
    EXPECT_EQ(param(SYSTEM_LISTER_POWERSAVE_COUNT), 0);
    EXPECT_EQ(param(SYSTEM_LISTER_SLEEP_COUNT), 50) << "the sleep timer is no idle count";
}

TEST_F(SystemLister, WithoutAStateNothingIsReadOrWritten) {
    // The fixture's TearDown destroys the state again and has to find none without harm.
    system_lister_state_destroy();
    int32_t result = 42;
    EXPECT_EQ(system_lister_get(SYSTEM_LISTER_BATTERY_LEVEL, &result), 0);
    EXPECT_EQ(result, 42);
    system_lister_set(SYSTEM_LISTER_SLEEP_TIME, 5);
    sys_data_reset_idle();
    sys_data_set(SYS_DATA_SLEEP_TIME, 3);  // an item write whose parameter has no state yet
    // The item keeps its value in the record even though there is no parameter to pass it on to.
    EXPECT_EQ(sys_data_get(SYS_DATA_SLEEP_TIME), 3);
    EXPECT_EQ(system_lister_state_get(), nullptr);
}

}  // namespace
