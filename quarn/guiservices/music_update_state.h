// The library update's three state words, kept here so that every module that must leave the
// database alone during an update (list workers, the link, the system state thread, the scan's
// break query) can read them without reaching up to the update itself. Each word is atomic:
// writers store whole words, readers poll.
#pragma once

#include <cstdint>

// 1 when no library update runs (also before the first).
int32_t qn_music_update_is_done(void);
// The break request: 1 asks a running scan to stop at its next check. Answers `value`.
int32_t qn_music_update_set_break(int32_t value);
int32_t qn_music_update_get_break(void);
// The stop request: set by qn_music_update_stop, it keeps the main activity from restarting.
int32_t qn_music_update_get_stop(void);

// Written only by the update thread and its starter.
void qn_music_update_set_done(int32_t value);
void qn_music_update_set_stop(int32_t value);
