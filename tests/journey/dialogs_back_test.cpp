// Back on the dialogs of the network pages: the Wi-Fi list's network information card, the
// question whether to disconnect the connected network and whether to forget it; Bluetooth's
// codec choice, headphone volume and the question whether to forget a paired device. Each
// closes by Back alone, the page under it as it was and nothing done that the dialog offered;
// a second Back then leaves the page. Bluetooth's device search, a dialog with a cancel of its
// own, is cancelled by Back.
#include <string>

#include "tests/journey/journey.h"

namespace {

using qn_journey::page_row_y;
using qn_journey::screen_change;
constexpr int kPageTop = 88;  // the page's rows start under its title bar
constexpr int kRowX = 150;
constexpr int kEsc = 27;

struct dialog_row {
    const char* what;
    int row;
    bool long_press;
    const char* dialog;    // its layer
    const char* not_done;  // the device layer's line for what it offers, or null
};

// Opens the dialog of the row, then Back: the dialog goes, the page is as it was.
void back_closes(qn_journey::player& p, const qn_test::image& page, const dialog_row& d) {
    SCOPED_TRACE(d.what);
    p.send("settle 300");
    p.mark();
    if (d.long_press)
        p.long_press(kRowX, page_row_y(d.row));
    else
        p.tap(kRowX, page_row_y(d.row));
    ASSERT_TRUE(p.wait_log(std::string("create wmtview=") + d.dialog));
    const qn_test::image opened = p.shot(std::string(d.what));
    EXPECT_GT(screen_change(page, opened), 2000) << "no dialog drawn";
    p.mark();
    p.press(kEsc);
    ASSERT_TRUE(p.wait_log(std::string("remove wmtview=") + d.dialog)) << "Back left it open";
    const qn_test::image closed = p.shot(std::string(d.what) + "_back");
    EXPECT_EQ(screen_change(page, closed), 0) << "the page changed";
    if (d.not_done) {
        EXPECT_EQ(p.count_since_mark(d.not_done), 0u) << "Back did what it offered";
    }
}

qn_test::image open_list(qn_journey::player& p, int row, const char* layer, const char* on,
                         const char* settled, const std::string& shot) {
    p.mark();
    p.tap(kRowX, page_row_y(row));
    EXPECT_TRUE(p.wait_log(std::string("create wmtview=") + layer));
    p.tap(kRowX, kPageTop + 32);
    EXPECT_TRUE(p.wait_log(on));
    // The device layer answers a moment later (its request ends): the rest of the rows come.
    EXPECT_TRUE(p.wait_log(settled));
    p.send("settle 300");
    return p.shot(shot);
}

void leave_list(qn_journey::player& p, const char* layer) {
    p.mark();
    p.press(kEsc);
    EXPECT_TRUE(p.wait_log(std::string("remove wmtview=") + layer)) << "Back left no page";
}

}  // namespace

TEST(Journey, NetworkDialogsCloseByBack) {
    qn_journey::tree tree("dialogs_back");
    ASSERT_TRUE(tree.staged());
    qn_journey::player p(tree);
    ASSERT_TRUE(qn_journey::choose_english(p));
    ASSERT_TRUE(qn_journey::open_network_page(p));
    p.shot("network");

    // Wi-Fi: the rows under the switch, then the connected "HomeNet" as the seventh row.
    const qn_test::image wifi =
        open_list(p, 1, "vg_listview_wifi", "wifi turn on", "qn_pending: request 0 ended", "wifi");
    for (const dialog_row& d :
         {dialog_row{"net_info", 1, false, "vg_dialog_net_info", nullptr},
          dialog_row{"wifi_disconnect", 6, false, "vg_dialog_disconnect",
                     "system_if_wifi_disconnect"},
          dialog_row{"wifi_forget", 6, true, "vg_dialog_unpair", "system_if_wifi_remove_network"}})
        back_closes(p, wifi, d);
    leave_list(p, "vg_listview_wifi");

    // Bluetooth: codec, headphone volume, and the paired "Studio Headphones", seventh.
    const qn_test::image bt = open_list(p, 0, "vg_listview_bt", "system_if_bluetooth_turn_on",
                                        "qn_pending: request 11 ended", "bluetooth");
    for (const dialog_row& d :
         {dialog_row{"bt_codec", 2, false, "vg_dialog_bt_connect_type", nullptr},
          dialog_row{"bt_volume", 3, false, "vg_dialog_bt_vol_adjust", nullptr},
          dialog_row{"bt_forget", 6, true, "vg_dialog_unpair", "system_if_bluetooth_unpair"}})
        back_closes(p, bt, d);

    // Connected, a tap asks whether to disconnect it.
    p.mark();
    p.tap(kRowX, page_row_y(6));
    ASSERT_TRUE(p.wait_log("system_if_bluetooth_connect"));
    ASSERT_TRUE(p.wait_log("qn_pending: request 14 ended"));  // the connection made
    p.send("settle 300");
    const qn_test::image connected = p.shot("bt_connected");
    back_closes(
        p, connected,
        {"bt_disconnect", 6, false, "vg_dialog_disconnect", "system_if_bluetooth_disconnect"});

    // The device search: Back is its cancel.
    p.mark();
    p.tap(kRowX, page_row_y(4));
    ASSERT_TRUE(p.wait_log("create wmtview=vg_dialog_bt_scan"));
    p.mark();
    p.press(kEsc);
    ASSERT_TRUE(p.wait_log_all({"remove wmtview=vg_dialog_bt_scan", "system_if_bt_cancel_scan"}));

    leave_list(p, "vg_listview_bt");
    EXPECT_EQ(p.quit(), 0);
}
