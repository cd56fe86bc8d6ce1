// The FM radio: the screen "vg_radio_orlo" that tunes the device's receiver (frequency text, a
// dial dragged by the finger, step and seek buttons), the saved stations in "z:\fm_record" shown
// by the list "vg_listview_fm" on the same page, and the settings page with the automatic search
// and the seek sensitivity. The receiver runs only while a headset is plugged in.
//
// Receiver events arrive on the device's thread: they are posted to the GUI thread, which alone
// touches the screen, the found-station list and the station file.
#pragma once

#include <cstdint>

struct qn_activity;
struct qn_list;
struct qn_listview;

enum : int32_t {
    QN_FM_MIN_KHZ = 76000,
    QN_FM_MAX_KHZ = 108000,
    QN_FM_STEP_KHZ = 100,
    QN_FM_TIMER = 26,
    QN_FM_TIMER_MS = 200,
    QN_FM_STATION_UNITS = 260,
};

// A saved station: its frequency text (" 87.50"), zero-terminated.
struct fm_station {
    char16_t text[QN_FM_STATION_UNITS];
};
static_assert(sizeof(fm_station) == 520);

// The receiver's event record as the device passes it.
struct qn_fm_event {
    int32_t found;     // non-zero: a station was found
    int32_t pad0[2];
    int32_t finished;  // non-zero: the automatic search has ended
    int32_t pad1[2];
    int32_t tens;      // the found station in 10-kHz units
};
static_assert(sizeof(qn_fm_event) == 28);

// ---- Frequencies and texts ------------------------------------------------------------------

int32_t qn_fm_clamp(int32_t khz);
// " 87.50MHz" of 87,500 kHz (units: room of `out`).
void qn_fm_frequency_text(int32_t khz, char16_t* out, int32_t units);
// " 87.50" of 87,500 kHz, and of 8,750 in 10-kHz units.
void qn_fm_station_of_khz(int32_t khz, fm_station* out);
void qn_fm_station_of_tens(int32_t tens, fm_station* out);
// The frequency a station text names (" 87.50" gives 87,500), or 0 when it names none inside
// the band.
int32_t qn_fm_station_khz(const char16_t* text);
// The frequency shown while the dial is dragged by dx pixels (right lowers it).
int32_t qn_fm_drag(int32_t khz, int32_t dx);
// The frequency tuned when the finger lifts at `up_x` after going down at `down_x`: a frequency
// between steps goes to the next step up when the finger ended left of where it went down, else
// to the one below.
int32_t qn_fm_release(int32_t khz, int32_t down_x, int32_t up_x);

// ---- The station file -----------------------------------------------------------------------

// Writes "z:\fm_record" from a list of fm_station (null: count 0): 0, or -1.
int32_t qn_fm_record_write(qn_list* stations);
// Appends the stations of "z:\fm_record" to `stations` (as many as the file holds, up to its
// count; a text naming no frequency of the band is left out, the file stays as it is): the
// number appended, 0 for a missing file.
int32_t qn_fm_record_read(qn_list* stations);

// ---- The screen -----------------------------------------------------------------------------

struct qn_fm_radio;
// Opens the screen ("orlo_radio"): its record, or null.
void* qn_fm_radio_create(qn_activity* activity, const char* name);
// The screen's destroy function: 0, or -1 for null.
int32_t qn_fm_radio_destroy(void* screen);
// Powers the receiver up and tunes it to the stored frequency.
void qn_fm_radio_start(qn_fm_radio* screen);
// The 200 ms check (timer QN_FM_TIMER).
void qn_fm_radio_timer(intptr_t id, void* screen);
// The open screen, or null (GUI thread).
qn_fm_radio* qn_fm_radio_current(void);
// The frequency the screen shows.
int32_t qn_fm_radio_frequency(const qn_fm_radio* screen);
// Tunes: clamps, sets the receiver and the stored frequency, redraws.
void qn_fm_radio_tune(qn_fm_radio* screen, int32_t khz);
// Adds the receiver's frequency to the saved stations (the "add" button).
void qn_fm_radio_add(qn_fm_radio* screen);

// The receiver's event callback (any thread): posts what it reports to the GUI thread.
void qn_fm_on_event(void* screen, void* event);
// What the GUI thread does with an event.
void qn_fm_apply_event(qn_fm_radio* screen, const qn_fm_event* event);
// The stations the running search found, in order (GUI thread).
qn_list* qn_fm_found_list(qn_fm_radio* screen);

// ---- The station list -----------------------------------------------------------------------

// (Re)creates "vg_listview_fm": the list view, or null.
qn_listview* qn_fm_list_create(qn_activity* activity);
// Tunes to saved station `row` of the list.
void qn_fm_tune_row(qn_listview* listview, int32_t row);
// Opens the "fm_remove" dialog for one station (the row menu) or all of them (a long press).
void qn_fm_item_remove(qn_listview* listview, int32_t row);
void qn_fm_remove_all(qn_activity* activity);
// The rows of the last load: count, and a copy of row n (1, or 0 past the end).
int32_t qn_fm_list_row_count(void);
int32_t qn_fm_list_row(int32_t row, fm_station* out);

// ---- The settings page ----------------------------------------------------------------------

struct qn_fm_settings;
void* qn_fm_settings_create(qn_activity* activity, const char* name);
int32_t qn_fm_settings_destroy(void* page);
// The scan dialog's result callback: ends the search and tunes to the first saved station.
int32_t qn_fm_search_done(void);
// The page's two rows (taps).
void qn_fm_settings_search(qn_fm_settings* page);
void qn_fm_settings_toggle_sensitivity(qn_fm_settings* page);

// Fills the list's descriptor slot and its row action (at start-up).
void qn_fm_install(void);
