// List rows as a person sees them: a row under the finger takes the pressed look and loses it
// when the finger lifts or starts to drag, and a long list dragged through keeps every row
// whole (no row cut where one drawn page meets the next, icons and badges on every row).
#include "tests/journey/journey.h"

namespace {

constexpr int kStatusH = 32;
constexpr int kLanguageRowH = 64;
constexpr int kEnglishTop = 216;  // the third row of the language list, under its title bar
constexpr int kEnglishY = kEnglishTop + 29;
constexpr int kSongsTop = 120;    // the song list under the status, tab and label bars
constexpr int kSongRowH = 64;

// The strip left of the rows' texts, icons and lines: only the list's colour unless a row is lit.
int lit_pixels(const qn_test::image& img, int top) {
    return qn_journey::drawn_pixels(img, 0, top, 12, 480 - top);
}

// Cover plates (48 lines tall) cut short down the middle of the cover column: a row drawn in
// part, where one drawn page of the list meets the next. Plates touching the list's top or the
// screen's bottom are only partly on screen and not counted.
int cut_covers(const qn_test::image& img, int top) {
    constexpr int kX = 40, kPlate = 48;
    const uint32_t background = img.pixels[top * img.width + 4] & 0xFFFFFFu;
    int cut = 0, run = 0, run_top = top;
    for (int y = top; y <= img.height; ++y) {
        const bool plate = y < img.height && (img.pixels[y * img.width + kX] & 0xFFFFFFu) != background;
        if (plate) {
            if (run++ == 0) run_top = y;
            continue;
        }
        // A run of a line or two is a row's separator.
        if (run > 2 && run_top > top && y < img.height && run != kPlate) ++cut;
        run = 0;
    }
    return cut;
}

// Pixels in the accent's blue (a lit tab, a selected label) in the rectangle.
int accent_pixels(const qn_test::image& img, int x, int y, int w, int h) {
    int n = 0;
    for (int r = y; r < y + h; ++r)
        for (int c = x; c < x + w; ++c) {
            const uint32_t p = img.pixels[r * img.width + c];
            const int red = (p >> 16) & 0xFF, blue = p & 0xFF;
            if (blue > 150 && blue > red + 60) ++n;
        }
    return n;
}

// The scroll bar (on a list sorted by name, its letter handle) taken off the screen.
constexpr const char* kBarRemoved = "remove wmtview=vg_listview_scrollbar_orlo";

// Pixels changed against `before` in the strip right of the rows where the bar stands.
int bar_strip_changes(const qn_test::image& before, const qn_test::image& after) {
    constexpr int kStripX = 345;
    return qn_journey::changed_pixels(before, after, kStripX, kSongsTop, 360 - kStripX,
                                      480 - kSongsTop);
}

}  // namespace

TEST(Journey, ListRows) {
    qn_journey::tree tree("list_rows");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_bulk_music(60));
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());

    // A press held on a row of the first-run language list lights that row alone.
    ASSERT_TRUE(p.wait_log("create wmtview=vg_listview_language"));
    const qn_test::image language = p.shot("language");
    EXPECT_LT(lit_pixels(language, 88), 20);
    // The question stands alone: no tab bar with its lit music tab shows behind it.
    EXPECT_EQ(accent_pixels(language, 0, kStatusH, 360, 480 - kStatusH), 0);
    p.send("down 150 " + std::to_string(kEnglishY));
    const qn_test::image pressed = p.shot("language_pressed");
    EXPECT_GT(qn_journey::changed_pixels(language, pressed, 0, kEnglishTop, 360, kLanguageRowH - 2),
              10000);
    EXPECT_EQ(qn_journey::changed_pixels(language, pressed, 0, 88, 360, kEnglishTop - 88), 0);
    EXPECT_EQ(qn_journey::changed_pixels(language, pressed, 0, kEnglishTop + kLanguageRowH, 360,
                                         480 - kEnglishTop - kLanguageRowH),
              0);
    // Below the status bar, whose clock moves.
    EXPECT_TRUE(qn_test::matches_reference("journey_list_row_pressed",
                                           pressed.pixels.data() + kStatusH * pressed.width,
                                           pressed.width, pressed.height - kStatusH,
                                           pressed.width));
    // Held past a long press (which this list leaves alone, so the lift chooses nothing) and
    // lifted: the list is as it was before the press.
    p.send("wait 600");
    p.send("up 150 " + std::to_string(kEnglishY));
    const qn_test::image released = p.shot("language_released");
    EXPECT_EQ(qn_journey::changed_pixels(language, released, 0, 88, 360, 480 - 88), 0);

    // Pressed again, the finger starts to drag: the row is lit no more.
    p.send("down 150 " + std::to_string(kEnglishY));
    p.send("move 150 " + std::to_string(kEnglishY + 20));
    p.send("move 150 " + std::to_string(kEnglishY + 60));
    const qn_test::image dragging = p.shot("language_dragging");
    EXPECT_LT(lit_pixels(dragging, 88), 20);
    EXPECT_EQ(accent_pixels(dragging, 0, kStatusH, 340, 480 - kStatusH), 0) << "nothing behind the list";
    // Let go pulled past its top, the list springs back; the scroll bar the drag showed goes
    // once it rests, and the list is as it was before the press.
    const size_t let_go = p.log().size();
    p.send("up 150 " + std::to_string(kEnglishY + 60));
    EXPECT_TRUE(p.wait_log(kBarRemoved)) << "the scroll bar stays after the spring back";
    const qn_test::image dropped = p.shot("language_dropped");
    EXPECT_LT(lit_pixels(dropped, 88), 20);
    EXPECT_EQ(qn_journey::changed_pixels(language, dropped, 0, 88, 360, 480 - 88), 0);
    EXPECT_EQ(qn_journey::occurrences(p.log().substr(let_go), "qn_listview_create vg_listview_all all"), 0)
        << "neither the long press nor the drag chose a language";

    p.tap(180, kEnglishY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));
    p.tap(180, 377);  // "Update library" on the empty song list
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_music_update"));
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));
    const qn_test::image songs = p.shot("songs");
    EXPECT_LT(lit_pixels(songs, kSongsTop), 20);
    EXPECT_EQ(cut_covers(songs, kSongsTop), 0);

    // A tap lights its row while the finger is down; once it lifts no row stays lit.
    p.tap(150, kSongsTop + 2 * kSongRowH + 30);
    ASSERT_TRUE(p.wait_log("qn_update_history_table"));
    EXPECT_LT(lit_pixels(p.shot("tapped"), kSongsTop), 20);

    // Dragged through, slowly and by a fling: every row keeps its cover and badge, none is cut.
    p.send("drag 150 400 150 200 600 8");
    const qn_test::image scrolled = p.shot("scrolled");
    EXPECT_LT(lit_pixels(scrolled, kSongsTop), 20) << "the row the drag started on is not lit";
    EXPECT_EQ(cut_covers(scrolled, kSongsTop), 0);
    // Both these drags end in a fling (the list coasts on after the lift): once it rests, the
    // letter handle the drag brought up goes, and the strip it stood in at the rows' right is
    // the list's colour as before any drag.
    p.mark();
    p.send("drag 150 400 150 100 600 8");
    EXPECT_TRUE(p.wait_log(kBarRemoved)) << "the handle stays after the drag and its coast";
    const qn_test::image scrolled_more = p.shot("scrolled_more");
    EXPECT_EQ(cut_covers(scrolled_more, kSongsTop), 0);
    EXPECT_EQ(bar_strip_changes(songs, scrolled_more), 0);
    p.mark();
    p.send("drag 150 420 150 140 150 4");
    EXPECT_TRUE(p.wait_log(kBarRemoved)) << "the handle stays after the fling";
    const qn_test::image flung = p.shot("flung", 600);
    EXPECT_LT(lit_pixels(flung, kSongsTop), 20);
    EXPECT_EQ(cut_covers(flung, kSongsTop), 0);
    EXPECT_EQ(bar_strip_changes(songs, flung), 0);
    EXPECT_EQ(p.quit(), 0);
    EXPECT_EQ(p.log().find("no enough timer to used"), std::string::npos);
}
