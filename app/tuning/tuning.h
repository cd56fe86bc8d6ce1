// Sound tuning: ten sliders that shift characters of the sound by signed offsets within a range
// (40, 80 or 200), a switch, a choice between the user's sliders and two built-in tunings, and
// named user presets kept in "z:\vsef_list". The rules below (rescaling, value texts, what each
// control may do, the double tap, the preset list) are the screen's model; the screen, its title
// bar, dialogs and preset lists sit on top of them. Applying always hands the settings' values
// to the device layer, which passes them to the engine.
//
// Everything runs on the GUI thread; the settings are read and written through the store.
#pragma once

#include <cstdint>

struct qn_activity;
struct qn_list;
struct qn_vsef_preset;

enum : int32_t {
    QN_TUNE_SLIDERS = 10,
    QN_TUNE_NAME_UNITS = 64,  // a preset name: 63 characters and the terminator
    QN_TUNE_SEGMENTS = 40,    // segment places along a slider, half on each side of the centre
    QN_TUNE_DOUBLE_TAP_MS = 200,
    QN_TUNE_NOTICE_MS = 1000,
};

// ---------------------------------------------------------------------------------------------
// Values and texts.

// Moves the ten values from the old range to the new one keeping each offset from the centre;
// a smaller range cuts the offsets to its half range (integer halves).
void qn_tune_rescale_values(int32_t* values, int32_t new_range, int32_t old_range);
// The value text: `text` up to its last ':' (all of it without one), then ":%d" of the value
// minus half the range, into `out` (`units` UTF-16 units, terminated).
void qn_tune_value_text(const char16_t* text, int32_t value, int32_t range, char16_t* out,
                        int32_t units);
// A knob position along its travel as a value: range × position ÷ travel, truncated toward
// zero, the position clamped to 0..travel (0 for an empty travel).
int32_t qn_tune_slider_value(int32_t position, int32_t travel, int32_t range);
// The segment count of a value: value ÷ range × 40 truncated (20 is the centre).
int32_t qn_tune_segments(int32_t value, int32_t range);

// ---------------------------------------------------------------------------------------------
// What each control may do, by the switch and the tuning source (SYS_DATA_VSEF_PRESET).
enum : int32_t {
    QN_TUNE_KNOB_DRAG,
    QN_TUNE_BAR_DRAG,
    QN_TUNE_BAR_DOUBLE_TAP,
    QN_TUNE_RESET_ICON,
    QN_TUNE_SET_ICON,
    QN_TUNE_SET_ROWS,  // range, save and load in "tune_set"
};
// "" the action goes ahead; a dialog name: that dialog opens instead (a refusal notice, or the
// action's own dialog for the reset and set icons); null: the action is ignored.
const char* qn_tune_action_answer(int32_t action, int32_t on, int32_t preset);

// The double tap on a bar: the first tap stores its tick; the second centres when it came less
// than 200 ms later and clears the stored tick whatever its delay.
struct qn_tune_tap {
    uint32_t tick;
    int32_t armed;
};
bool qn_tune_tap_centres(qn_tune_tap* tap, uint32_t now_ms);

// ---------------------------------------------------------------------------------------------
// Applying the settings.

// The ten values inside the settings record (null before the store is up).
int32_t* qn_tune_values(void);
void qn_tune_apply(void);  // the settings' values to the device layer
// Resets every value to the centre, applies and saves.
void qn_tune_reset_values(void);
// A range choice of "tune_set": ignored under preset 1 (answers -1); else rescales when the range
// differs, stores it and applies (answers 0).
int32_t qn_tune_choose_range(int32_t range);
// The built-in choice of "tune_preset_tuning" as it closes: a choice that differs is stored, then
// 1 or 2 goes to the device's built-in tuning and 0 applies the values.
void qn_tune_choose_preset(int32_t choice);

// ---------------------------------------------------------------------------------------------
// Presets. The save list's rows are a placeholder row 0 (the "add" entry) and the file's presets;
// the load list's rows are the file's presets alone. Items are `qn_vsef_preset`.

// A new list of the file's presets, with the placeholder row first when `with_add_row`.
qn_list* qn_tune_preset_rows(bool with_add_row);
// The refusal for a name typed for a new preset: "name_empty", "name_repeat" (against the
// presets from row 1 of the save list, never the "add" row), or null.
const char* qn_tune_save_check(qn_list* save_rows, const char16_t* name);
// Appends the current values and range under the name (cut to 63 characters) and writes the
// file without row 0: 0, or -1.
int32_t qn_tune_save_new(qn_list* save_rows, const char16_t* name);
// The first preset from row 1 with the name takes the current range and values; the file is
// written without row 0. The row, or -1.
int32_t qn_tune_cover(qn_list* save_rows, const char16_t* name);
// Removes the first preset with the name from `first_row` on (1 for the save list, 0 for the
// load list) and writes the file (without row 0 for the save list). Answers the presets left,
// or -1 when none had the name.
int32_t qn_tune_remove(qn_list* rows, int32_t first_row, const char16_t* name);
// Takes a preset's values and range into the settings, applies and saves (the tuning source is
// left alone): 0, or -1 for a row out of the list.
int32_t qn_tune_load(qn_list* load_rows, int32_t row);

// ---------------------------------------------------------------------------------------------
// The screen.
struct qn_tune_instance;
qn_tune_instance* qn_tune_create(qn_activity* activity, const char* name);
int32_t qn_tune_destroy(void* instance);
// Fills the preset lists' descriptors and registers "orlo_tune" with the settings page. Called
// once at start-up.
void qn_tuning_install(void);

// The name entry of a new preset: the save list's "add" row calls the opener; the entry screen
// hands the typed text to qn_tune_save_done, which refuses an empty or repeated name (notice) or
// saves it, shows "save_success" and then closes the keyboard, the entry and the save list.
// 0 saved, -1 refused or no open save list. The opener is the preset name screen unless a test
// gives its own (null: the name screen again).
typedef void (*qn_tune_name_entry)(qn_activity* activity);
void qn_tune_set_name_entry(qn_tune_name_entry open);
int32_t qn_tune_save_done(qn_activity* activity, const char16_t* text);

// The switch of the title bar. Opening remembers SYS_DATA_VSEF and, while the player reports a
// stream the effect cannot work on, turns the effect off; closing restores the remembered value.
// A toggle while such a stream plays is refused with "aac_disable_vsef_eq" (answered), else it
// flips the setting, remembers it and answers null.
struct qn_tune_switch {
    int32_t remembered;
};
void qn_tune_switch_open(qn_tune_switch* sw);
const char* qn_tune_switch_toggle(qn_tune_switch* sw);
void qn_tune_switch_close(qn_tune_switch* sw);
// Replaces the player's query of such a stream (null: the player's own again). Tests.
void qn_tune_set_buffering_query(int32_t (*query)(void));
