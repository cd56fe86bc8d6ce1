// The side menu scrolls: a pull from the bottom edge still brings the pull-up menu over it, slow
// drags and a fling carry it to its last entry and back, a sideways nudge leaves it alone, and
// every entry opens its screen, whose back arrow brings the menu back as it was. The last entry
// leads to the launcher, whose icons carry their names, where FM radio and the recorder open.
#include <algorithm>
#include <cstdlib>

#include "tests/journey/journey.h"

namespace {

constexpr int kSettingsTab[] = {30, 56};
constexpr int kBack[] = {24, 59};               // back arrow of the settings pages
constexpr int kMenuRows[] = {0, 72, 300, 408};  // the menu's rows below its title
constexpr int kRowX = 150;

// Rows at the top and, once scrolled to the end, the rows from Steps down.
struct entry {
    const char* name;
    int y;
    const char* opens;   // the layer the entry creates
    const char* closes;  // the layer whose removal ends the screen
};
constexpr entry kTopEntries[] = {
    {"wifi_transfer", 164, "vg_wifi_song_orlo", "vg_wifi_song_orlo"},
    {"equalizer", 220, "vg_equalizer_orlo", "vg_eq_title_orlo"},
    {"network", 276, "vg_net_settings_orlo", "vg_set_sub_back_orlo"},
    {"playback", 332, "vg_listview_play_set", "vg_set_sub_back_orlo"},
    {"system", 388, "vg_listview_sys_set", "vg_set_sub_back_orlo"},
};
constexpr entry kEndEntries[] = {
    {"steps", 156, "vg_step_orlo", "vg_step_orlo"},
    {"about", 212, "vg_about_dev_orlo", "vg_about_dev_orlo"},
    {"sound_tuning", 268, "vg_tune_orlo", "vg_tune_title_orlo"},
    {"bluetooth", 324, "vg_listview_bt", "vg_set_sub_back_orlo"},
    {"books", 380, "vg_listview_main_book", "vg_sub_back_orlo"},
};
constexpr int kUpdateRowY = 108;
constexpr int kHomeRowY = 436;

constexpr const char* kSlowUp = "drag 150 420 150 120 600 12";
constexpr const char* kSlowDown = "drag 150 120 150 460 600 12";
constexpr const char* kFlingUp = "drag 150 420 150 120 150 4";

int menu_change(const qn_test::image& a, const qn_test::image& b) {
    return qn_journey::changed_pixels(a, b, kMenuRows[0], kMenuRows[1], kMenuRows[2], kMenuRows[3]);
}

// Opens an entry, keeps its picture, leaves by the back arrow; the menu must stand as before.
void open_and_leave(qn_journey::player& p, const entry& e, const qn_test::image& menu) {
    SCOPED_TRACE(e.name);
    p.mark();
    p.tap(kRowX, e.y);
    ASSERT_TRUE(p.wait_log(std::string("create wmtview=") + e.opens + "\n"));
    const qn_test::image page = p.shot(e.name);
    EXPECT_GT(menu_change(menu, page), 3000) << "the screen did not cover the menu";
    p.tap(kBack[0], kBack[1]);
    ASSERT_TRUE(p.wait_log(std::string("remove wmtview=") + e.closes + "\n"));
    EXPECT_EQ(menu_change(menu, p.shot(std::string(e.name) + "_left")), 0);
}

}  // namespace

TEST(Journey, SideMenuScrollsToEveryEntry) {
    qn_journey::tree tree("side_menu_scroll");
    ASSERT_TRUE(tree.staged());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::choose_english(p));
    p.shot("library");

    p.tap(kSettingsTab[0], kSettingsTab[1]);
    const qn_test::image top = p.shot("menu");

    // A pull from the bottom edge is the pull-up menu's, and the side menu stays where it was.
    p.send("drag 150 475 150 200 400 8");
    const qn_test::image pulled = p.shot("pull_up");
    EXPECT_GT(qn_journey::changed_pixels(top, pulled, 0, 300, 360, 180), 20000);
    p.send("drag 150 150 150 470 400 8");
    EXPECT_EQ(menu_change(top, p.shot("pull_up_closed")), 0);

    // A sideways nudge moves nothing.
    p.send("drag 150 300 200 310 300 6");
    EXPECT_EQ(menu_change(top, p.shot("nudged")), 0);

    for (const entry& e : kTopEntries) open_and_leave(p, e, top);

    // Network settings follow a pull up or down and spring back to rest when let go.
    p.mark();
    p.tap(kRowX, kTopEntries[2].y);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_net_settings_orlo"));
    const qn_test::image network = p.shot("network_at_rest");
    for (const int to : {150, 400}) {
        SCOPED_TRACE(to);
        const int from = 550 - to;
        p.send("down 150 " + std::to_string(from));
        for (int i = 1; i <= 8; ++i) p.send("move 150 " + std::to_string(from + (to - from) * i / 8));
        EXPECT_GT(qn_journey::changed_pixels(network, p.shot("network_pulled"), 0, 88, 360, 392), 2000);
        p.send("up 150 " + std::to_string(to));
        EXPECT_EQ(qn_journey::changed_pixels(network, p.shot("network_sprung_back"), 0, 88, 360, 392), 0);
    }
    p.tap(kBack[0], kBack[1]);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_set_sub_back_orlo"));

    // Network settings also close by a swipe to the right, slow or quick, or run off the right
    // edge, and leave nothing behind: the whole screen below the status bar is the menu again.
    for (const char* swipe :
         {"drag 40 300 340 300 400 10", "drag 40 300 200 300 100 3", "drag 0 300 420 300 400 10"}) {
        SCOPED_TRACE(swipe);
        p.mark();
        p.tap(kRowX, kTopEntries[2].y);
        ASSERT_TRUE(p.wait_log("create wmtview=vg_net_settings_orlo"));
        p.shot("network_before_swipe");
        p.send(swipe);
        ASSERT_TRUE(p.wait_log("remove wmtview=vg_set_sub_back_orlo"));
        EXPECT_EQ(qn_journey::screen_change(top, p.shot("network_swiped")), 0);
    }

    // Slow drags reach the end, whatever is pulled beyond it springs back; a fling from the top
    // comes to rest at the same place.
    p.send(kSlowUp);
    p.send(kSlowUp);
    const qn_test::image end = p.shot("menu_end");
    EXPECT_GT(menu_change(top, end), 5000);
    p.send(kSlowDown);
    p.send(kSlowDown);
    EXPECT_EQ(menu_change(top, p.shot("menu_back_at_top")), 0);
    p.send(kFlingUp);
    EXPECT_EQ(menu_change(end, p.shot("menu_flung")), 0);

    for (const entry& e : kEndEntries) open_and_leave(p, e, end);

    // The library update from the first entry: its dialog, then the main screens again.
    p.send(kSlowDown);
    EXPECT_EQ(menu_change(top, p.shot("menu_top_again")), 0);
    p.mark();
    p.tap(kRowX, kUpdateRowY);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_music_update"));
    // The update of an empty card ends at once: the main screens are built again.
    ASSERT_TRUE(p.wait_log("create wmtview=vg_module_label_orlo"));
    p.shot("update_library");

    // The last entry: the launcher, with FM radio on its first page and the recorder on its
    // second.
    p.tap(kSettingsTab[0], kSettingsTab[1]);
    p.shot("menu_after_update");
    p.send(kSlowUp);
    p.send(kSlowUp);
    p.shot("menu_end_after_update");
    p.mark();
    p.tap(kRowX, kHomeRowY);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_launcher_orlo"));
    // Every icon carries its name under it, on both pages: light text on the dark wallpaper.
    auto names_drawn = [](const qn_test::image& page) {
        auto light = [&](int x0, int y0) {
            int n = 0;
            for (int y = y0; y < y0 + 26 && y < page.height; ++y)
                for (int x = x0; x < x0 + 128 && x < page.width; ++x) {
                    const uint32_t c = page.pixels[size_t(y) * size_t(page.width) + size_t(x)];
                    n += ((c & 0xFF) > 0xB0 && ((c >> 8) & 0xFF) > 0xB0 &&
                          ((c >> 16) & 0xFF) > 0xB0);
                }
            return n;
        };
        int named = 0;
        for (const int x : {50, 182})
            for (const int y : {214, 362}) named += light(x, y) > 20 ? 1 : 0;
        return named;
    };
    EXPECT_EQ(names_drawn(p.shot("launcher")), 4);
    p.tap(246, 160);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_radio_orlo"));
    p.shot("fm_radio");
    p.tap(kBack[0], kBack[1]);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_radio_orlo"));
    p.send("drag 300 240 40 240 300 8");
    const qn_test::image second = p.shot("launcher_second_page");
    EXPECT_EQ(names_drawn(second), 4);
    // The band of the index dots (rows 420 to 439) shows the wallpaper under it: its edge rows
    // match the rows beside them, left of the dots.
    auto step_at = [&](int inside, int outside) {
        int worst = 0;
        for (int x = 0; x < 150; ++x) {
            const uint32_t a = second.pixels[size_t(inside) * size_t(second.width) + size_t(x)];
            const uint32_t b = second.pixels[size_t(outside) * size_t(second.width) + size_t(x)];
            for (int shift : {0, 8, 16})
                worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        }
        return worst;
    };
    EXPECT_LE(step_at(420, 419), 3);
    EXPECT_LE(step_at(439, 440), 3);
    p.tap(246, 308);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_record_orlo"));
    p.shot("recorder");

    const std::string log = p.log();
    EXPECT_EQ(log.find("add ui fail"), std::string::npos);
    EXPECT_EQ(p.quit(), 0);
}
