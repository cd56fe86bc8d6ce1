// The Bluetooth screens' reach into the device services, the player and the system message
// thread, replaceable for tests, and the helpers the list, the dialogs and the input screen share.
#include <cstdio>

#include "app/bluetooth/bluetooth_private.h"
#include "app/music/music.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sysdata.h"

namespace {

// `find_paired` is the one entry without a built-in, so it can be null; `pair_callback` tests it
// before the call and treats null as no device found.
const qn_bluetooth_services kBuiltIn = {
    .find_paired = nullptr,
    .codec = system_if_get_bt_codec,
    .sink_rate = system_if_bt_sink_rate,
    .zel_state = system_if_bt_zel_state,
    .zel_rate = system_if_bt_zel_rate,
    .backlight_status = system_if_backlight_status,
    .display_flipped = qn_display_is_flipped,
    .wifi_turn_on = system_if_wifi_turn_on,
    .wifi_turn_off = system_if_wifi_turn_off,
    .player_stop_and_clear = qn_music_player_stop_and_clear,
};
// Replaced only at start-up or by a test before a screen opens.
qn_bluetooth_services g_services = kBuiltIn;

// A null entry falls back to the built-in, not to what the slot held before.
template <typename T>
void take(T* slot, T given, T built_in) {
    *slot = given ? given : built_in;
}

}  // namespace

// Each call sets the whole table, so calls do not add up: giving only `codec` and then only
// `sink_rate` puts the built-in `codec` back. Null restores all entries. Nothing locks the table,
// so no other thread may be using it meanwhile.
void qn_bluetooth_set_services(const qn_bluetooth_services* s) {
    if (!s) {
        g_services = kBuiltIn;
        return;
    }
    take(&g_services.find_paired, s->find_paired, kBuiltIn.find_paired);
    take(&g_services.codec, s->codec, kBuiltIn.codec);
    take(&g_services.sink_rate, s->sink_rate, kBuiltIn.sink_rate);
    take(&g_services.zel_state, s->zel_state, kBuiltIn.zel_state);
    take(&g_services.zel_rate, s->zel_rate, kBuiltIn.zel_rate);
    take(&g_services.backlight_status, s->backlight_status, kBuiltIn.backlight_status);
    take(&g_services.display_flipped, s->display_flipped, kBuiltIn.display_flipped);
    take(&g_services.wifi_turn_on, s->wifi_turn_on, kBuiltIn.wifi_turn_on);
    take(&g_services.wifi_turn_off, s->wifi_turn_off, kBuiltIn.wifi_turn_off);
    take(&g_services.player_stop_and_clear, s->player_stop_and_clear,
         kBuiltIn.player_stop_and_clear);
}

namespace qn_bt {

// Refers to the live table, so a later replacement shows through a kept reference.
const qn_bluetooth_services& svc() { return g_services; }

// Signed, so callers can reject values below 0, as the connect type's range check does.
int32_t get(uint32_t item) { return int32_t(sys_data_get(item)); }

// Leaves an empty string when the lookup fails, clearing again whatever the failed call may have
// written. With a null or zero-sized buffer nothing is touched.
void text(const char* file, const char* key, char16_t* out, int32_t chars) {
    if (!out || chars <= 0) return;
    out[0] = 0;
    if (qn_get_text_from_ini(file, key, out, chars) != 0) out[0] = 0;
}

qn_view* find(qn_activity* activity, const char* name, const char* kind) {
    if (!activity || !activity->layout) return nullptr;
    return qn_layout_find_view(activity->layout, name, kind);
}

// The cast is unchecked: pass only a view whose `user_data` holds its dialog.
qn_touch_dialog* dialog_of(qn_view* view) {
    return view ? static_cast<qn_touch_dialog*>(view->user_data) : nullptr;
}

// Only posts a message, so the result callbacks can call it from the system message thread without
// touching a view.
void post_refresh(void) { qn_gui_post_message_ex(QN_MSG_LIST_REFRESH, 1, 0); }

}  // namespace qn_bt
