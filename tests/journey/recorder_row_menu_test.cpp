// A recording's row menu (a tap on its row's right end) shows over the recordings, and goes with
// the recorder: Back closes the menu alone, the recorder as it was under it; opened again and
// the card taken out, which closes the recorder, it goes with it, leaving the launcher as it was.
#include "tests/journey/journey.h"
#include "tests/support/media_fixtures.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMenuZone[] = {340, 286};  // the first recording's right end
constexpr int kMenuTop = 256;            // the menu covers the screen from here down
constexpr int kEsc = 27;
constexpr int kCardOut = 117;  // F6

bool write_recording(const qn_journey::tree& tree) {
    const fs::path folder = tree.data("sys/record_operation");
    fs::create_directories(folder);
    qn_test::tone_spec tone;
    tone.rate = 8000;
    tone.channels = 1;
    tone.seconds = 2.0;
    return qn_test::write_tone((folder / "2024-01-01_10-00-00.wav").string(), "wav", tone);
}

int below_menu_top(const qn_test::image& a, const qn_test::image& b) {
    return qn_journey::changed_pixels(a, b, 0, kMenuTop, 360, 480 - kMenuTop);
}

void open_menu(qn_journey::player& p) {
    p.send("settle 300");
    p.mark();
    p.tap(kMenuZone[0], kMenuZone[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_listview_menu"));
}

}  // namespace

TEST(Journey, RecorderRowMenuShowsOverItsListAndGoesWithIt) {
    qn_journey::tree tree("recorder_row_menu");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(write_recording(tree));
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::choose_english(p));
    ASSERT_TRUE(qn_journey::open_launcher_second_page(p));
    const qn_test::image launcher = p.shot("launcher");
    p.tap(qn_journey::kRecorderIcon[0], qn_journey::kRecorderIcon[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_record_orlo"));
    p.send("settle 300");
    const qn_test::image recorder = p.shot("recorder");

    open_menu(p);
    if (testing::Test::HasFatalFailure()) return;
    EXPECT_GT(below_menu_top(recorder, p.shot("menu")), 20000) << "the menu is not drawn";

    // Back closes the menu alone.
    p.mark();
    p.press(kEsc);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_listview_menu"));
    EXPECT_EQ(qn_journey::screen_change(recorder, p.shot("menu_back")), 0)
        << "the recorder changed under its menu";
    EXPECT_EQ(p.count_since_mark("remove wmtview=vg_record_orlo"), 0u) << "Back closed the recorder";

    // Again, and the card out: the recorder goes, its menu with it.
    open_menu(p);
    if (testing::Test::HasFatalFailure()) return;
    p.mark();
    p.press(kCardOut);
    ASSERT_TRUE(p.wait_log_all({"remove wmtview=vg_record_orlo", "remove wmtview=vg_listview_menu",
                                "remove wmtview=vg_dialog_tf_remove"}));
    EXPECT_EQ(below_menu_top(launcher, p.shot("card_out")), 0) << "something stayed on the launcher";
    EXPECT_EQ(p.quit(), 0);
}
