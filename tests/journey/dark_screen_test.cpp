// A screen the backlight time-out darkened is the same as one the power key darkened: a tap on
// where the pause key was (its down, move and release) acts on nothing and the screen stays
// dark; the volume key changes the volume without the overlay and the next key skips (the keys
// are not locked); the power key wakes it with the song still playing. A touch on the dark
// screen whose release never comes does not make the first tap after waking act on nothing.
#include <cstdint>
#include <fstream>

#include "quarn/guiservices/sys_data.h"
#include "tests/journey/journey.h"

namespace {

constexpr int kPlayKey[] = {180, 450};
constexpr int kBacklightSeconds = 10;  // room for the steps before it on a loaded machine
// On the dark screen: a tap (down, move, release) on the pause key and one on the previous
// key, the volume key; the power key then wakes the screen with the song still playing.
void tap_dark_keys(qn_journey::player& p, const std::string& run) {
    p.send("log " + run + " dark");
    const std::string x = std::to_string(kPlayKey[0]), y = std::to_string(kPlayKey[1]);
    p.send("down " + x + " " + y);
    p.send("move " + std::to_string(kPlayKey[0] + 3) + " " + y);
    p.send("up " + std::to_string(kPlayKey[0] + 3) + " " + y);
    p.tap(100, kPlayKey[1]);  // the previous key's place
    const qn_test::image tapped = p.shot(run + "_tapped");
    EXPECT_EQ(qn_journey::drawn_pixels(tapped, 0, 0, 360, 480), 0) << "a tap lit the screen";
    p.press(39);      // volume up: the volume changes, no overlay on a dark screen
    p.press(8, 150);  // the power key wakes it
    ASSERT_TRUE(p.wait_log("system_if_open_backlight"));
    p.send("log " + run + " woken");
    const qn_test::image woken = p.shot(run + "_woken");
    EXPECT_GT(qn_journey::drawn_pixels(woken, 0, 0, 360, 480), 1000);
}

}  // namespace

TEST(Journey, DarkScreenAfterTimeOut) {
    qn_journey::tree tree("dark_screen");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music(120.0));  // no song ends while the journey lasts
    {
        qn_journey::player first(tree, "first");
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(qn_journey::open_library(first));
        ASSERT_EQ(first.quit(), 0);
    }
    ASSERT_TRUE(tree.set_settings(
        {{SYS_DATA_BACKLIGHT_TIMER, 1}, {SYS_DATA_BACKLIGHT_TIME, kBacklightSeconds}}));

    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));
    p.send("settle 300");
    p.tap(120, qn_journey::kSongRowY[2]);  // Morning Road
    ASSERT_TRUE(p.wait_log("av player source change."));
    p.send(qn_journey::kToNowPlaying);
    const qn_test::image lit = p.shot("now_playing");
    ASSERT_GT(qn_journey::drawn_pixels(lit, 0, 0, 360, 480), 1000);

    // Nothing touched: the time-out darkens the screen.
    ASSERT_TRUE(p.wait_log("system_if_close_backlight"));
    tap_dark_keys(p, "timed_out");
    // The power key darkens it again: the same.
    p.press(8, 150);
    ASSERT_TRUE(p.wait_log("system_if_close_backlight"));
    tap_dark_keys(p, "power_key");

    // A touch on the dark screen whose release the window never gets: the first tap after the
    // screen wakes still acts (the pause key pauses the song).
    p.press(8, 150);
    ASSERT_TRUE(p.wait_log("system_if_close_backlight"));
    p.send("down " + std::to_string(kPlayKey[0]) + " " + std::to_string(kPlayKey[1]));
    ASSERT_TRUE(p.wait_log("touch on the dark screen swallowed"));
    p.press(8, 150);
    ASSERT_TRUE(p.wait_log("system_if_open_backlight"));
    p.send("log lost release");
    p.tap(kPlayKey[0], kPlayKey[1]);
    ASSERT_TRUE(p.wait_log("qn_music_player_pause"));
    const qn_test::image paused = p.shot("paused_after_lost_release");
    EXPECT_GT(qn_journey::drawn_pixels(paused, 0, 0, 360, 480), 1000);

    const std::string log = p.log();
    for (const char* dark : {"timed_out", "power_key"}) {
        SCOPED_TRACE(dark);
        const std::string from = std::string("script: ") + dark + " dark";
        const std::string to = std::string("script: ") + dark + " woken";
        EXPECT_EQ(qn_journey::count_between(log, from, to, "qn_music_player_pause"), 0)
            << "a dark tap paused";
        EXPECT_EQ(qn_journey::count_between(log, from, to, "av player source change."), 0)
            << "a dark tap changed the song";
        EXPECT_EQ(qn_journey::count_between(log, from, to, "create wmtview=vg_dialog_volume"), 0)
            << "the volume key showed its overlay on a dark screen";
        EXPECT_EQ(qn_journey::count_between(log, from, to, "qn_key_handler 2 0x1000"), 1)
            << "the volume key did not reach the key handler";
    }
    EXPECT_EQ(p.quit(), 0);
}
