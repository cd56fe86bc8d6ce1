// The Wi-Fi list "vg_listview_wifi": the loader (setting rows, the saved networks a scan named
// and the other networks found, merged by name), the row template and the drawing of each row
// (signal bars, switch picture, names, the busy and connected states), its opening under a
// settings title bar, its reload, and what its destruction takes down with it.
#include "quarn/system/list.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "app/network/network.h"
#include "app/settings/settings.h"
#include "app/wifi/wifi.h"
#include "app/wifi/wifi_files.h"
#include "app/wifi/wifi_private.h"
#include "musicdb/media_record.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/graphics/graphics.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guiservices/pending_ops.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "lists/listview/descriptors.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/rows.h"
#include "lists/listview/touch_listview.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"

namespace {

using namespace qn_wifi;

constexpr const char* kSavedFile = "..\\..\\data\\result\\wifi_network.txt";
constexpr const char* kScanFile = "..\\..\\data\\result\\wifi_result.txt";
constexpr int32_t kTextChars = 260;
constexpr int32_t kNameIndent = 30;  // network names stand right of the signal bars
constexpr int32_t kWideText = 350;
constexpr uint32_t kTitleMode = QN_TEXT_STATIC | QN_TEXT_LEFT | QN_TEXT_TOP;
constexpr uint32_t kStatusMode = QN_TEXT_STATIC | QN_TEXT_RIGHT | QN_TEXT_TOP;

// A setting row is a qn_wifi_network whose bssid holds one of these keys. A key added to
// build_rows belongs here too, or is_setting takes the row for a network and bind_row gives it
// signal bars and its blank ssid as title.
constexpr const char* kSettingKeys[] = {"wifi",    "info",      "manual_ssid", "wifi_scan",
                                        "dns_set", "wifi_pair", "wifi_unpair"};
constexpr const char* kWideRows[] = {"manual_ssid", "wifi_scan", "wifi_pair", "dns_set"};

enum : int32_t { kHead, kMore, kLine, kTitle, kStatus, kTemplates };
constexpr qn_settings_row_view kTemplate[kTemplates] = {
    {"imageview", "listview_wifi_iv_head", 0},
    {"imageview", "listview_wifi_iv_more", 0},
    {"imageview", "listview_wifi_iv_line", 0},
    {"textview", "listview_wifi_tv_title", kTitleMode},
    {"textview", "listview_wifi_tv_status", kStatusMode},
};

// The rows of the last load, which taps and the drawing read (the loader runs on a list worker).
std::mutex g_rows_lock;
std::vector<qn_wifi_network> g_rows;

// The key goes into bssid and the rest of the record stays zero, so a setting row has an empty
// ssid and a signal and id of 0.
void add_setting(qn_list* rows, const char* key) {
    qn_wifi_network r{};
    std::snprintf(r.bssid, sizeof r.bssid, "%s", key);
    qn_list_append(rows, &r);
}

// The order here is the order on screen: the switch, five setting rows ending with the heading
// "wifi_pair", the saved networks, the heading "wifi_unpair", then the scan's networks. If two
// saved networks are added, they stand at rows 6 and 7 and "wifi_unpair" at row 8. With Wi-Fi off
// the switch is the only row.
std::vector<qn_wifi_network> build_rows() {
    std::unique_ptr<qn_list, void (*)(qn_list*)> rows(
        qn_list_create(16, int32_t(sizeof(qn_wifi_network)), 64),
        [](qn_list* l) { qn_list_destroy(l); });
    std::vector<qn_wifi_network> out;
    if (!rows) return out;
    add_setting(rows.get(), "wifi");
    if (get(SYS_DATA_WIFI) == 0) {
        // With Wi-Fi off no network row is left to show a busy state, and a record left filled
        // would keep busy_all_empty false and so hold back the periodic scan.
        busy_clear_all();
    } else {
        for (const char* key : {"info", "manual_ssid", "wifi_scan", "dns_set", "wifi_pair"})
            add_setting(rows.get(), key);
        // The saved networks go in before the scan file is read into the same list, so the second
        // parser can find a name that is already there.
        wifi_parse_network_list(kSavedFile, rows.get());
        add_setting(rows.get(), "wifi_unpair");
        wifi_parse_scan_list(kScanFile, rows.get());
    }
    const int32_t count = qn_list_get_count(rows.get());
    for (int32_t i = 0; i < count; ++i)
        out.push_back(*static_cast<const qn_wifi_network*>(qn_list_get(rows.get(), i)));
    return out;
}

// Rows for the page list and a copy for the taps and the drawing.
int32_t load(qn_touch_listview* v, qn_list** slot, int32_t, int32_t* total) {
    if (!v) return -1;
    std::vector<qn_wifi_network> rows = build_rows();
    const int32_t count = qn_settings_fill_record_page(v, slot, rows.data(), int32_t(rows.size()),
                                                       int32_t(sizeof(qn_wifi_network)), total);
    // The page has been filled from rows by now; the move below empties rows, so it must stay
    // last. Under the lock, readers see either the whole old set or the whole new one.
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

void bind_row(qn_listview* lv, wmt_view* layer, qn_canvas* canvas, int32_t n) {
    qn_wifi_network row;
    // A reload on the worker can shorten the list between the count taken in bind_visible and this
    // call; the row is then left undrawn.
    if (!qn_wifi_listview_row(n, &row)) return;
    // Texts are placed by row_top, within the list, while pictures take canvas rows and so add
    // origin_y. With a row height of 60 and an origin_y of -100, row 3 has row_top 180 and row_y
    // 80.
    const int32_t row_top = n * lv->row_height;
    const int32_t row_y = canvas->origin_y + row_top;
    const bool setting = is_setting(row);
    if (!setting)
        qn_settings_draw_row_picture(canvas, template_of(lv, kHead),
                                     system_if_wifi_signal_level(row.signal), row_y);
    // Picture index: on the switch row 1 when Wi-Fi is on and 0 when it is off, on the other rows
    // 2.
    const int32_t more = is_key(row, "wifi") ? (get(SYS_DATA_WIFI) ? 1 : 0) : 2;
    qn_settings_draw_row_picture(canvas, template_of(lv, kMore), more, row_y);
    qn_settings_draw_row_picture(canvas, template_of(lv, kLine), 0, row_y);
    const bool wide = std::any_of(std::begin(kWideRows), std::end(kWideRows),
                                  [&](const char* key) { return is_key(row, key); });
    char16_t title[kTextChars + 1] = {};
    // A setting's bssid is the key of its title in kTexts; a network's title is its ssid,
    // converted from UTF-8.
    if (setting)
        text(kTexts, row.bssid, title, kTextChars);
    else
        qn_utf8_to_utf16(row.ssid, title, kTextChars);
    const int32_t width = wide ? kWideText : 0;
    qn_settings_draw_row_text_at(layer, canvas, template_of(lv, kTitle), title, row_top,
                                 setting ? 0 : kNameIndent, width);
    char16_t status[kTextChars + 1] = {};
    qn_wifi_listview_row_status(&row, status, kTextChars);
    qn_settings_draw_row_text_at(layer, canvas, template_of(lv, kStatus), status, row_top, 0,
                                 width);
}

int32_t bind_visible(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect) {
    return qn_settings_bind_visible_rows(layer, view, canvas, rect, qn_wifi_listview_row_count(),
                                         bind_row);
}

// ---- Touches --------------------------------------------------------------------------------

int32_t on_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = nullptr;
    const int32_t row = qn_settings_touched_row(group, layer, qn_wifi_listview_row_count(), &lv);
    return row >= 0 ? qn_wifi_listview_tap(lv->activity, row) : 1;
}

int32_t on_long_press(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = nullptr;
    const int32_t row = qn_settings_touched_row(group, layer, qn_wifi_listview_row_count(), &lv);
    return row >= 0 ? qn_wifi_listview_long_press(lv->activity, row) : 1;
}

// The list goes: its timer, its result callbacks and the entry screens it may have opened.
void destroyed(qn_listview* lv) {
    // The timer holds the list view as its argument, so it is killed before that view goes away;
    // the connect callbacks cleared next hold the activity.
    if (qn_timer_exists(QN_WIFI_SCAN_TIMER)) qn_timer_kill(QN_WIFI_SCAN_TIMER);
    clear_callbacks();
    qn_activity* a = lv ? lv->activity : nullptr;
    for (const char* screen :
         {"vg_keyboard_orlo", kPasswordScreen, "vg_manual_ssid_orlo", "vg_dns_set_orlo"})
        if (a && qn_activity_find_view(a, screen)) qn_activity_close_view(a, screen);
    // The list view now on top binds again.
    qn_gui_post_message_ex(QN_MSG_LIST_REFRESH, 0, 0);
}

void on_scan_timer(intptr_t, void* listview) {
    qn_wifi_periodic_scan(static_cast<qn_listview*>(listview));
}

int32_t open_screen(qn_activity* activity, const char*) {
    qn_wifi_listview_create(activity);
    return 1;
}

}  // namespace

namespace qn_wifi {

int32_t get(uint32_t item) { return int32_t(sys_data_get(item)); }

// Gives the found text or an empty string: the buffer is emptied before the lookup and again when
// the lookup answers non-zero. A null buffer or a size of 0 or less is left alone.
void text(const char* file, const char* key, char16_t* out, int32_t chars) {
    if (!out || chars <= 0) return;
    out[0] = 0;
    if (qn_get_text_from_ini(file, key, out, chars) != 0) out[0] = 0;
}

// Compares up to the terminator, so the key must match in full: "wifi" does not match a row
// "wifi_scan".
bool is_key(const qn_wifi_network& row, const char* key) {
    return std::strncmp(row.bssid, key, sizeof row.bssid) == 0;
}

bool is_setting(const qn_wifi_network& row) {
    return std::any_of(std::begin(kSettingKeys), std::end(kSettingKeys),
                       [&](const char* key) { return is_key(row, key); });
}

bool password_shown(qn_activity* a) {
    return a && a->layout &&
           qn_layout_find_view(a->layout, kPasswordScreen, QN_LAYOUT_KIND_VIEWGROUP);
}

// Only posts a message, so the result callbacks can call it from the system message thread without
// touching a view.
void post_refresh(void) { qn_gui_post_message_ex(QN_MSG_LIST_REFRESH, 2, 0); }

}  // namespace qn_wifi

int32_t qn_wifi_listview_row_count(void) {
    std::lock_guard<std::mutex> guard(g_rows_lock);
    return int32_t(g_rows.size());
}

// Copies the row out under the lock, so the caller's record stays valid after a reload has
// replaced g_rows. Answers 0 and leaves out untouched when the index is out of range.
int32_t qn_wifi_listview_row(int32_t row, qn_wifi_network* out) {
    std::lock_guard<std::mutex> guard(g_rows_lock);
    if (!out || row < 0 || row >= int32_t(g_rows.size())) return 0;
    *out = g_rows[size_t(row)];
    return 1;
}

// Opens the list first, since the timer takes its view as argument; without a list neither
// callbacks nor timer are set. The function destroyed takes both down again. The answer is 0 on
// success and failure alike.
int32_t qn_wifi_listview_create(qn_activity* activity) {
    qn_log_debug("qn_wifi_listview", "qn_wifi_listview_create\n");
    if (!activity) return 0;
    qn_listview* lv = qn_settings_open_titled_list(activity, kList, u"wifi", kTexts, "wifi");
    if (!lv) return 0;
    register_callbacks(activity);
    qn_timer_set(QN_WIFI_SCAN_TIMER, QN_WIFI_SCAN_PERIOD_MS, on_scan_timer, lv);
    return 0;
}

void qn_wifi_listview_refresh(qn_activity* activity) {
    qn_settings_refresh_top_list(activity, kList);
}

// Links the loader, drawing and gesture functions to the name kList; the list code reaches them
// through this registration, so it has to come before the list is opened.
void qn_wifi_install(void) {
    qn_listview_fill_desc(kList, load, destroyed);
    qn_listview_fill_desc_rows(kList, setup_rows, bind_visible, on_click);
    qn_listview_fill_desc_long_press(kList, on_long_press);
    qn_settings_register_screen("wifi", open_screen);
}
