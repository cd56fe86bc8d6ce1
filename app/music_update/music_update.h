// The library update: a worker thread "qn_music_update" rebuilds the music database (mode 1)
// or the book list (mode 2) while the "music_update" dialog turns its icon, counts and offers
// a cancel. The update is started only by opening the dialog; its close releases everything,
// tells the link peer that the all-songs list changed and, after a music update nobody
// stopped, starts the main activity again in player mode. The state words other modules read
// (done, break, stop) live with the GUI services (music_update_state.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "musicdb/library_scan.h"
#include "quarn/guiservices/guiservices.h"

struct qn_activity;
struct qn_touch_dialog;

enum : int32_t {
    QN_MUSIC_UPDATE_MUSIC = 1,
    QN_MUSIC_UPDATE_BOOKS = 2,
    QN_MUSIC_UPDATE_PERIOD_MS = 200,
    QN_MUSIC_UPDATE_DONE_MS = 2000,
    QN_MUSIC_UPDATE_ICON_FRAMES = 8,
    QN_MUSIC_UPDATE_COUNT_CHARS = 63,
};

// The dialog's user state: the icon frame (0..7) and the mode of the request.
struct qn_music_update_dialog_state {
    int32_t frame;
    int32_t mode;
};

// Opens "music_update" (the update starts from its on_create); answers the dialog, the one
// already open (whose state then becomes this request's), or null. `unused` is ignored.
qn_touch_dialog* qn_music_update_dialog_show(void* unused, qn_activity* activity, int32_t mode);
// Stops a running update and returns once its thread has ended; also answers a waiting
// playlist-name question with "stop".
void qn_music_update_stop(void);
// The dialog's on_create and on_close call these two.
int32_t qn_music_update_start(int32_t mode);
void qn_music_update_finish(void);
// "template" with its first "0" replaced by the number; the bare number when it holds none.
// `out` holds QN_MUSIC_UPDATE_COUNT_CHARS + 1 units.
void qn_music_update_fill_count(const char16_t* text, char16_t* out, int32_t number);

// What the update runs: the music database's scan by default; tests put in their own.
struct qn_music_update_scan {
    int32_t (*prepare)(qn_list* roots, qn_scan_callbacks callbacks, const qn_scan_param* param);
    int32_t (*run)(void);
    int32_t (*book_run)(void);
    int32_t (*release)(void);
    int32_t (*progress)(void);
    int32_t (*is_storing)(void);
};
// Null restores the database's scan.
void qn_music_update_set_scan(const qn_music_update_scan* scan);
