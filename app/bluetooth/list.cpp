// The Bluetooth list "vg_listview_bt": the loader (setting rows, then the paired devices of the
// pair file and the found devices of the scan file that are not listed yet), the row template
// and the drawing of each row (switch pictures, device names, the busy and connected states, the
// codec text), its opening under a settings title bar and its reload.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "app/bluetooth/bluetooth_private.h"
#include "app/settings/settings.h"
#include "musicdb/media_record.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/device/device.h"
#include "quarn/graphics/graphics.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/layout/layout.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/rows.h"
#include "lists/listview/touch_listview.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"

namespace {

using namespace qn_bt;

constexpr const char* kPairFile = "..\\..\\data\\result\\bt_list.txt";
constexpr const char* kScanFile = "..\\..\\data\\result\\bt_scan.txt";
// Limit handed to the text helpers; the buffers in `bind_row` hold one unit more than this and
// start zeroed.
constexpr int32_t kTextChars = 260;
constexpr int32_t kNameIndent = 30;  // device names stand right of the head picture
constexpr int32_t kWideText = 350;
constexpr uint32_t kTitleMode = QN_TEXT_STATIC | QN_TEXT_LEFT | QN_TEXT_TOP;
constexpr uint32_t kStatusMode = QN_TEXT_STATIC | QN_TEXT_RIGHT | QN_TEXT_TOP;

// A setting row carries one of these words in its `mac` field instead of a device address. Each
// key that `build_rows` adds must be listed here too; otherwise the row is drawn as a device, with
// an empty name and a head picture.
constexpr const char* kSettingKeys[] = {"bt",     "bt_name", "orlo_link", "aptx",
                                        "bt_vol", "bt_scan", "bt_pair",   "bt_unpair"};
// On these rows both the title and the status get `kWideText` as their width; other rows pass 0.
constexpr const char* kWideRows[] = {"bt_scan", "bt_pair", "bt_unpair", "bt_vol"};
// The connect type's text, by stored value.
constexpr const char* kTypeTexts[] = {"ldac_audio", "ldac_connect", "ldac_auto", "zel_1200",
                                      "zel_900",    "zel_600",      "ldac_sbc",  "ldac_aptx"};

// These values index `kTemplate`, so both must keep the same order, and `kTemplates` stays last
// because it is the count.
enum : int32_t { kHead, kMore, kLine, kTitle, kStatus, kTemplates };
constexpr qn_settings_row_view kTemplate[kTemplates] = {
    {"imageview", "listview_bt_iv_head", 0},           {"imageview", "listview_bt_iv_more", 0},
    {"imageview", "listview_bt_iv_line", 0},           {"textview", "listview_bt_tv_title", kTitleMode},
    {"textview", "listview_bt_tv_status", kStatusMode},
};

// The rows of the last load, which taps and the drawing read (the loader runs on a list worker).
std::mutex g_rows_lock;
// Replaced as a whole by each load. Readers get copies through `qn_bt_listview_row`, so no
// reference into it survives a reload.
std::vector<bluetooth_device> g_rows;

// Compares up to the terminator, so "bt" does not match "bt_name", and the field size bounds the
// read when the field is full.
bool is_key(const bluetooth_device& row, const char* key) {
    return std::strncmp(row.mac, key, sizeof row.mac) == 0;
}

bool is_setting(const bluetooth_device& row) {
    return std::any_of(std::begin(kSettingKeys), std::end(kSettingKeys),
                       [&](const char* key) { return is_key(row, key); });
}

void add_setting(qn_list* rows, const char* key) {
    bluetooth_device r{};
    std::snprintf(r.mac, sizeof r.mac, "%s", key);
    qn_list_append(rows, &r);
}

// Tells whether the open page already has its own link view group, in which case the list leaves
// out its "orlo_link" row. A missing view, list, activity or layout counts as no, so the row is
// then added.
bool link_switch_on_page(qn_touch_listview* v) {
    qn_activity* a = v && v->listview ? v->listview->activity : nullptr;
    return a && a->layout &&
           qn_layout_find_view(a->layout, "net_settings_vg_orlolink", QN_LAYOUT_KIND_VIEWGROUP);
}

// The rows as a list of `bluetooth_device`, as the device files fill it.
std::vector<bluetooth_device> build_rows(qn_touch_listview* v) {
    // The deleter destroys the list on each way out of the function, which is why the records are
    // copied to `out` before returning.
    std::unique_ptr<qn_list, void (*)(qn_list*)> rows(
        qn_list_create(16, int32_t(sizeof(bluetooth_device)), 64), [](qn_list* l) { qn_list_destroy(l); });
    std::vector<bluetooth_device> out;
    if (!rows) return out;
    add_setting(rows.get(), "bt");
    // With Bluetooth off the list is the single "bt" row. With it on, the row numbers depend on
    // the link row and the pair file: with the link row and two paired devices, "bt_pair" is row
    // 6, the devices are 7 and 8, "bt_unpair" is 9 and found devices start at 10.
    if (get(SYS_DATA_BLUETOOTH) != 0) {
        add_setting(rows.get(), "bt_name");
        if (!link_switch_on_page(v)) add_setting(rows.get(), "orlo_link");
        for (const char* key : {"aptx", "bt_vol", "bt_scan", "bt_pair"}) add_setting(rows.get(), key);
        // Must run before the scan file is read: the second parser leaves out devices already in
        // the list, so a paired device that was also found appears once, under "bt_pair".
        bluetooth_parse_devices(kPairFile, rows.get());
        add_setting(rows.get(), "bt_unpair");
        bluetooth_parse_devices_unique(kScanFile, rows.get());
    }
    const int32_t count = qn_list_get_count(rows.get());
    for (int32_t i = 0; i < count; ++i)
        out.push_back(*static_cast<const bluetooth_device*>(qn_list_get(rows.get(), i)));
    return out;
}

// Rows for the page list and a copy for the taps and the drawing.
int32_t load(qn_touch_listview* v, qn_list** slot, int32_t, int32_t* total) {
    if (!v) return -1;
    std::vector<bluetooth_device> rows = build_rows(v);
    const int32_t count = qn_settings_fill_record_page(v, slot, rows.data(), int32_t(rows.size()),
                                                       int32_t(sizeof(bluetooth_device)), total);
    std::lock_guard<std::mutex> guard(g_rows_lock);
    g_rows = std::move(rows);
    return count;
}

// ---- Drawing --------------------------------------------------------------------------------

const qn_row_template* template_of(const qn_listview* lv, int32_t which) {
    return qn_settings_row_template(lv, kTemplate[which].name);
}

int32_t bind_visible(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect);

int32_t setup_rows(qn_touch_listview* view) {
    return qn_settings_setup_row_views(view, kTemplate, kTemplates, bind_visible);
}

// Picture index for the right-hand image: 1 for a switch that is on, 0 for one that is off, 2 for
// rows without a switch. Only the stored value 1 counts as on.
int32_t more_picture(const bluetooth_device& row) {
    if (is_key(row, "bt")) return get(SYS_DATA_BLUETOOTH) == 1 ? 1 : 0;
    if (is_key(row, "orlo_link")) return get(SYS_DATA_ORLOLINK) == 1 ? 1 : 0;
    return 2;
}

// A setting's key doubles as the key of its title in the text file; a device's name comes from its
// record as UTF-8.
void title_of(const bluetooth_device& row, char16_t* out, int32_t chars) {
    if (is_setting(row))
        text(kTexts, row.mac, out, chars);
    else
        qn_utf8_to_utf16(row.name, out, chars);
}

void bind_row(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, int32_t n) {
    bluetooth_device row;
    // The rows may have been reloaded with fewer entries since the count was read; a number now
    // out of range draws nothing.
    if (!qn_bt_listview_row(n, &row)) return;
    const int32_t row_top = n * lv->row_height;
    // Pictures take a position that includes the canvas origin, while the texts below take
    // `row_top` without it. With row height 60 and origin -20, row 3 has `row_top` 180 and `row_y`
    // 160.
    const int32_t row_y = canvas->origin_y + row_top;
    const bool setting = is_setting(row);
    if (!setting) qn_settings_draw_row_picture(canvas, template_of(lv, kHead), 0, row_y);
    qn_settings_draw_row_picture(canvas, template_of(lv, kMore), more_picture(row), row_y);
    qn_settings_draw_row_picture(canvas, template_of(lv, kLine), 0, row_y);
    const bool wide = std::any_of(std::begin(kWideRows), std::end(kWideRows),
                                  [&](const char* key) { return is_key(row, key); });
    char16_t title[kTextChars + 1] = {};
    title_of(row, title, kTextChars);
    const int32_t width = wide ? kWideText : 0;
    qn_settings_draw_row_text_at(layer, canvas, template_of(lv, kTitle), title, row_top, setting ? 0 : kNameIndent,
                                 width);
    char16_t status[kTextChars + 1] = {};
    qn_bt_listview_row_status(&row, status, kTextChars);
    qn_settings_draw_row_text_at(layer, canvas, template_of(lv, kStatus), status, row_top, 0, width);
}

int32_t bind_visible(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect) {
    return qn_settings_bind_visible_rows(layer, view, canvas, rect, qn_bt_listview_row_count(), bind_row);
}

// ---- Touches --------------------------------------------------------------------------------


int32_t on_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = nullptr;
    // `lv` is used only when a row was hit; a touch that hits none returns 1 without reading it.
    const int32_t row = qn_settings_touched_row(group, layer, qn_bt_listview_row_count(), &lv);
    return row >= 0 ? qn_bt_listview_tap(lv->activity, row) : 1;
}

int32_t on_long_press(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = nullptr;
    const int32_t row = qn_settings_touched_row(group, layer, qn_bt_listview_row_count(), &lv);
    return row >= 0 ? qn_bt_listview_long_press(lv->activity, row) : 1;
}

// Drops the device-event callbacks, numbered as the `kRow` values in taps.cpp. Those for connect
// (24) and pair (25) can hold the activity pointer, so they must not stay registered after the
// list is gone.
void destroyed(qn_listview*) {
    for (int32_t row : {21, 22, 24, 27, 29, 26, 25}) qn_message_thread_clear_callback(row);
    // The list view now on top binds again.
    qn_gui_post_message_ex(QN_MSG_LIST_REFRESH, 0, 0);
}

int32_t open_screen(qn_activity* activity, const char*) {
    qn_bt_listview_create(activity);
    return 1;
}

}  // namespace

namespace qn_bt {
void register_list_callbacks(void);
}

int32_t qn_bt_listview_row_count(void) {
    std::lock_guard<std::mutex> guard(g_rows_lock);
    return int32_t(g_rows.size());
}

// Checks the range and copies under one lock, so a reload cannot come between them. On a null
// `out` or a bad row number it returns 0 and leaves `out` untouched.
int32_t qn_bt_listview_row(int32_t row, bluetooth_device* out) {
    std::lock_guard<std::mutex> guard(g_rows_lock);
    if (!out || row < 0 || row >= int32_t(g_rows.size())) return 0;
    *out = g_rows[size_t(row)];
    return 1;
}

// The first match wins: the device's own name, then a running operation, then "connected", then
// the codec text. The output is emptied first, so a row with no status yields an empty string.
void qn_bt_listview_row_status(const bluetooth_device* row, char16_t* out, int32_t chars) {
    if (!out || chars <= 0) return;
    out[0] = 0;
    if (!row) return;
    if (is_key(*row, "bt_name")) {
        char name[19] = {};
        system_if_get_bt_name(name);
        char mac[32] = {};
        system_if_get_bt_mac(mac);
        char line[64];
        // Appends the last four address digits to the name: in a 17-character colon-separated
        // address they are at 12, 13, 15 and 16, with a colon at 14.
        std::snprintf(line, sizeof line, "%s(%c%c%c%c)", name, mac[12], mac[13], mac[15], mac[16]);
        qn_utf8_to_utf16(line, out, chars);
        return;
    }
    struct busy_text {
        int32_t which;
        const char* key;
    };
    // Checked before the connected list, so a device being disconnected shows that state even
    // while it still counts as connected.
    for (const busy_text& b : {busy_text{QN_BT_CONNECTING, "connectting"}, {QN_BT_UNPAIRING, "unpairing"},
                               {QN_BT_DISCONNECTING, "disconnectting"}}) {
        bluetooth_device busy;
        if (qn_bt_busy_record(b.which, &busy) && std::strncmp(busy.mac, row->mac, sizeof busy.mac) == 0) {
            text(kNotices, b.key, out, chars);
            return;
        }
    }
    if (bluetooth_list_contains(row->mac)) {
        text(kNotices, "connected", out, chars);
        return;
    }
    if (is_key(*row, "aptx")) {
        const int32_t type = get(SYS_DATA_BT_CONNECT_TYPE);
        // The stored value is range-checked before it indexes the table: 7 gives "ldac_aptx",
        // while 8 or -1 leaves the status empty.
        if (type >= 0 && type < int32_t(std::size(kTypeTexts))) text(kTexts, kTypeTexts[type], out, chars);
    }
}

void* qn_bt_listview_create(qn_activity* activity) {
    qn_log_debug("qn_bt_listview", "qn_bt_listview_create\n");
    if (!activity) return nullptr;
    // Only a list that really opened resets the busy records and registers the callbacks. The
    // records are global and outlive a list, so a leftover one would otherwise show an old
    // operation on a row.
    if (qn_settings_open_titled_list(activity, kList, u"bt", kTexts, "bt")) {
        qn_bt::busy_clear_all();
        qn_bt::register_list_callbacks();
    }
    return nullptr;
}

void qn_bt_listview_refresh(qn_activity* activity) { qn_settings_refresh_top_list(activity, kList); }

void qn_bluetooth_install(void) {
    qn_listview_fill_desc(kList, load, destroyed);
    qn_listview_fill_desc_rows(kList, setup_rows, bind_visible, on_click);
    qn_listview_fill_desc_long_press(kList, on_long_press);
    qn_settings_register_screen("bt", open_screen);
}
