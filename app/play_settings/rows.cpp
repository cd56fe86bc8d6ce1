// The sixteen rows of the play settings list as data: title key, settings item, what the row
// shows (a value text or a switch picture) and what a tap does; the lock rule that keeps four of
// them fixed on some output devices; the row action.
#include <cstring>

#include "app/play_settings/play_settings_private.h"
#include "app/settings/settings.h"
#include "quarn/activity/activity.h"
#include "quarn/guiservices/sys_data.h"
#include "lists/listview/listview.h"
#include "quarn/sysdata/sysdata.h"

namespace {

using namespace qn_play_set;

using opener = qn_touch_dialog* (*)(void* view, qn_activity* activity);

// A stored value shown as a word of "play_settings.ini": the word of its index, or `other`.
struct word_map {
    const char* words[4];
    const char* other;
};

enum class shows { words, number, default_volume, balance, nothing, flag, gain, line_out };

struct row_def {
    const char* key;  // title key of "play_settings.ini"
    uint32_t item;
    shows kind;
    word_map map;
    opener dialog;    // null: a switch row
    int32_t lock;     // the item the lock rule is asked for, or -1
};

constexpr int32_t kNoLock = -1;
constexpr word_map kNone = {{}, nullptr};

const row_def kRows[QN_PLAY_SET_ROWS] = {
    {"play_mode", SYS_DATA_PLAY_MODE, shows::words, {{"order", "single", "random", "loop"}, "single"},
     qn_settings_play_mode_dialog_show, kNoLock},
    {"output", SYS_DATA_LINE_OUT, shows::line_out, kNone, nullptr, SYS_DATA_LINE_OUT},
    {"dsd_output", SYS_DATA_DSD_OUTPUT, shows::words, {{"d2p", "dop"}, "native"},
     qn_settings_dsd_output_dialog_show, kNoLock},
    {"dsd_gain", SYS_DATA_DSD_GAIN, shows::number, kNone, qn_settings_dsd_gain_dialog_show, kNoLock},
    {"break_point", SYS_DATA_BREAKPOINT_PLAY, shows::words, {{"off", "track", "position"}, "off"},
     qn_settings_break_play_dialog_show, kNoLock},
    {"gapless_play", SYS_DATA_GAPLESS, shows::flag, kNone, nullptr, kNoLock},
    {"digital_volume_max", SYS_DATA_LOCKED_DIGITAL_VOLUME, shows::flag, kNone, nullptr, kNoLock},
    {"max_vol", SYS_DATA_MAX_VOLUME, shows::number, kNone, qn_settings_max_vol_dialog_show, kNoLock},
    {"default_vol", SYS_DATA_DEFAULT_VOLUME, shows::default_volume, kNone, qn_settings_default_vol_dialog_show,
     kNoLock},
    {"fade", SYS_DATA_FADE, shows::flag, kNone, nullptr, kNoLock},
    {"gain", SYS_DATA_GAIN, shows::gain, kNone, nullptr, SYS_DATA_GAIN},
    {"replaygain_type", SYS_DATA_REPLAYGAIN, shows::words, {{"off", "track_gain", "album_gain"}, "off"},
     qn_settings_replaygain_dialog_show, kNoLock},
    {"balance", SYS_DATA_BALANCE, shows::balance, kNone, qn_settings_balance_dialog_show, SYS_DATA_BALANCE},
    {"digital_filter", SYS_DATA_DIGITAL_FILTER, shows::nothing, kNone, qn_settings_digital_filter_dialog_show,
     SYS_DATA_DIGITAL_FILTER},
    {"file_skip", SYS_DATA_FILE_SKIP, shows::flag, kNone, nullptr, kNoLock},
    {"album_skip", SYS_DATA_ALBUM_SKIP, shows::flag, kNone, nullptr, kNoLock},
};

const row_def* row_of(int32_t row) { return row >= 0 && row < QN_PLAY_SET_ROWS ? &kRows[row] : nullptr; }

int32_t flipped(uint32_t item) { return (get(item) + 1) % 2; }

// Gapless joins and fades contradict each other: turning one on turns the other off.
void flip_excluding(uint32_t item, uint32_t other) {
    sys_data_set(item, flipped(item));
    if (get(other) == 1) sys_data_set(other, 0);
}

void flip(qn_activity* a, int32_t row) {
    const row_def& r = kRows[row];
    switch (row) {
    case 1:
        // Line out is turned on only through its confirmation, which stores it.
        if (flipped(r.item) == 1)
            qn_output_select_dialog_show(nullptr, a);
        else
            sys_data_set(r.item, 0);
        return;
    case 10: {
        const int32_t gain = flipped(r.item);
        sys_data_set(r.item, gain);
        svc().set_volume_mode(gain);
        return;
    }
    case 5:
        flip_excluding(SYS_DATA_GAPLESS, SYS_DATA_FADE);
        return;
    case 9:
        flip_excluding(SYS_DATA_FADE, SYS_DATA_GAPLESS);
        return;
    default:
        sys_data_set(r.item, flipped(r.item));
    }
}

}  // namespace

int32_t qn_play_settings_item_locked(int32_t item) {
    const int32_t d = svc().output_device();
    const bool external = d == 3 || d == 4 || d == 5;
    switch (item) {
    case SYS_DATA_BALANCE:
        return external ? 1 : 0;
    case SYS_DATA_GAIN:
        return external || d == 1 ? 1 : 0;
    case SYS_DATA_LINE_OUT:
        return external || d == 2 ? 1 : 0;
    case SYS_DATA_DIGITAL_FILTER:
        // The player fixes the filter of an MQA track.
        if (external) return 1;
        return svc().track_is_mqa() ? 2 : 0;
    default:
        return 0;
    }
}

void qn_play_settings_balance_text(int32_t balance, char16_t* out, int32_t chars) {
    if (balance < 0)
        number("L%d", -balance, out, chars);
    else
        number(balance == 0 ? "%d" : "R%d", balance, out, chars);
}

void qn_play_settings_row_value(int32_t row, char16_t* out, int32_t chars) {
    if (!out || chars <= 0) return;
    out[0] = 0;
    const row_def* r = row_of(row);
    if (!r) return;
    const int32_t value = get(r->item);
    switch (r->kind) {
    case shows::words: {
        const char* word = value >= 0 && value < 4 && r->map.words[value] ? r->map.words[value] : r->map.other;
        text(kTexts, word, out, chars);
        break;
    }
    case shows::number:
        number("%d", value, out, chars);
        break;
    case shows::default_volume:
        if (get(SYS_DATA_DEFAULT_VOLUME_ON) == 1)
            number("%d", value, out, chars);
        else
            text(kTexts, "memory", out, chars);
        break;
    case shows::balance:
        qn_play_settings_balance_text(value, out, chars);
        break;
    default:
        break;
    }
}

int32_t qn_play_settings_row_picture(int32_t row) {
    const row_def* r = row_of(row);
    if (!r) return -1;
    const int32_t value = get(r->item);
    switch (r->kind) {
    case shows::flag:
        return value == 1 ? 1 : 0;
    case shows::gain:
        return value != 0 ? 3 : 2;
    case shows::line_out:
        return value == 1 ? 5 : 4;
    default:
        return -1;
    }
}

int32_t qn_play_settings_row_lock_item(int32_t row) {
    const row_def* r = row_of(row);
    return r ? r->lock : kNoLock;
}

int32_t qn_play_settings_row_action(qn_activity* a, int32_t row) {
    const row_def* r = row_of(row);
    if (!r) return 1;
    if (r->lock != kNoLock && qn_play_settings_item_locked(r->lock) != 0) return 1;
    if (r->dialog) {
        r->dialog(nullptr, a);  // the dialog reloads the list when it closes
        return 1;
    }
    // The reload shows the new switch; a line-out switch still shows off until confirmed.
    flip(a, row);
    if (a) qn_listview_refresh(a, kList);
    return 1;
}

void qn_play_settings_refresh_item(qn_activity* activity, const char* name) {
    // Only the page form would take single values; the list reloads from its dialogs instead.
    if (!activity || !name || !qn_activity_find_view(activity, "vg_play_settings_orlo")) return;
    qn_listview_refresh(activity, kList);
}
