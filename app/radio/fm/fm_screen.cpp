// The FM radio screen: opening (the player stops; the receiver starts at once with a headset,
// else the headset dialog waits), the button table, tuning, adding a station, the 200 ms check
// and the closing order.
//
//   receiver on --headset out--> waiting (headset_insert open, receiver off)
//        ^                            |
//        +-------headset in-----------+        exit on the dialog: the screen closes
#include <cstdio>
#include <cstring>
#include <new>

#include "app/bluetooth/bluetooth.h"
#include "app/music/music.h"
#include "app/radio/fm/fm_private.h"
#include "app/radio/radio.h"
#include "app/topbar/topbar.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/layout/layout.h"
#include "lists/listview/listview.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/list.h"
#include "quarn/system/timer.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

namespace {

using namespace qn_fm;

// The create function accepts a name that is a prefix of this file name: "orlo_radio" matches the
// first ten characters of "orlo_radio.view".
constexpr const char* kFile = "orlo_radio.view";
constexpr const char* kSettings = "orlo_radio_settings";
constexpr const char* kSettingsRoot = "vg_radio_settings_orlo";
// The receiver's band as the device wants it told.
constexpr int32_t kBandLow = 76000;
constexpr int32_t kBandFlags = 224;

// Set before the receiver is given its callback and cleared on a failed load and on destroy; the
// timer and the end of a search use it to tell whether a screen is still open.
qn_fm_radio* g_current = nullptr;  // GUI thread only

qn_fm_radio* record_of(qn_view* view) { return static_cast<qn_fm_radio*>(owner_of(view, kRoot)); }

// The record is needed as well as the image, because the redraw goes to the layer kept there; a
// view outside the radio page is left as it is.
void set_pressed(qn_view* view, int32_t pressed) {
    auto* iv = reinterpret_cast<qn_imageview*>(view);
    qn_fm_radio* s = record_of(view);
    if (!iv || !s) return;
    iv->set_focus(iv, pressed);
    redraw(s, view);
}

int32_t on_down(qn_view* view, wmt_view*, wmt_event*) {
    set_pressed(view, 1);
    return 1;
}

int32_t on_up(qn_view* view, wmt_view*, wmt_event*) {
    set_pressed(view, 0);
    return 1;
}

// The close is scheduled, not done here, because the tapped view belongs to the very page that
// goes away.
int32_t on_back(qn_view* view, wmt_view*, wmt_event*) {
    if (qn_fm_radio* s = record_of(view)) qn_activity_schedule_close(s->activity, kRoot);
    return 1;
}

// No range check here: at 76,000 kHz this asks for 75,900 and leaves the clamping to
// qn_fm_radio_tune.
int32_t on_previous(qn_view* view, wmt_view*, wmt_event*) {
    if (qn_fm_radio* s = record_of(view)) qn_fm_radio_tune(s, s->frequency - QN_FM_STEP_KHZ);
    return 1;
}

int32_t on_next(qn_view* view, wmt_view*, wmt_event*) {
    if (qn_fm_radio* s = record_of(view)) qn_fm_radio_tune(s, s->frequency + QN_FM_STEP_KHZ);
    return 1;
}

// Only starts the seek. The screen learns the new frequency from the 200 ms check, once the
// receiver reports that it is tuned.
int32_t on_seek_down(qn_view*, wmt_view*, wmt_event*) {
    system_if_fm_seek_down();
    return 1;
}

int32_t on_seek_up(qn_view*, wmt_view*, wmt_event*) {
    system_if_fm_seek_up();
    return 1;
}

int32_t on_add(qn_view* view, wmt_view*, wmt_event*) {
    if (qn_fm_radio* s = record_of(view)) qn_fm_radio_add(s);
    return 1;
}

// A settings page that is already open is closed first, so a second tap does not stack another one
// on it.
int32_t on_settings(qn_view* view, wmt_view*, wmt_event*) {
    qn_fm_radio* s = record_of(view);
    if (!s) return 1;
    if (qn_activity_find_view(s->activity, kSettingsRoot)) qn_activity_close_view(s->activity, kSettingsRoot);
    qn_fm_settings_create(s->activity, kSettings);
    return 1;
}

// One row of the button table; `pressable` decides whether the image also gets the down and up
// handlers that show it pressed.
struct button {
    const char* name;
    qn_view_gesture_fn click;
    bool pressable;
};
constexpr button kButtons[] = {
    {"radio_iv_back", on_back, false},          {"radio_iv_pre", on_previous, true},
    {"radio_iv_next", on_next, true},           {"radio_iv_pre_scan", on_seek_down, true},
    {"radio_iv_next_scan", on_seek_up, true},   {"radio_iv_add", on_add, true},
    {"radio_iv_set", on_settings, true},
};

void bind_buttons(qn_fm_radio* s) {
    for (const button& b : kButtons) {
        // Zeroed anew for each button, so the back button has no press handlers and nothing
        // carries over from the row before.
        qn_view_handler h{};
        std::snprintf(h.name, sizeof h.name, "%s", b.name);
        h.handlers.click = b.click;
        if (b.pressable) {
            h.handlers.down = on_down;
            h.handlers.up = on_up;
        }
        qn_activity_bind_handlers(s->activity, &h, 1);
    }
}

void destroy_live(void* instance) { qn_fm_radio_destroy(instance); }

// Needs the frequency fields already filled, since it draws them. It returns false only while no
// layer exists, so the caller frees the record itself and not through the layer's destroy
// function.
bool load_layout(qn_fm_radio* s) {
    qn_activity* a = s->activity;
    if (!sys_data_layout_path(s->screen.path, kFile)) return false;
    qn_layout_add_file(a->layout, s->screen.path, nullptr);
    qn_view* root = qn_layout_find_view(a->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP);
    if (!root) return false;
    s->view = qn_activity_create_view(a, destroy_live, s);
    // The view group is already in the layout at this point and has to be taken out again.
    if (!s->view) {
        qn_layout_remove_viewgroup(a->layout, kRoot);
        return false;
    }
    // This is what owner_of hands to the button handlers; without it they would find no record and
    // do nothing.
    root->user_data = s;
    s->frequency_view = reinterpret_cast<qn_textview*>(find(a, "radio_tv_frequency", QN_LAYOUT_KIND_TEXTVIEW));
    s->label_view = reinterpret_cast<qn_textview*>(find(a, "radio_tv_scale", QN_LAYOUT_KIND_TEXTVIEW));
    if (s->label_view) s->label_rect = s->label_view->base.rect;
    s->dial = reinterpret_cast<qn_imageview*>(find(a, "radio_iv_scale", QN_LAYOUT_KIND_IMAGEVIEW));
    show_frequency(s);
    qn_activity_attach_view(a, s->view);
    qn_canvas_create(&a->canvases, s->view, 0, nullptr);
    std::snprintf(s->screen.handler.name, sizeof s->screen.handler.name, "%s", kRoot);
    qn_activity_bind_handlers(a, &s->screen.handler, 1);
    bind_buttons(s);
    bind_dial(s);
    return true;
}

void stop_receiver() {
    system_if_fm_scan_stop();
    system_if_fm_close();
}

bool headset_in() { return system_if_get_headset_status() != 0; }

}  // namespace

// A missing activity or layout gives null, like a missing view, so callers have one case to check.
qn_view* qn_fm::find(qn_activity* a, const char* name, const char* kind) {
    return a && a->layout ? qn_layout_find_view(a->layout, name, kind) : nullptr;
}

// Starts at the view itself and climbs the parents until the name matches, so a tap on a button
// and one on the root group both reach the record. A null view or an unmatched chain gives null.
void* qn_fm::owner_of(qn_view* view, const char* root) {
    for (qn_view* v = view; v; v = v->parent)
        if (std::strcmp(v->name, root) == 0) return v->user_data;
    return nullptr;
}

void qn_fm::redraw(qn_fm_radio* s, qn_view* view) {
    if (s && s->view && view) qn_view_invalidate(s->view, qn_view_mark_dirty(view));
}

// The text and the dial are handled apart, so a layout lacking one still updates the other. "
// 87.50MHz" takes 9 units, well within the 32 of the buffer.
void qn_fm::show_frequency(qn_fm_radio* s) {
    if (!s) return;
    if (s->frequency_view) {
        char16_t text[32];
        qn_fm_frequency_text(s->frequency, text, 32);
        s->frequency_view->set_text(s->frequency_view, text);
        redraw(s, &s->frequency_view->base);
    }
    if (s->dial) redraw(s, &s->dial->base);
}

// The record is filled before the layout is loaded, because loading draws the frequency; the top
// bar, timer and list follow because they belong to a page that exists.
void* qn_fm_radio_create(qn_activity* a, const char* name) {
    if (!a || !a->layout || !name || std::strncmp(kFile, name, std::strlen(name)) != 0) return nullptr;
    auto* s = new (std::nothrow) qn_fm_radio{};
    if (!s) return nullptr;
    s->activity = a;
    s->found = qn_list_create(1, int32_t(sizeof(fm_station)), 16);
    qn_music_player_stop_and_clear();
    g_current = s;
    if (headset_in()) {
        qn_fm_radio_start(s);
    } else {
        // The receiver is off here, so the stored frequency is shown. Both fields get the same
        // value, which keeps the two in step until the receiver is started.
        s->frequency = s->last_receiver = qn_fm_clamp(int32_t(sys_data_get(SYS_DATA_FM_FREQUENCY)));
        headset_dialog_open(a);
    }
    if (!load_layout(s)) {
        // The receiver may already hold this record as its callback argument, so the callback is
        // cleared before the record is freed.
        g_current = nullptr;
        stop_receiver();
        system_if_fm_set_callback(nullptr, nullptr);
        qn_list_destroy(s->found);
        delete s;
        return nullptr;
    }
    s->topbar = qn_topbar_attach(a, "topbar", s->view);
    qn_timer_set(QN_FM_TIMER, QN_FM_TIMER_MS, qn_fm_radio_timer, s);
    qn_fm_list_create(a);
    qn_activity_request_render_all();
    return s;
}

// Runs at opening and again when the headset comes back, each time from the stored settings, so
// the radio resumes where it was last tuned.
void qn_fm_radio_start(qn_fm_radio* s) {
    if (!s) return;
    const int32_t sensitivity = int32_t(sys_data_get(SYS_DATA_FM_SENSITIVITY));
    system_if_fm_open();
    system_if_fm_set_band(kBandLow, kBandFlags);
    system_if_fm_set_freq(qn_fm_clamp(int32_t(sys_data_get(SYS_DATA_FM_FREQUENCY))));
    system_if_fm_set_callback(qn_fm_on_event, s);
    // Read back from the receiver, not copied from the request, so the next check compares against
    // what the receiver itself reports.
    s->frequency = s->last_receiver = system_if_fm_get_freq();
    system_if_fm_set_sensitivity(sensitivity);
}

qn_fm_radio* qn_fm_radio_current(void) { return g_current; }

int32_t qn_fm_radio_frequency(const qn_fm_radio* s) { return s ? s->frequency : 0; }

qn_list* qn_fm_found_list(qn_fm_radio* s) { return s ? s->found : nullptr; }

void qn_fm_radio_tune(qn_fm_radio* s, int32_t khz) {
    if (!s) return;
    s->frequency = qn_fm_clamp(khz);
    system_if_fm_set_freq(s->frequency);
    // The receiver now has it: the check must see a later change (a list tap, a seek) as one.
    s->last_receiver = s->frequency;
    sys_data_set(SYS_DATA_FM_FREQUENCY, s->frequency);
    show_frequency(s);
}

// Compares the pointer with the current screen before using it, so a tick for a closed screen does
// nothing.
void qn_fm_radio_timer(intptr_t, void* screen) {
    auto* s = static_cast<qn_fm_radio*>(screen);
    if (!s || s != g_current) return;
    // With the backlight off the whole check is skipped, the headset part included; a headset
    // pulled out meanwhile is handled at the first tick after the light returns.
    if (system_if_backlight_status() == 0) return;
    if (system_if_fm_is_tuned() != 0) {
        const int32_t now = system_if_fm_get_freq();
        // If the last look gave 87,500 and a seek ends on 88,100, both fields become 88,100, the
        // value is stored and the screen redrawn; the next tick finds them equal and does nothing.
        if (now != s->last_receiver) {
            s->last_receiver = s->frequency = now;
            sys_data_set(SYS_DATA_FM_FREQUENCY, now);
            show_frequency(s);
        }
    }
    qn_touch_dialog* waiting = nullptr;
    // The open dialog itself is the waiting state; no separate flag is kept. Once it is found
    // here, later ticks neither open it again nor stop the receiver again.
    if (qn_touch_dialog_find("headset_insert", &waiting) == 1) {
        if (headset_in()) {
            qn_touch_dialog_control(waiting, QN_DIALOG_CTRL_CLOSE);
            qn_fm_radio_start(s);
        }
    } else if (!headset_in()) {
        headset_dialog_open(s->activity);
        stop_receiver();
    }
}

// Takes the receiver's own frequency, not the one shown, which can differ while the dial is being
// dragged.
void qn_fm_radio_add(qn_fm_radio* s) {
    if (!s) return;
    fm_station station{};
    qn_fm_station_of_khz(system_if_fm_get_freq(), &station);
    qn_listview* lv = list_view(s->activity);
    // With no list view open there are no rows to merge with: the file is written with this one
    // station and the list is then created.
    if (!lv) {
        qn_list* one = qn_list_create(1, int32_t(sizeof station), 1);
        if (one) qn_list_append(one, &station);
        qn_fm_record_write(one);
        qn_list_destroy(one);
        qn_fm_list_create(s->activity);
        qn_touch_dialog_show("add_success", s->activity, kNoticeMs, nullptr);
        return;
    }
    qn_list* rows = qn_list_create(16, int32_t(sizeof station), 64);
    if (!rows) return;
    fm_station row{};
    bool repeat = false;
    // Copies the rows of the last load until qn_fm_list_row returns 0. The comparison covers all
    // 520 bytes, not just the text up to its terminator, which is why `station` starts zeroed.
    for (int32_t i = 0; qn_fm_list_row(i, &row); ++i) {
        if (std::memcmp(row.text, station.text, sizeof row.text) == 0) repeat = true;
        qn_list_append(rows, &row);
    }
    if (repeat) {
        qn_touch_dialog_show("add_repeat", s->activity, kNoticeMs, nullptr);
    } else {
        // The new station goes in front, so it becomes row 0. The file is written before the list
        // is reopened, so that the list can show it.
        qn_list_insert(rows, 0, &station);
        qn_fm_record_write(rows);
        list_recreate(s->activity);
        qn_touch_dialog_show("add_success", s->activity, kNoticeMs, nullptr);
    }
    qn_list_destroy(rows);
}

// Dialogs and views go first, then the sources of calls that carry the record, then the record
// itself.
int32_t qn_fm_radio_destroy(void* screen) {
    auto* s = static_cast<qn_fm_radio*>(screen);
    if (!s) return -1;
    qn_activity* a = s->activity;
    qn_touch_dialog* scan = nullptr;
    if (qn_touch_dialog_find("bt_scan", &scan) == 1) {
        qn_bt_scan_dialog_forget();
        qn_touch_dialog_control(scan, QN_DIALOG_CTRL_CLOSE);
    }
    if (qn_activity_find_view(a, kException)) qn_activity_close_view(a, kException);
    if (qn_listview* lv = list_view(a)) qn_listview_destroy(lv);
    // The timer and the receiver callback both hold `s`; they are cut off before it is deleted.
    qn_timer_kill(QN_FM_TIMER);
    system_if_fm_scan_stop();
    system_if_fm_set_callback(nullptr, nullptr);
    // Cleared only if it still names this record, so a screen opened since then keeps its entry.
    if (g_current == s) g_current = nullptr;
    qn_list_destroy(s->found);
    if (s->topbar) qn_topbar_detach_if_live(a, s->topbar);
    // The name is copied because the original belongs to the view about to be taken down.
    char name[QN_VIEW_NAME_SIZE] = "";
    if (s->view && s->view->name) std::snprintf(name, sizeof name, "%s", s->view->name);
    qn_activity_take_down_layer(a, name);
    delete s;
    system_if_fm_close();
    return 0;
}
