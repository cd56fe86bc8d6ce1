// The global hardware keys on a fake device layer (backlight, output device and flip are the
// test's), the player stand-in and recorded dialogs: volume keys, the lock rule, screens that
// own keys, previous/next with restart and winding, and the power hold.
#include <gtest/gtest.h>

#include <string>

#include "app/keys/keys.h"
#include "quarn/input/input.h"
#include "quarn/sysdata/sysdata.h"
#include "tests/guiservices/data_root.h"

namespace {

// What the fake player answers: its state (0 playing, 1 paused, 2 stopped), whether a track is
// open, and the position, begin and end of the track in ms (parameters 5, 13, 14).
struct player_answers {
    // The defaults describe a stopped player with nothing open; SetUp replaces them with a playing
    // track at 30000 of 240000 ms.
    int32_t state = 2;
    int32_t open = 0;
    int32_t position = 0;
    int32_t begin = 0;
    int32_t end = 0;
};
player_answers g_player;

// Position, begin and end share one time line, so a track that begins at 5000 and has played for
// 9000 ms has position 14000.
void set_player(int32_t state, int32_t open, int32_t position_ms, int32_t begin_ms, int32_t end_ms) {
    g_player = {state, open, position_ms, begin_ms, end_ms};
}

// The queries are plain function pointers, so the lambdas capture nothing and read the file-level
// answers.
const qn_keys_player_queries kFakePlayer{
    [] { return g_player.state; },
    [] { return g_player.open; },
    [](int32_t number, void* out, void*) {
        // For a null pointer or another parameter number nothing is written, and the caller's
        // variable keeps its value.
        if (out && (number == 5 || number == 13 || number == 14))
            *static_cast<int32_t*>(out) =
                number == 5 ? g_player.position : number == 13 ? g_player.begin : g_player.end;
    },
};

int32_t g_backlight = 1;
int32_t g_output = 0;
int32_t g_flipped = 0;
const qn_key_services kFake = {
    .backlight_status = [] { return g_backlight; },
    .output_device = [] { return g_output; },
    .display_is_flipped = [] { return g_flipped; },
};

std::string g_seen;  // dialogs and overlay calls, in order
// The closing callback is ignored: these tests check only which notice was asked for and for how
// long.
void record_dialog(qn_activity*, const char* name, int32_t ms, void (*)(void)) {
    g_seen += std::string(name) + ":" + std::to_string(ms) + ";";
}

int32_t no_lock(void) { return 0; }

int32_t hold_live(qn_activity*) { return 0; }

class KeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        sys_data_init();
        qn_key_services_set(&kFake);
        // The fakes are file-level variables that outlive a test, so each test starts from a lit
        // screen, output device 0 and no flip.
        g_backlight = 1;
        g_output = 0;
        g_flipped = 0;
        g_seen.clear();
        hooks.touch_dialog_show = record_dialog;
        hooks.volume_dialog_show = [](qn_activity*) -> void* {
            g_seen += "volume;";
            return nullptr;
        };
        hooks.check_locked_volume = [](qn_activity*) { return no_lock(); };
        qn_activity_set_hooks(&hooks);
        // An empty live list points at itself; show_screen adds to it and TearDown walks it until
        // it is back at this head.
        activity.live.next = activity.live.prev = &activity.live;
        activity.lock_live = activity.unlock_live = hold_live;
        qn_keys_set_player_queries(&kFakePlayer);
        set_player(0, 1, 30000, 0, 240000);
        // The handler keeps its wind and its power count between messages, and a test may end in
        // the middle of either.
        qn_keys_reset();
    }
    void TearDown() override {
        while (activity.live.next != &activity.live) {
            // The node is unlinked before it is freed, so the loop does not read released memory.
            // The back links are not repaired, as the whole list is being dropped.
            qn_live_node* n = activity.live.next;
            activity.live.next = n->next;
            qn_free(n);
        }
        qn_activity_set_hooks(nullptr);
        qn_keys_set_player_queries(nullptr);
        qn_key_services_set(nullptr);
        sys_data_deinit();
    }
    // One key message through the handler: what it answered; the log lands in `log`.
    int32_t key(int32_t code, uint32_t bit) {
        const qn_key_event event{0, code, int32_t(bit)};
        ::testing::internal::CaptureStdout();
        const int32_t consumed = qn_key_handler(&activity, &event);
        // Appended rather than replaced, so a check for missing text covers all keys since the
        // last clear. Tests that look at one key alone clear the log first.
        log += ::testing::internal::GetCapturedStdout();
        return consumed;
    }
    void show_screen(const char* name) {
        // Static, so that its address stays valid after the return. There is just one such view,
        // so a second call would rename the first screen too.
        static wmt_view view{};
        view.name = name;
        qn_live_view entry{};
        entry.view = &view;
        ::testing::internal::CaptureStdout();
        qn_activity_register_view(&activity, &entry);
        ::testing::internal::GetCapturedStdout();
    }
    bool logged(const std::string& text) const { return log.find(text) != std::string::npos; }

    qn_test::temp_data_root tree;
    qn_activity activity{};
    qn_activity_hooks hooks{};
    std::string log;
};

// The flip swaps the device's own volume keys but not the remote ones: from 10, the flipped device
// key gives 9 and the remote key 11. At the ceiling and at 0 the value stays, yet the key is
// consumed and the overlay shown.
TEST_F(KeysTest, VolumeKeysStepWithinTheRangeAndShowTheOverlay) {
    struct row {
        const char* what;
        int32_t start, ceiling;
        uint32_t key;
        int32_t flipped;
        int32_t expected;
    } const rows[] = {
        {"up", 10, 60, QN_KEY_VOL_UP, 0, 11},
        {"down", 10, 60, QN_KEY_VOL_DOWN, 0, 9},
        {"up at the ceiling", 40, 40, QN_KEY_VOL_UP, 0, 40},
        {"down at 0", 0, 60, QN_KEY_REMOTE_VOL_DOWN, 0, 0},
        {"flipped up lowers", 10, 60, QN_KEY_VOL_UP, 1, 9},
        {"flipped remote up still raises", 10, 60, QN_KEY_REMOTE_VOL_UP, 1, 11},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        sys_data_set(SYS_DATA_MAX_VOLUME, r.ceiling);
        sys_data_set(SYS_DATA_VOLUME, r.start);
        g_flipped = r.flipped;
        g_seen.clear();
        EXPECT_EQ(key(QN_MSG_KEY_UP, r.key), 1);
        EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), r.expected);
        EXPECT_EQ(g_seen, "volume;");
    }
}

TEST_F(KeysTest, VolumeKeysHoldRepeatAndDarkScreenAndLineOut) {
    sys_data_set(SYS_DATA_MAX_VOLUME, 60);
    sys_data_set(SYS_DATA_VOLUME, 20);
    key(QN_MSG_KEY_LONG, QN_KEY_VOL_UP);
    key(QN_MSG_KEY_REPEAT, QN_KEY_VOL_UP);
    // A long press and a repeat each count as one step: 20, 21, 22.
    EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), 22);

    g_seen.clear();
    g_backlight = 0;  // the volume still changes, without overlay
    EXPECT_EQ(key(QN_MSG_KEY_UP, QN_KEY_VOL_DOWN), 1);
    EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), 21);
    EXPECT_EQ(g_seen, "");

    g_backlight = 1;
    sys_data_set(SYS_DATA_LINE_OUT, 1);
    g_output = 1;
    EXPECT_EQ(key(QN_MSG_KEY_UP, QN_KEY_VOL_UP), 1);
    EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), 21);
    // With the line-out setting on and output device 1 the volume stays at 21, and the notice
    // takes the place of the overlay while the key still counts as consumed.
    EXPECT_EQ(g_seen, "vol_not_adjust:2000;");
}

TEST_F(KeysTest, LockRuleAndBackKey) {
    struct row {
        const char* what;
        int32_t backlight, lock_key, code;
        uint32_t key;
        int32_t consumed;
        const char* player_call;  // "" when the player must not be called
    } const rows[] = {
        {"dark, locked: previous", 0, 0, QN_MSG_KEY_UP, QN_KEY_PREV, 1, ""},
        {"dark, locked: next", 0, 0, QN_MSG_KEY_UP, QN_KEY_NEXT, 1, ""},
        {"dark, locked: play", 0, 0, QN_MSG_KEY_UP, QN_KEY_PLAY, 1, ""},
        {"dark, locked: wind", 0, 0, QN_MSG_KEY_LONG, QN_KEY_NEXT, 1, ""},
        {"dark, keys free: next", 0, 1, QN_MSG_KEY_UP, QN_KEY_NEXT, 1, "post 2 0x10002"},
        {"lit: play pauses", 1, 0, QN_MSG_KEY_UP, QN_KEY_PLAY, 1, "post 6 0x1"},
        {"lit: back goes on", 1, 0, QN_MSG_KEY_UP, QN_KEY_BACK, 0, ""},
        {"dark: back consumed", 0, 0, QN_MSG_KEY_UP, QN_KEY_BACK, 1, ""},
        {"lit: held back goes on", 1, 0, QN_MSG_KEY_LONG, QN_KEY_BACK, 0, ""},
        {"home goes on", 1, 0, QN_MSG_KEY_UP, QN_KEY_HOME, 0, ""},
        {"key down goes on", 1, 0, QN_MSG_KEY_DOWN, QN_KEY_PLAY, 0, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        g_backlight = r.backlight;
        sys_data_set(SYS_DATA_LOCK_KEY, r.lock_key);
        log.clear();
        // An answer of 1 means that the handler keeps the key, 0 that it passes the key on. A dark
        // screen turns the back key from 0 to 1 even though nothing is done with it.
        EXPECT_EQ(key(r.code, r.key), r.consumed);
        if (r.player_call[0])
            EXPECT_TRUE(logged(std::string("qn_music_player_") + r.player_call));
        else
            EXPECT_EQ(log.find("qn_music_player_"), std::string::npos) << log;
        // The wind row holds the next key without a release, so the state is cleared before the
        // following row.
        qn_keys_reset();
    }
}

TEST_F(KeysTest, BookListOwnsTrackKeysByItsSetting) {
    show_screen("vg_listview_book");
    // At 1 the setting leaves previous and next to the book list, while play still goes to the
    // player. At 0 the same next key skips the track again.
    sys_data_set(SYS_DATA_BOOK_KEY_PAGE, 1);
    EXPECT_EQ(key(QN_MSG_KEY_UP, QN_KEY_PREV), 0);
    EXPECT_EQ(key(QN_MSG_KEY_UP, QN_KEY_NEXT), 0);
    EXPECT_EQ(key(QN_MSG_KEY_UP, QN_KEY_REMOTE_NEXT), 0);  // remote keys: always the reader's
    // The log has gathered all three keys by now, so none of them may have reached the player.
    EXPECT_FALSE(logged("qn_music_player_post"));
    EXPECT_EQ(key(QN_MSG_KEY_UP, QN_KEY_PLAY), 1);
    EXPECT_TRUE(logged("qn_music_player_post 6"));

    sys_data_set(SYS_DATA_BOOK_KEY_PAGE, 0);
    log.clear();
    EXPECT_EQ(key(QN_MSG_KEY_UP, QN_KEY_NEXT), 1);
    EXPECT_TRUE(logged("qn_music_player_post 2 0x10002"));
}

TEST_F(KeysTest, BluetoothInputScreenOwnsEveryKey) {
    show_screen("vg_bt_input_orlo");
    EXPECT_EQ(key(QN_MSG_KEY_UP, QN_KEY_PLAY), 0);
    EXPECT_EQ(key(QN_MSG_KEY_UP, QN_KEY_REMOTE_PLAY), 0);
    EXPECT_EQ(log.find("qn_music_player_post"), std::string::npos);
}

// The time counts from the begin of the track and has to exceed ten seconds: 12000 ms seeks back
// to the begin at 5000, while exactly 10000 ms still goes to the previous track.
TEST_F(KeysTest, PreviousRestartsAfterTenSeconds) {
    struct row {
        int32_t position;
        const char* expected;
    } const rows[] = {
        {12000, "qn_music_player_seek 5000"},
        {9000, "qn_music_player_post 1 0x10002"},
        {10000, "qn_music_player_post 1 0x10002"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.position);
        // The begin is not zero on purpose. The 9000 ms row gives position 14000, which would
        // wrongly restart the track if the begin were not subtracted.
        set_player(0, 1, 5000 + r.position, 5000, 240000);
        log.clear();
        key(QN_MSG_KEY_UP, QN_KEY_PREV);
        EXPECT_TRUE(logged(r.expected)) << log;
    }
    g_flipped = 1;  // a flipped screen swaps previous and next
    log.clear();
    key(QN_MSG_KEY_UP, QN_KEY_PREV);
    EXPECT_TRUE(logged("qn_music_player_post 2")) << log;
}

TEST_F(KeysTest, HoldingNextWindsInGrowingStepsAndReleaseSeeks) {
    struct row {
        const char* what;
        int32_t end;
        int32_t target;
    } const rows[] = {
        // 31 messages: 240 ms x (0 + 1 + ... + 30).
        {"31 messages", 1000000, 240 * 465},
        {"stops before the end", 60000, 60000 - 600},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        set_player(0, 1, 0, 0, r.end);
        log.clear();
        // One long press and thirty repeats. The first message moves by 0 ms and each later one by
        // 240 ms more than the one before, up to 7200 ms for the thirty-first: 111600 ms together.
        for (int i = 0; i < 31; ++i) key(i == 0 ? QN_MSG_KEY_LONG : QN_MSG_KEY_REPEAT, QN_KEY_NEXT);
        EXPECT_TRUE(logged("qn_music_player_pause"));
        // While the key is held the player is only paused and the target is kept aside; the
        // release below does the one seek and then resumes.
        EXPECT_FALSE(logged("qn_music_player_seek"));
        key(QN_MSG_KEY_UP, QN_KEY_NEXT);
        EXPECT_TRUE(logged("qn_music_player_seek " + std::to_string(r.target))) << log;
        EXPECT_TRUE(logged("qn_music_player_resume"));
        EXPECT_FALSE(logged("qn_music_player_post 2"));  // the release ends the wind, no skip
    }
    // A thirty-second message moves by 7200 ms like the thirty-first.
    set_player(0, 1, 0, 0, 1000000);
    // Repeats alone start a wind too, without a long press before them. The step stops growing at
    // 7200 ms, so 32 messages reach 111600 + 7200 = 118800 ms.
    for (int i = 0; i < 32; ++i) key(QN_MSG_KEY_REPEAT, QN_KEY_NEXT);
    log.clear();
    key(QN_MSG_KEY_UP, QN_KEY_NEXT);
    EXPECT_TRUE(logged("qn_music_player_seek " + std::to_string(240 * 465 + 7200))) << log;
}

TEST_F(KeysTest, WindingBackStopsAtTheTrackBegin) {
    set_player(0, 1, 8000, 2000, 100000);
    // The steps add up to 240 x 45 = 10800 ms, more than the 6000 ms between the position and the
    // begin, so the target is held at 2000 and not at zero or below.
    for (int i = 0; i < 10; ++i) key(QN_MSG_KEY_REPEAT, QN_KEY_PREV);  // 10800 ms back
    log.clear();
    key(QN_MSG_KEY_UP, QN_KEY_PREV);
    EXPECT_TRUE(logged("qn_music_player_seek 2000")) << log;
}

TEST_F(KeysTest, NothingOpenNoTrackKeys) {
    set_player(2, 0, 0, 0, 0);
    // The key is still consumed, so it does not go on to the screen although there is nothing to
    // skip.
    EXPECT_EQ(key(QN_MSG_KEY_UP, QN_KEY_NEXT), 1);
    EXPECT_FALSE(logged("qn_music_player_post"));
}

TEST_F(KeysTest, PowerHoldPowersOffAtTheEleventhMessage) {
    // Ten held messages are consumed without effect. The eleventh powers off, and as a long press
    // it counts just like the repeats before it.
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(key(QN_MSG_KEY_REPEAT, QN_KEY_POWER), 1);
    EXPECT_FALSE(logged("qn_power_off"));
    key(QN_MSG_KEY_LONG, QN_KEY_POWER);
    EXPECT_TRUE(logged("qn_power_off"));

    // A key-up in between starts the count again.
    qn_keys_reset();
    log.clear();
    for (int i = 0; i < 10; ++i) key(QN_MSG_KEY_REPEAT, QN_KEY_POWER);
    // The release of another key is enough to restart the count: twenty held messages in two runs
    // of ten never reach eleven.
    key(QN_MSG_KEY_UP, QN_KEY_PREV);
    for (int i = 0; i < 10; ++i) key(QN_MSG_KEY_REPEAT, QN_KEY_POWER);
    EXPECT_FALSE(logged("qn_power_off"));
}

}  // namespace
