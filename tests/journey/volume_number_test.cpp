// The volume keys: the overlay opens with the new volume and the status bar's number says the
// same at once, not only after the overlay has gone.
#include "tests/journey/journey.h"

namespace {

constexpr int kNumber[] = {16, 4, 30, 24};  // the status bar's volume number, right of its icon
constexpr int kVolumeUp = 39;               // Right

int number_changes(const qn_test::image& a, const qn_test::image& b) {
    return qn_journey::changed_pixels(a, b, kNumber[0], kNumber[1], kNumber[2], kNumber[3]);
}

}  // namespace

TEST(Journey, VolumeNumberFollowsTheOverlay) {
    qn_journey::tree tree("volume_number");
    ASSERT_TRUE(tree.staged());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::choose_english(p));
    const qn_test::image before = p.shot("before");

    p.press(kVolumeUp);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_volume"));
    p.press(kVolumeUp);
    p.press(kVolumeUp);
    const qn_test::image overlay = p.shot("overlay", 200);
    EXPECT_GT(number_changes(before, overlay), 10) << "the status bar kept the old volume";
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_dialog_volume"));
    const qn_test::image after = p.shot("after");
    EXPECT_EQ(number_changes(overlay, after), 0) << "the number changed only once the overlay went";
    EXPECT_EQ(p.quit(), 0);
}
