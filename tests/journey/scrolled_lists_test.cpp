// The library's label pages scrolled by a drag, a fling and flings to the end, each time left (for
// another label, another tab) and opened again: whole rows where the list was left, and a tap on
// a row opens or plays that row.
#include "tests/journey/scrolled_lists.h"

namespace {

using namespace scrolled_lists;

constexpr int kVkEscape = 27;
constexpr int kMusicTab[] = {90, 56};

struct label {
    list_page page;
    int x;          // its label
    int tile[2];    // its tile on the music tab's category page
};

// Songs, the first run's list, comes last: a tap on the label of the list in view takes that list
// back to its top.
const label kLabels[] = {
    {{"albums", "vg_listview_album", "Album %03d", false}, 148, {92, 275}},
    {{"artists", "vg_listview_artist", "Artist %02d", false}, 203, {266, 275}},
    {{"genres", "vg_listview_genre", "Genre %02d", false}, 257, {92, 400}},
    {{"songs", "vg_listview_all", "Track %04d", true}, 37, {92, 150}},
};

bool open_by_label(qn_journey::player& p, const label& l) {
    p.tap(l.x, kLabelY);
    return p.wait_log(std::string("qn_listview_create ") + l.page.list + " ");
}

}  // namespace

TEST(Journey, ScrolledLists) {
    qn_journey::tree tree("scrolled_lists");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(write_library(tree));
    qn_journey::player p(tree);
    ASSERT_TRUE(qn_journey::open_library(p));
    for (const label& l : kLabels) {
        const list_page& page = l.page;
        const label& other = &l == &kLabels[3] ? kLabels[0] : kLabels[3];
        const auto reopen = [&] { return open_by_label(p, l); };
        // Closes the row's list the tap opened; a song is paused, so the screen comes to rest.
        const auto back = [&] {
            if (page.plays) return pause(p);
            p.press(kVkEscape);
            EXPECT_TRUE(p.wait_log("qn_listview_destroy")) << page.name;
        };
        p.mark();
        ASSERT_TRUE(open_by_label(p, l));
        const qn_test::image top = p.shot(std::string(page.name) + "_top");

        // A drag, another label and this one again.
        p.send("drag 150 440 150 120 600 8");
        qn_test::image left = p.shot(std::string(page.name) + "_dragged");
        EXPECT_LT(longest_empty_run(left), kRowH) << page.name;
        ASSERT_TRUE(open_by_label(p, other));
        check_reopened(p, page, "after_label", left, top, reopen, back);

        // A fling on, another tab, the music tab again and the list's tile on its category page.
        p.send(kFling);
        left = p.shot(std::string(page.name) + "_flung", 500);
        p.tap(kSongListTab[0], kSongListTab[1]);
        ASSERT_TRUE(p.wait_log("create wmtview=vg_main_songlist_orlo")) << page.name;
        p.send("settle 500 5000");
        p.tap(kMusicTab[0], kMusicTab[1]);
        p.send("settle 500 5000");
        check_reopened(p, page, "after_tab", left, top, [&] {
            p.tap(l.tile[0], l.tile[1]);
            return p.wait_log(std::string("qn_listview_create ") + page.list + " ");
        }, back);

        // Flung to its end, another label and this one again.
        left = fling_to_end(p, page);
        ASSERT_TRUE(open_by_label(p, other));
        check_reopened(p, page, "after_end", left, top, reopen, back);
    }
    EXPECT_EQ(p.quit(), 0);
}
