// The walk of the theme journeys: built-in themes chosen one after the other in the theme
// dialog, and in each the song list, now playing, the system settings list and the theme dialog
// against their reference pictures (the parts of the screen that hold no clock, no moving time
// and no playing icon); where asked, at the end the song list's scroll bar held mid-drag.
#pragma once

#include <string>
#include <vector>

#include "tests/journey/journey.h"

namespace qn_theme_walk {

constexpr int kSystemRowY = 80 + 5 * 56 + 28;  // "System", sixth entry of the side menu
constexpr int kThemeRowY = 120 + 4 * 56;        // fifth row of the system settings
constexpr int kStatusH = 32;                    // the status bar, whose clock moves
constexpr int kDoneY = 404;                     // the theme dialog's back area
constexpr int kBack = 27;
constexpr int kPlayingH = 390;  // now playing above its progress bar and times
constexpr int kDefaultTheme = 2;
constexpr int kScrollBar[] = {341, 150, 19, 330};  // the song list's right edge: its scroll bar
constexpr const char* kGuardEnded = "ended by its guard";  // a settle that found no rest

// The theme dialog's cell of built-in theme `n` (1..6): two columns, three rows.
inline int cell_x(int n) { return n % 2 ? 100 : 244; }
inline int cell_y(int n) { return 208 + (n - 1) / 2 * 48; }

constexpr int kPlayingIcon[] = {318, 44, 24, 24};  // the tab bar's playing icon, animated

// The part from `top` to `bottom` against the reference, all but the playing icon: while a song
// plays it shows whichever of its pictures is due, so the reference's own stands in for it.
inline ::testing::AssertionResult matches(const qn_test::image& img, const std::string& name,
                                          int top, int bottom) {
    qn_test::image part;
    part.width = img.width;
    part.height = bottom - top;
    part.pixels.assign(img.pixels.begin() + top * img.width,
                       img.pixels.begin() + bottom * img.width);
    qn_test::image reference;
    if (qn_test::read_png(qn_test::reference_dir() + "/" + name + ".png", &reference) &&
        reference.width == part.width && reference.height == part.height)
        for (int y = kPlayingIcon[1]; y < kPlayingIcon[1] + kPlayingIcon[3]; ++y) {
            if (y < top || y >= bottom) continue;
            for (int x = kPlayingIcon[0]; x < kPlayingIcon[0] + kPlayingIcon[2]; ++x) {
                const size_t at = size_t(y - top) * size_t(part.width) + size_t(x);
                part.pixels[at] = reference.pixels[at];
            }
        }
    return qn_test::matches_reference(name, part.pixels.data(), part.width, part.height, part.width,
                                      2, 40);
}

// From the system settings back to the song list (Back, and Back from the side menu), dragged up
// and held: its scroll bar (the
// letter handle of a list by title) shows over the rows, its rounded ends and see-through track
// on the list's own colour. Last of a walk: the bar may stay a while after the finger lifts.
inline void check_scroll_bar(qn_journey::player& p, const std::string& name) {
    p.press(kBack);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_set_sub_back_orlo"));
    p.press(kBack);  // and the side menu under them
    ASSERT_TRUE(p.wait_log("side menu closes"));
    p.send("settle 500");
    p.send("down 180 420");
    for (int y = 400; y >= 340; y -= 20) p.send("move 180 " + std::to_string(y));
    ASSERT_TRUE(p.wait_log("create wmtview=vg_listview_scrollbar_orlo"));
    // A finger resting on the list moves nothing by itself: the screen comes to rest under it.
    const size_t from = p.log().size();
    p.send("settle 300 20000");
    const qn_test::image held = p.shot(name + "scroll_bar");
    EXPECT_EQ(qn_journey::occurrences(p.log().substr(from), kGuardEnded), 0)
        << "no rest under a held finger";
    EXPECT_TRUE(qn_test::matches_reference(
        name + "scroll_bar", held.pixels.data() + kScrollBar[1] * held.width + kScrollBar[0],
        kScrollBar[2], kScrollBar[3], held.width));
    p.send("up 180 340");
}

inline bool open_theme_dialog(qn_journey::player& p) {
    if (!qn_journey::open_side_menu_entry(p, kSystemRowY, "qn_listview_create vg_listview_sys_set "))
        return false;
    p.send("settle 500");
    return true;
}

inline bool tap_theme_row(qn_journey::player& p) {
    p.tap(180, kThemeRowY);
    return p.wait_log("create wmtview=vg_dialog_settings_theme");
}

// In the open theme dialog: theme `n` and Done; the screens come again in it.
inline bool choose(qn_journey::player& p, int n) {
    p.tap(cell_x(n), cell_y(n));
    p.send("settle 300");
    p.mark();
    p.tap(180, kDoneY);
    if (!p.wait_log("qn_listview_create vg_listview_all all")) return false;
    p.send("settle 500");
    return true;
}

// From the song list in the default theme, through `themes` in order (the first may be the
// default one); a song plays from the first theme's now playing on (from the start when
// `start_playing`). Ends with the theme dialog closed over the system settings of the last theme,
// or, when `scroll_bar`, on the song list with its scroll bar held.
inline void walk(qn_journey::player& p, const std::vector<int>& themes, bool start_playing = false,
                 bool scroll_bar = false) {
    bool playing = false;
    if (start_playing) {
        p.tap(120, qn_journey::kSongRowY[2]);  // Morning Road
        ASSERT_TRUE(p.wait_log("av player source change."));
        playing = true;
    }
    bool dialog_open = false;
    int current = kDefaultTheme;
    for (int theme : themes) {
        SCOPED_TRACE(theme);
        if (theme != current) {
            if (!dialog_open) {
                ASSERT_TRUE(open_theme_dialog(p));
                ASSERT_TRUE(tap_theme_row(p));
            }
            ASSERT_TRUE(choose(p, theme));
            current = theme;
        }
        const std::string name = "journey_theme" + std::to_string(theme) + "_";
        EXPECT_TRUE(matches(p.shot(name + "songs"), name + "songs", kStatusH, 480));

        if (!playing) {
            p.tap(120, qn_journey::kSongRowY[2]);  // Morning Road
            ASSERT_TRUE(p.wait_log("av player source change."));
            playing = true;
        }
        p.send(qn_journey::kToNowPlaying);
        p.send("wait 800");
        EXPECT_TRUE(matches(p.shot(name + "playing"), name + "playing", kStatusH, kPlayingH));
        p.press(kBack);
        p.send("settle 500");

        const size_t from = p.log().size();
        ASSERT_TRUE(open_theme_dialog(p));
        // The settings page covers the playing icon: with nothing drawn moving, the screen rests.
        p.send("settle 300 20000");
        EXPECT_TRUE(matches(p.shot(name + "settings"), name + "settings", kStatusH, 480));
        EXPECT_EQ(qn_journey::occurrences(p.log().substr(from), kGuardEnded), 0)
            << "no rest over a song playing under a covered icon";
        ASSERT_TRUE(tap_theme_row(p));
        EXPECT_TRUE(matches(p.shot(name + "dialog"), name + "dialog", kStatusH, 480));
        dialog_open = true;
    }
    p.tap(180, kDoneY);  // the same theme: nothing restarts
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_dialog_settings_theme"));
    if (scroll_bar) check_scroll_bar(p, "journey_theme" + std::to_string(current) + "_");
}

}  // namespace qn_theme_walk
