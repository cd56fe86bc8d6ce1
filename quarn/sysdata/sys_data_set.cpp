// Item writes. Each item has a rule that decides whether a value is stored and an action that
// follows the store; both come from one table. The check and the store run under the lock that
// a save takes for its copy of the record, so no save catches a half-written text; the action
// and the save run after the lock is released, since actions call into other modules (and may
// wait: a Bluetooth output switch pauses the player for 100 ms, the link switch waits for the
// peer to close).
//
//   set(item, value) -> no record? return
//                    -> no write for the item? log ---------------------------.
//                    -> lock: check -> refused? ------------------------------+-> save
//                                   `-> store -> unlock -> action ------------'
#include <cstring>

#include "quarn/host/host.h"
#include "quarn/sysdata/sysdata_private.h"

using namespace qn_sysdata;
using qn_sys_data::item_desc;
using qn_sys_data::item_kind;
using qn_sys_data::load_word;
using qn_sys_data::store_word;

namespace {

enum class rule : uint8_t {
    any,
    flag,        // only 0 or 1
    range,       // lo..hi
    up_to_max,   // 0..SYS_DATA_MAX_VOLUME
    on_change,   // stored (and acted on) only when it differs
    brightness,  // outside 1..100 becomes 50; stored only when it differs
};

using action_fn = void (*)(int32_t value);

struct set_row {
    uint32_t item;
    rule check;
    int32_t lo;
    int32_t hi;
    action_fn after;  // null: nothing beyond the save
};

int32_t item_value(uint32_t item) {
    sys_data* r = sys_data_record();
    return r ? load_word(r, word_of(item)) : 0;
}

void player_set_param(int32_t id, intptr_t value) {
    if (hooks().qn_music_player_set_param) hooks().qn_music_player_set_param(id, value);
}

// Audio goes to the Bluetooth sink or back to the device's output; a playing track is paused
// around the switch so the new target starts cleanly.
void bluetooth_output(int32_t value) {
    const sys_data_hooks& h = hooks();
    if (value == 1) {
        bool paused = false;
        if (h.qn_music_player_get_state && h.qn_music_player_get_state() == 0) {
            if (h.qn_music_player_pause) h.qn_music_player_pause(1);
            paused = true;
        }
        svc().select_output_target("bluetooth");
        if (h.qn_music_player_sync_link) h.qn_music_player_sync_link();
        if (paused) {
            qn_sleep(100);
            if (h.qn_music_player_resume) h.qn_music_player_resume();
        }
    } else {
        svc().select_output_target("alsa");
    }
    const int32_t volume = item_value(SYS_DATA_VOLUME);
    svc().set_volume(volume, volume);
}

void bluetooth_sink(int32_t value) {
    const sys_data_hooks& h = hooks();
    if (value == 1) {
        if (h.qn_music_player_is_open && h.qn_music_player_is_open() && h.qn_music_player_close)
            h.qn_music_player_close();
        if (h.bt_sink_init) h.bt_sink_init();
    } else if (h.bt_sink_done) {
        h.bt_sink_done();
    }
}

void link_switch(int32_t value) {
    const sys_data_hooks& h = hooks();
    if (h.bluetooth_orlo_switch) h.bluetooth_orlo_switch(value);
    svc().bluetooth_set_ble_cfg(value == 1 ? 1 : 0);
    if (value == 1) {
        if (h.qn_message_thread_check_wifi_once) h.qn_message_thread_check_wifi_once();
    } else if (h.bluetooth_orlo_close_wait) {
        h.bluetooth_orlo_close_wait();
    }
}

// Switching the renderer off ends a DLNA stream the player is on.
void dlna(int32_t value) {
    const sys_data_hooks& h = hooks();
    if (value != 0 || !h.qn_music_player_get_param) return;
    char16_t key[260] = {};
    h.qn_music_player_get_param(21, key);
    key[259] = 0;
    if (std::memcmp(key, u"dlna", 4 * sizeof(char16_t)) == 0 && h.qn_music_player_stop_and_clear)
        h.qn_music_player_stop_and_clear();
}

constexpr set_row kRows[] = {
    {SYS_DATA_SPARE_2, rule::flag, 0, 1, nullptr},
    {SYS_DATA_LANGUAGE, rule::any, 0, 0, [](int32_t v) { sys_data_write_region(v); }},
    {SYS_DATA_LOCK_KEY, rule::range, 0, 3, nullptr},
    {SYS_DATA_UPDATE_TYPE, rule::range, 0, 1, nullptr},
    {SYS_DATA_USB_MODE, rule::on_change, 0, 0, [](int32_t v) { svc().usb_set_mode(v); }},
    {SYS_DATA_SLEEP_TIMER, rule::flag, 0, 1, [](int32_t v) { system_lister_set(10, v); }},
    {SYS_DATA_SLEEP_TIME, rule::any, 0, 0,
     [](int32_t v) { system_lister_set(7, minutes_in_seconds(v)); }},
    {SYS_DATA_POWERSAVE, rule::flag, 0, 1, [](int32_t v) { system_lister_set(6, v); }},
    {SYS_DATA_POWERSAVE_TIME, rule::any, 0, 0,
     [](int32_t v) { system_lister_set(4, minutes_in_seconds(v)); }},
    {SYS_DATA_BRIGHTNESS, rule::brightness, 1, 100, [](int32_t v) { svc().set_backlight(v); }},
    {SYS_DATA_BACKLIGHT_TIMER, rule::flag, 0, 1, [](int32_t v) { system_lister_set(1, v); }},
    {SYS_DATA_BACKLIGHT_TIME, rule::any, 0, 0, [](int32_t v) { system_lister_set(2, v); }},
    {SYS_DATA_MAX_VOLUME, rule::range, 0, INT32_MAX,
     [](int32_t v) {
         if (hooks().orlolink_notify_max_volume) hooks().orlolink_notify_max_volume(uint8_t(v));
     }},
    {SYS_DATA_VOLUME, rule::up_to_max, 0, 0,
     [](int32_t v) {
         if (hooks().bluetooth_orlo_volume_changed) hooks().bluetooth_orlo_volume_changed(v);
     }},
    {SYS_DATA_DEFAULT_VOLUME, rule::up_to_max, 0, 0, nullptr},
    {SYS_DATA_DEFAULT_VOLUME_ON, rule::flag, 0, 1, nullptr},
    {SYS_DATA_GAIN, rule::flag, 0, 1, nullptr},
    {SYS_DATA_EQ_TYPE, rule::range, 0, 9, nullptr},
    {SYS_DATA_PLAY_MODE, rule::any, 0, 0, [](int32_t v) { player_set_param(10, v); }},
    {SYS_DATA_GAPLESS, rule::flag, 0, 1,
     [](int32_t v) {
         if (hooks().av_set_gapless) hooks().av_set_gapless(v);
     }},
    {SYS_DATA_BREAKPOINT_PLAY, rule::range, 0, 2, nullptr},
    {SYS_DATA_DIGITAL_FILTER, rule::any, 0, 0, [](int32_t v) { svc().set_digital_filter(v); }},
    {SYS_DATA_FILE_SKIP, rule::flag, 0, 1, nullptr},
    {SYS_DATA_BLUETOOTH, rule::flag, 0, 1,
     [](int32_t v) { v == 1 ? svc().bluetooth_turn_on() : svc().bluetooth_turn_off(); }},
    {SYS_DATA_BLUETOOTH_OUTPUT, rule::flag, 0, 1, bluetooth_output},
    {SYS_DATA_BLUETOOTH_SINK, rule::flag, 0, 1, bluetooth_sink},
    {SYS_DATA_SPARE_38, rule::range, 0, 4, nullptr},
    {SYS_DATA_LINE_CONTROL, rule::flag, 0, 1, [](int32_t v) { svc().set_line_control(v); }},
    {SYS_DATA_SPARE_42, rule::range, 0, 60, nullptr},
    {SYS_DATA_SPARE_43, rule::flag, 0, 1, nullptr},
    {SYS_DATA_DSD_OUTPUT, rule::any, 0, 0, [](int32_t v) { svc().dsd_output_type(v); }},
    {SYS_DATA_LINE_OUT, rule::any, 0, 0, [](int32_t v) { svc().set_audio_line_out(v); }},
    {SYS_DATA_SPARE_46, rule::flag, 0, 1, [](int32_t v) { svc().bluetooth_set_spare(v); }},
    {SYS_DATA_ORLOLINK, rule::flag, 0, 1, link_switch},
    {SYS_DATA_FADE, rule::flag, 0, 1,
     [](int32_t v) {
         if (hooks().av_set_fade) hooks().av_set_fade(v ? 3000 : 0, v ? 3000 : 0);
     }},
    {SYS_DATA_WIFI, rule::flag, 0, 1,
     [](int32_t v) { v == 1 ? svc().wifi_turn_on() : svc().wifi_turn_off(); }},
    {SYS_DATA_AIRPLAY, rule::flag, 0, 1, nullptr},
    {SYS_DATA_DLNA, rule::flag, 0, 1, dlna},
    {SYS_DATA_EQ, rule::any, 0, 0,
     [](int32_t) {
         if (hooks().qn_set_equalizer) hooks().qn_set_equalizer(item_value(SYS_DATA_EQ_TYPE));
     }},
    {SYS_DATA_SPDIF, rule::any, 0, 0, [](int32_t v) { svc().set_spdif(v); }},
    {SYS_DATA_VSEF, rule::any, 0, 0, [](int32_t v) { svc().set_vsef_enable(v); }},
    {SYS_DATA_BT_CONNECT_TYPE, rule::on_change, 0, 0,
     [](int32_t v) { svc().bluetooth_set_cfg(v); }},
    {SYS_DATA_STANDBY, rule::any, 0, 0, [](int32_t v) { system_lister_set(18, v); }},
    {SYS_DATA_USB_CURRENT_LIMIT, rule::any, 0, 0, [](int32_t v) { svc().usb_current_limit(v); }},
    {SYS_DATA_DSD_GAIN, rule::any, 0, 0, [](int32_t v) { svc().set_dsd_gain_type(v); }},
    {SYS_DATA_FM_SENSITIVITY, rule::any, 0, 0, [](int32_t v) { svc().fm_set_sensitivity(v); }},
    {SYS_DATA_SOUND_FIELD, rule::any, 0, 0,
     [](int32_t v) {
         if (hooks().sa_sound_field_enable) hooks().sa_sound_field_enable(v);
     }},
    {SYS_DATA_SOUND_FIELD_VALUE, rule::any, 0, 0,
     [](int32_t) {
         sys_data* r = sys_data_record();
         if (r && hooks().sa_sound_field_set)
             hooks().sa_sound_field_set(
                 reinterpret_cast<const float*>(&r->words[word_of(SYS_DATA_SOUND_FIELD_VALUE)]));
     }},
    {SYS_DATA_LOCKED_DIGITAL_VOLUME, rule::any, 0, 0, [](int32_t v) { svc().set_lock_volume(v); }},
};

constexpr set_row kPlainRow = {0, rule::any, 0, 0, nullptr};

const set_row& row_of(uint32_t item) {
    for (const set_row& row : kRows) {
        if (row.item == item) return row;
    }
    return kPlainRow;
}

// The log names of the pointer items, for a write that brings no pointer.
struct pointer_name {
    uint32_t item;
    const char* name;
};
constexpr pointer_name kPointerNames[] = {
    {SYS_DATA_BREAKPOINT_PLAY_PATH, "SYS_DATA_BREAKPOINT_PLAY_PATH"},
    {SYS_DATA_EQ_LEVEL, "SYS_DATA_EQ_LEVEL"},
    {SYS_DATA_SOUND_FIELD_VALUE, "SYS_DATA_SOUND_FIELD_VALUE"},
    {SYS_DATA_SORT_ORDER, "SYS_DATA_SORT_ORDER"},
    {SYS_DATA_EXTERN_THEME_PATH, "SYS_DATA_EXTERN_THEME_PATH"},
    {SYS_DATA_STORAGE_USED, "SYS_DATA_STORAGE_USED"},
};

const char* pointer_item_name(uint32_t item) {
    for (const pointer_name& p : kPointerNames) {
        if (p.item == item) return p.name;
    }
    return "sys_data_set";
}

// Copies a pointer item's content into its words. Texts keep at most 259 units and a NUL; the
// rest of the field is cleared, so no trace of a longer earlier text survives.
void store_pointer(sys_data* r, const item_desc& d, const void* from) {
    if (d.kind == item_kind::text) {
        const auto* text = static_cast<const char16_t*>(from);
        char16_t field[SYS_DATA_TEXT_UNITS] = {};
        for (int32_t i = 0; i < SYS_DATA_TEXT_UNITS - 1 && text[i]; ++i) field[i] = text[i];
        for (int32_t w = 0; w < d.words; ++w) {
            int32_t word;
            std::memcpy(&word, field + 2 * w, 4);
            store_word(r, d.word + w, word);
        }
        return;
    }
    for (int32_t w = 0; w < d.words; ++w) {
        int32_t word;
        std::memcpy(&word, static_cast<const char*>(from) + 4 * w, 4);
        store_word(r, d.word + w, word);
    }
}

// The check and the store of a value item; true when the value was stored.
bool store_value(sys_data* r, const item_desc& d, const set_row& row, int32_t* value) {
    const int32_t held = load_word(r, d.word);
    switch (row.check) {
    case rule::any:
        break;
    case rule::flag:
    case rule::range:
        if (*value < row.lo || *value > row.hi) return false;
        break;
    case rule::up_to_max:
        if (*value < 0 || *value > load_word(r, word_of(SYS_DATA_MAX_VOLUME))) return false;
        break;
    case rule::on_change:
        if (*value == held) return false;
        break;
    case rule::brightness:
        if (*value < row.lo || *value > row.hi) *value = 50;
        if (*value == held) return false;
        break;
    }
    store_word(r, d.word, *value);
    if (d.item == SYS_DATA_THEME) store_word(r, SYS_DATA_WORD_THEME_FLAG, *value == 2 ? 1 : 0);
    return true;
}

}  // namespace

void sys_data_set(uint32_t item, intptr_t value) {
    sys_data* r = sys_data_record();
    if (!r) return;
    const item_desc* d = sys_data_item_desc(item);
    if (!d || d->kind == item_kind::none || item == SYS_DATA_VSEF_VALUES) {
        qn_log_error(kTag, "undefine case enum %d\n", int32_t(item));
        sys_data_save();
        return;
    }
    const set_row& row = row_of(item);
    int32_t stored_value = int32_t(value);
    bool stored = false;
    if (d->kind == item_kind::value) {
        std::lock_guard<std::mutex> guard(sys_data_store_lock());
        stored = store_value(r, *d, row, &stored_value);
    } else if (value == 0) {
        qn_log_error(kTag, "%s fail\n", pointer_item_name(item));
    } else {
        std::lock_guard<std::mutex> guard(sys_data_store_lock());
        store_pointer(r, *d, reinterpret_cast<const void*>(value));
        stored = true;
    }
    if (stored && row.after) row.after(stored_value);
    sys_data_save();
}

int32_t sys_data_get_eq_level(int32_t preset) {
    sys_data* r = sys_data_record();
    if (!r || preset < 0 || preset > 9) return 0;
    return load_word(r, word_of(SYS_DATA_EQ_LEVEL) + preset);
}

void sys_data_set_eq_level(int32_t preset, int32_t value) {
    sys_data* r = sys_data_record();
    if (!r || preset < 0 || preset > 9) return;
    store_word(r, word_of(SYS_DATA_EQ_LEVEL) + preset, value);
}

int32_t sys_data_get_volume(void) { return item_value(SYS_DATA_VOLUME); }
