// The tuning's rules over the settings store and the preset file: rescaling, value texts, the
// control matrix, the double tap, applying, range and built-in choices, presets and the switch.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/music/music.h"
#include "app/tuning/tuning.h"
#include "quarn/device/device.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/list.h"

namespace {

// Called without a null check, which holds because qn_tune_set_buffering_query replaces null with
// the default.
int32_t (*g_buffering)(void) = qn_music_player_is_mqa;

int32_t current_range() { return int32_t(sys_data_get(SYS_DATA_VSEF_RANGE)); }
int32_t current_preset() { return int32_t(sys_data_get(SYS_DATA_VSEF_PRESET)); }

// Looks at no more than QN_TUNE_NAME_UNITS units, so a full array without a terminator is not
// overrun. "ab" against "abc" stops at index 2, where 0 and 'c' differ, and answers false.
bool same_name(const char16_t* a, const char16_t* b) {
    int32_t i = 0;
    for (; i < QN_TUNE_NAME_UNITS && a[i] && a[i] == b[i]; ++i) {
    }
    return i == QN_TUNE_NAME_UNITS || a[i] == b[i];
}

// The first row from `first` whose preset has the name, or -1.
int32_t find_row(qn_list* rows, int32_t first, const char16_t* name) {
    const int32_t count = rows ? qn_list_get_count(rows) : 0;
    // Callers pass 1 for a list with the "add" row, whose blank record must not take part in the
    // search.
    for (int32_t i = first; i < count; ++i) {
        auto* p = static_cast<qn_vsef_preset*>(qn_list_get(rows, i));
        if (p && same_name(p->name, name)) return i;
    }
    return -1;
}

// Fills values and range but leaves the name alone, which lets qn_tune_cover overwrite a preset
// under its old name. Missing values are stored as 0.
void take_current(qn_vsef_preset* p) {
    const int32_t* values = qn_tune_values();
    for (int32_t i = 0; i < QN_TUNE_SLIDERS; ++i) p->values[i] = values ? values[i] : 0;
    p->range = current_range();
}

// One row of the control matrix: the answer for effect off, then for presets 0, 1 and 2.
struct matrix_row {
    const char* off;
    const char* preset[3];
};
// An empty answer means go ahead and null means ignore the action, so callers must tell the two
// apart; other texts say what to show instead.
constexpr const char* kGo = "";
// The designators tie each row to its action number. The two built-in presets differ: preset 2
// still allows a knob drag, which preset 1 refuses.
constexpr matrix_row kMatrix[] = {
    [QN_TUNE_KNOB_DRAG] = {"turn_on_switch", {kGo, "reset_tune_fail", kGo}},
    [QN_TUNE_BAR_DRAG] = {"turn_on_switch", {kGo, "reset_tune_fail", "reset_tune_fail"}},
    [QN_TUNE_BAR_DOUBLE_TAP] = {"turn_on_switch", {kGo, "reset_tune_fail", kGo}},
    [QN_TUNE_RESET_ICON] = {"turn_on_switch", {"tune_reset", "reset_tune_fail", "reset_tune_fail"}},
    [QN_TUNE_SET_ICON] = {"turn_on_switch", {"tune_set", "tune_set", "tune_set"}},
    // The dialog does not open with the effect off; under preset 1 its rows are ignored.
    [QN_TUNE_SET_ROWS] = {nullptr, {kGo, nullptr, kGo}},
};

}  // namespace

// a is the new range and b the old one. The distance from the centre is kept, not scaled: from 80
// to 40, 45 lies 5 above centre and becomes 25, while 70 is clamped to 40. From 40 to 80, 30
// becomes 50. Shrinking therefore loses what was clamped.
void qn_tune_rescale_values(int32_t* values, int32_t a, int32_t b) {
    if (!values) return;
    for (int32_t i = 0; i < QN_TUNE_SLIDERS; ++i) {
        if (a <= b) {
            values[i] = std::clamp(values[i] - b / 2, -(a / 2), a / 2) + a / 2;
        } else {
            values[i] += (a - b) / 2;
        }
    }
}

// Keeps the text before its last colon and appends the centred value: "100Hz:3" with value 50 and
// range 80 becomes "100Hz:10". units counts the terminator, so a small buffer cuts the number
// first and then the label.
void qn_tune_value_text(const char16_t* text, int32_t value, int32_t range, char16_t* out,
                        int32_t units) {
    if (!out || units <= 0) return;
    int32_t len = 0, colon = -1;
    for (; text && text[len]; ++len)
        if (text[len] == u':') colon = len;
    const int32_t keep = std::min(colon >= 0 ? colon : len, units - 1);
    for (int32_t i = 0; i < keep; ++i) out[i] = text[i];
    char number[16];
    std::snprintf(number, sizeof number, ":%d", value - range / 2);
    int32_t at = keep;
    for (const char* c = number; *c && at < units - 1; ++c) out[at++] = char16_t(*c);
    out[at] = 0;
}

int32_t qn_tune_slider_value(int32_t position, int32_t travel, int32_t range) {
    if (travel <= 0) return 0;
    position = std::clamp(position, 0, travel);
    // Multiplied in 64 bits so a large range and position cannot overflow: position 50 of 200 with
    // range 80 gives 20.
    return int32_t(int64_t(range) * position / travel);
}

int32_t qn_tune_segments(int32_t value, int32_t range) {
    // Without a usable range the bar shows its middle, and the division by zero is avoided.
    if (range <= 0) return QN_TUNE_SEGMENTS / 2;
    return int32_t(double(value) / double(range) * double(int32_t(QN_TUNE_SEGMENTS)));
}

// An unknown action gets null, the same answer as an ignored one. With the effect off the preset
// does not matter.
const char* qn_tune_action_answer(int32_t action, int32_t on, int32_t preset) {
    if (action < 0 || action >= int32_t(std::size(kMatrix))) return nullptr;
    const matrix_row& row = kMatrix[action];
    if (!on) return row.off;
    // Any other stored source counts as the user's own values.
    return row.preset[preset == 1 || preset == 2 ? preset : 0];
}

// The first tap arms and notes the time; the second disarms whether or not it came in time, so a
// late tap does not start a new pair. Unsigned subtraction survives the tick's wrap: 0xFFFFFFF0 to
// 0x10 is 32 ms.
bool qn_tune_tap_centres(qn_tune_tap* tap, uint32_t now_ms) {
    if (!tap) return false;
    if (!tap->armed) {
        tap->tick = now_ms;
        tap->armed = 1;
        return false;
    }
    tap->armed = 0;
    return now_ms - tap->tick < uint32_t(QN_TUNE_DOUBLE_TAP_MS);
}

// The setting holds a pointer to the values themselves, so writing through it changes the stored
// tuning at once. It may be null, and callers check.
int32_t* qn_tune_values(void) {
    return reinterpret_cast<int32_t*>(sys_data_get(SYS_DATA_VSEF_VALUES));
}

void qn_tune_apply(void) {
    if (const int32_t* values = qn_tune_values()) system_if_set_vsef(values);
}

void qn_tune_reset_values(void) {
    int32_t* values = qn_tune_values();
    if (!values) return;
    // Half the range is the centre, shown as 0: with range 80 each slider goes to 40.
    for (int32_t i = 0; i < QN_TUNE_SLIDERS; ++i) values[i] = current_range() / 2;
    qn_tune_apply();
    sys_data_save();
}

int32_t qn_tune_choose_range(int32_t range) {
    if (current_preset() == 1) return -1;
    const int32_t old = current_range();
    // Rescaled before the new range is stored, since the old one is needed here. The new range
    // goes first in the call, the old one second.
    if (range != old) qn_tune_rescale_values(qn_tune_values(), range, old);
    sys_data_set(SYS_DATA_VSEF_RANGE, range);
    qn_tune_apply();
    return 0;
}

// The user's values are not touched by a built-in choice, so going back to 0 can apply them again.
void qn_tune_choose_preset(int32_t choice) {
    if (choice == current_preset()) return;
    sys_data_set(SYS_DATA_VSEF_PRESET, choice);
    if (choice == 1 || choice == 2) {
        system_if_set_vsef_preset(choice);
    } else {
        // The engine leaves its built-in tuning before it hears the user's values again.
        system_if_set_vsef_preset(0);
        qn_tune_apply();
    }
}

// The caller owns the list and must destroy it. With the "add" row the file's presets start at
// index 1, without it at 0.
qn_list* qn_tune_preset_rows(bool with_add_row) {
    qn_list* rows = qn_list_create(16, int32_t(sizeof(qn_vsef_preset)), 64);
    if (!rows) return nullptr;
    if (with_add_row) {
        qn_vsef_preset add{};
        qn_list_append(rows, &add);
    }
    sys_data_vsef_list_read(rows);
    return rows;
}

const char* qn_tune_save_check(qn_list* save_rows, const char16_t* name) {
    if (!name || !name[0]) return "name_empty";
    return find_row(save_rows, 1, name) >= 0 ? "name_repeat" : nullptr;
}

// Stores the current values and range under the name at the end of the list, then writes the list
// out. If the append fails, the file is not written.
int32_t qn_tune_save_new(qn_list* save_rows, const char16_t* name) {
    if (!save_rows || !name) return -1;
    qn_vsef_preset p{};
    take_current(&p);
    // Longer names are cut: the file keeps 63 characters and the terminator.
    for (int32_t i = 0; i < QN_TUNE_NAME_UNITS - 1 && name[i]; ++i) p.name[i] = name[i];
    if (qn_list_append(save_rows, &p) < 0) return -1;
    sys_data_vsef_list_write(save_rows, 0);
    return 0;
}

// Answers the row in the save list, which is at least 1 because the search skips "add", or -1 with
// the file unchanged.
int32_t qn_tune_cover(qn_list* save_rows, const char16_t* name) {
    const int32_t row = name ? find_row(save_rows, 1, name) : -1;
    if (row < 0) return -1;
    take_current(static_cast<qn_vsef_preset*>(qn_list_get(save_rows, row)));
    sys_data_vsef_list_write(save_rows, 0);
    return row;
}

int32_t qn_tune_remove(qn_list* rows, int32_t first_row, const char16_t* name) {
    const int32_t row = name ? find_row(rows, first_row, name) : -1;
    if (row < 0) return -1;
    qn_list_remove(rows, row);
    // In this code the second argument is 0 for a list that carries the "add" row and 1 for one
    // that does not.
    sys_data_vsef_list_write(rows, first_row == 1 ? 0 : 1);
    return qn_list_get_count(rows) - first_row;
}

int32_t qn_tune_load(qn_list* load_rows, int32_t row) {
    auto* p = load_rows ? static_cast<qn_vsef_preset*>(qn_list_get(load_rows, row)) : nullptr;
    int32_t* values = qn_tune_values();
    // Checked before the first write, so a failed load leaves values and range as they were.
    if (!p || !values) return -1;
    std::memcpy(values, p->values, sizeof p->values);
    sys_data_set(SYS_DATA_VSEF_RANGE, p->range);
    qn_tune_apply();
    sys_data_save();
    return 0;
}

void qn_tune_switch_open(qn_tune_switch* sw) {
    if (!sw) return;
    // Remembered before the switch may be forced to 0, so that qn_tune_switch_close can put the
    // user's setting back.
    sw->remembered = int32_t(sys_data_get(SYS_DATA_VSEF));
    if (g_buffering()) sys_data_set(SYS_DATA_VSEF, 0);
}

// Null means the switch has changed; a text means it was refused and says what to show.
const char* qn_tune_switch_toggle(qn_tune_switch* sw) {
    if (g_buffering()) return "aac_disable_vsef_eq";
    const int32_t next = sys_data_get(SYS_DATA_VSEF) == 1 ? 0 : 1;
    sys_data_set(SYS_DATA_VSEF, next);
    // The remembered value follows the toggle, or closing would undo the user's change.
    if (sw) sw->remembered = next;
    return nullptr;
}

void qn_tune_switch_close(qn_tune_switch* sw) {
    if (sw) sys_data_set(SYS_DATA_VSEF, sw->remembered);
}

void qn_tune_set_buffering_query(int32_t (*query)(void)) {
    g_buffering = query ? query : qn_music_player_is_mqa;
}
