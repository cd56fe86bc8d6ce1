// What the cover loaders share inside the module: the folder search with a stop test, the
// embedded-picture decode, the online fetch, and the request/run machine of the album and link
// loaders (one song at a time, a pending song, a cancel flag, states 0-3).
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "app/music/covers.h"
#include "quarn/host/host.h"

struct qn_track_info;

inline constexpr int32_t QN_COVER_PATH_UNITS = 260;

// The folder search, stopped (nothing found) at the next entry once `stop` answers true.
int32_t cover_find_folder_picture(const char16_t* song_path, char16_t* out, bool (*stop)(void*),
                                  void* user);

// Holds one of the loaders' locks (auto-reset events created set) for a scope.
struct cover_hold {
    explicit cover_hold(qn_mutex m) : m(m) { qn_mutex_lock(m, QN_WAIT_FOREVER); }
    ~cover_hold() { qn_mutex_unlock(m); }
    cover_hold(const cover_hold&) = delete;
    cover_hold& operator=(const cover_hold&) = delete;
    qn_mutex m;
};

void cover_copy_path(char16_t* destination, const char16_t* source);  // 260 units
bool cover_starts_with(const char16_t* text, const char16_t* prefix);
bool cover_same_path(const char16_t* a, const char16_t* b);
void cover_copy_text(char* destination, const char* source);  // 260 bytes

// The picture embedded in the song, read through the engine's byte reader of `source` ("file"
// or "http"); null when the track information names none.
qn_bitmap* cover_decode_embedded(const char* source, const char16_t* path,
                                 const qn_track_info& info, int32_t width, int32_t height,
                                 qn_image_cancel_fn cancel, void* user);

// The service's image for `identifier` (Qobuz when the key begins "qobuz_", else Tidal): from
// its cache database first, fetched and cached otherwise. The downloaded bytes (qn_malloc'ed,
// freed by the caller with qn_free) and their size; null when none.
uint8_t* cover_fetch_online(const char16_t* list_key, const char* identifier, int32_t width,
                            int32_t height, int32_t* size);

// Decodes a picture held in memory at width x height; null when it does not decode.
qn_bitmap* cover_decode_memory(const uint8_t* bytes, int32_t size, int32_t width, int32_t height,
                               qn_image_cancel_fn cancel, void* user);

// Waits while the player opens a track: 50 ms steps, at most 30 s, until `cancel` is set.
void cover_wait_player(const std::atomic<int32_t>& cancel);

// The request/run machine of the album and link loaders.
struct cover_core {
    qn_mutex lock = nullptr;  // guards the texts, the paths and the state changes
    qn_mutex wake = nullptr;
    std::thread thread;
    std::atomic<int32_t> quit{0};
    std::atomic<int32_t> cancel{0};
    std::atomic<int32_t> state{3};
    std::atomic<int32_t> skip_embedded{0};
    char picture_text[260] = {};
    char16_t current[QN_COVER_PATH_UNITS] = {};
    char16_t pending[QN_COVER_PATH_UNITS] = {};
    std::atomic<int32_t>* state_word = nullptr;  // a module-level mirror of the state, or null
};

enum cover_run_result { COVER_RUN_FOUND = 0, COVER_RUN_NONE = 1, COVER_RUN_REPLACED = 2 };

// One lookup of core.current; the loader object is `self`.
typedef cover_run_result (*cover_run_fn)(void* self);

// The path handling of every request: -3 the same song, 0 taken (state 0), -2 queued behind a
// run (state 1) or behind a waiting request (state 0). Call under the lock.
int32_t cover_core_take_path(cover_core& core, const char16_t* path);
// Creates the events and starts the thread `name`, returning once it runs; false on failure.
// With `run_locked` every run holds the lock for its whole length. `state_word` (may be null)
// mirrors the state.
bool cover_core_start(cover_core& core, const char* name, cover_run_fn run, void* self,
                      bool run_locked, std::atomic<int32_t>* state_word);
// Cancels the run under way, ends the thread and releases the events.
void cover_core_stop(cover_core& core);
// The end of a run: answers REPLACED (the pending song becomes current) when it was cancelled.
cover_run_result cover_core_end_run(cover_core& core, bool decoded);
int32_t cover_core_cancel_test(void* core, int32_t row, int32_t rows);
void cover_core_set_state(cover_core& core, int32_t state);
