// The sound tuning page fits the screen: pulled down or up it follows the finger at a third of
// its pace, and let go, slowly or with a fling, it springs back to rest exactly where it was.
#include "tests/journey/journey.h"

namespace {

constexpr int kTuningRowY = 268;  // "Sound effects", the menu scrolled to its end
// The page below its title bar; the finger on its left margin, off the sliders.
constexpr int kPage[] = {0, 64, 360, 416};

int page_change(const qn_test::image& a, const qn_test::image& b) {
    return qn_journey::changed_pixels(a, b, kPage[0], kPage[1], kPage[2], kPage[3]);
}

}  // namespace

TEST(Journey, TuningPageSpringsBack) {
    qn_journey::tree tree("tuning_page");
    ASSERT_TRUE(tree.staged());
    qn_journey::player p(tree);
    ASSERT_TRUE(qn_journey::choose_english(p));
    qn_journey::open_side_menu_at_end(p);
    p.shot("menu_end");
    p.mark();
    p.tap(150, kTuningRowY);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_tune_orlo"));
    const qn_test::image rest = p.shot("tuning");

    // Held beyond the top: the page stands lower, by less than the finger moved.
    p.send("down 20 160");
    for (int y = 180; y <= 400; y += 20) p.send("move 20 " + std::to_string(y));
    const qn_test::image held = p.shot("tuning_pulled");
    EXPECT_GT(page_change(rest, held), 5000) << "the page did not follow the finger";
    p.send("up 20 400");
    EXPECT_EQ(page_change(rest, p.shot("tuning_released")), 0);

    // A fling down and a slow pull up end at rest too.
    for (const char* pull : {"drag 20 150 20 420 120 4", "drag 20 420 20 150 600 12"}) {
        SCOPED_TRACE(pull);
        p.send(pull);
        EXPECT_EQ(page_change(rest, p.shot("tuning_after_pull")), 0);
    }
    EXPECT_EQ(p.quit(), 0);
}
