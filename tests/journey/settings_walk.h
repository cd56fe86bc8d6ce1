// The walk of the settings-dialog journeys: every row of a settings list tapped in turn, the
// lower rows reached by dragging the list, how far it went read from the pictures.
#pragma once

#include <set>
#include <string>

#include "tests/journey/journey.h"

namespace qn_settings_walk {

constexpr int kSettingsTab[] = {30, 56};
constexpr int menu_row(int i) { return 80 + i * 56 + 28; }  // side menu entries of 56
constexpr int kListTop = 88;
constexpr int kRowH = 56;
constexpr const char* kDragUp = "drag 180 400 180 150 400 8";
constexpr const char* kSwipeRight = "drag 40 300 330 300 300 8";

// How far the rows of `before` moved up in `after`: the shift under which the rows both show
// match, or -1 when none does.
inline int moved_up(const qn_test::image& before, const qn_test::image& after) {
    for (int s = 0; s <= 480 - kListTop - 40; ++s) {
        int differ = 0;
        for (int y = kListTop; y + s < 480 && differ == 0; ++y)
            for (int x = 16; x < 320; ++x)
                differ += before.pixels[size_t((y + s) * before.width + x)] != after.pixels[size_t(y * after.width + x)];
        if (differ == 0) return s;
    }
    return -1;
}

struct walk {
    qn_journey::player& p;
    const char* list;  // shot prefix
    int rows;
    std::set<int> switches;
    std::set<int> pages;
    std::set<int> done{};
    int scroll = 0;
    qn_test::image at_rest{};
    // The latest picture: each is taken with the screen at rest and nothing comes between it
    // and the next input, so the list's next pictures at rest start from it instead of another.
    qn_test::image last{};

    qn_test::image shot(const std::string& name, int settle_ms = 300) {
        last = p.shot(name, settle_ms);
        return last;
    }

    int row_y(int n) const { return kListTop + n * kRowH + kRowH / 2 - scroll; }

    void tap_row(int n) {
        const std::string name = std::string(list) + "_" + std::to_string(n);
        SCOPED_TRACE(name);
        const int y = row_y(n);
        const int row_top = y - kRowH / 2 + 4;
        if (switches.count(n)) {
            p.tap(150, y);
            const qn_test::image flipped = shot(name + "_flipped");
            EXPECT_GT(qn_journey::changed_pixels(at_rest, flipped, 0, row_top, 320, kRowH - 8), 20)
                << "the switch flips";
            p.tap(150, y);
            const qn_test::image back = shot(name + "_back");
            EXPECT_EQ(qn_journey::changed_pixels(at_rest, back, 0, kListTop, 320, 480 - kListTop), 0)
                << "and back";
            return;
        }
        bool dialog = false;
        for (bool by_swipe : {false, true}) {
            if (by_swipe && !pages.count(n) && !dialog) break;
            p.mark();
            p.tap(150, y);
            const int opened_what = p.wait_log_any({"create wmtview=vg_dialog", "create wmtview=vg_set_sub_back"});
            ASSERT_GE(opened_what, 0) << "nothing opened";
            const qn_test::image opened = shot(name + (by_swipe ? "_again" : ""));
            EXPECT_GT(qn_journey::screen_change(at_rest, opened), 2000) << "drawn";
            if (opened_what == 0) {
                // A dialog closes by Back, and once more opened, by a tap outside (on the status
                // bar).
                dialog = true;
                if (by_swipe)
                    p.tap(180, 12);
                else
                    p.press(27);
            } else if (by_swipe) {
                p.send(kSwipeRight);
            } else {
                p.press(27);
            }
            ASSERT_TRUE(p.wait_log(opened_what == 0 ? "remove wmtview=vg_dialog" : "remove wmtview=vg_set_sub_back"))
                << "did not close";
            const qn_test::image closed = shot(name + (by_swipe ? "_swiped" : "_closed"), 600);
            EXPECT_LT(qn_journey::changed_pixels(at_rest, closed, 0, kListTop, 320, 480 - kListTop), 400)
                << "the list as it was";
        }
    }

    // Taps every row not yet done that lies whole on screen.
    void tap_visible() {
        at_rest =
            last.pixels.empty() ? shot(std::string(list) + "_at_" + std::to_string(scroll)) : last;
        for (int n = 0; n < rows; ++n) {
            const int y = row_y(n);
            if (done.count(n) || y - kRowH / 2 < kListTop || y + kRowH / 2 > 480) continue;
            tap_row(n);
            done.insert(n);
            if (testing::Test::HasFatalFailure()) return;
        }
    }

    void drag() {
        const qn_test::image before =
            last.pixels.empty() ? shot(std::string(list) + "_before_drag") : last;
        p.send(kDragUp);
        const qn_test::image after = shot(std::string(list) + "_after_drag");
        const int s = moved_up(before, after);
        ASSERT_GE(s, 0) << "how far the list went";
        scroll += s;
    }

    // Down the list a drag at a time, each measured, until every row was tapped.
    void all() {
        tap_visible();
        for (int i = 0; i < 6 && int(done.size()) < rows && !testing::Test::HasFatalFailure(); ++i) {
            drag();
            if (testing::Test::HasFatalFailure()) return;
            tap_visible();
        }
        EXPECT_EQ(int(done.size()), rows) << "every row reached";
    }
};

// From the language question to the settings list at side-menu entry `entry`, whose list view
// `list` is created.
inline bool open_list(qn_journey::player& p, int entry, const char* list) {
    if (!p.started() || !qn_journey::choose_english(p)) return false;
    p.tap(kSettingsTab[0], kSettingsTab[1]);
    p.shot("menu");
    p.tap(150, menu_row(entry));
    return p.wait_log(std::string("qn_listview_create ") + list + " ");
}

}  // namespace qn_settings_walk
