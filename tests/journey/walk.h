// The navigation walk shared by the walk journeys: a table of roads, each the taps that reach a
// page from the song-list tiles (the log line of each step shows it took), the picture of the
// page (drawn over the screen it was opened from, not under it or beside), then Back step by step
// (each Back's own log line) until the lists show, and the check that the tab bar still answers:
// the settings tab brings the side menu as it was, Back closes it, and the song-list tab brings its
// tiles as they were. A road that ends anywhere else (a page Back does not leave, a tab that does
// not answer, a page left over the lists or the side menu) fails there. Roads on the launcher end
// on the launcher as it was instead.
#pragma once

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/journey/journey.h"

namespace qn_walk {

// Places of the default theme.
constexpr int kSettingsTab[] = {30, 56};
constexpr int kMusicTab[] = {90, 56};
constexpr int kListsTab[] = {150, 56};
constexpr int kOnlineTab[] = {210, 56};
constexpr int kRadioTab[] = {270, 56};
constexpr int kPlayingTab[] = {330, 56};
constexpr int kTopLeftTile[] = {92, 150};
constexpr int kTopRightTile[] = {266, 150};
constexpr int kMiddleLeftTile[] = {92, 276};
constexpr int kMiddleRightTile[] = {266, 276};
constexpr int kBottomLeftTile[] = {92, 402};
constexpr int kBottomRightTile[] = {266, 402};
constexpr int kFirstRowY = 137;  // a list's first row, under a label bar or a title bar
constexpr int kMenuRowX = 150;
constexpr int menu_entry_y(int entry) { return 80 + entry * 56 + 28; }        // the menu at its top
constexpr int menu_end_entry_y(int entry) { return 156 + (entry - 6) * 56; }  // at its end
using qn_journey::page_row_y;

constexpr const char* kBackLine = "qn_key: back closes";
constexpr const char* kMenuClosed = "qn_settings: side menu closes";
constexpr const char* kPaneMoved = "qn_settings_set_geometry";
constexpr const char* kTilesShown = "create wmtview=vg_main_songlist_orlo";
constexpr const char* kLauncherShown = "create wmtview=vg_launcher_orlo";
constexpr int kBack = 27;

inline std::string tap(const int (&at)[2]) {
    return "tap " + std::to_string(at[0]) + " " + std::to_string(at[1]);
}
inline std::string tap(int x, int y) {
    return "tap " + std::to_string(x) + " " + std::to_string(y);
}

// One step of a road: a script line and the log line that shows it took (none: the screen
// rests after it). A step without a script line waits for one more line of the step before.
// The page a road reaches must come over the screen it was opened from: the screen before the
// road's last step, or before the step marked `opens` (a page opened through a popup menu).
struct step {
    std::string action;
    const char* shows = nullptr;
    bool opens = false;
};
using steps = std::vector<step>;

inline steps operator+(steps a, const steps& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The same steps, the last of them the one that opens the road's page.
inline steps opening_last(steps s) {
    if (!s.empty()) s.back().opens = true;
    return s;
}

// Where a road starts and ends.
enum class place { tabs, launcher_first, launcher_second };

struct road {
    const char* name;
    steps reach;
    int backs = 0;                      // Backs until the lists (or the launcher) show
    bool menu = false;                  // then one more: the side menu the road began at
    const char* back_line = kBackLine;  // what each of those Backs logs
    place at = place::tabs;
};

// The journey library, two songs on the USB storage and a playlist file to load, so that every
// list the walk opens has a row to open further.
inline bool write_library(qn_journey::tree& t) {
    if (!t.write_music()) return false;
    std::error_code ec;
    qn_journey::fs::create_directories(t.data("otg/Stick"), ec);
    for (const char* song : {"02 Paper Boats.flac", "03 Salt Wind.flac"})
        qn_journey::fs::copy_file(t.data(std::string("sys/Music/Aria Vale/First Light/") + song),
                                  t.data(std::string("otg/Stick/") + song), ec);
    if (ec) return false;
    qn_journey::fs::create_directories(t.data("sys/playlist_data"), ec);
    std::ofstream(t.data("sys/playlist_data/Evening.m3u"), std::ios::binary)
        << "#EXTM3U\r\n\\Music\\Aria Vale\\First Light\\01 Morning Road.flac\r\n";
    return !ec;
}

// A road on the launcher's first or second page.
inline road on_launcher(place page, const char* name, steps reach, int backs) {
    road r{name, std::move(reach), backs};
    r.at = page;
    return r;
}
// The usual beginnings.
inline steps to_side_menu() { return {{tap(kSettingsTab), kPaneMoved}}; }
// The side menu scrolled to its end (Steps down to Home screen in view) by a fling, which comes
// to rest there from anywhere; the menu keeps its place.
inline steps to_side_menu_end() { return to_side_menu() + steps{{"drag 150 420 150 120 150 4"}}; }
// From the song-list tiles the music tab moves the library pages over to its tiles: nothing is
// made, so nothing is logged; the tile tapped next shows they came.
inline steps to_music_tiles() { return {{tap(kMusicTab)}}; }

using qn_journey::screen_change;
// The same beside the streaming tab, whose picture is the service chosen.
inline int tiles_change(const qn_test::image& a, const qn_test::image& b) {
    return screen_change(a, b) - qn_journey::changed_pixels(a, b, 190, 36, 40, 40);
}
// The side menu without the strip of the page beside it.
inline int menu_change(const qn_test::image& a, const qn_test::image& b) {
    return qn_journey::changed_pixels(a, b, 0, 32, 300, 448);
}
constexpr int kRestMs = 150;   // the screen at rest before each step
constexpr int kSame = 200;     // at most this many pixels: the same screen
constexpr int kOpened = 2000;  // at least this many: another page is drawn
// At least this many: a page came over the one it was opened from, though it looks alike (a
// folder's page over its parent's, a notice over a notice); a title bar that changed alone over
// the old page's rows comes to fewer.
constexpr int kCovered = 1000;

class walker {
public:
    explicit walker(qn_journey::player& p) : p_(p) {}

    // From the song list of a first start: the pictures every road ends on (the side menu at its
    // top, and at its end when `menu_end`; the song-list tiles), themselves reached by the check
    // every road ends with.
    void begin(bool menu_end) {
        p_.settle();
        p_.tap(kSettingsTab[0], kSettingsTab[1]);
        ASSERT_TRUE(p_.wait_log(kPaneMoved));
        menu_top_ = p_.shot("side_menu");
        if (menu_end) {
            for (const step& s : to_side_menu_end())
                if (!s.shows) act(s);
            menu_end_ = p_.shot("side_menu_end");
            ASSERT_GT(menu_change(menu_top_, menu_end_), kOpened) << "the menu did not scroll";
        }
        p_.press(kBack);
        ASSERT_TRUE(p_.wait_log(kMenuClosed));
        p_.settle();
        p_.tap(kListsTab[0], kListsTab[1]);
        ASSERT_TRUE(p_.wait_log(kTilesShown));
        tiles_ = p_.shot("tiles");
    }

    void walk(const road& r) {
        SCOPED_TRACE(r.name);
        const std::string name(r.name);
        if (r.at != place::tabs) to_launcher_page(r.at);
        if (testing::Test::HasFatalFailure()) return;
        const qn_test::image& start = r.at == place::tabs ? tiles_ : launcher_[page(r.at)];
        // The screen under the page, before the step that opens it.
        size_t last = 0;
        for (size_t i = 0; i < r.reach.size(); ++i)
            if (!r.reach[i].action.empty()) last = i;
        for (size_t i = 0; i < r.reach.size(); ++i)
            if (r.reach[i].opens) last = i;
        qn_test::image under = start;
        for (size_t i = 0; i < r.reach.size(); ++i) {
            if (i == last && i > 0) {
                p_.settle(kRestMs);
                under = p_.shot(name + "_under");
            }
            act(r.reach[i]);
            if (testing::Test::HasFatalFailure()) return;
        }
        const qn_test::image reached = p_.shot(name);
        EXPECT_GT(screen_change(start, reached), kOpened) << "the page is not drawn";
        EXPECT_GT(screen_change(under, reached), kCovered)
            << "the page did not come over the screen it was opened from";
        for (int i = 0; i < r.backs; ++i) {
            act({"press 27 100", r.back_line},
                "Back " + std::to_string(i + 1) + " of " + std::to_string(r.backs));
            if (testing::Test::HasFatalFailure()) return;
        }
        if (r.menu) act({"press 27 100", kMenuClosed}, "the Back after the road's pages");
        if (testing::Test::HasFatalFailure()) return;
        if (r.at == place::tabs) {
            tab_bar_answers(name);
        } else {
            EXPECT_LT(screen_change(start, p_.shot(name + "_left")), kSame)
                << "Back did not end on the launcher as it was";
        }
    }

    void walk(const std::vector<road>& roads) {
        for (const road& r : roads) {
            walk(r);
            if (testing::Test::HasFatalFailure()) return;
        }
    }

    // The launcher from the side menu's last entry, and a picture of its first page.
    void open_launcher() {
        for (const step& s :
             to_side_menu_end() + steps{{tap(kMenuRowX, menu_end_entry_y(11)), kLauncherShown}}) {
            act(s);
            if (testing::Test::HasFatalFailure()) return;
        }
        launcher_[0] = p_.shot("launcher_first");
        launcher_page_ = 0;
    }

private:
    static int page(place at) { return at == place::launcher_second ? 1 : 0; }

    // Each step starts with the screen at rest: a tap while a list loads or a pane slides finds
    // nothing under it, or another page. A step without an action waits for a further line of
    // the step before it. `what` names the step in a failure.
    void act(const step& s, const std::string& what = "") {
        if (!s.action.empty()) {
            p_.settle(kRestMs);
            p_.send(s.action);
        }
        if (s.shows) {
            ASSERT_TRUE(p_.wait_log(s.shows, std::chrono::seconds(20)))
                << what << (what.empty() ? "" : ": ") << s.action << ": no \"" << s.shows << "\"";
        }
    }

    void to_launcher_page(place at) {
        ASSERT_GE(launcher_page_, 0) << "the launcher is not open";
        const int wanted = page(at);
        if (wanted == launcher_page_) return;
        act({wanted == 1 ? "drag 300 240 40 240 300 8" : "drag 40 240 300 240 300 8"});
        launcher_page_ = wanted;
        if (launcher_[wanted].pixels.empty())
            launcher_[wanted] = p_.shot(wanted == 1 ? "launcher_second" : "launcher_first");
    }

    // The settings tab slides the side menu in, as it was; Back slides it away; the song-list tab
    // brings its tiles, as they were.
    void tab_bar_answers(const std::string& name) {
        act({tap(kSettingsTab), kPaneMoved}, "the settings tab");
        if (testing::Test::HasFatalFailure()) return;
        const qn_test::image menu = p_.shot(name + "_then_menu");
        int change = menu_change(menu_top_, menu);
        if (!menu_end_.pixels.empty()) change = std::min(change, menu_change(menu_end_, menu));
        EXPECT_LT(change, kSame) << "the settings tab did not bring the side menu as it was";
        act({"press 27 100", kMenuClosed}, "Back on the side menu");
        if (testing::Test::HasFatalFailure()) return;
        act({tap(kListsTab), kTilesShown}, "the song-list tab");
        if (testing::Test::HasFatalFailure()) return;
        EXPECT_LT(tiles_change(tiles_, p_.shot(name + "_then_tiles")), kSame)
            << "the song-list tab did not bring its tiles as they were";
    }

    qn_journey::player& p_;
    qn_test::image menu_top_, menu_end_, tiles_;
    qn_test::image launcher_[2];
    int launcher_page_ = -1;
};

// A walk journey: the journey library, a first start up to the song list, the walker's
// pictures (the side menu's end too with `menu_end`), then `roads` walks them with the walker.
// At the end no page failed to be added and the player ends cleanly.
inline void walk_journey(const std::string& name, bool menu_end,
                         const std::function<void(walker&)>& roads) {
    qn_journey::tree tree(name);
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(write_library(tree));
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::open_library(p));
    walker w(p);
    w.begin(menu_end);
    if (testing::Test::HasFatalFailure()) return;
    roads(w);
    if (testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(p.log().find("add ui fail"), std::string::npos);
    EXPECT_EQ(p.quit(), 0);
}

}  // namespace qn_walk
