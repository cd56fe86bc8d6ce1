// What the dialogs and pages of the update flow share: the request thread and device behind one
// replaceable table, the menu switch, notices, dialogs with bound buttons and the spinners.
#include <cstdio>

#include "app/update/update_private.h"
#include "online/msg/msg.h"
#include "online/ota/ota.h"
#include "quarn/device/device.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/system_lister.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/imageview.h"

namespace {

// Gives the update flow one way to reach the request thread and the device, and one way to open
// and wire dialogs. Calls go through the table g, which starts as kReal and is read through
// services(); a replacement table changes g for every later call. open_dialog shows a dialog, then
// stores it in user_data of each button view it finds, which is how a touch function gets back to
// its dialog. button_press turns raw events into highlight and click for the pages' buttons, and
// animate advances a spinner one picture per call.
constexpr qn_update_services kReal = {
    .post = qn_http_msg_post,
    .version = qn_http_msg_get_version,
    .description = [] { return qn_http_msg_get_list(3); },
    .eula_flag = qn_http_msg_get_eula_flag,
    .download_done = qn_http_msg_get_download_done,
    .download_total = qn_http_msg_get_download_total,
    .abort_transfer = [] { ota_set_option(OTA_OPTION_ABORT); },
    .wifi_connected = system_if_wifi_connect_status,
};
qn_update_services g = kReal;

// A null function leaves the slot as it was, so no entry that kReal fills can become null through
// a partial table.
template <typename F>
void take(F* slot, F given) {
    if (given) *slot = given;
}

constexpr int32_t kBatteryLevel = 14;
constexpr int32_t kCharger = 11;
constexpr int32_t kBatteryFloor = 30;

}  // namespace

void qn_update_set_services(const qn_update_services* s) {
    // Starting again from kReal keeps successive calls from adding up: a table with only post set
    // leaves the other seven entries real, even if an earlier table had replaced them. Null
    // restores them all.
    g = kReal;
    if (!s) return;
    take(&g.post, s->post);
    take(&g.version, s->version);
    take(&g.description, s->description);
    take(&g.eula_flag, s->eula_flag);
    take(&g.download_done, s->download_done);
    take(&g.download_total, s->download_total);
    take(&g.abort_transfer, s->abort_transfer);
    take(&g.wifi_connected, s->wifi_connected);
}

bool qn_upgrade_battery_ok(void) {
    // Both values start at 0, so a reading that leaves its output untouched counts as an empty
    // battery without charger. A level of 30 passes alone; 29 passes only with a charger.
    int32_t level = 0, charger = 0;
    system_lister_get(kBatteryLevel, &level);
    system_lister_get(kCharger, &charger);
    return level >= kBatteryFloor || charger != 0;
}

void qn_upgrade_size_text(double megabytes, char16_t* out) {
    if (!out) return;
    char text[40];
    // 12.34 gives "12.3MB". A negative size returns without writing, so the caller must have
    // initialised its buffer, as download_tick does.
    if (megabytes > -0.000001 && megabytes < 0.000001)
        std::snprintf(text, sizeof text, "0.0MB");
    else if (megabytes > 0)
        std::snprintf(text, sizeof text, "%3.1fMB", megabytes);
    else
        return;
    qn_utf8_to_utf16(text, out, 32);
}

namespace qn_update {

const qn_update_services& services() { return g; }

void pull_menus(qn_activity* activity, int32_t enabled) {
    if (activity) activity->pull.enabled = enabled;
}

void notice(qn_activity* activity, const char* name, int32_t ms) {
    qn_touch_dialog_show(name, activity, ms, nullptr);
}

press button_press(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!view || !event) return {false, 0};
    switch (event->type) {
    case WMT_EV_ACTION_DOWN: {
        qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
        // A press during a running scroll gets no highlight and answers 0.
        if (a && a->scene && !wmt_scene_scroll_finished(a->scene)) return {false, 0};
        view->highlight = 1;
        if (layer) qn_view_invalidate(layer, view);
        return {false, 1};
    }
    case WMT_EV_ACTION_UP:
    case WMT_EV_ACTION_MOVE:
        // The redraw is asked for only when a highlight was set, so a long drag does not
        // invalidate the view on each move.
        if (view->highlight) {
            view->highlight = 0;
            if (layer) qn_view_invalidate(layer, view);
        }
        return {false, event->type == WMT_EV_ACTION_UP ? 1 : 0};
    case WMT_EV_GESTURE_CLICK:
        return {true, 1};
    default:
        return {false, 1};
    }
}

qn_view* find(qn_touch_dialog* d, const char* name, const char* kind) {
    qn_activity* a = d ? d->activity : nullptr;
    // The search covers the activity's whole layout, not just this dialog's part of it.
    return a && a->layout ? qn_layout_find_view(a->layout, name, kind) : nullptr;
}

qn_touch_dialog* open_dialog(const char* name, qn_activity* activity, bool hold,
                             const button* buttons, int32_t count,
                             const qn_touch_dialog_callbacks* extra) {
    qn_touch_dialog_callbacks callbacks = extra ? *extra : qn_touch_dialog_callbacks{};
    qn_touch_dialog* d = qn_touch_dialog_show_ex(name, 0, activity, 0, &callbacks);
    if (!d) return nullptr;
    if (hold) qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN, 1);
    for (int32_t i = 0; i < count; ++i) {
        qn_view* v = find(d, buttons[i].view, QN_LAYOUT_KIND_TEXTVIEW);
        // A button may be a text view or a whole group, as in the upgrade choice; a name found as
        // neither is skipped and the dialog still opens.
        if (!v) v = find(d, buttons[i].view, QN_LAYOUT_KIND_VIEWGROUP);
        if (!v) continue;
        qn_view_set_user_data(v, d);
        qn_view_set_on_touch(v, buttons[i].touch);
    }
    return d;
}

void animate(qn_touch_dialog* d, const char* image, int32_t* frame) {
    auto* iv = reinterpret_cast<qn_imageview*>(find(d, image, QN_LAYOUT_KIND_IMAGEVIEW));
    if (!iv) return;
    int32_t count = 0;
    while (count < QN_IMAGEVIEW_PICTURES && iv->pictures[count]) ++count;
    if (count == 0) return;
    // The index belongs to the caller and may come from a longer set. With three pictures the
    // calls show 0, 1, 2, 0; an index of 5 restarts at 0.
    if (*frame < 0 || *frame >= count) *frame = 0;
    iv->select(iv, *frame);
    *frame = (*frame + 1) % count;
    if (d->scene_view) qn_view_invalidate(d->scene_view, &iv->base);
}

void close(qn_touch_dialog* d) {
    if (d) qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
}

}  // namespace qn_update
