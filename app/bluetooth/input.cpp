// The Bluetooth-input screen: the full-screen mode in which the player plays what a phone sends.
// It shows the codec and the sample rate (read again every 250 ms), turns the previous, next and
// play keys into commands for the phone, keeps Wi-Fi off while it is shown, and gives everything
// back (Wi-Fi, the receiver mode, the pull menus) when it closes.
//
// The play key remembers what it sent last, since the phone's reported state may lag behind:
//   memory 0 (the phone's state changed): "playing" -> pause (-1), otherwise -> play (1)
//   memory 1 -> pause (-1), memory -1 -> play (1)
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "app/bluetooth/bluetooth_private.h"
#include "app/topbar/topbar.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/pending_ops.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/input/input.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

// One per open screen: qn_bt_input_create allocates it, the root view's user_data and the timer
// point to it, and qn_bt_input_destroy frees it after stopping the timer.
struct qn_bt_input {
    qn_activity* activity;
    wmt_view* view;
    qn_screen_desc screen;  // layout path and root handler record
    qn_topbar* topbar;
    // Skipping a track also sets it to 1, as if "play" had just been sent.
    int32_t memory;          // the play-toggle memory
    char last_seen[32];      // the phone's state when the play key last looked
    qn_textview* type_view;  // "bt_input_tv_type"
    qn_textview* rate_view;  // "bt_input_tv_sample_rate"
    // Starting at -1 makes the first refresh with a real codec differ, so the text is drawn even
    // when the rate is already 44100.
    int32_t codec;           // shown codec, -1 before the first
    int32_t rate;            // shown rate in Hz
    // Outlives a single broadcast: the refresh reads it on every tick to keep the receiver's
    // status in step.
    char reported[64];       // "connected" or "playing", as the broadcasts report
};

namespace {

using namespace qn_bt;

constexpr const char* kFile = "orlo_bt_input.view";
constexpr const char* kRoot = "vg_bt_input_orlo";
constexpr const char* kTag = "qn_bt_input_create";
constexpr uint32_t kRefreshMs = 250;
constexpr int32_t kWifiOnSlot = 0;

enum : int32_t { kKeyUp = 2 };

// 0 and unknown numbers read as SBC.
const char* codec_name(int32_t codec) {
    switch (codec) {
    case 1: return "APTX";
    case 2: return "LDAC";
    case 3: return "ZEL";
    case 4: return "AAC";
    default: return "SBC";
    }
}

// Image index: LDAC 1, ZEL 2, and 0 shared by all the others.
int32_t icon_of(int32_t codec) { return codec == 2 ? 1 : codec == 3 ? 2 : 0; }

// Handlers may run for a child view, so this climbs the parents to the root group, whose user_data
// load_layout sets. Null outside this screen.
qn_bt_input* record_of(qn_view* view) {
    for (qn_view* v = view; v; v = v->parent)
        if (std::strcmp(v->name, kRoot) == 0) return static_cast<qn_bt_input*>(v->user_data);
    return nullptr;
}

void redraw(qn_bt_input* s, qn_view* view) {
    if (s->view && view) qn_view_invalidate(s->view, qn_view_mark_dirty(view));
}

// The rate is cut to one decimal, which is left out when zero: 44100 gives 44 and 100 / 100 = 1,
// "44.1KHz"; 48000 gives "48KHz".
void show(qn_bt_input* s) {
    char line[64];
    const int32_t decimal = (s->rate % 1000) / 100;
    if (decimal != 0)
        std::snprintf(line, sizeof line, "%s %d.%dKHz", codec_name(s->codec), s->rate / 1000, decimal);
    else
        std::snprintf(line, sizeof line, "%s %dKHz", codec_name(s->codec), s->rate / 1000);
    char16_t wide[64] = {};
    qn_utf8_to_utf16(line, wide, 64);
    if (s->rate_view) {
        s->rate_view->set_text(s->rate_view, wide);
        redraw(s, &s->rate_view->base);
    }
    if (auto* icon = reinterpret_cast<qn_imageview*>(
            find(s->activity, "bt_input_iv_icon", QN_LAYOUT_KIND_IMAGEVIEW))) {
        icon->select(icon, icon_of(s->codec));
        redraw(s, &icon->base);
    }
}

// Makes sure the receiver reports `status`.
void receiver_status(const char* status) {
    char now[64] = {};
    // Reads first, so the refresh can call this every 250 ms and set the status only when it
    // differs.
    bt_sink_get_status(now);
    if (std::strcmp(now, status) != 0) bt_sink_set_status(status);
}

// Codes other than 2 and 3 leave the last reported state as it is.
void on_broadcast(qn_view* group, wmt_view*, int32_t, int32_t code, const char16_t*) {
    qn_bt_input* s = record_of(group);
    qn_log_debug(kTag, "type =%d\n", code);
    if (!s) return;
    if (code == 3) std::snprintf(s->reported, sizeof s->reported, "%s", "playing");
    if (code == 2) std::snprintf(s->reported, sizeof s->reported, "%s", "connected");
}

void send(const char* key) { bluetooth_source_send_key(key); }

// Example: the phone is "connected" and last_seen is empty, so memory becomes 0, "play" is sent
// and memory is 1. If the next press still finds "connected", it sends "pause" (memory -1). If it
// finds "playing", memory drops to 0 first and the phone's own state decides, again "pause".
void play_key(qn_bt_input* s) {
    bluetooth_device phone;
    if (!bluetooth_copy_source_device(&phone)) return;
    if (std::strncmp(phone.state, s->last_seen, sizeof s->last_seen) != 0) s->memory = 0;
    if (s->memory == 0) {
        if (std::strcmp(phone.state, "playing") == 0) {
            send("pause");
            s->memory = -1;
            std::snprintf(s->last_seen, sizeof s->last_seen, "%s", "playing");
        } else {
            send("play");
            s->memory = 1;
            // Only "connected" and "playing" are ever stored. Another non-empty state therefore
            // still differs at the next press, which starts from memory 0 and sends "play" again.
            if (std::strcmp(phone.state, "connected") == 0)
                std::snprintf(s->last_seen, sizeof s->last_seen, "%s", "connected");
        }
        return;
    }
    send(s->memory == 1 ? "pause" : "play");
    // Memory is 1 or -1 here, so the sign change alone alternates the two commands.
    s->memory = -s->memory;
}

int32_t on_key(qn_view* view, const qn_key_event* event) {
    qn_bt_input* s = record_of(view);
    // Acts on release only, so one press sends one command; 0 is answered for whatever is not
    // handled.
    if (!s || !event || event->code != kKeyUp) return 0;
    const bool flipped = svc().display_flipped && svc().display_flipped();
    switch (uint32_t(event->key)) {
    case QN_KEY_PREV:
    case QN_KEY_REMOTE_PREV:
        // A flipped display swaps the two skip directions; the play key is unaffected.
        send(flipped ? "forward" : "backward");
        // The next play press sends "pause", unless the phone's state has changed from last_seen,
        // which resets the memory.
        s->memory = 1;
        return 1;
    case QN_KEY_NEXT:
    case QN_KEY_REMOTE_NEXT:
        send(flipped ? "backward" : "forward");
        s->memory = 1;
        return 1;
    case QN_KEY_PLAY:
    case QN_KEY_REMOTE_PLAY:
        play_key(s);
        return 1;
    default:
        return 0;
    }
}

// The question is asked only while a phone is there to be disconnected; otherwise the screen
// closes at once.
int32_t on_back(qn_view*, wmt_view* layer, wmt_event*) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a) return 1;
    bluetooth_device phone;
    if (bluetooth_copy_source_device(&phone))
        qn_bt_exit_dialog_show(a, qn_activity_view_zorder(a, kRoot));
    else
        qn_activity_schedule_close(a, kRoot);
    return 1;
}

void on_timer(intptr_t, void* user) { qn_bt_input_refresh(static_cast<qn_bt_input*>(user)); }

void destroy_live(void* instance) { qn_bt_input_destroy(instance); }

// On false the caller still owns the record and deletes it.
bool load_layout(qn_bt_input* s) {
    qn_activity* a = s->activity;
    if (!sys_data_layout_path(s->screen.path, kFile)) return false;
    qn_layout_add_file(a->layout, s->screen.path, nullptr);
    qn_view* root = qn_layout_find_view(a->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP);
    if (!root) return false;
    // One above everything the activity shows.
    if (auto* node = static_cast<qn_layout_viewgroup_node*>(
            qn_layout_find_node(a->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP)))
        node->zorder = qn_activity_top_zorder(a) + 1;
    s->view = qn_activity_create_view(a, destroy_live, s);
    if (!s->view) {
        // Takes back the group that the layout file added, so a failed opening leaves no root
        // group behind.
        qn_layout_remove_viewgroup(a->layout, kRoot);
        return false;
    }
    s->type_view = reinterpret_cast<qn_textview*>(find(a, "bt_input_tv_type", QN_LAYOUT_KIND_TEXTVIEW));
    s->rate_view =
        reinterpret_cast<qn_textview*>(find(a, "bt_input_tv_sample_rate", QN_LAYOUT_KIND_TEXTVIEW));
    // Set after the last failure exit: the layout never keeps a pointer to a record the caller
    // deletes.
    root->user_data = s;
    root->on_broadcast = on_broadcast;
    root->on_key = on_key;
    qn_activity_attach_view(a, s->view);
    qn_canvas_create(&a->canvases, s->view, 0, nullptr);
    std::snprintf(s->screen.handler.name, sizeof s->screen.handler.name, "%s", kRoot);
    qn_activity_bind_handlers(a, &s->screen.handler, 1);
    qn_view_handler back{};
    std::snprintf(back.name, sizeof back.name, "%s", "bt_input_iv_back");
    back.handlers.click = on_back;
    qn_activity_bind_handlers(a, &back, 1);
    return true;
}

}  // namespace

// With a phone present this only disconnects it; the close is scheduled here only when no phone is
// left.
void qn_bt::input_exit_confirmed(qn_touch_dialog* dialog) {
    sys_data_set(SYS_DATA_BLUETOOTH_SINK, 0);
    bluetooth_device phone;
    if (bluetooth_copy_source_device(&phone))
        system_if_bluetooth_disconnect(phone.mac);
    else if (dialog && dialog->activity)
        qn_activity_schedule_close(dialog->activity, kRoot);
}

void* qn_bt_input_create(qn_activity* a, const char* name) {
    // `name` must be a prefix of the file name: "orlo_bt_input" matches "orlo_bt_input.view".
    if (!a || !a->layout || !name || std::strncmp(kFile, name, std::strlen(name)) != 0) return nullptr;
    auto* s = new (std::nothrow) qn_bt_input{};
    if (!s) return nullptr;
    s->activity = a;
    s->codec = -1;
    s->rate = 44100;
    if (svc().player_stop_and_clear) svc().player_stop_and_clear();
    if (get(SYS_DATA_WIFI) == 1 && svc().wifi_turn_off) svc().wifi_turn_off();
    if (!load_layout(s)) {
        delete s;
        return nullptr;
    }
    // Receiver mode goes on only once the layout has loaded, so a failed opening does not leave it
    // on.
    sys_data_set(SYS_DATA_BLUETOOTH_SINK, 1);
    s->topbar = qn_topbar_attach(a, "topbar", s->view);
    // The record's address doubles as the timer id; destroy kills the timer by the same value.
    qn_timer_set(reinterpret_cast<intptr_t>(s), kRefreshMs, on_timer, s);
    a->pull.enabled = 0;
    qn_activity_request_render_all();
    return s;
}

int32_t qn_bt_input_destroy(void* screen) {
    auto* s = static_cast<qn_bt_input*>(screen);
    if (!s) return -1;
    qn_activity* a = s->activity;
    a->pull.enabled = 1;
    // Must come before the delete, since each tick uses the record.
    qn_timer_kill(reinterpret_cast<intptr_t>(s));
    // The stored setting decides, read again now: Wi-Fi returns only if it is set to 1 at closing.
    if (get(SYS_DATA_WIFI) == 1 && svc().wifi_turn_on) svc().wifi_turn_on();
    sys_data_set(SYS_DATA_BLUETOOTH_SINK, 0);
    bluetooth_device phone;
    if (bluetooth_copy_source_device(&phone)) system_if_bluetooth_disconnect(phone.mac);
    if (s->topbar) qn_topbar_detach_if_live(a, s->topbar);
    // A copy, so that taking the layer down does not depend on a name held by the view itself.
    char name[QN_VIEW_NAME_SIZE] = "";
    if (s->view && s->view->name) std::snprintf(name, sizeof name, "%s", s->view->name);
    qn_activity_take_down_layer(a, name);
    delete s;
    return 0;
}

void qn_bt_input_refresh(qn_bt_input* s) {
    if (!s) return;
    int32_t codec = 0, rate = 0;
    const char* zel = svc().zel_state ? svc().zel_state() : "";
    // While ZEL is open or started, its own rate counts and the codec is fixed at 3, whatever the
    // codec service answers.
    if (zel && (strcasecmp(zel, "Open") == 0 || strcasecmp(zel, "Start") == 0)) {
        receiver_status("connected");
        // Replaces an earlier "playing", so after ZEL ends that status is not set again until a
        // new broadcast with code 3.
        std::snprintf(s->reported, sizeof s->reported, "%s", "connected");
        rate = svc().zel_rate();
        codec = 3;
    } else {
        if (std::strcmp(s->reported, "playing") == 0) receiver_status("playing");
        codec = svc().codec();
        rate = svc().sink_rate();
    }
    // With the backlight off, the status above is still maintained but nothing is drawn. The shown
    // codec and rate stay old, so the first tick after lighting up sees the difference and
    // redraws; a pending Wi-Fi request waits too.
    if (svc().backlight_status && !svc().backlight_status()) return;
    if (qn_message_thread_req_state(1, kWifiOnSlot) == 1) {
        // Switched on behind the screen's back: off again, once per switching on.
        qn_message_thread_req_clear(kWifiOnSlot);
        if (svc().wifi_turn_off) svc().wifi_turn_off();
    }
    // Spares the redraw on the ticks, four a second, that bring nothing new.
    if (codec == s->codec && rate == s->rate) return;
    s->codec = codec;
    s->rate = rate;
    show(s);
}
