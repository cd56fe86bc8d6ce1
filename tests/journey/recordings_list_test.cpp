// The recorder's list of recordings, long enough to scroll: pulled past its top and past its end,
// each time caught by a new drag while it springs back and let go only after the spring back, it
// rests at its top and at its end again. At its end a recording is removed by a long press and
// the dialog's yes: the list comes back where it stood, bound by its rows left, not at its top;
// pulled past its end it springs back there; left by Back and opened again, its end shows the
// same eleven rows.
#include <chrono>
#include <cstdio>

#include "tests/journey/journey.h"
#include "tests/support/media_fixtures.h"

namespace {

namespace fs = std::filesystem;

using qn_journey::kRecorderIcon;
constexpr int kRecordings = 12;
constexpr int kRows[] = {0, 300, 360, 180};  // the list's rows below the recorder's band
constexpr int kPressY = 400;                 // a row near the list's bottom
constexpr int kCatchY = 340;                 // the list's middle
constexpr int kDelete[] = {251, 273};        // the remove dialog's yes

// Twelve short recordings, a day apart: the newest, "2024-01-12", heads the list.
bool write_recordings(const qn_journey::tree& tree) {
    const fs::path folder = tree.data("sys/record_operation");
    fs::create_directories(folder);
    qn_test::tone_spec tone;
    tone.rate = 8000;
    tone.channels = 1;
    tone.seconds = 2.0;
    const auto now = fs::file_time_type::clock::now();
    for (int day = 1; day <= kRecordings; ++day) {
        char name[64];
        std::snprintf(name, sizeof name, "2024-01-%02d_10-00-00.wav", day);
        if (!qn_test::write_tone((folder / name).string(), "wav", tone)) return false;
        fs::last_write_time(folder / name, now - std::chrono::hours(24 * (kRecordings + 1 - day)));
    }
    return true;
}

// Three drags up, each let go to rest: from the top the list reaches its end.
void to_end(qn_journey::player& p) {
    for (int i = 0; i < 3; ++i) {
        p.send("drag 180 460 180 260 400 8");
        p.send("settle 300");
    }
}

// Pulled past the end (up) or the top (down), let go, and caught by a new press while it springs
// back: dragged on the same way and held until the spring back is over, then lifted.
void catch_spring_back(qn_journey::player& p, int dir) {
    const auto at = [](int y) { return " 180 " + std::to_string(y); };
    p.send("drag" + at(kCatchY - 70 * dir) + at(kCatchY + 70 * dir) + " 200 6");
    p.send("down" + at(kCatchY));
    for (int step = 1; step <= 3; ++step) p.send("move" + at(kCatchY + 20 * dir * step));
    p.send("settle 300");
    p.send("up" + at(kCatchY + 60 * dir));
}

}  // namespace

TEST(Journey, RecordingsListKeepsItsPlaceOnARemoval) {
    qn_journey::tree tree("recordings_list");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(write_recordings(tree));
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::choose_english(p));
    ASSERT_TRUE(qn_journey::open_recorder(p));
    const qn_test::image top = p.shot("top");
    // Caught while it springs back from past its top, the list comes to rest at its top again.
    catch_spring_back(p, 1);
    const qn_test::image top_caught = p.shot("top_caught");
    EXPECT_LT(qn_journey::changed_pixels(top, top_caught, kRows[0], kRows[1], kRows[2], kRows[3]),
              50)
        << "the list rests away from its top";
    // To its end: the last recording shows at the bottom.
    to_end(p);
    const qn_test::image end = p.shot("end");
    EXPECT_GT(qn_journey::changed_pixels(top, end, kRows[0], kRows[1], kRows[2], kRows[3]), 3000)
        << "the list did not scroll";
    // Caught while it springs back from past its end, it comes to rest at its end again, no blank
    // stretch under its last row.
    catch_spring_back(p, -1);
    const qn_test::image end_caught = p.shot("end_caught");
    EXPECT_LT(qn_journey::changed_pixels(end, end_caught, kRows[0], kRows[1], kRows[2], kRows[3]),
              50)
        << "the list rests past its end";
    // A long press on the second row from the bottom, and Delete.
    p.send("down 180 " + std::to_string(kPressY));
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_record_remove"));
    p.send("up 180 " + std::to_string(kPressY));
    p.shot("dialog");
    p.mark();
    p.tap(kDelete[0], kDelete[1]);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_record_operation"));
    const qn_test::image after = p.shot("removed");
    // Eleven rows left, at the end of their list: not the top of the list again.
    EXPECT_GT(qn_journey::changed_pixels(top, after, kRows[0], kRows[1], kRows[2], kRows[3]), 3000)
        << "the list went back to its top";
    // Pulled past its end it springs back to the same place.
    p.send("drag 180 460 180 200 400 8");
    const qn_test::image pulled = p.shot("pulled");
    EXPECT_LT(qn_journey::changed_pixels(after, pulled, kRows[0], kRows[1], kRows[2], kRows[3]), 50)
        << "the list rests elsewhere after a pull past its end";
    // Left by Back and opened again, then dragged to its end: the same eleven rows there.
    p.press(27);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_record_orlo"));
    p.send("settle 300");
    p.tap(kRecorderIcon[0], kRecorderIcon[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_record_orlo"));
    p.shot("again");
    to_end(p);
    const qn_test::image again_end = p.shot("again_end");
    EXPECT_LT(qn_journey::changed_pixels(after, again_end, kRows[0], kRows[1], kRows[2], kRows[3]),
              50)
        << "the list's end differs when opened again";
    int left = 0;
    for (const auto& e : fs::directory_iterator(tree.data("sys/record_operation")))
        left += e.path().extension() == ".wav";
    EXPECT_EQ(left, kRecordings - 1);
    EXPECT_EQ(p.quit(), 0);
}
