// System settings from the side menu: the list shows its rows, the theme dialog opens with the
// theme in use marked, and the date and time row leads to its dialog and on to the date.
#include "tests/journey/journey.h"

namespace {

constexpr int kEnglishRowY = 245;
constexpr int kSettingsTab[] = {30, 56};
constexpr int kSystemRowY = 80 + 5 * 56 + 28;  // "System", sixth entry of the side menu
constexpr int kRowY0 = 88 + 28;                 // middle of the list's first row; rows of 56
constexpr int kThemeMarks[][4] = {{284, 219, 32, 28}, {284, 267, 32, 28}};  // the two built-ins

int row_y(int row, int scrolled = 0) { return kRowY0 + row * 56 - scrolled; }

}  // namespace

TEST(Journey, SystemSettingsRowsLeadToTheirDialogs) {
    qn_journey::tree tree("system_settings");
    ASSERT_TRUE(tree.staged());
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());

    ASSERT_TRUE(p.wait_log("create wmtview=vg_listview_language"));
    p.tap(180, kEnglishRowY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_all all"));
    p.tap(kSettingsTab[0], kSettingsTab[1]);
    p.shot("menu");  // the menu at rest
    p.tap(150, kSystemRowY);
    ASSERT_TRUE(p.wait_log("qn_listview_create vg_listview_sys_set"));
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
    p.tap(180, 381);  // Done: the same theme, nothing restarts
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_dialog_settings_theme"));

    // Date and time lies below the first screen: up the list, then its dialog and the date.
    p.send("drag 180 400 180 150 400 8");
    p.shot("scrolled");
    p.tap(150, 365);  // the drag moves the rows 255 px up: row 9 (date and time) stands here
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_settings_time_set"));
    p.shot("time_set");
    p.tap(180, 200);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_date_set"));
    p.shot("date_set");
    EXPECT_EQ(p.quit(), 0);
}
