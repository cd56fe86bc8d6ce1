// The small dialogs of the Bluetooth list: the connect type with its eight options, the
// disconnect and unpair confirmations, the scan notice that keeps the screen lit and cancels the
// scan once however it closes, the headphone volume and the exit question of the input screen.
// Every button shows the pressed look while touched and acts on a click.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "app/bluetooth/bluetooth_private.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/sysdata/system_lister.h"
#include "quarn/widgets/imageview.h"

namespace {

using namespace qn_bt;

// ---- Buttons -------------------------------------------------------------------------------

using action_fn = void (*)(qn_touch_dialog* dialog, qn_view* view);

// The action of each bound button, by view name. The table lives as long as the program; a
// name is bound to one action at a time.
struct button_row {
    char name[QN_VIEW_NAME_SIZE];
    action_fn action;
};
std::mutex g_buttons_lock;
button_row g_buttons[48];

action_fn action_of(const char* name) {
    std::lock_guard<std::mutex> guard(g_buttons_lock);
    for (const button_row& b : g_buttons)
        if (b.action && std::strcmp(b.name, name) == 0) return b.action;
    return nullptr;
}

void remember(const char* name, action_fn action) {
    std::lock_guard<std::mutex> guard(g_buttons_lock);
    button_row* free_row = nullptr;
    for (button_row& b : g_buttons) {
        if (b.action && std::strcmp(b.name, name) == 0) {
            b.action = action;
            return;
        }
        if (!b.action && !free_row) free_row = &b;
    }
    if (!free_row) return;
    std::snprintf(free_row->name, sizeof free_row->name, "%s", name);
    free_row->action = action;
}

int32_t on_button(qn_view* view, wmt_view* layer, wmt_event* event) {
    qn_touch_dialog* d = dialog_of(view);
    if (!d || !event) return 1;
    // Only the volume keys bind a long press: it acts like a click.
    const bool act = event->type == WMT_EV_GESTURE_LONG_PRESS || qn_touch_dialog_row_press(layer, view, event);
    if (act)
        if (action_fn a = action_of(view->name)) a(d, view);
    return 1;
}

qn_view* bind(qn_touch_dialog* d, const char* name, const char* kind, action_fn action,
              bool long_press = false) {
    qn_view* v = find(d->activity, name, kind);
    if (!v) return nullptr;
    v->user_data = d;
    remember(name, action);
    qn_view_handler h{};
    std::snprintf(h.name, sizeof h.name, "%s", name);
    h.handlers.down = h.handlers.up = h.handlers.move = h.handlers.click = on_button;
    if (long_press) h.handlers.long_press = on_button;
    qn_activity_bind_view(v, &h);
    return v;
}

void close_dialog(qn_touch_dialog* d, qn_view*) { qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE); }

qn_touch_dialog* open_named(const char* base, qn_activity* activity,
                            const qn_touch_dialog_callbacks* callbacks, int32_t above = -1) {
    if (!activity) return nullptr;
    if (above >= 0)
        return qn_touch_dialog_show_above(base, 0, activity, 0, callbacks, above);
    return qn_touch_dialog_show_ex(base, 0, activity, 0, callbacks);
}

// Opens a dialog unless one of its name is open (that one is answered as it is); `setup` binds
// the new one.
template <typename Setup>
qn_touch_dialog* open_once(const char* base, qn_activity* activity,
                           const qn_touch_dialog_callbacks* callbacks, Setup setup,
                           int32_t above = -1) {
    qn_touch_dialog* open = nullptr;
    if (qn_touch_dialog_find(base, &open) == 1) return open;
    qn_touch_dialog* d = open_named(base, activity, callbacks, above);
    if (d && d->activity && d->activity->layout) setup(d);
    return d;
}

// ---- Connect type ---------------------------------------------------------------------------

struct connect_option {
    const char* word;  // searched in the tapped group's name, in this table's order
    int32_t value;
};
// "vg_aptx" before the others: the first word found decides.
constexpr connect_option kWords[] = {
    {"vg_aptx", 7}, {"vg_zel_1200", 3}, {"vg_zel_900", 4}, {"vg_zel_600", 5},
    {"vg_sbc", 6},  {"vg_auto", 2},     {"vg_connect", 1}, {"vg_audio", 0},
};
constexpr const char* kOptionGroups[] = {
    "bt_connect_type_vg_audio",    "bt_connect_type_vg_connect", "bt_connect_type_vg_auto",
    "bt_connect_type_vg_zel_1200", "bt_connect_type_vg_zel_900", "bt_connect_type_vg_zel_600",
    "bt_connect_type_vg_sbc",      "bt_connect_type_vg_aptx"};
constexpr const char* kChecks[] = {
    "bt_connect_type_iv_audio_select",    "bt_connect_type_iv_connect_select",
    "bt_connect_type_iv_auto_select",     "bt_connect_type_iv_zel_1200_select",
    "bt_connect_type_iv_zel_900_select",  "bt_connect_type_iv_zel_600_select",
    "bt_connect_type_iv_sbc_select",      "bt_connect_type_iv_aptx_select"};

void show_checks(qn_touch_dialog* d, bool redraw) {
    const int32_t stored = get(SYS_DATA_BT_CONNECT_TYPE);
    for (int32_t value = 0; value < 8; ++value) {
        auto* iv = reinterpret_cast<qn_imageview*>(
            find(d->activity, kChecks[value], QN_LAYOUT_KIND_IMAGEVIEW));
        if (!iv) continue;
        iv->set_focus(iv, value == stored ? 1 : 0);
        if (redraw && d->scene_view) qn_view_invalidate(d->scene_view, &iv->base);
    }
}

void on_option(qn_touch_dialog* d, qn_view* view) {
    for (const connect_option& o : kWords) {
        if (!std::strstr(view->name, o.word)) continue;
        sys_data_set(SYS_DATA_BT_CONNECT_TYPE, o.value);
        show_checks(d, true);
        qn_bt_listview_refresh(d->activity);
        return;
    }
}

// ---- Confirmations --------------------------------------------------------------------------

struct confirmation {
    void (*action)(void* data);
    void* data;
};

void run_confirmed(qn_touch_dialog* d, qn_view*) {
    auto* c = reinterpret_cast<confirmation*>(d->user);
    if (c && c->action) c->action(c->data);
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
}

void free_confirmation(qn_touch_dialog* d, void*) {
    delete reinterpret_cast<confirmation*>(d->user);
    d->user = 0;
}

qn_touch_dialog* confirm(const char* base, qn_activity* activity, void (*action)(void*),
                         void* data) {
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_close = free_confirmation;
    return open_once(base, activity, &callbacks, [&](qn_touch_dialog* d) {
        d->user = reinterpret_cast<intptr_t>(new confirmation{action, data});
        const std::string b = base;
        bind(d, (b + "_tv_yes").c_str(), QN_LAYOUT_KIND_TEXTVIEW, run_confirmed);
        bind(d, (b + "_tv_no").c_str(), QN_LAYOUT_KIND_TEXTVIEW, close_dialog);
    });
}

// ---- Scan -----------------------------------------------------------------------------------

// The open scan dialog's cancel action and the backlight-off switch it found. Closing happens on
// the GUI thread, the scan result's close request on the system message thread.
std::mutex g_scan_lock;
int32_t (*g_scan_cancel)(void) = nullptr;
int32_t g_saved_backlight = 0;

void scan_closed(qn_touch_dialog*, void*) {
    int32_t (*cancel)(void) = nullptr;
    int32_t saved = 0;
    {
        std::lock_guard<std::mutex> guard(g_scan_lock);
        cancel = g_scan_cancel;
        g_scan_cancel = nullptr;
        saved = g_saved_backlight;
    }
    if (cancel) cancel();
    system_lister_set(SYSTEM_LISTER_BACKLIGHT_ON, saved);
}

// ---- Volume ---------------------------------------------------------------------------------

void volume_up(qn_touch_dialog*, qn_view*) { bluetooth_sink_send_key("volumeup"); }
void volume_down(qn_touch_dialog*, qn_view*) { bluetooth_sink_send_key("volumedown"); }

}  // namespace

qn_touch_dialog* qn_bt_connect_type_dialog_show(qn_activity* activity) {
    return open_once("bt_connect_type", activity, nullptr, [](qn_touch_dialog* d) {
        show_checks(d, false);
        for (const char* group : kOptionGroups) bind(d, group, QN_LAYOUT_KIND_VIEWGROUP, on_option);
        bind(d, "bt_connect_type_vg_back", QN_LAYOUT_KIND_VIEWGROUP, close_dialog);
    });
}

qn_touch_dialog* qn_disconnect_dialog_show(qn_activity* activity, void (*action)(void*), void* data) {
    return confirm("disconnect", activity, action, data);
}

qn_touch_dialog* qn_unpair_dialog_show(qn_activity* activity, void (*action)(void*), void* data) {
    return confirm("unpair", activity, action, data);
}

qn_touch_dialog* qn_bt_scan_dialog_open(qn_activity* activity, int32_t zorder, int32_t (*cancel)(void)) {
    qn_touch_dialog* open = nullptr;
    if (qn_touch_dialog_find("bt_scan", &open) == 1) return open;
    int32_t backlight = 0;
    system_lister_get(SYSTEM_LISTER_BACKLIGHT_ON, &backlight);
    {
        std::lock_guard<std::mutex> guard(g_scan_lock);
        g_scan_cancel = cancel;
        g_saved_backlight = backlight;
    }
    // The screen stays lit while the scan runs.
    system_lister_set(SYSTEM_LISTER_BACKLIGHT_ON, 0);
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_close = scan_closed;
    qn_touch_dialog* d = open_named("bt_scan", activity, &callbacks, zorder);
    if (!d) {
        // Nothing to cancel yet: only the switch goes back.
        qn_bt_scan_dialog_forget();
        system_lister_set(SYSTEM_LISTER_BACKLIGHT_ON, backlight);
        return nullptr;
    }
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN);
    if (d->activity && d->activity->layout) bind(d, "bt_scan_tv_no", QN_LAYOUT_KIND_TEXTVIEW, close_dialog);
    return d;
}

void qn_bt_scan_dialog_forget(void) {
    std::lock_guard<std::mutex> guard(g_scan_lock);
    g_scan_cancel = nullptr;
}

qn_touch_dialog* qn_bt_vol_adjust_dialog_show(qn_activity* activity) {
    return open_once("bt_vol_adjust", activity, nullptr, [](qn_touch_dialog* d) {
        bind(d, "bt_vol_vg_add", QN_LAYOUT_KIND_VIEWGROUP, volume_up, true);
        bind(d, "bt_vol_vg_reduce", QN_LAYOUT_KIND_VIEWGROUP, volume_down, true);
        bind(d, "bt_vol_vg_back", QN_LAYOUT_KIND_VIEWGROUP, close_dialog);
    });
}

qn_touch_dialog* qn_bt_exit_dialog_show(qn_activity* activity, int32_t zorder) {
    return open_once(
        "bt_exit", activity, nullptr,
        [](qn_touch_dialog* d) {
            bind(d, "bt_exit_tv_yes", QN_LAYOUT_KIND_TEXTVIEW,
                 [](qn_touch_dialog* dialog, qn_view*) {
                     qn_bt::input_exit_confirmed(dialog);
                     qn_touch_dialog_control(dialog, QN_DIALOG_CTRL_CLOSE);
                 });
            bind(d, "bt_exit_tv_no", QN_LAYOUT_KIND_TEXTVIEW, close_dialog);
        },
        zorder);
}
