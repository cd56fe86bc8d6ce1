// Power, storage, tuner and system services of the host: the battery simulation, backlight,
// charger, storage mounts, FM frequency, the clock command that is only logged, the bounded
// machine number, and the simulated sleep that a wake-up or a shutdown always ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "quarn/device/device_private.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/host/host.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

class Power : public ::testing::Test {
protected:
    void SetUp() override { qn_device_reset_state(); }
    void TearDown() override { qn_device_reset_state(); }
};

TEST_F(Power, BatteryLevelAndTheHundredAndFirstCall) {
    int32_t level = -7;
    for (int call = 1; call <= 100; ++call) {
        level = -7;
        ASSERT_EQ(system_if_get_power_info(&level), 3);
        ASSERT_EQ(level, 96) << "call " << call;
    }
    level = -7;
    EXPECT_EQ(system_if_get_power_info(&level), 3);
    EXPECT_EQ(level, -7);  // the 101st call leaves it as it was
    EXPECT_EQ(system_if_get_power_info(&level), 3);
    EXPECT_EQ(level, 96);  // and the count starts over
}

TEST_F(Power, BatteryDirectionWrapsTheLevel) {
    int32_t level = 0;
    EXPECT_EQ(system_if_power_sim_toggle(), 1);
    system_if_get_power_info(&level);
    EXPECT_EQ(level, 1);  // direction 1: above 30 becomes 1
    EXPECT_EQ(system_if_power_sim_toggle(), 0);
    system_if_get_power_info(&level);
    EXPECT_EQ(level, 1);  // direction 0 only lifts a level below 1
    qn_device_host_state().battery_level = 0;
    system_if_get_power_info(&level);
    EXPECT_EQ(level, 30);
}

TEST_F(Power, ChargerFlagReachesTheThreeQueries) {
    for (int32_t in : {1, 0}) {
        system_if_set_charger(in);
        int32_t a = -1, b = -1, c = -1;
        EXPECT_EQ(system_if_check_battery(&a, &b), 0);
        EXPECT_EQ(a, in);
        EXPECT_EQ(b, 0);
        EXPECT_EQ(system_if_get_ac_status(&a, &b), 0);
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, in);
        system_if_charge_status(&a, &b, &c);
        EXPECT_EQ(a, in);
        EXPECT_EQ(b, 1);
        EXPECT_EQ(c, 1);
    }
}

TEST_F(Power, BacklightReadsOffWhenClosedAndOnWhenOpened) {
    CaptureStdout();
    system_if_close_backlight();
    EXPECT_EQ(system_if_backlight_status(), 0);
    system_if_open_backlight();
    EXPECT_EQ(system_if_backlight_status(), 1);
    system_if_set_backlight(70);
    EXPECT_EQ(system_if_get_backlight(), 70);
    EXPECT_EQ(GetCapturedStdout(),
              "(GUI:D)system_if: system_if_close_backlight.\n"
              "(GUI:D)system_if: system_if_open_backlight.\n"
              "(GUI:D)system_if: system_if_set_backlight backlight_level:70.\n"
              "(GUI:D)system_if: system_if_get_backlight backlight_level:70.\n");
}

TEST(Storage, MountedByTheFirstCharacterOfThePath) {
    struct {
        const char16_t* path;
        int32_t mounted;
    } cases[] = {
        {u"a:\\music\\x.mp3", 1}, {u"b:\\", 1},  {u"c:\\x", 1}, {u"e:\\x", 0}, {u"f:\\x", 0},
        {u"A:\\music", 0},        {u"z:\\x", 0}, {u"", 0},      {nullptr, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(system_if_storage_mounted(c.path), c.mounted);
    }
    EXPECT_EQ(system_if_is_mounted("otg0"), 1);
    EXPECT_EQ(system_if_is_mounted("otg1"), 0);
    EXPECT_EQ(system_if_is_mounted(nullptr), 0);
}

// The keys that stand for pulling the memory card or USB storage out unmount it until it is put
// back; the other storages stay as they were, and one this host never has stays away.
TEST(Storage, AStoragePulledOutIsUnmountedUntilItIsBack) {
    struct step {
        const char* storage;
        int32_t present;
        int32_t card, usb;  // a: and c: mounted afterwards
    } const steps[] = {
        {"sdcard0", 0, 0, 1}, {"otg0", 0, 0, 0}, {"sdcard0", 1, 1, 0},
        {"otg0", 1, 1, 1},    {"otg1", 1, 1, 1}, {nullptr, 0, 1, 1},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(std::string(s.storage ? s.storage : "none") + (s.present ? " in" : " out"));
        system_if_set_storage_present(s.storage, s.present);
        EXPECT_EQ(system_if_storage_mounted(u"a:\\music\\x.mp3"), s.card);
        EXPECT_EQ(system_if_storage_mounted(u"c:\\x"), s.usb);
        EXPECT_EQ(system_if_storage_mounted(u"b:\\"), 1);
    }
    EXPECT_EQ(system_if_is_mounted("otg1"), 0);
}

TEST(Storage, SpaceFiguresAndDetachedUsb) {
    uint32_t figures[4] = {};
    EXPECT_EQ(system_if_get_sd_space(1, figures, 0), 0);
    for (uint32_t f : figures) EXPECT_EQ(f, 1024u);

    ASSERT_NE(qn_gui_queue_create(), nullptr);
    EXPECT_EQ(system_if_usb_set_detached(), 0);
    qn_gui_msg m;
    ASSERT_EQ(qn_messager_read(qn_gui_queue(), &m, sizeof m), 0);
    EXPECT_EQ(m.code, QN_MSG_USB_REMOVE);
    EXPECT_EQ(qn_gui_usb_state(), 2);
    qn_gui_queue_destroy();
}

TEST_F(Power, TunerRemembersItsFrequency) {
    EXPECT_EQ(system_if_fm_get_freq(), 76000);
    EXPECT_EQ(system_if_fm_set_freq(98500), 0);
    EXPECT_EQ(system_if_fm_get_freq(), 98500);
    int user = 0;
    EXPECT_EQ(system_if_fm_set_callback(nullptr, &user), &user);
    EXPECT_EQ(system_if_fm_is_tuned(), 1);
}

TEST(SystemServices, ClockCommandIsOnlyLogged) {
    CaptureStdout();
    EXPECT_EQ(system_if_set_time("date -s 12:30:00; touch /tmp/qn_device_never"), 0);
    EXPECT_EQ(GetCapturedStdout(),
              "(GUI:D)system_if: time = date -s 12:30:00; touch /tmp/qn_device_never\n");
    EXPECT_NE(access("/tmp/qn_device_never", F_OK), 0);
}

TEST(SystemServices, IdentityTexts) {
    char text[64];
    EXPECT_EQ(system_if_get_product(text), 0);
    EXPECT_STREQ(text, "mirel");
    EXPECT_EQ(system_if_get_dev_sn(text), 0);
    EXPECT_STREQ(text, "MIREL180400007");
    EXPECT_EQ(system_if_get_machine_nb("MIREL", text, sizeof text, 1), 0);
    EXPECT_STREQ(text, "MIREL202F70754");
    char small[6] = "-----";
    EXPECT_EQ(system_if_get_machine_nb("MIREL", small, sizeof small, 1), 0);
    EXPECT_STREQ(small, "MIREL");  // cut to the caller's size
    EXPECT_EQ(system_if_get_steps(), 16988);
}

// Runs system_if_sleep on its own thread; the future reports its answer.
std::future<int32_t> sleep_in_background() {
    return std::async(std::launch::async, [] { return system_if_sleep(); });
}

void wait_until_asleep() {
    while (qn_device_host_state().asleep.load() == 0) qn_sleep(1);
}

TEST_F(Power, SleepHoldsUntilWakeup) {
    CaptureStdout();
    std::future<int32_t> sleeper = sleep_in_background();
    wait_until_asleep();
    EXPECT_EQ(sleeper.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    system_if_wakeup();
    ASSERT_EQ(sleeper.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(sleeper.get(), 0);
    EXPECT_EQ(GetCapturedStdout(), "(GUI:D)system_if: \nSleep in\n(GUI:D)system_if: \nSleep out\n");
}

TEST_F(Power, ShutdownEndsASleepAndEveryLaterOne) {
    std::future<int32_t> sleeper = sleep_in_background();
    wait_until_asleep();
    qn_device_set_shutdown(1);
    ASSERT_EQ(sleeper.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // A sleep that starts after the shutdown, with no wake-up ever given, returns too.
    std::future<int32_t> late = sleep_in_background();
    ASSERT_EQ(late.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(late.get(), 0);
    qn_device_set_shutdown(0);
}

}  // namespace
