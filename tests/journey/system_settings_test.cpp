// System settings from the side menu: the list shows its rows, the theme dialog opens with the
// theme in use marked, and the date and time row leads to its dialog and on to the date. Scrolled,
// the rows that came into view are drawn down to the list's end, and a press or a drag from a
// row leaves the other rows as they were and no row lit.
#include "quarn/guiservices/sys_data.h"
#include "tests/journey/journey.h"

namespace {

constexpr int kSettingsTab[] = {30, 56};
constexpr int kSystemRowY = 80 + 5 * 56 + 28;  // "System", sixth entry of the side menu
constexpr int kRowY0 = 88 + 28;                 // middle of the list's first row; rows of 56
constexpr int kThemeMarks[][4] = {{144, 194, 32, 28}, {288, 194, 32, 28}};  // the first two built-ins

constexpr const char* kDragUp = "drag 180 400 180 150 400 8";

int row_y(int row, int scrolled = 0) { return kRowY0 + row * 56 - scrolled; }

bool open_system_settings(qn_journey::player& p) {
    if (!qn_journey::choose_english(p)) return false;
    p.tap(kSettingsTab[0], kSettingsTab[1]);
    p.shot("menu");  // the menu at rest
    p.tap(150, kSystemRowY);
    return p.wait_log("qn_listview_create vg_listview_sys_set ");
}

// Pixels of pure black in the list's area: a part of a page nothing was drawn into.
int unfilled_pixels(const qn_test::image& img) {
    int n = 0;
    for (int y = 88; y < 480; ++y)
        for (int x = 0; x < 320; ++x) n += (img.pixels[size_t(y * img.width + x)] & 0xFFFFFFu) == 0;
    return n;
}

// Every stretch of a row's height down the list's text column holds a line of text, whatever
// the scroll: no row on screen was left undrawn. Pixel rows are counted one by one, so a row's
// separator line (the most common colour of its own pixel row) does not count as text.
bool rows_drawn(const qn_test::image& img) {
    bool all = true;
    for (int y = 88; y + 56 <= 480; y += 56) {
        int text_rows = 0;
        for (int yy = y; yy < y + 56; ++yy)
            text_rows += qn_journey::drawn_pixels(img, 20, yy, 150, 1) > 2;
        if (text_rows < 6) {
            ADD_FAILURE() << "no text at screen rows " << y << ".." << y + 56 << ": " << text_rows;
            all = false;
        }
    }
    return all;
}

// How far the rows of `top` (the list at rest at its top) moved up in `scrolled`: the shift
// under which the rows both pictures show match, or 0 when none does.
int scrolled_by(const qn_test::image& top, const qn_test::image& scrolled) {
    for (int s = 56; s <= 480 - 88 - 40; ++s) {
        int differ = 0;
        for (int y = 88; y + s < 480 && differ == 0; ++y)
            for (int x = 16; x < 320; ++x) {
                differ += top.pixels[size_t((y + s) * top.width + x)] !=
                          scrolled.pixels[size_t(y * scrolled.width + x)];
            }
        if (differ == 0) return s;
    }
    return 0;
}

// The strip left of the rows' texts and lines holds only the list's colour unless a row is lit.
int lit_pixels(const qn_test::image& img) { return qn_journey::drawn_pixels(img, 0, 88, 12, 392); }

}  // namespace

TEST(Journey, SystemSettingsRowsLeadToTheirDialogs) {
    qn_journey::tree tree("system_settings");
    ASSERT_TRUE(tree.staged());
    // The list shown against its reference holds the screen time-out as shipped.
    ASSERT_TRUE(tree.set_settings({{SYS_DATA_BACKLIGHT_TIMER, 1}}));
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());

    ASSERT_TRUE(open_system_settings(p));
    const qn_test::image list = p.shot("list");
    EXPECT_GT(qn_journey::drawn_pixels(list, 0, 88, 320, 392), 2000) << "the rows are drawn";
    // The title bar and the rows, left of the library that the side menu keeps beside them.
    std::vector<uint32_t> rows;
    for (int y = 32; y < 480; ++y)
        for (int x = 0; x < 320; ++x) rows.push_back(list.pixels[size_t(y * list.width + x)] | 0xFF000000u);
    EXPECT_TRUE(qn_test::matches_reference("journey_system_settings_list", rows.data(), 320, 448, 320, 2, 40));

    // The theme dialog marks the theme in use, and only that one.
    p.tap(150, row_y(4));
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_settings_theme"));
    const qn_test::image theme = p.shot("theme");
    const int first = qn_journey::drawn_pixels(theme, kThemeMarks[0][0], kThemeMarks[0][1],
                                               kThemeMarks[0][2], kThemeMarks[0][3]);
    const int second = qn_journey::drawn_pixels(theme, kThemeMarks[1][0], kThemeMarks[1][1],
                                                kThemeMarks[1][2], kThemeMarks[1][3]);
    EXPECT_GT(std::abs(first - second), 20) << "one built-in theme is marked: " << first << " "
                                            << second;
    p.tap(180, 404);  // Done: the same theme, nothing restarts
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_dialog_settings_theme"));

    // Date and time lies below the first screen: up the list, then its dialog and the date.
    p.send(kDragUp);
    const qn_test::image scrolled = p.shot("scrolled");
    // The rows that came into view are drawn, over the list's colour, not left blank.
    EXPECT_TRUE(rows_drawn(scrolled));
    EXPECT_LT(unfilled_pixels(scrolled), 20);
    EXPECT_LT(lit_pixels(scrolled), 20) << "the row the drag started on is not left lit";
    // How far the rows went varies with the fling the drag ends in: found from the pictures.
    const int moved = scrolled_by(list, scrolled);
    ASSERT_GT(moved, 0);
    p.tap(150, row_y(9, moved));  // date and time
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_settings_time_set"));
    p.shot("time_set");
    p.tap(180, 200);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_date_set"));
    p.shot("date_set");
    EXPECT_EQ(p.quit(), 0);
}

TEST(Journey, SystemSettingsScrolledToTheEndAndPressed) {
    qn_journey::tree tree("system_settings_end");
    ASSERT_TRUE(tree.staged());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(open_system_settings(p));

    // Up to the list's end: every row down to the last is drawn, no page is left unfilled.
    for (int i = 0; i < 4; ++i) p.send(kDragUp);
    const qn_test::image end = p.shot("end");
    EXPECT_TRUE(rows_drawn(end));
    EXPECT_LT(unfilled_pixels(end), 20);
    EXPECT_LT(lit_pixels(end), 20);

    // A row pressed there is redrawn in its place: the rows around it keep their pixels; a
    // drag from it leaves no row lit and nothing undrawn.
    p.mark();
    p.send("down 150 340");
    ASSERT_TRUE(p.wait_log("wv:vg_listview_sys_set"));
    const qn_test::image pressed = p.shot("pressed");
    EXPECT_EQ(qn_journey::changed_pixels(end, pressed, 0, 88, 360, 312 - 88), 0);
    EXPECT_EQ(qn_journey::changed_pixels(end, pressed, 0, 368, 340, 480 - 368), 0);
    p.send("move 150 300");
    p.send("move 150 200");
    p.send("up 150 200");
    const qn_test::image released = p.shot("released");
    EXPECT_TRUE(rows_drawn(released));
    EXPECT_LT(lit_pixels(released), 20);
    EXPECT_LT(unfilled_pixels(released), 20);
    EXPECT_EQ(p.quit(), 0);
}
