// The start-up hand-over: the timer settings reach the state thread's parameters, the stored
// settings reach the device in the order it expects them, and what must not survive a restart
// (line out, Bluetooth output and receiver, the sleep timer) reads 0 afterwards.
#include "sysdata_fixture.h"

namespace {

using qn_test::g_calls;
using Calls = std::vector<std::string>;

class SysDataApply : public qn_test::settings_store {
protected:
    // Writes an item's word as a stored file would hold it: no check, no action.
    static void stored(uint32_t item, int32_t value) {
        sys_data_record()->words[sys_data_item_desc(item)->word] = value;
    }
};

TEST_F(SysDataApply, TimersGoToTheStateThreadAndTheSleepTimerStartsOff) {
    stored(SYS_DATA_BACKLIGHT_TIME, 45);
    stored(SYS_DATA_BACKLIGHT_TIMER, 0);
    stored(SYS_DATA_POWERSAVE_TIME, 7);
    stored(SYS_DATA_POWERSAVE, 1);
    stored(SYS_DATA_SLEEP_TIME, 10);
    stored(SYS_DATA_SLEEP_TIMER, 1);
    EXPECT_EQ(sys_data_apply_timers(), 0);
    EXPECT_EQ(param(SYSTEM_LISTER_BACKLIGHT_TIME), 45);
    EXPECT_EQ(param(SYSTEM_LISTER_BACKLIGHT_ON), 0);
    EXPECT_EQ(param(SYSTEM_LISTER_POWERSAVE_TIME), 420);
    EXPECT_EQ(param(SYSTEM_LISTER_POWERSAVE_ON), 1);
    EXPECT_EQ(param(SYSTEM_LISTER_SLEEP_TIME), 600);
    EXPECT_EQ(param(SYSTEM_LISTER_SLEEP_ON), 0);
    EXPECT_EQ(sys_data_get(SYS_DATA_SLEEP_TIMER), 0);
}

// An edited or damaged file whose times would overflow as seconds: the load puts them back to
// their defaults (one log line each) and the hand-over runs on the defaults.
TEST_F(SysDataApply, StoredTimesBeyondADayTakeTheirDefaults) {
    sys_data_deinit();
    sys_data image;
    sys_data_default(&image);
    image.words[SYS_DATA_WORD_VERSION] = SYS_DATA_LAYOUT_VERSION;
    image.words[5] = 35791395;   // power-save minutes
    image.words[3] = INT32_MAX;  // sleep minutes
    root_.write("res/MIREL/user.ini",
                std::string(reinterpret_cast<const char*>(&image), sizeof image));
    testing::internal::CaptureStdout();
    sys_data_init();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("word 5 holds 35791395, out of range: default 5"), std::string::npos) << log;
    EXPECT_NE(log.find("word 3 holds 2147483647, out of range: default 5"), std::string::npos)
        << log;
    EXPECT_EQ(sys_data_apply_timers(), 0);
    EXPECT_EQ(param(SYSTEM_LISTER_POWERSAVE_TIME), 300);
    EXPECT_EQ(param(SYSTEM_LISTER_SLEEP_TIME), 300);
}

// A time written at run time beyond what seconds can hold saturates rather than overflows.
TEST_F(SysDataApply, HugeTimeWrittenAtRunTimeSaturates) {
    sys_data_set(SYS_DATA_SLEEP_TIME, INT32_MAX);
    EXPECT_EQ(param(SYSTEM_LISTER_SLEEP_TIME), INT32_MAX / 60 * 60);
    sys_data_set(SYS_DATA_POWERSAVE_TIME, -5);
    EXPECT_EQ(param(SYSTEM_LISTER_POWERSAVE_TIME), 0);
}

TEST_F(SysDataApply, SettingsReachTheDeviceInOrder) {
    stored(SYS_DATA_BRIGHTNESS, 70);
    stored(SYS_DATA_BALANCE, -3);
    stored(SYS_DATA_GAIN, 1);
    stored(SYS_DATA_LINE_OUT, 1);
    stored(SYS_DATA_DEFAULT_VOLUME_ON, 1);
    stored(SYS_DATA_DEFAULT_VOLUME, 20);
    stored(SYS_DATA_ORLOLINK, 1);
    stored(SYS_DATA_BLUETOOTH_OUTPUT, 1);
    stored(SYS_DATA_BLUETOOTH_SINK, 1);
    stored(SYS_DATA_BLUETOOTH, 1);
    stored(SYS_DATA_WIFI, 1);
    stored(SYS_DATA_GAPLESS, 1);
    stored(SYS_DATA_FADE, 1);
    stored(SYS_DATA_SOUND_FIELD, 1);
    stored(SYS_DATA_LED, 0);
    stored(SYS_DATA_STANDBY, 1);
    stored(SYS_DATA_LOCKED_DIGITAL_VOLUME, 1);
    sys_data_apply();
    const Calls expected = {
        "set_backlight(70)",
        "set_balance(-3)",
        "set_volume_mode(3)",
        "set_audio_line_out(0)",  // the line-out write itself
        "set_volume(20,20)",
        "usb_set_mode(1)",
        "dsd_output_type(0)",
        "set_dsd_gain_type(0)",
        "bluetooth_orlo_switch(1)",
        "step_set_enable(1)",
        "orientation_set_enable(1)",
        "bluetooth_turn_on()",
        "wifi_turn_on()",
        "set_audio_line_out(0)",
        "av_set_gapless(1)",
        "av_set_fade(3000,3000)",
        "set_spdif(0)",
        "set_digital_filter(2)",
        "set_vsef_enable(0)",
        "set_vsef(100,100)",
        "set_line_control(0)",
        "usb_current_limit(0)",
        "sa_sound_field_enable(1)",
        "sa_sound_field_set(10)",
        "set_lock_volume(1)",
    };
    EXPECT_EQ(g_calls, expected);
    EXPECT_EQ(sys_data_get(SYS_DATA_LINE_OUT), 0);
    EXPECT_EQ(sys_data_get(SYS_DATA_BLUETOOTH_OUTPUT), 0);
    EXPECT_EQ(sys_data_get(SYS_DATA_BLUETOOTH_SINK), 0);
    EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), 20);
    EXPECT_EQ(param(SYSTEM_LISTER_STANDBY_ON), 1);
    EXPECT_EQ(file_word(sys_data_item_desc(SYS_DATA_LINE_OUT)->word), 0)
        << "the line-out write saves";
}

TEST_F(SysDataApply, QuietDefaultsCallOnlyWhatAlwaysRuns) {
    sys_data_apply();
    for (const std::string& call : g_calls) {
        EXPECT_NE(call, "bluetooth_turn_on()");
        EXPECT_NE(call, "wifi_turn_on()");
        EXPECT_EQ(call.rfind("av_", 0), std::string::npos) << call;
        EXPECT_NE(call, "sa_sound_field_set(10)");
    }
    EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), 50);
}

TEST_F(SysDataApply, EqualizerFileIsReadAtStartAndWrittenAtExit) {
    sys_data_deinit();
    EXPECT_EQ(g_calls, Calls{"qn_equalizer_write_file()"});
    g_calls.clear();
    sys_data_init();
    EXPECT_EQ(g_calls, Calls{"qn_equalizer_read_file()"});
}

TEST_F(SysDataApply, NothingWithoutARecord) {
    sys_data_deinit();
    g_calls.clear();
    sys_data_apply();
    EXPECT_EQ(sys_data_apply_timers(), 0);
    EXPECT_EQ(g_calls, Calls{});
}

}  // namespace
