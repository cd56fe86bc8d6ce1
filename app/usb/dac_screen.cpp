// The USB DAC screen: the player is the computer's sound card. Every 500 ms while the screen
// is lit it shows the incoming stream's format and watches the cable; a removed cable (also the
// one the exit dialog reports) closes it. While it stands the player neither plays, nor powers
// down, nor opens the pull menus.
#include <cstdio>
#include <cstring>
#include <new>

#include "app/usb/usb_private.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/system_lister.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"

using namespace qn_usb_impl;

namespace {

// Opens and closes a full-screen page and keeps its record in step with the stream and the cable.
// Creation stops the player, connects the DAC, opens the layer and then starts a timer whose
// refreshes compare the current rate and cable state with those kept in the record. The gesture
// handlers find that record through the live view's name. Destruction undoes the device, menu and
// timer changes before it frees the record, which the timer holds as a bare pointer.
constexpr const char* kFile = "orlo_dac.view";
constexpr const char* kRoot = "vg_dac_orlo";
constexpr const char* kInfo = "dac_tv_info";
constexpr const char* kExit = "dac_exit";
constexpr const char* kList = "vg_listview_dac_set";
// From this rate on the stream is DSD: one bit a sample.
constexpr int32_t kDsdRate = 2800000;
constexpr int32_t kTextUnits = 64;

int32_t g_active = 0;

// Looks the record up by the root's name at each call instead of keeping a pointer, so a gesture
// that arrives without a live page gets null and the handlers do nothing.
qn_dac_screen* screen_of(wmt_view* layer) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    qn_live_view* live = a ? qn_activity_find_live(a, kRoot) : nullptr;
    return live ? static_cast<qn_dac_screen*>(live->instance) : nullptr;
}

void show_rate(qn_dac_screen* s, int32_t rate) {
    auto* info = reinterpret_cast<qn_textview*>(
        qn_layout_find_view(s->activity->layout, kInfo, QN_LAYOUT_KIND_TEXTVIEW));
    if (!info) return;
    char text[kTextUnits];
    qn_dac_rate_text(rate, text, sizeof text);
    char16_t wide[kTextUnits];
    qn_utf8_to_utf16(text, wide, kTextUnits);
    info->set_text(info, wide);
    if (s->layer.view) qn_view_invalidate(s->layer.view, &info->base);
}

// "yes" reports the cable as removed; the next refresh sees it and closes the screen.
int32_t exit_touch(wmt_view* layer, qn_view* view, wmt_event* event) {
    auto* d = static_cast<qn_touch_dialog*>(view ? view->user_data : nullptr);
    if (!d || !event || event->type < WMT_EV_ACTION_DOWN || event->type > WMT_EV_GESTURE_CLICK)
        return 1;
    // A false answer means the press is not yet a choice, so the dialog stays open. After a true
    // one the dialog closes for both buttons, and only "yes" sends the cable message first.
    if (!qn_touch_dialog_row_press(layer, view, event)) return 1;
    if (std::strcmp(view->name, "dac_exit_tv_yes") == 0) qn_gui_usb_message(1);
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_CLOSE);
    return 1;
}

void bind_exit(qn_touch_dialog* d, void*) {
    qn_activity* a = d && d->activity ? d->activity : nullptr;
    if (!a || !a->layout) return;
    for (const char* name : {"dac_exit_tv_yes", "dac_exit_tv_no"}) {
        qn_view* v = qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_TEXTVIEW);
        if (!v) continue;
        // The touch handler gets only the view, so the dialog to close travels as its user data.
        qn_view_set_user_data(v, d);
        qn_view_set_on_touch(v, exit_touch);
    }
}

int32_t on_back(qn_view*, wmt_view* layer, wmt_event*) {
    qn_dac_screen* s = screen_of(layer);
    if (!s) return 1;
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = bind_exit;
    // The page was raised above the other live views, so the dialog is given the page's own height
    // to stand above.
    qn_touch_dialog_show_above(kExit, 0, s->activity, 0, &callbacks, s->layer.view ? s->layer.view->z : 0);
    return 1;
}

int32_t on_settings(qn_view*, wmt_view* layer, wmt_event*) {
    qn_dac_screen* s = screen_of(layer);
    if (s) qn_settings_open_titled_list(s->activity, kList, u"dac_set", "settings.ini", "dac_set");
    return 1;
}

constexpr qn_mode_click kClicks[] = {{"dac_iv_back", on_back}, {"dac_iv_set", on_settings}};

void on_timer(intptr_t, void* user) { qn_dac_refresh(static_cast<qn_dac_screen*>(user)); }

void destroy_live(void* instance) { qn_dac_destroy(static_cast<qn_dac_screen*>(instance)); }

}  // namespace

void qn_dac_rate_text(int32_t rate, char* out, size_t size) {
    if (!out || size == 0) return;
    if (rate < 0) rate = 0;
    // The bit depth is chosen from the rate, not measured: 1 from the DSD limit on, 0 without a
    // stream, otherwise 24. The tenths are cut, not rounded: 44100 gives 44 and 100 / 100 = 1, so
    // "44.1KHz/24Bits", while 11025 gives "11.0".
    const bool dsd = rate >= kDsdRate;
    const int32_t bits = dsd ? 1 : rate < 1 ? 0 : 24;
    std::snprintf(out, size, "%d.%d%s%d%s", rate / 1000, rate % 1000 / 100, "KHz/", bits,
                  bits == 24 ? "Bits" : "Bit");
}

int32_t qn_dac_is_active(void) { return g_active; }

void qn_dac_refresh(qn_dac_screen* s) {
    if (!s || !s->activity) return;
    // With the backlight off the cable is not looked at either, so a removal in the dark closes
    // the page at the first refresh after the light returns.
    if (services().backlight_status && !services().backlight_status()) return;
    const int32_t rate = services().audio_input_rate ? services().audio_input_rate(0) : 0;
    if (rate != s->last_rate) {
        s->last_rate = rate;
        show_rate(s, rate);
    }
    const int32_t state = qn_gui_usb_state();
    // The stored state outlives this call: the destroy function uses it to tell whether the
    // removal still has to be reported.
    if (state != s->usb_state) s->usb_state = state;
    // The refresh runs from the timer and from create: the close waits for the loop's next turn.
    if (state == 1 || state == 2) qn_activity_schedule_close(s->activity, kRoot);
}

void* qn_dac_create(qn_activity* a, const char* name) {
    if (!a) return nullptr;
    close_setting_lists(a);
    auto* s = new (std::nothrow) qn_dac_screen{};
    if (!s) return nullptr;
    s->activity = a;
    if (services().player_stop_and_clear) services().player_stop_and_clear();
    if (services().connect_usb_dac) services().connect_usb_dac();
    // Once this succeeds the layer's destroy function frees the record. On failure the record
    // still belongs to this function, which also has to take back the DAC connection made above.
    if (!qn_mode_layer_open(a, name, kFile, kRoot, true, s, destroy_live, kClicks,
                            std::size(kClicks), &s->layer)) {
        if (services().disconnect_usb_dac) services().disconnect_usb_dac();
        delete s;
        return nullptr;
    }
    if (qn_view* back = qn_layout_find_view(a->layout, "dac_iv_back", QN_LAYOUT_KIND_IMAGEVIEW))
        back->user_data = s;
    // Read before the first refresh, which returns early when the screen is dark and would leave
    // the zeroed field claiming a connected cable.
    s->usb_state = qn_gui_usb_state();
    // No real rate is -1, so the first lit refresh writes the text even when the rate is 0.
    s->last_rate = -1;
    qn_dac_refresh(s);
    qn_timer_set(QN_DAC_TIMER_ID, QN_DAC_REFRESH_MS, on_timer, s);
    a->pull.enabled = 0;
    system_lister_set(SYSTEM_LISTER_BLOCKING, 1);
    g_active = 1;
    return s;
}

int32_t qn_dac_destroy(qn_dac_screen* s) {
    if (!s) return -1;
    qn_activity* a = s->activity;
    system_lister_set(SYSTEM_LISTER_BLOCKING, 0);
    g_active = 0;
    a->pull.enabled = 1;
    close_setting_lists(a);
    // Must come before the delete below, or a later tick would refresh a freed record.
    qn_timer_kill(QN_DAC_TIMER_ID);
    if (services().disconnect_usb_dac) services().disconnect_usb_dac();
    // Only a page closed with the cable still in reports it as removed; after a removal the state
    // is 1 or 2 and no second message is sent.
    if (s->usb_state == 0) qn_gui_usb_message(1);
    qn_mode_layer_close(a, &s->layer);
    delete s;
    return 0;
}
