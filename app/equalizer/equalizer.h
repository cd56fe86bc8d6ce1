// The ten-band equalizer: the band table of ten presets with its built-in curves, its file
// "z:\eq.ini", the operations on single bands and whole presets, and the rule that hands the
// current preset to the audio engine (switched off above 48 kHz or when the user turned it off).
// Above it the equalizer screen: the band page that draws and takes its own touches, the title
// page with back, preset menu, reset and switch, and the preset menu dialog.
//
// Threads: the table is written on the GUI thread and read on the player thread at every track
// open; one small lock guards it (never held across a call into another module).
#pragma once

#include <cstdint>

struct qn_activity;
struct qn_view;
struct qn_touch_dialog;
struct qn_clip_ctx;
struct qn_bitmap;
struct qn_topbar;
struct wmt_view;
struct wmt_event;

enum : int32_t {
    QN_EQ_PRESETS = 10,
    QN_EQ_BANDS = 10,
    QN_EQ_FILE_MARKER = 255,
    QN_EQ_TABLE_BYTES = QN_EQ_PRESETS * QN_EQ_BANDS * 4,
    QN_EQ_FILE_BYTES = 1 + QN_EQ_TABLE_BYTES,
    QN_EQ_MAX_DB = 12,  // a band's gain never leaves -12 .. +12 dB
};

// The built-in curves, preset-major, whole dB.
extern const float qn_equalizer_builtin[QN_EQ_PRESETS][QN_EQ_BANDS];

// ---------------------------------------------------------------------------------------------
// The band table. A bad type or hz (outside 0..9) is logged under "qn_helper_equalizer" and
// changes nothing.

float qn_get_equalizer_db(int32_t type, int32_t hz);  // 0.0 on a bad index
// The preset's ten values inside the table (null on a bad type). Read them on the GUI thread
// only: the lock does not reach through the pointer.
float* qn_get_equalizer_gain(int32_t type);
int32_t qn_get_equalizer_type_db(float* out, int32_t type);     // 0 or -1
int32_t qn_set_equalizer_db(int32_t type, int32_t hz, float value);  // stores only; 0 or -1
int32_t qn_set_equalizer_gain(int32_t type, const float* values);    // stores and applies
int32_t qn_reset_equalizer_gain(int32_t type);  // the built-in curve, then applies
// Applies the preset to the engine by the current track's sample rate and the switch: 0 or -1.
int32_t qn_set_equalizer(int32_t type);
int32_t qn_equalizer_reset_all(void);  // every built-in curve, then the current preset: 0
// The file: read at start (a wrong marker or size resets every curve), written at exit.
void qn_equalizer_read_file(void);
void qn_equalizer_write_file(void);
// enabled 0: the engine's equalizer off. 1: gain[i] = level of the current preset + values[i].
void qn_equalizer_apply(const float* values, int32_t enabled);

// Fills the settings store's equalizer hooks, the player's track-open hook and the settings
// side menu's opener of "orlo_equalizer". Called once at start-up.
void qn_equalizer_install(void);

// ---------------------------------------------------------------------------------------------
// The equalizer screen.

// The band state of an open screen (kept in the activity's `eq_page` too).
struct qn_eq_band_page;
struct qn_eq_band_state {
    wmt_view* view;
    qn_eq_band_page* page;
    int32_t down_x, down_y;
    int32_t start_value;  // the selected band's value, or the level, at touch down
    int32_t down_view_x;
    int32_t last_step;    // in 15-pixel steps
    int32_t mode;         // 0 undecided, 1 sideways, 2 vertical
    int32_t min_x, max_x;  // the sideways bounds: 360 - page width (at most 0), 0
    int32_t selected;     // -1 none
    float values[QN_EQ_BANDS];
    int32_t level;
    int32_t count;        // samples per gap: the band view's width / 10
    float* curve;         // count floats
    float* cosine;        // 2 x count floats
    qn_bitmap* knob;
    qn_bitmap* knob_selected;
    qn_bitmap* labels[QN_EQ_BANDS];
    qn_bitmap* digits[10];
    qn_bitmap* plus;
    qn_bitmap* minus;
};

struct qn_eq_title_page;
struct qn_eq_band_page;

// Opens the whole screen ("orlo_equalizer"): the band page, then the title page over it.
qn_eq_band_page* qn_eq_title_create(qn_activity* activity, const char* layout_name);
// The band page's destroy function (leaves the title page).
int32_t qn_eq_title_destroy(void* record);
qn_eq_title_page* qn_eq_title_page_create(qn_activity* activity, const char* layout_name);
// Closes the band page first when one is linked, then the title page.
int32_t qn_eq_title_page_destroy(void* record);
int32_t qn_eq_band_draw(wmt_view* view, qn_clip_ctx* ctx);
int32_t qn_eq_band_on_event(wmt_view* view, wmt_event* event);
qn_touch_dialog* qn_eq_menu_show(qn_view* tapped, qn_activity* activity);
qn_eq_band_state* qn_eq_band_state_of(qn_eq_band_page* page);
