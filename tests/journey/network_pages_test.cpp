// The network page's own pages: Bluetooth (switched on, its list of devices), Wi-Fi (the
// networks the device layer finds) and the network shares each open from their row and close
// once by Back and once by the swipe to the right, leaving the network page as it was; the
// DLNA renderer, AirPlay receiver and remote control switches turn on and off again.
#include <string>

#include "tests/journey/journey.h"

namespace {

using qn_journey::page_row_y;
using qn_journey::screen_change;
constexpr int kPageTop = 88;  // the page's rows start under its title bar
constexpr int kRowH = 56;
constexpr int kRowX = 150;
constexpr const char* kSwipeRight = "drag 40 300 340 300 400 10";
constexpr int kEsc = 27;

struct list_page {
    const char* name;
    int row;
    const char* layer;
    const char* turned_on;  // the device layer's line for the list's switch
};
constexpr list_page kBluetooth = {"bluetooth", 0, "vg_listview_bt", "system_if_bluetooth_turn_on"};
constexpr list_page kWifi = {"wifi", 1, "vg_listview_wifi", "wifi turn on"};
constexpr list_page kShares = {"shares", 5, "vg_listview_smb", nullptr};

qn_test::image open_list(qn_journey::player& p, const list_page& l, const std::string& shot) {
    p.mark();
    p.tap(kRowX, page_row_y(l.row));
    EXPECT_TRUE(p.wait_log(std::string("create wmtview=") + l.layer + "\n"));
    return p.shot(shot);
}

void leave_list(qn_journey::player& p, const list_page& l, bool by_swipe) {
    if (by_swipe)
        p.send(kSwipeRight);
    else
        p.press(kEsc);
    EXPECT_TRUE(p.wait_log(std::string("remove wmtview=") + l.layer + "\n"));
}

}  // namespace

TEST(Journey, NetworkPagesOpenAndClose) {
    qn_journey::tree tree("network_pages");
    ASSERT_TRUE(tree.staged());
    qn_journey::player p(tree);
    ASSERT_TRUE(qn_journey::choose_english(p));
    ASSERT_TRUE(qn_journey::open_network_page(p));
    qn_test::image network = p.shot("network");

    // Bluetooth and Wi-Fi: the switch on top brings the rest of the list (settings and devices,
    // the networks found); back on the network page only that row's state has changed.
    for (const list_page& l : {kBluetooth, kWifi}) {
        SCOPED_TRACE(l.name);
        const qn_test::image off = open_list(p, l, std::string(l.name) + "_off");
        p.tap(kRowX, kPageTop + 32);
        EXPECT_TRUE(p.wait_log(l.turned_on));
        const qn_test::image on = p.shot(std::string(l.name) + "_on");
        EXPECT_GT(screen_change(off, on), 2000) << "switching on showed no more rows";
        leave_list(p, l, false);
        const qn_test::image back = p.shot(std::string(l.name) + "_on_left");
        const int row_top = kPageTop + l.row * kRowH;
        EXPECT_EQ(qn_journey::changed_pixels(network, back, 0, 32, 360, row_top - 32), 0);
        EXPECT_EQ(qn_journey::changed_pixels(network, back, 0, row_top + kRowH, 360,
                                             480 - row_top - kRowH),
                  0);
        EXPECT_GT(qn_journey::changed_pixels(network, back, 0, row_top, 360, kRowH), 0)
            << "the row still reads off";
        network = back;
        const qn_test::image again = open_list(p, l, std::string(l.name) + "_again");
        EXPECT_EQ(screen_change(on, again), 0);
        leave_list(p, l, true);
        EXPECT_EQ(screen_change(network, p.shot(std::string(l.name) + "_swiped")), 0);
    }

    for (const bool by_swipe : {false, true}) {
        SCOPED_TRACE(by_swipe);
        const qn_test::image page = open_list(p, kShares, by_swipe ? "shares_swipe" : "shares_back");
        EXPECT_GT(screen_change(network, page), 3000) << "the list did not cover the page";
        leave_list(p, kShares, by_swipe);
        EXPECT_EQ(screen_change(network, p.shot("shares_left")), 0);
    }

    // The switches: DLNA renderer, AirPlay receiver, remote control (which logs nothing).
    struct switch_row {
        int row;
        const char* turned_on;
    };
    for (const switch_row& s : {switch_row{2, "system_if_dlna_turn_on"},
                                switch_row{3, "airplay---on"}, switch_row{4, nullptr}}) {
        SCOPED_TRACE(s.row);
        const int row = s.row;
        const int y = kPageTop + row * kRowH + 16;
        p.tap(324, y + 12);
        if (s.turned_on) {
            EXPECT_TRUE(p.wait_log(s.turned_on));
        }
        const qn_test::image on = p.shot("switch_" + std::to_string(row) + "_on");
        EXPECT_GT(qn_journey::changed_pixels(network, on, 304, y, 40, 24), 50);
        p.tap(324, y + 12);
        EXPECT_EQ(screen_change(network, p.shot("switch_" + std::to_string(row) + "_off")), 0);
    }

    p.press(kEsc);
    ASSERT_TRUE(p.wait_log("remove wmtview=vg_set_sub_back_orlo"));
    EXPECT_EQ(p.log().find("add ui fail"), std::string::npos);
    EXPECT_EQ(p.quit(), 0);
}
