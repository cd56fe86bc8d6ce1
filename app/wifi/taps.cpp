// What a tap or a long press on a row of the Wi-Fi list starts, the result callbacks that tell
// the list how it ended, and the periodic scan.
//
//   tap on a network ──> connect / disconnect / forget (device layer) ──> busy record filled
//                                                    │
//   system message thread: "WIFI:<op>" done ──> callback: busy record emptied, refresh posted
//                                                    │
//   GUI thread: QN_MSG_LIST_REFRESH (2) ──> list reloaded (status texts follow the busy records)
//
// The callbacks run on the system message thread: they change busy records (under their lock),
// call device operations and post GUI messages, and never touch a view.
#include <cstring>
#include <mutex>

#include "app/bluetooth/bluetooth.h"
#include "app/net_settings/net_settings.h"
#include "app/settings/settings.h"
#include "app/wifi/wifi.h"
#include "app/wifi/wifi_private.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/device/device.h"
#include "quarn/dialog/dialog.h"
#include "quarn/graphics/graphics.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guiservices/pending_ops.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"

namespace {

using namespace qn_wifi;

constexpr const char* kTag = "qn_wifi_listview";
constexpr int32_t kNoticeMs = 2000;
constexpr int32_t kTextChars = 260;

// Device-event keyword rows, and the pending slots of the operations the list starts.
enum : int32_t {
    // Each pending slot is the keyword row less 10: kRowConnect 13 pairs with kSlotConnect 3,
    // kRowRemove 20 with kSlotRemove 10. Callbacks are registered by row, states are asked by
    // slot.
    kRowOn = 10,
    kRowOff = 11,
    kRowScan = 12,
    kRowConnect = 13,
    kRowAirkiss = 14,
    kRowDisconnect = 16,
    kRowStatus = 18,
    kRowConnectSsid = 19,
    kRowRemove = 20,
    kSlotOn = 0,
    kSlotOff = 1,
    kSlotConnect = 3,
    kSlotDisconnect = 6,
    kSlotConnectSsid = 9,
    kSlotRemove = 10,
};
// The rows clear_callbacks empties. They take in kRowScan and kRowConnectSsid, which
// register_callbacks leaves to start_scan and tap_network. A row given a callback anywhere here
// belongs in this table, or its callback would outlive the list.
constexpr int32_t kListRows[] = {kRowOn,      kRowOff,         kRowScan,
                                 kRowConnect, kRowDisconnect,  kRowStatus,
                                 kRowRemove,  kRowConnectSsid, kRowAirkiss};

std::mutex g_busy_lock;
// One record for each of connecting, disconnecting and forgetting, indexed by the QN_WIFI_
// constants. A record is empty when both bssid and ssid are blank. The lock is needed because the
// GUI thread fills records while the message thread and the list loader empty them.
qn_wifi_network g_busy[3];

// Networks handed to confirmations: copies, so that no pointer into the row list (which every
// reload frees) outlives a tap. One confirmation is open at a time.
qn_wifi_network g_confirmed;

bool done(int32_t slot) { return qn_message_thread_req_state(1, slot) == 1; }
bool pending(int32_t slot) { return qn_message_thread_req_state(0, slot) == 1; }

void log(const char* what) { qn_log_debug(kTag, "%s\n", what); }

void busy_clear(int32_t which) {
    std::lock_guard<std::mutex> guard(g_busy_lock);
    std::memset(&g_busy[which], 0, sizeof g_busy[which]);
}

bool same_name(const qn_wifi_network& a, const qn_wifi_network& b) {
    return std::strncmp(a.ssid, b.ssid, sizeof a.ssid) == 0;
}

void restart_scan_timer(void) {
    // The list's destruction kills the timer; restarting only an existing one keeps a late call
    // from bringing it back.
    if (qn_timer_exists(QN_WIFI_SCAN_TIMER)) qn_timer_restart(QN_WIFI_SCAN_TIMER);
}

// ---- Notices on the GUI thread --------------------------------------------------------------

void show_connect_fail(intptr_t activity) {
    qn_touch_dialog_show_ex("connect_fail", 0, reinterpret_cast<qn_activity*>(activity), kNoticeMs,
                            nullptr);
}

void post_connect_fail(void* activity) {
    // Result callbacks run off the GUI thread and may not open a dialog there, so the function and
    // its argument travel as two integers in the message and are called on the GUI thread.
    qn_gui_post_message_ex(QN_MSG_GUI_CALL, reinterpret_cast<intptr_t>(&show_connect_fail),
                           reinterpret_cast<intptr_t>(activity));
}

void close_scan_dialog(intptr_t) {
    qn_touch_dialog* d = nullptr;
    // A scan started by the timer opens no dialog, yet it ends in scan_callback like a tapped one,
    // so finding none here is normal.
    if (qn_touch_dialog_find("wifi_scan", &d) == 1)
        qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
}

// ---- Result callbacks -----------------------------------------------------------------------

int32_t on_callback(void*, void*) {
    busy_clear_all();
    // A scan is asked for only when switching on succeeded; the busy records are emptied and the
    // list refreshed either way.
    if (done(kSlotOn)) system_if_wifi_scan();
    post_refresh();
    return 0;
}

int32_t off_callback(void*, void*) {
    busy_clear_all();
    post_refresh();
    return 0;
}

int32_t scan_callback(void*, void*) {
    post_refresh();
    qn_gui_post_message_ex(QN_MSG_GUI_CALL, reinterpret_cast<intptr_t>(&close_scan_dialog), 0);
    return 0;
}

// Shared end of both ways to connect, which differ in the slot that holds the result. The busy
// record is emptied on failure too; left filled, it would keep the row on "connectting" and stop
// periodic scans through busy_all_empty.
int32_t connect_result(void* activity, int32_t slot, const char* what) {
    if (!done(slot)) post_connect_fail(activity);
    busy_clear(QN_WIFI_CONNECTING);
    log(what);
    post_refresh();
    return 0;
}

int32_t connect_callback(void* activity, void*) {
    return connect_result(activity, kSlotConnect, "connect_callback");
}

int32_t connect_ssid_callback(void* activity, void*) {
    return connect_result(activity, kSlotConnectSsid, "connect_ssid_callback");
}

int32_t disconnect_callback(void*, void*) {
    busy_clear(QN_WIFI_DISCONNECTING);
    log("disconnect_callback");
    post_refresh();
    return 0;
}

int32_t change_callback(void*, void*) {
    log("change_callback");
    post_refresh();
    return 0;
}

int32_t unpair_callback(void*, void*) {
    log("unpair_callback");
    busy_clear(QN_WIFI_FORGETTING);
    post_refresh();
    return 0;
}

void start_scan(qn_listview* listview) {
    // The callback is registered before the scan starts, so the result cannot arrive ahead of it.
    // scan_callback uses neither of its arguments, so a null listview does no harm there.
    qn_message_thread_set_callback(scan_callback, listview, nullptr, kRowScan);
    system_if_wifi_scan();
}

// ---- Row actions ----------------------------------------------------------------------------

void disconnect_confirmed(void* data) {
    system_if_wifi_disconnect(system_if_wifi_get_current_id());
    busy_set(QN_WIFI_DISCONNECTING, *static_cast<const qn_wifi_network*>(data));
    post_refresh();
    restart_scan_timer();
}

void forget_confirmed(void* data) {
    const auto* network = static_cast<const qn_wifi_network*>(data);
    system_if_wifi_remove_network_id(network->id);
    busy_set(QN_WIFI_FORGETTING, *network);
    post_refresh();
    restart_scan_timer();
}

void info_created(qn_touch_dialog* d, void*) {
    qn_layout* layout = d && d->activity ? d->activity->layout : nullptr;
    if (!layout) return;
    char answer[kTextChars + 1] = "";
    // The queries share the buffer answer, and fill must follow each one at once: it forces a
    // terminator, shows the text, then blanks the buffer, so that a query that writes nothing
    // leaves an empty field and not the previous answer.
    auto fill = [&](const char* name) {
        auto* tv = reinterpret_cast<qn_textview*>(
            qn_layout_find_view(layout, name, QN_LAYOUT_KIND_TEXTVIEW));
        answer[kTextChars] = '\0';
        char16_t wide[kTextChars + 1] = {};
        qn_utf8_to_utf16(answer, wide, kTextChars);
        if (tv) tv->set_text(tv, wide);
        std::memset(answer, 0, sizeof answer);
    };
    system_if_get_hostname(answer);
    fill("tv_host_name_attr");
    system_if_get_wifi_mac(answer);
    fill("tv_mac_attr");
    system_if_get_ip(answer);
    fill("tv_ip_attr");
}

void scan_dialog_created(qn_touch_dialog* d, void*) {
    // How long a scan takes is not known beforehand, so the dialog is kept open until
    // scan_callback has it closed.
    if (d) qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN, 1);
}

// Four cases by the id the device has for the name, -1 meaning none. No id and secured: the pass
// phrase is asked first, and the busy record waits for qn_wifi_password_done. No id and open:
// connect at once by name. The id now in use: ask before disconnecting. Another id: connect by
// that id.
int32_t tap_network(qn_activity* a, const qn_wifi_network& row) {
    const int32_t id = system_if_wifi_get_id_by_ssid(&row);
    if (id == -1 && row.security != 0) {
        qn_message_thread_set_callback(connect_ssid_callback, a, nullptr, kRowConnectSsid);
        open_password_screen(a, row);
    } else if (id == -1) {
        busy_set(QN_WIFI_CONNECTING, row);
        system_if_wifi_connect_ssid(row.ssid, "");
        qn_message_thread_set_callback(connect_ssid_callback, a, nullptr, kRowConnectSsid);
        restart_scan_timer();
    } else if (system_if_wifi_get_current_id() == id) {
        qn_message_thread_set_callback(connect_ssid_callback, a, nullptr, kRowConnectSsid);
        g_confirmed = row;
        qn_disconnect_dialog_show(a, disconnect_confirmed, &g_confirmed);
    } else {
        system_if_wifi_connect(id);
        busy_set(QN_WIFI_CONNECTING, row);
        restart_scan_timer();
    }
    post_refresh();
    return 1;
}

}  // namespace

namespace qn_wifi {

void busy_clear_all(void) {
    std::lock_guard<std::mutex> guard(g_busy_lock);
    for (qn_wifi_network& n : g_busy) std::memset(&n, 0, sizeof n);
}

void busy_set(int32_t which, const qn_wifi_network& network) {
    std::lock_guard<std::mutex> guard(g_busy_lock);
    g_busy[which] = network;
}

bool busy_all_empty(void) {
    std::lock_guard<std::mutex> guard(g_busy_lock);
    for (const qn_wifi_network& n : g_busy)
        if (n.bssid[0] || n.ssid[0]) return false;
    return true;
}

// The activity is kept as the callbacks' argument, and the connect callbacks open the failure
// notice on it; that is why the list's destruction has to clear them.
void register_callbacks(qn_activity* a) {
    qn_message_thread_set_callback(on_callback, a, nullptr, kRowOn);
    qn_message_thread_set_callback(off_callback, a, nullptr, kRowOff);
    qn_message_thread_set_callback(connect_callback, a, nullptr, kRowConnect);
    qn_message_thread_set_callback(connect_callback, a, nullptr, kRowAirkiss);
    qn_message_thread_set_callback(disconnect_callback, a, nullptr, kRowDisconnect);
    qn_message_thread_set_callback(change_callback, a, nullptr, kRowStatus);
    qn_message_thread_set_callback(unpair_callback, a, nullptr, kRowRemove);
}

void clear_callbacks(void) {
    for (int32_t row : kListRows) qn_message_thread_clear_callback(row);
}

}  // namespace qn_wifi

int32_t qn_wifi_busy_record(int32_t which, qn_wifi_network* out) {
    if (!out) return 0;
    std::memset(out, 0, sizeof *out);
    if (which < 0 || which > 2) return 0;
    std::lock_guard<std::mutex> guard(g_busy_lock);
    const qn_wifi_network& n = g_busy[which];
    if (!n.bssid[0] && !n.ssid[0]) return 0;
    *out = n;
    return 1;
}

// The busy states are tried in a fixed order, connecting, forgetting, disconnecting, and the first
// match wins. Connecting matches by name alone; the other two also need the same id.
void qn_wifi_listview_row_status(const qn_wifi_network* row, char16_t* out, int32_t chars) {
    if (!out || chars <= 0) return;
    out[0] = 0;
    if (!row || is_setting(*row)) return;
    qn_wifi_network busy;
    if (qn_wifi_busy_record(QN_WIFI_CONNECTING, &busy) && same_name(busy, *row))
        text(kNotices, "connectting", out, chars);
    else if (qn_wifi_busy_record(QN_WIFI_FORGETTING, &busy) && same_name(busy, *row) &&
             busy.id == row->id)
        text(kNotices, "unpairing", out, chars);
    else if (qn_wifi_busy_record(QN_WIFI_DISCONNECTING, &busy) && same_name(busy, *row) &&
             busy.id == row->id)
        text(kNotices, "disconnectting", out, chars);
    // Asked last and written over a busy text: while the device reports status 1 the row reads
    // "connected".
    if (system_if_wifi_get_status(row) == 1) text(kNotices, "connected", out, chars);
}

// Starts nothing on the device; it only marks the network as connecting. The pass phrase screen
// reaches it through connect in entry.cpp.
void qn_wifi_password_done(const qn_wifi_network* network) {
    if (!network) return;
    busy_set(QN_WIFI_CONNECTING, *network);
    post_refresh();
    restart_scan_timer();
}

int32_t qn_wifi_listview_tap(qn_activity* a, int32_t n) {
    qn_wifi_network row;
    if (!qn_wifi_listview_row(n, &row)) return 1;
    if (password_shown(a)) return 1;
    // While one of these operations is pending a tap is dropped, on setting rows too. A scan has
    // no slot here, so it does not block taps.
    for (int32_t slot :
         {kSlotOn, kSlotOff, kSlotConnect, kSlotDisconnect, kSlotConnectSsid, kSlotRemove})
        if (pending(slot)) return 1;
    if (is_key(row, "wifi")) {
        // A non-zero setting becomes 0 and 0 becomes 1. The switch picture follows at the reload,
        // since bind_row reads the same setting.
        sys_data_set(SYS_DATA_WIFI, get(SYS_DATA_WIFI) ? 0 : 1);
        post_refresh();
        qn_net_settings_refresh_item(a, "net_settings_tv_wifi_attr");
        return 1;
    }
    if (is_key(row, "info")) {
        qn_touch_dialog_callbacks callbacks{};
        callbacks.on_create = info_created;
        qn_touch_dialog_show("net_info", a, 0, &callbacks);
        return 1;
    }
    if (is_key(row, "manual_ssid")) {
        open_manual_ssid(a);
        return 1;
    }
    if (is_key(row, "dns_set")) {
        qn_dns_set_create(a, "orlo_dns_set");
        return 1;
    }
    if (is_key(row, "wifi_scan")) {
        qn_touch_dialog_callbacks callbacks{};
        callbacks.on_create = scan_dialog_created;
        qn_touch_dialog_show("wifi_scan", a, 0, &callbacks);
        qn_listview* lv = nullptr;
        qn_activity_find_listview(a, kList, &lv);
        start_scan(lv);
        return 1;
    }
    if (is_setting(row)) return 1;  // the two headings
    return tap_network(a, row);
}

int32_t qn_wifi_listview_long_press(qn_activity* a, int32_t n) {
    qn_wifi_network row;
    if (!qn_wifi_listview_row(n, &row) || is_setting(row) || password_shown(a)) return 1;
    const int32_t id = system_if_wifi_get_id_by_ssid(&row);
    if (id == -1) return 1;
    g_confirmed = row;
    // The row's own id is replaced by the one just looked up, because forget_confirmed removes the
    // network by the id in this copy.
    g_confirmed.id = id;
    qn_unpair_dialog_show(a, forget_confirmed, &g_confirmed);
    return 1;
}

// A tick that fails one of these checks is skipped and nothing is queued. A finished scan reloads
// the list, so none is started while the pass phrase screen is up, the scene still scrolls or a
// busy record is filled; with the backlight off there is no scan either.
void qn_wifi_periodic_scan(qn_listview* listview) {
    qn_activity* a = listview ? listview->activity : nullptr;
    if (!a || !done(kSlotOn) || password_shown(a) || qn_message_thread_wifi_busy()) return;
    if (a->scene && !wmt_scene_scroll_finished(a->scene)) return;
    if (!busy_all_empty() || system_if_backlight_status() == 0) return;
    start_scan(listview);
}
