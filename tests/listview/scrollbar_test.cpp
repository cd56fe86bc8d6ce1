// The rows' scrollbar: when a list gets one, its thumb, following the list, the hide timing on a
// fake clock, and the letter handle's picks and lookups.
#include <gtest/gtest.h>

#include <vector>

#include "lists/listview/scrollbar.h"

namespace {

TEST(Scrollbar, OnlyListsThatScrollAndNotTheAgreement) {
    EXPECT_EQ(qn_listview_scrollbar_wanted("vg_listview_all", 400, 4000), 1);
    EXPECT_EQ(qn_listview_scrollbar_wanted("vg_listview_all", 400, 400), 0);  // fits
    EXPECT_EQ(qn_listview_scrollbar_wanted("vg_listview_all", 400, 240), 0);
    EXPECT_EQ(qn_listview_scrollbar_wanted("vg_listview_eula", 400, 9000), 0);
    EXPECT_EQ(qn_listview_scrollbar_wanted(nullptr, 400, 9000), 0);
}

TEST(Scrollbar, ThumbLength) {
    struct row {
        int32_t track, content, layer, want;
    };
    const row rows[] = {
        {200, 200, 100, 200},       // content equals the track: the whole track
        {200, 400, 400, 100},       // half the content on screen
        {200, 150, 400, 100},       // the layer is taller than the content: the layer counts
        {200, 600000, 400, 10},     // a long list: never below 10 px
        {200, 0, 0, 200},
    };
    for (const row& r : rows) {
        EXPECT_EQ(qn_listview_scrollbar_thumb_length(r.track, r.content, r.layer), r.want)
            << r.track << " " << r.content << " " << r.layer;
    }
}

TEST(Scrollbar, FollowsTheOffsetOutsideLetterMode) {
    qn_listview_scrollbar bar;
    qn_listview_scrollbar_init(&bar, 200, 0, u"all", 0);
    bar.thumb = 20;
    // Travel 180 over a range of 600: a third of the way down.
    EXPECT_EQ(qn_listview_scrollbar_follow_y(&bar, 40, 1000, 400, 200), 40 + 60);
    EXPECT_EQ(qn_listview_scrollbar_follow_y(&bar, 40, 1000, 400, 600), 40 + 180);
    EXPECT_EQ(qn_listview_scrollbar_follow_y(&bar, 40, 1000, 400, 900), 40 + 180);  // pulled past
    EXPECT_EQ(qn_listview_scrollbar_follow_y(&bar, 40, 400, 400, 0), -1);            // nothing to scroll
    qn_listview_scrollbar_init(&bar, 200, 1, u"all", 0);
    EXPECT_EQ(qn_listview_scrollbar_follow_y(&bar, 40, 1000, 400, 200), -1);
}

TEST(Scrollbar, HidesWhenTheListRests) {
    qn_listview_scrollbar bar;
    qn_listview_scrollbar_init(&bar, 200, 0, u"all", 1000);
    EXPECT_EQ(bar.hidden, 1);
    qn_listview_scrollbar_set_hidden(&bar, 0, 1000);
    EXPECT_EQ(bar.hidden, 0);
    EXPECT_EQ(qn_listview_scrollbar_hide_check(&bar, 1199, 0, 0, 1), 0);  // not due yet
    bar.state = QN_SCROLLBAR_TOUCHED;                                      // the finger is down
    EXPECT_EQ(qn_listview_scrollbar_hide_check(&bar, 1200, 0, 0, 1), 0);
    EXPECT_EQ(bar.hidden, 0);
    bar.state = QN_SCROLLBAR_RELEASED;
    EXPECT_EQ(qn_listview_scrollbar_hide_check(&bar, 1300, 1, 0, 1), 0);  // still flinging
    EXPECT_EQ(qn_listview_scrollbar_hide_check(&bar, 1600, 0, 1, 1), 0);  // swiped sideways
    EXPECT_EQ(qn_listview_scrollbar_hide_check(&bar, 1799, 0, 0, 1), 0);  // re-armed at 1600
    EXPECT_EQ(qn_listview_scrollbar_hide_check(&bar, 1800, 0, 0, 1), 1);  // 200 ms after rest
    EXPECT_EQ(bar.hidden, 1);
    EXPECT_EQ(qn_listview_scrollbar_hide_check(&bar, 5000, 0, 0, 1), 0);  // once

    // A show while shown restarts the check; letter mode waits 250 ms.
    qn_listview_scrollbar_init(&bar, 200, 1, u"all", 0);
    bar.state = QN_SCROLLBAR_RELEASED;
    qn_listview_scrollbar_set_hidden(&bar, 0, 0);
    qn_listview_scrollbar_set_hidden(&bar, 0, 100);
    EXPECT_EQ(qn_listview_scrollbar_hide_check(&bar, 349, 0, 0, 0), 0);
    EXPECT_EQ(qn_listview_scrollbar_hide_check(&bar, 350, 0, 0, 0), 1);
}

TEST(Scrollbar, LetterOfAHandlePosition) {
    struct row {
        int32_t position;
        int32_t letter;
    };
    const row rows[] = {{0, 'A'},  {7, 'A'},   {8, 'A'},   {12, 'B'}, {23, 'B'},
                        {24, 'C'}, {311, 'Z'}, {312, '#'}, {900, '#'}};
    for (const row& r : rows) EXPECT_EQ(qn_listview_scrollbar_letter(r.position), r.letter) << r.position;
}

std::vector<int32_t> g_lookups;
int32_t fake_lookup(const char16_t* key, int32_t letter, int32_t* found) {
    EXPECT_EQ(std::u16string(key), u"artist");
    g_lookups.push_back(letter);
    *found = letter == 'C' ? 1 : 0;  // only C has rows
    return letter == 'C' ? 40 : 0;
}

TEST(Scrollbar, LetterDragLooksUpAtMostEvery250ms) {
    g_lookups.clear();
    qn_listview_scrollbar bar;
    qn_listview_scrollbar_init(&bar, 312, 1, u"artist", 0);
    int32_t jump = -1, offset = -1;
    // Down at 12 (B) 300 ms after the bar appeared: one lookup, B has no rows, no jump.
    bar.drag_pos = 0;
    EXPECT_EQ(qn_listview_scrollbar_letter_step(&bar, 12, 300, fake_lookup, 60, 100000, &jump, &offset), 'B');
    EXPECT_EQ(bar.state, QN_SCROLLBAR_LETTERS);
    EXPECT_EQ(jump, 0);
    // C 100 ms later: no lookup, no jump.
    EXPECT_EQ(qn_listview_scrollbar_letter_step(&bar, 12, 400, fake_lookup, 60, 100000, &jump, &offset), 'C');
    EXPECT_EQ(jump, 0);
    EXPECT_EQ(g_lookups, std::vector<int32_t>({'B'}));
    // Still C after the 250 ms: looked up now, rows found, the list jumps to row 40.
    EXPECT_EQ(qn_listview_scrollbar_letter_step(&bar, 1, 600, fake_lookup, 60, 100000, &jump, &offset), 'C');
    EXPECT_EQ(jump, 1);
    EXPECT_EQ(offset, 40 * 60);
    // Same letter again later: no second lookup.
    EXPECT_EQ(qn_listview_scrollbar_letter_step(&bar, 1, 1000, fake_lookup, 60, 100000, &jump, &offset), 'C');
    EXPECT_EQ(jump, 0);
    EXPECT_EQ(g_lookups, std::vector<int32_t>({'B', 'C'}));

    // The jump never goes past the last screen.
    qn_listview_scrollbar_init(&bar, 312, 1, u"artist", 0);
    bar.drag_pos = 24;
    EXPECT_EQ(qn_listview_scrollbar_letter_step(&bar, 0, 300, fake_lookup, 60, 1000, &jump, &offset), 'C');
    EXPECT_EQ(jump, 1);
    EXPECT_EQ(offset, 1000);
}

}  // namespace
