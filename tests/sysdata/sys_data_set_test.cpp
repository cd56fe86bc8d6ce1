// Item writes over every item number: what each accepts and refuses, what it does once stored,
// that every write (refused ones included) rewrites the settings file, and the edge cases of the
// longer actions (Bluetooth output and receiver, link, DLNA, pointer items, a save racing a
// text write).
#include <atomic>
#include <cstring>
#include <set>
#include <thread>

#include "sysdata_fixture.h"

namespace {

using qn_test::g_calls;
using Calls = std::vector<std::string>;

// Tables of items drive sys_data_set(), and the tests check the record, the settings file, the
// recorded calls and the state-thread parameters after the writes. Items fall into three groups,
// those that take a plain value, those that take an address and those that have no write, and the
// first test fails when an item number is in none of them. Most checks follow one order:
// forget_file() and g_calls.clear() come right before the write, so that a file or a call seen
// afterwards belongs to that write. The last test runs two threads against the same record.
constexpr int32_t kNone = INT32_MIN;  // no refused value for the item

// One row is played as default, refused value, accepted value. Items with kNone skip the middle
// step, and param 0 skips the parameter check. For example, SYS_DATA_SLEEP_TIME starts at 5, takes
// 30 and must leave 1800 in parameter 7, as minutes are handed over in seconds.
struct value_case {
    uint32_t item;
    int32_t def;
    int32_t accepted;
    int32_t refused;
    Calls calls;        // after the accepted value is stored
    int32_t param = 0;  // a state-thread parameter the write sets (0: none)
    int32_t param_value = 0;
};

// clang-format off
const value_case kValueCases[] = {
    {SYS_DATA_MAGIC, 255, 7, kNone, {}},
    {SYS_DATA_SPARE_2, 1, 0, 2, {}},
    {SYS_DATA_FIRST_RUN, 1, 0, kNone, {}},
    {SYS_DATA_THEME, 1, 2, kNone, {}},
    {SYS_DATA_LANGUAGE, 2, 17, kNone, {}},
    {SYS_DATA_LOCK_KEY, 1, 3, 4, {}},
    {SYS_DATA_UPDATE_TYPE, 0, 1, 2, {}},
    {SYS_DATA_USB_MODE, 1, 0, 1, {"usb_set_mode(0)"}},  // the stored value again: no call
    {SYS_DATA_SLEEP_TIMER, 0, 1, 2, {}, 10, 1},
    {SYS_DATA_SLEEP_TIME, 5, 30, kNone, {}, 7, 1800},
    {SYS_DATA_POWERSAVE, 1, 0, -1, {}, 6, 0},
    {SYS_DATA_POWERSAVE_TIME, 5, 10, kNone, {}, 4, 600},
    {SYS_DATA_BRIGHTNESS, 50, 80, 50, {"set_backlight(80)"}},
    {SYS_DATA_BACKLIGHT_TIMER, 1, 0, 5, {}, 1, 0},
    {SYS_DATA_BACKLIGHT_TIME, 30, 60, kNone, {}, 2, 60},
    {SYS_DATA_MAX_VOLUME, 100, 80, -1, {"orlolink_notify_max_volume(80)"}},
    {SYS_DATA_VOLUME, 50, 100, 101, {"bluetooth_orlo_volume_changed(100)"}},
    {SYS_DATA_DEFAULT_VOLUME, 0, 100, 101, {}},
    {SYS_DATA_DEFAULT_VOLUME_ON, 0, 1, 2, {}},
    {SYS_DATA_BALANCE, 0, -10, kNone, {}},
    {SYS_DATA_GAIN, 0, 1, 2, {}},
    {SYS_DATA_SPARE_22, 0, 9, kNone, {}},
    {SYS_DATA_SPARE_23, 0, 9, kNone, {}},
    {SYS_DATA_EQ_TYPE, 0, 9, 10, {}},
    {SYS_DATA_PLAY_MODE, 0, 2, kNone, {"player_set_param(10,2)"}},
    {SYS_DATA_GAPLESS, 0, 1, 2, {"av_set_gapless(1)"}},
    {SYS_DATA_SPARE_29, 0, 4, kNone, {}},
    {SYS_DATA_BREAKPOINT_PLAY, 0, 2, 3, {}},
    {SYS_DATA_BREAKPOINT_PLAY_TIME, 0, 123456, kNone, {}},
    {SYS_DATA_DIGITAL_FILTER, 2, 3, kNone, {"set_digital_filter(3)"}},
    {SYS_DATA_FILE_SKIP, 1, 0, 2, {}},
    {SYS_DATA_BLUETOOTH, 0, 1, 2, {"bluetooth_turn_on()"}},
    {SYS_DATA_BLUETOOTH_OUTPUT, 0, 1, 2,
     {"select_output_target(bluetooth)", "player_sync_link()", "set_volume(50,50)"}},
    {SYS_DATA_BLUETOOTH_SINK, 0, 1, 2, {"bt_sink_init()"}},
    {SYS_DATA_SPARE_38, 0, 4, 5, {}},
    {SYS_DATA_LINE_CONTROL, 0, 1, 2, {"set_line_control(1)"}},
    {SYS_DATA_SPARE_40, 0, 3, kNone, {}},
    {SYS_DATA_CLOCK_24H, 1, 0, kNone, {}},
    {SYS_DATA_SPARE_42, 15, 60, 61, {}},
    {SYS_DATA_SPARE_43, 0, 1, 2, {}},
    {SYS_DATA_DSD_OUTPUT, 0, 2, kNone, {"dsd_output_type(2)"}},
    {SYS_DATA_LINE_OUT, 0, 1, kNone, {"set_audio_line_out(1)"}},
    {SYS_DATA_SPARE_46, 0, 1, 2, {"bluetooth_set_spare(1)"}},
    {SYS_DATA_ORLOLINK, 0, 1, 2,
     {"bluetooth_orlo_switch(1)", "bluetooth_set_ble_cfg(1)", "check_wifi_once()"}},
    {SYS_DATA_REPLAYGAIN, 0, 2, kNone, {}},
    {SYS_DATA_OPEN_PLAYER, 1, 0, kNone, {}},
    {SYS_DATA_FADE, 0, 1, 2, {"av_set_fade(3000,3000)"}},
    {SYS_DATA_WIFI, 0, 1, 2, {"wifi_turn_on()"}},
    {SYS_DATA_AIRPLAY, 0, 1, 2, {}},
    {SYS_DATA_DLNA, 0, 1, 2, {}},
    {SYS_DATA_COLOR_HUE, 119, 200, kNone, {}},
    {SYS_DATA_COLOR_SATURATION, 120, 10, kNone, {}},
    {SYS_DATA_COLOR, 0, 1, kNone, {}},
    {SYS_DATA_EQ, 0, 1, kNone, {"qn_set_equalizer(0)"}},
    {SYS_DATA_ALBUM_SKIP, 0, 1, kNone, {}},
    {SYS_DATA_BREAKPOINT_RESUME, 1, 0, kNone, {}},
    {SYS_DATA_BATTERY_PERCENT, 1, 0, kNone, {}},
    {SYS_DATA_SPDIF, 0, 1, kNone, {"set_spdif(1)"}},
    {SYS_DATA_VSEF, 0, 1, kNone, {"set_vsef_enable(1)"}},
    {SYS_DATA_VSEF_RANGE, 200, 40, kNone, {}},
    {SYS_DATA_VSEF_PRESET, 0, 3, kNone, {}},
    {SYS_DATA_BT_CONNECT_TYPE, 6, 7, 6, {"bluetooth_set_cfg(7)"}},
    {SYS_DATA_LED, 1, 0, kNone, {}},
    {SYS_DATA_STANDBY, 0, 1, kNone, {}, 18, 1},
    {SYS_DATA_USB_CURRENT_LIMIT, 0, 1, kNone, {"usb_current_limit(1)"}},
    {SYS_DATA_FONT_SIZE, 0, 2, kNone, {}},
    {SYS_DATA_FM_FREQUENCY, 80000, 98000, kNone, {}},
    {SYS_DATA_STEP_DATE, 0, 20261214, kNone, {}},
    {SYS_DATA_SCREENSAVER, 0, 2, kNone, {}},
    {SYS_DATA_DSD_GAIN, 0, 6, kNone, {"set_dsd_gain_type(6)"}},
    {SYS_DATA_FM_SENSITIVITY, 1, 30, kNone, {"fm_set_sensitivity(30)"}},
    {SYS_DATA_SOUND_FIELD, 0, 1, kNone, {"sa_sound_field_enable(1)"}},
    {SYS_DATA_BOOK_BG_COLOR, 1, 3, kNone, {}},
    {SYS_DATA_BOOK_FONT_COLOR, 0xFFFFFF, 0, kNone, {}},
    {SYS_DATA_BOOK_FONT_SIZE, 20, 24, kNone, {}},
    {SYS_DATA_THEME_VERSION, 0, 100, kNone, {}},
    {SYS_DATA_ROTATION, 0, 2, kNone, {}},
    {SYS_DATA_BOOK_KEY_PAGE, 0, 1, kNone, {}},
    {SYS_DATA_ONLINE_MODULE, 0, 1, kNone, {}},
    {SYS_DATA_STEP_RECORD, 0, 1, kNone, {}},
    {SYS_DATA_VOLKEY_LOCK, 0, 1, kNone, {}},
    {SYS_DATA_ONLINE_CACHE, 0, 1, kNone, {}},
    {SYS_DATA_LOCKED_DIGITAL_VOLUME, 0, 1, kNone, {"set_lock_volume(1)"}},
};
// clang-format on

// Item numbers without a write: none of 1, 25, 28 and 79 names an item, and 65 is written through
// its pointer.
const uint32_t kNoWrite[] = {1, 25, 28, 65, 79, 94, 1000};

// The name has to match the log text letter for letter, because the null-pointer test searches for
// it followed by " fail".
struct pointer_case {
    uint32_t item;
    const char* name;  // in the log line of a null pointer
};
const pointer_case kPointerItems[] = {
    {SYS_DATA_BREAKPOINT_PLAY_PATH, "SYS_DATA_BREAKPOINT_PLAY_PATH"},
    {SYS_DATA_EQ_LEVEL, "SYS_DATA_EQ_LEVEL"},
    {SYS_DATA_SOUND_FIELD_VALUE, "SYS_DATA_SOUND_FIELD_VALUE"},
    {SYS_DATA_SORT_ORDER, "SYS_DATA_SORT_ORDER"},
    {SYS_DATA_EXTERN_THEME_PATH, "SYS_DATA_EXTERN_THEME_PATH"},
    {SYS_DATA_STORAGE_USED, "SYS_DATA_STORAGE_USED"},
};

class SysDataSet : public qn_test::settings_store {};

TEST_F(SysDataSet, TheTablesCoverEveryItemNumber) {
    std::set<uint32_t> seen;
    for (const value_case& c : kValueCases) seen.insert(c.item);
    for (uint32_t item : kNoWrite) seen.insert(item);
    for (const pointer_case& c : kPointerItems) seen.insert(c.item);
    // A new item number without a row in one of the three tables fails here and is named in the
    // message. The set folds doubles, so an item listed twice goes unnoticed.
    for (uint32_t item = 0; item < SYS_DATA_ITEM_COUNT; ++item)
        EXPECT_TRUE(seen.count(item)) << item;
}

TEST_F(SysDataSet, ValueItemsStoreWhatTheirRuleAcceptsAndActOnIt) {
    for (const value_case& c : kValueCases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item);
        sys_data_reset();  // each row starts from the defaults
        const int32_t w = sys_data_item_desc(c.item)->word;
        EXPECT_EQ(sys_data_get(c.item), c.def);

        if (c.refused != kNone) {
            // With the old file gone, its presence after the write proves that this very write
            // saved it.
            forget_file();
            g_calls.clear();
            // The refused value goes first, while the item still holds its default, so a wrongly
            // stored value shows up against c.def. For SYS_DATA_USB_MODE, SYS_DATA_BRIGHTNESS and
            // SYS_DATA_BT_CONNECT_TYPE the value in this column is the default itself, and the row
            // shows that writing the stored value again makes no device call.
            sys_data_set(c.item, c.refused);
            EXPECT_EQ(sys_data_get(c.item), c.def) << "a refused value is not stored";
            EXPECT_EQ(g_calls, Calls{}) << "a refused value has no side effect";
            EXPECT_TRUE(file_exists()) << "a refused value still rewrites the file";
        }

        forget_file();
        g_calls.clear();
        sys_data_set(c.item, c.accepted);
        EXPECT_EQ(sys_data_get(c.item), c.accepted);
        // The record and the file are checked apart: a value stored after the save would pass the
        // line above and fail here.
        EXPECT_EQ(file_word(w), c.accepted);
        // The whole list is compared, so an extra call or a changed order fails as well as a
        // missing one.
        EXPECT_EQ(g_calls, c.calls);
        if (c.param != 0) {
            EXPECT_EQ(param(c.param), c.param_value);
        }
    }
}

TEST_F(SysDataSet, NumbersWithoutAWriteLogAndStillSave) {
    for (uint32_t item : kNoWrite) {
        SCOPED_TRACE(item);
        forget_file();
        testing::internal::CaptureStdout();
        sys_data_set(item, 1);
        const std::string log = testing::internal::GetCapturedStdout();
        // The log line has to carry the item number, which is what tells one unknown write from
        // another.
        EXPECT_NE(log.find("undefine case enum " + std::to_string(item)), std::string::npos) << log;
        EXPECT_TRUE(file_exists());
    }
    // For this item the getter answers an address inside the settings and not a value. The first
    // tuning value still being 100 shows that the 1 passed above was not stored.
    const auto* tuning = reinterpret_cast<const int32_t*>(sys_data_get(SYS_DATA_VSEF_VALUES));
    EXPECT_EQ(tuning[0], 100) << "item 65 is written only through its pointer";
}

TEST_F(SysDataSet, PointerItemsCopyTheirContent) {
    // Item 32: a path; 81: a text longer than its field keeps its first 259 units.
    sys_data_set(SYS_DATA_BREAKPOINT_PLAY_PATH, intptr_t(u"a:\\music\\x.flac"));
    EXPECT_EQ(std::u16string(
                  reinterpret_cast<const char16_t*>(sys_data_get(SYS_DATA_BREAKPOINT_PLAY_PATH))),
              u"a:\\music\\x.flac");
    // 300 units are more than the field of 260 can take, so 259 are kept and the last unit stays
    // free for the terminator.
    const std::u16string long_text(300, u'q');
    sys_data_set(SYS_DATA_EXTERN_THEME_PATH, intptr_t(long_text.c_str()));
    // This address is used again after the next write, which works because the getter points into
    // the record and the field stays where it is.
    const auto* theme_path =
        reinterpret_cast<const char16_t*>(sys_data_get(SYS_DATA_EXTERN_THEME_PATH));
    EXPECT_EQ(std::u16string(theme_path), std::u16string(259, u'q'));
    // A shorter text clears the rest of the field, in memory and in the file.
    sys_data_set(SYS_DATA_EXTERN_THEME_PATH, intptr_t(u"a:\\theme\\t.zip"));
    // The new text has 14 units, so units 14 to 259 must be zero; without the clearing, the "q" of
    // the longer text would still stand behind the terminator.
    for (int32_t unit = 14; unit < 260; ++unit) ASSERT_EQ(theme_path[unit], 0) << unit;
    // The field starts at byte 1212, which is word 303, directly behind the sort order in words
    // 290 to 302. The 14 units of the text take 28 bytes.
    EXPECT_EQ(settings_file().substr(1212, 28),
              std::string(reinterpret_cast<const char*>(u"a:\\theme\\t.zip"), 28));

    // Item 80 changes its 13 words and nothing else.
    const std::vector<int32_t> before(sys_data_record()->words, sys_data_record()->words + 445);
    int32_t order[13];
    for (int32_t i = 0; i < 13; ++i) order[i] = i + 1;
    sys_data_set(SYS_DATA_SORT_ORDER, intptr_t(order));
    for (int32_t w = 0; w < 445; ++w) {
        if (w >= 290 && w <= 302) {
            // The values 1 to 13 were written in order, so word 290 holds 1 and word 302 holds 13.
            EXPECT_EQ(word(w), w - 289);
        } else {
            ASSERT_EQ(word(w), before[w]) << w;
        }
    }

    int32_t levels[10] = {-3, -2, -1, 0, 1, 2, 3, 4, 5, 6};
    sys_data_set(SYS_DATA_EQ_LEVEL, intptr_t(levels));
    // The first and the last level are read back, which shows that the copy covers both ends of
    // the ten.
    EXPECT_EQ(sys_data_get_eq_level(0), -3);
    EXPECT_EQ(sys_data_get_eq_level(9), 6);

    g_calls.clear();
    const float amount = 2.5f;
    // The address of the float is passed, not its value. The device call gets the amount in
    // tenths, so 2.5 arrives as 25.
    sys_data_set(SYS_DATA_SOUND_FIELD_VALUE, intptr_t(&amount));
    EXPECT_EQ(*reinterpret_cast<const float*>(sys_data_get(SYS_DATA_SOUND_FIELD_VALUE)), 2.5f);
    EXPECT_EQ(g_calls, Calls{"sa_sound_field_set(25)"});

    const float used = 12.75f;
    sys_data_set(SYS_DATA_STORAGE_USED, intptr_t(&used));
    EXPECT_EQ(*reinterpret_cast<const float*>(sys_data_get(SYS_DATA_STORAGE_USED)), 12.75f);
}

TEST_F(SysDataSet, ANullPointerLogsStoresNothingAndSaves) {
    // The record is compared once after the loop, so a null pointer that changed a word for one of
    // the items is found whichever item it was.
    const std::vector<int32_t> before(sys_data_record()->words, sys_data_record()->words + 445);
    for (const pointer_case& c : kPointerItems) {
        SCOPED_TRACE(c.name);
        forget_file();
        g_calls.clear();
        testing::internal::CaptureStdout();
        sys_data_set(c.item, 0);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(std::string(c.name) + " fail"), std::string::npos) << log;
        EXPECT_TRUE(file_exists());
        // A null pointer must not reach the device either; SYS_DATA_SOUND_FIELD_VALUE is the item
        // here that makes a call when its pointer is valid.
        EXPECT_EQ(g_calls, Calls{});
    }
    EXPECT_EQ(std::vector<int32_t>(sys_data_record()->words, sys_data_record()->words + 445),
              before);
}

// A row describes the state around one write: the value stored beforehand, the player as the
// action will find it, and the exact calls expected. A player_state of 0 is what makes the
// Bluetooth output row pause and resume around the switch.
struct action_case {
    const char* what;
    uint32_t item;
    int32_t first;  // written before the calls are recorded (kNone: nothing)
    int32_t value;
    int32_t player_state;
    int32_t player_open;
    std::u16string list_key;
    Calls calls;
};

TEST_F(SysDataSet, LongerActionsFollowThePlayerAndTheirValue) {
    // The rows share one record without a reset in between, so their order matters. The row
    // "brightness outside 1..100" turns 0 into 50, and the next one relies on that: its 101
    // becomes 50 too, equals the stored value and makes no call. Put a new row where the values
    // left by the earlier ones suit it, or give it a first value.
    const action_case cases[] = {
        {"Bluetooth output while playing pauses around the switch",
         SYS_DATA_BLUETOOTH_OUTPUT,
         kNone,
         1,
         0,
         0,
         u"",
         {"player_pause(1)", "select_output_target(bluetooth)", "player_sync_link()",
          "player_resume()", "set_volume(50,50)"}},
        {"Bluetooth output off",
         SYS_DATA_BLUETOOTH_OUTPUT,
         1,
         0,
         0,
         0,
         u"",
         {"select_output_target(alsa)", "set_volume(50,50)"}},
        {"receiver mode closes an open track first",
         SYS_DATA_BLUETOOTH_SINK,
         kNone,
         1,
         1,
         1,
         u"",
         {"player_close()", "bt_sink_init()"}},
        {"receiver mode off", SYS_DATA_BLUETOOTH_SINK, 1, 0, 1, 0, u"", {"bt_sink_done()"}},
        {"link off waits for the peer",
         SYS_DATA_ORLOLINK,
         1,
         0,
         1,
         0,
         u"",
         {"bluetooth_orlo_switch(0)", "bluetooth_set_ble_cfg(0)", "bluetooth_orlo_close_wait()"}},
        {"fade off", SYS_DATA_FADE, 1, 0, 1, 0, u"", {"av_set_fade(0,0)"}},
        {"Bluetooth off", SYS_DATA_BLUETOOTH, 1, 0, 1, 0, u"", {"bluetooth_turn_off()"}},
        {"Wi-Fi off", SYS_DATA_WIFI, 1, 0, 1, 0, u"", {"wifi_turn_off()"}},
        {"DLNA off stops a DLNA list",
         SYS_DATA_DLNA,
         1,
         0,
         0,
         1,
         u"dlna_renderer",
         {"player_get_param(21)", "player_stop_and_clear()"}},
        {"DLNA off leaves another list playing",
         SYS_DATA_DLNA,
         1,
         0,
         0,
         1,
         u"all",
         {"player_get_param(21)"}},
        {"brightness outside 1..100 becomes 50",
         SYS_DATA_BRIGHTNESS,
         80,
         0,
         1,
         0,
         u"",
         {"set_backlight(50)"}},
        {"brightness already 50", SYS_DATA_BRIGHTNESS, kNone, 101, 1, 0, u"", {}},
        {"volume up to the ceiling only", SYS_DATA_VOLUME, kNone, 101, 1, 0, u"", {}},
        {"equalizer applies the stored preset",
         SYS_DATA_EQ,
         kNone,
         0,
         1,
         0,
         u"",
         {"qn_set_equalizer(0)"}},
    };
    for (const action_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The preparing write comes before g_calls is cleared, so its own calls do not count. It
        // also still runs with the player state of the previous row.
        if (c.first != kNone) sys_data_set(c.item, c.first);
        qn_test::g_player_state = c.player_state;
        qn_test::g_player_open = c.player_open;
        // The list key decides whether switching DLNA off stops the player: "dlna_renderer" does
        // and "all" does not, though both rows ask for parameter 21.
        qn_test::g_list_key = c.list_key;
        g_calls.clear();
        sys_data_set(c.item, c.value);
        EXPECT_EQ(g_calls, c.calls);
    }
}

TEST_F(SysDataSet, ThemeKeepsItsFlagWord) {
    sys_data_set(SYS_DATA_THEME, 2);
    // Writing the theme also sets word 289, to 1 for theme 2 and to 0 for theme 0.
    EXPECT_EQ(word(289), 1);
    // The flag is already in the file, so it has to be set before the save that belongs to the
    // same write.
    EXPECT_EQ(file_word(289), 1);
    sys_data_set(SYS_DATA_THEME, 0);
    EXPECT_EQ(word(289), 0);
}

TEST_F(SysDataSet, EqualizerLevelsAndVolumeShortForms) {
    sys_data_set_eq_level(3, -7);
    forget_file();
    EXPECT_EQ(sys_data_get_eq_level(3), -7);
    EXPECT_FALSE(file_exists()) << "a level is saved by a later save";
    // Levels have the indexes 0 to 9. The two neighbours outside that range are tried here, and
    // reading them answers 0 instead of the 5 passed in.
    sys_data_set_eq_level(-1, 5);
    sys_data_set_eq_level(10, 5);
    EXPECT_EQ(sys_data_get_eq_level(10), 0);
    EXPECT_EQ(sys_data_get_eq_level(-1), 0);
    // The short form answers the default volume, as nothing in this test has written one.
    EXPECT_EQ(sys_data_get_volume(), 50);
}

TEST_F(SysDataSet, WithoutARecordNothingIsStoredOrSaved) {
    sys_data_deinit();
    // The file and the recorded calls are cleared after the deinit and not before it, because the
    // deinit itself records a call that writes the equalizer file.
    forget_file();
    g_calls.clear();
    sys_data_set(SYS_DATA_BLUETOOTH, 1);
    sys_data_set_eq_level(0, 3);
    // 0 is the answer for a missing record; with a record the volume would be its default of 50.
    EXPECT_EQ(sys_data_get_volume(), 0);
    EXPECT_EQ(sys_data_get_eq_level(0), 0);
    EXPECT_FALSE(file_exists());
    EXPECT_EQ(g_calls, Calls{});
}

// A save running while another thread rewrites a text must find the text whole: every image
// on disk holds one of the two texts, never a mix of both.
TEST_F(SysDataSet, SavesNeverCatchAHalfWrittenText) {
    // The lengths differ on purpose: a fills the field up to its terminator and b covers less than
    // half of it. A save in the middle of a write would show b followed by the rest of a, or only
    // part of a.
    const std::u16string a(259, u'a');
    const std::u16string b(120, u'b');
    // One of the two texts has to be in the record before the loop starts, or an early image would
    // hold the default path and match neither.
    sys_data_set(SYS_DATA_BREAKPOINT_PLAY_PATH, intptr_t(a.c_str()));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Even rounds write b and odd rounds a, so the first round already changes the text, and
        // each later one replaces the other text.
        for (int i = 0; i < 300; ++i)
            sys_data_set(SYS_DATA_BREAKPOINT_PLAY_PATH, intptr_t((i % 2 ? a : b).c_str()));
        done = true;
    });
    const std::string want_a(reinterpret_cast<const char*>(a.data()), 518);
    std::string want_b(reinterpret_cast<const char*>(b.data()), 240);
    // 259 units are 518 bytes. The 240 bytes of b are filled up with zeros to that length, because
    // a shorter text clears the rest of its field.
    want_b.resize(518, '\0');
    int images = 0;
    while (!done) {
        // This thread saves too, beside the saves that the writer's own sets make, so that saves
        // fall between and into the text writes.
        sys_data_save();
        const std::string image = settings_file();
        // A complete file has 445 words of 4 bytes, which is 1780. A file read at another length
        // is passed over, as it says nothing about the text.
        if (image.size() != 1780) continue;
        // The path field begins at byte 40, and 518 bytes take in its 259 text units without the
        // last unit, which is kept for the terminator.
        const std::string field = image.substr(40, 518);
        ASSERT_TRUE(field == want_a || field == want_b) << "a torn text reached the file";
        ++images;
    }
    writer.join();
    // Without this check, a run in which no complete image was read would pass without having
    // compared anything.
    EXPECT_GT(images, 0);
}

}  // namespace
