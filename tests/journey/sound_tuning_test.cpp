// Sound tuning from the side menu: switched on, a slider moved (its filled part one bar from the
// centre to the knob, as the other sliders fill) and the setting saved as a preset
// under a name typed on the keyboard; the slider moved away, the preset loaded from the load
// list brings it back; a long press there removes the preset. Each list leaves with its title
// bar, so the tuning's own bar is in view again. The page is left by Back and by its swipe.
#include <fstream>
#include <sstream>

#include "tests/journey/journey.h"

namespace {

constexpr int kTuningEntryY = 268;  // the side menu at its end
constexpr int kSwitch[] = {328, 48};
constexpr int kSetIcon[] = {268, 48};
constexpr int kSave[] = {108, 376};  // in the "tune_set" dialog
constexpr int kLoad[] = {252, 376};
constexpr int kFirstRowY = 120;  // first row of the save and load lists
constexpr int kNameOk[] = {263, 189};
constexpr int kRemoveOk[] = {252, 273};
constexpr int kTitle[] = {0, 32, 360, 40};        // the title bar below the status bar
constexpr int kWarmth[] = {0, 70, 360, 30};       // the first slider
constexpr int kWarmthBar[] = {132, 72, 204, 24};  // its bar, knob and filled part
constexpr int kBackKey = 27;
constexpr const char* kSwipeRight = "drag 40 300 330 300 300 8";

int differs(const qn_test::image& a, const qn_test::image& b, const int (&r)[4]) {
    return qn_journey::changed_pixels(a, b, r[0], r[1], r[2], r[3]);
}

bool open_tuning(qn_journey::player& p) {
    p.tap(150, kTuningEntryY);
    return p.wait_log("create wmtview=vg_tune_orlo");
}

bool open_list(qn_journey::player& p, const int (&button)[2], const char* list) {
    p.tap(kSetIcon[0], kSetIcon[1]);
    if (!p.wait_log("create wmtview=vg_dialog_tune_set")) return false;
    p.tap(button[0], button[1]);
    return p.wait_log(std::string("qn_listview_create ") + list + " ");
}

}  // namespace

TEST(Journey, SoundTuningPresets) {
    qn_journey::tree tree("sound_tuning");
    ASSERT_TRUE(tree.staged());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::choose_english(p));

    qn_journey::open_side_menu_at_end(p);
    const qn_test::image menu = p.shot("menu_end");
    ASSERT_TRUE(open_tuning(p));
    const qn_test::image off = p.shot("tuning");
    // The settings of the tuning answer only while it is switched on.
    p.tap(kSwitch[0], kSwitch[1]);
    p.send("drag 233 84 300 84 400 8");
    const qn_test::image moved = p.shot("warmth_moved");
    EXPECT_GT(differs(off, moved, kWarmth), 50) << "the slider did not move";
    EXPECT_TRUE(qn_test::matches_reference(
        "journey_tuning_slider_moved",
        moved.pixels.data() + kWarmthBar[1] * moved.width + kWarmthBar[0], kWarmthBar[2],
        kWarmthBar[3], moved.width, 2, 40));

    // Saved under a typed name: three keys of the phone keyboard, one letter each.
    ASSERT_TRUE(open_list(p, kSave, "vg_listview_tune_save"));
    p.shot("save_list");
    p.tap(150, kFirstRowY);  // "add"
    ASSERT_TRUE(p.wait_log("create wmtview=vg_keyboard_orlo"));
    for (const char* key : {"tap 180 369", "tap 180 279", "tap 108 369"}) p.send(key);  // t a p
    p.shot("name_typed");
    p.tap(kNameOk[0], kNameOk[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_save_success"));
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_tune_save"));
    const qn_test::image saved = p.shot("saved");
    EXPECT_LT(differs(moved, saved, kTitle), 100) << "the save list's title bar stayed";
    const std::filesystem::path presets = tree.data("res/MIREL/vsef_list");
    const std::string name("t\0a\0p\0", 6);  // names are kept in UTF-16
    EXPECT_NE(qn_journey::read_file(presets).find(name), std::string::npos);

    // The slider moved away; the preset brings it back.
    p.send("drag 300 84 160 84 400 8");
    EXPECT_GT(differs(moved, p.shot("warmth_moved_away"), kWarmth), 50);
    ASSERT_TRUE(open_list(p, kLoad, "vg_listview_tune_load"));
    p.shot("load_list");
    p.tap(150, kFirstRowY);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_tune_load"));
    const qn_test::image loaded = p.shot("loaded");
    EXPECT_LT(differs(moved, loaded, kTitle), 100) << "the load list's title bar stayed";
    EXPECT_EQ(differs(moved, loaded, kWarmth), 0);

    // Removed by a long press on its row: with no preset left the load list closes.
    ASSERT_TRUE(open_list(p, kLoad, "vg_listview_tune_load"));
    p.send("tap 150 120 1200");
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_vsef_remove"));
    p.shot("remove_question");
    p.tap(kRemoveOk[0], kRemoveOk[1]);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_tune_load"));
    EXPECT_LT(differs(moved, p.shot("removed"), kTitle), 100);
    EXPECT_EQ(qn_journey::read_file(presets).find(name), std::string::npos);

    // Left by Back and, opened again, by the swipe to the right: the side menu as it was.
    p.press(kBackKey);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_tune_title_orlo"));
    EXPECT_LT(qn_journey::screen_change(menu, p.shot("left_by_back")), 300);
    ASSERT_TRUE(open_tuning(p));
    p.send(kSwipeRight);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_tune_title_orlo"));
    EXPECT_LT(qn_journey::screen_change(menu, p.shot("left_by_swipe")), 300);
    EXPECT_EQ(p.quit(), 0);
}
