// What a tap or a long press on a row of the Bluetooth list starts, and the result callbacks that
// tell the list how it ended.
//
//   tap on a device ──> pair / connect / disconnect (device layer) ──> busy record filled
//                                                    │
//   system message thread: "BT:<op>" done ──> callback: busy record emptied, refresh posted
//                                                    │
//   GUI thread: QN_MSG_LIST_REFRESH ──> list reloaded (status texts follow the busy records)
//
// The callbacks run on the system message thread: they change busy records (under their lock),
// call device operations and post GUI messages, and never touch a view.
#include <cstring>
#include <mutex>

#include "app/bluetooth/bluetooth_private.h"
#include "app/settings/settings.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/pending_ops.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/sysdata/sysdata.h"

namespace {

using namespace qn_bt;

constexpr const char* kTag = "qn_bt_listview";
constexpr int32_t kNoticeMs = 2000;

// Device-event keyword rows and the pending slots whose completion they report.
enum : int32_t {
    kRowOn = 21,
    kRowOff = 22,
    kRowScan = 23,
    kRowConnect = 24,
    kRowPair = 25,
    kRowUnpair = 26,
    kRowDisconnect = 27,
    kRowChange = 29,
    kSlotOn = 11,
    kSlotOff = 12,
    kSlotScan = 13,
    kSlotConnect = 14,
    kSlotPair = 15,
};

std::mutex g_busy_lock;
bluetooth_device g_busy[3];

// Devices handed to callbacks and confirmations: copies, so that no pointer into the row list
// (which every reload frees) outlives a tap. One of each is pending at a time.
bluetooth_device g_pair_row;
bluetooth_device g_after_disconnect;
bluetooth_device g_confirmed;

bool done(int32_t slot) { return qn_message_thread_req_state(1, slot) == 1; }

void log(const char* what) { qn_log_debug(kTag, "%s\n", what); }

// ---- Notices on the GUI thread --------------------------------------------------------------

void show_connect_fail(intptr_t activity) {
    qn_touch_dialog_show("connect_fail", reinterpret_cast<qn_activity*>(activity), kNoticeMs, nullptr);
}

void post_connect_fail(void* activity) {
    qn_gui_post_message_ex(QN_MSG_GUI_CALL, reinterpret_cast<intptr_t>(&show_connect_fail),
                           reinterpret_cast<intptr_t>(activity));
}

// The notice that the link protocol keeps Bluetooth devices away: 1 when it opened.
bool link_notice(qn_activity* a) {
    if (get(SYS_DATA_ORLOLINK) != 1) return false;
    char16_t line[260] = {};
    text(kNotices, "bt_close_orlolink", line, 260);
    return qn_touch_dialog_show_text("notice", a, line, kNoticeMs, nullptr) != nullptr;
}

// ---- Result callbacks -----------------------------------------------------------------------

int32_t on_callback(void*, void*) {
    log("on_callback");
    post_refresh();
    return 0;
}

int32_t off_callback(void*, void*) {
    log("off_callback");
    post_refresh();
    return 0;
}

void close_scan_dialog(intptr_t) {
    qn_touch_dialog* d = nullptr;
    if (qn_touch_dialog_find("bt_scan", &d) == 1) qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
}

int32_t scan_callback(void* data, void*) {
    log("scan_callback");
    if (data) {
        // Dialogs close on the GUI thread.
        qn_gui_post_message_ex(QN_MSG_GUI_CALL, reinterpret_cast<intptr_t>(&close_scan_dialog), 0);
        post_refresh();
    }
    qn_message_thread_clear_callback(kRowScan);
    return 0;
}

int32_t connect_callback(void* activity, void*) {
    log("connect_callback");
    busy_clear(QN_BT_CONNECTING);
    if (!done(kSlotConnect)) post_connect_fail(activity);
    post_refresh();
    return 0;
}

int32_t disconnect_callback(void*, void*) {
    log("disconnect_callback");
    busy_clear(QN_BT_DISCONNECTING);
    post_refresh();
    return 0;
}

int32_t unpair_callback(void*, void*) {
    log("unpair_callback");
    busy_clear(QN_BT_UNPAIRING);
    post_refresh();
    return 0;
}

int32_t change_callback(void*, void*) {
    log("change_callback");
    // A running operation reloads the list when it ends; a reload now would drop its state.
    if (busy_all_empty()) post_refresh();
    return 0;
}

void connect(const bluetooth_device& device, void* activity) {
    qn_message_thread_set_callback(connect_callback, activity, nullptr, kRowConnect);
    system_if_bluetooth_connect(device.mac);
}

int32_t connect_after_disconnect_callback(void* activity, void*) {
    log("connect_after_disconnect_callback");
    connect(g_after_disconnect, activity);
    return 0;
}

int32_t pair_callback(void* activity, void* buffer) {
    log("pair_callback");
    qn_message_thread_clear_callback(kRowPair);
    const auto* row = static_cast<const bluetooth_device*>(buffer);
    if (!done(kSlotPair) || !row) {
        post_connect_fail(activity);
        busy_clear(QN_BT_CONNECTING);
        post_refresh();
        return 0;
    }
    bluetooth_device paired;
    if (!svc().find_paired || !svc().find_paired(row->mac, &paired)) {
        // Nothing to connect: without this the row would read "connecting" until the next run.
        busy_clear(QN_BT_CONNECTING);
        post_refresh();
        return 0;
    }
    bluetooth_device other;
    if (bluetooth_copy_same_profile(&paired, &other)) {
        g_after_disconnect = paired;
        qn_message_thread_set_callback(connect_after_disconnect_callback, activity, nullptr,
                                       kRowDisconnect);
        system_if_bluetooth_disconnect(other.mac);
        return 0;
    }
    connect(paired, activity);
    return 0;
}

// ---- Row actions ----------------------------------------------------------------------------

void start(int32_t which, const bluetooth_device& device) {
    busy_clear_all();
    busy_set(which, &device);
    post_refresh();
}

void disconnect_confirmed(void* data) {
    const auto* device = static_cast<const bluetooth_device*>(data);
    system_if_bluetooth_disconnect(device->mac);
    qn_message_thread_set_callback(disconnect_callback, nullptr, nullptr, kRowDisconnect);
    start(QN_BT_DISCONNECTING, *device);
}

void unpair_confirmed(void* data) {
    const auto* device = static_cast<const bluetooth_device*>(data);
    system_if_bluetooth_unpair(device->mac);
    start(QN_BT_UNPAIRING, *device);
}

bool is_key(const bluetooth_device& row, const char* key) {
    return std::strncmp(row.mac, key, sizeof row.mac) == 0;
}

int32_t tap_device(qn_activity* a, const bluetooth_device& row) {
    if (system_if_bluetooth_if_paired(row.mac) == 0) {
        if (link_notice(a)) return 1;
        g_pair_row = row;
        qn_message_thread_set_callback(pair_callback, a, &g_pair_row, kRowPair);
        system_if_bluetooth_pair(row.mac);
        start(QN_BT_CONNECTING, row);
        return 1;
    }
    if (bluetooth_list_contains(row.mac)) {
        g_confirmed = row;
        qn_disconnect_dialog_show(a, disconnect_confirmed, &g_confirmed);
        return 1;
    }
    bluetooth_device headphones;
    const bool has_headphones = bluetooth_copy_sink_device(&headphones) != 0;
    if (link_notice(a)) return 1;
    if (has_headphones) {
        system_if_bluetooth_disconnect(headphones.mac);
        qn_message_thread_set_callback(disconnect_callback, nullptr, nullptr, kRowDisconnect);
    }
    connect(row, a);
    start(QN_BT_CONNECTING, row);
    return 1;
}

}  // namespace

namespace qn_bt {

void busy_clear_all(void) {
    std::lock_guard<std::mutex> guard(g_busy_lock);
    for (bluetooth_device& d : g_busy) std::memset(&d, 0, sizeof d);
}

void busy_set(int32_t which, const bluetooth_device* device) {
    if (which < 0 || which > 2 || !device) return;
    std::lock_guard<std::mutex> guard(g_busy_lock);
    g_busy[which] = *device;
}

void busy_clear(int32_t which) {
    if (which < 0 || which > 2) return;
    std::lock_guard<std::mutex> guard(g_busy_lock);
    std::memset(&g_busy[which], 0, sizeof g_busy[which]);
}

bool busy_all_empty(void) {
    std::lock_guard<std::mutex> guard(g_busy_lock);
    for (const bluetooth_device& d : g_busy)
        if (d.mac[0]) return false;
    return true;
}

void register_list_callbacks(void) {
    qn_message_thread_set_callback(on_callback, nullptr, nullptr, kRowOn);
    qn_message_thread_set_callback(off_callback, nullptr, nullptr, kRowOff);
    qn_message_thread_set_callback(disconnect_callback, nullptr, nullptr, kRowDisconnect);
    qn_message_thread_set_callback(connect_callback, nullptr, nullptr, kRowConnect);
    qn_message_thread_set_callback(change_callback, nullptr, nullptr, kRowChange);
    qn_message_thread_set_callback(unpair_callback, nullptr, nullptr, kRowUnpair);
}

}  // namespace qn_bt

int32_t qn_bt_busy_record(int32_t which, bluetooth_device* out) {
    if (!out) return 0;
    std::memset(out, 0, sizeof *out);
    if (which < 0 || which > 2) return 0;
    std::lock_guard<std::mutex> guard(g_busy_lock);
    if (!g_busy[which].mac[0]) return 0;
    *out = g_busy[which];
    return 1;
}

int32_t qn_bt_listview_tap(qn_activity* a, int32_t n) {
    bluetooth_device row;
    if (!qn_bt_listview_row(n, &row)) return 1;
    // The radio is being switched: its slot's end reloads the list anyway.
    if (qn_message_thread_req_state(0, kSlotOn) == 1 || qn_message_thread_req_state(0, kSlotOff) == 1)
        return 1;
    if (is_key(row, "bt")) {
        sys_data_set(SYS_DATA_BLUETOOTH, get(SYS_DATA_BLUETOOTH) ? 0 : 1);
        post_refresh();
        qn_net_settings_refresh_item(a, "net_settings_tv_bt_attr");
        return 1;
    }
    if (is_key(row, "bt_name") || is_key(row, "bt_pair") || is_key(row, "bt_unpair")) return 1;
    if (is_key(row, "orlo_link")) {
        sys_data_set(SYS_DATA_ORLOLINK, get(SYS_DATA_ORLOLINK) ? 0 : 1);
        post_refresh();
        return 1;
    }
    if (is_key(row, "aptx")) {
        qn_bt_connect_type_dialog_show(a);
        post_refresh();
        return 1;
    }
    if (is_key(row, "bt_vol")) {
        qn_bt_vol_adjust_dialog_show(a);
        return 1;
    }
    if (is_key(row, "bt_scan")) {
        qn_listview* lv = nullptr;
        qn_activity_find_listview(a, kList, &lv);
        qn_bt_scan_dialog_open(a, qn_activity_view_zorder(a, kList), system_if_bt_cancel_scan);
        qn_message_thread_set_callback(scan_callback, lv, nullptr, kRowScan);
        system_if_scan_bluetooth();
        return 1;
    }
    return tap_device(a, row);
}

int32_t qn_bt_listview_long_press(qn_activity* a, int32_t n) {
    bluetooth_device row;
    if (!qn_bt_listview_row(n, &row)) return 1;
    for (const char* key : {"bt", "bt_name", "orlo_link", "aptx", "bt_vol", "bt_scan", "bt_pair", "bt_unpair"})
        if (is_key(row, key)) return 1;
    if (system_if_bluetooth_if_paired(row.mac) != 1) return 1;
    g_confirmed = row;
    qn_unpair_dialog_show(a, unpair_confirmed, &g_confirmed);
    return 1;
}
