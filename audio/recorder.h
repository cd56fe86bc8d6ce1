// The recording engine for tests (library qn_audio_recorder): stands in for the engine library
// so that tests see what the player asked for and can inject engine events.
#pragma once

#include "audio/audio.h"

void qn_audio_recorder_install(void);
void qn_audio_recorder_remove(void);
void qn_audio_recorder_set_render_answer(int32_t answer);  // 0 (default) or an engine error
sa_render_arg qn_audio_recorder_last_render(void);
// Calls the registered event callback as the engine would; -1 when none is registered.
int32_t qn_audio_recorder_inject(int32_t code, int32_t value, void* pointer);

// Meta items the recording engine answers. With a table set, sa_meta_start gives a handle and
// sa_meta_get answers the first entry of the key whose variant and track match (-1 matches
// any); sa_meta_select_track chooses the track (0 before any choice). Null: no meta handle.
struct qn_audio_recorder_meta {
    int32_t key;
    int32_t variant;
    int32_t track;
    sa_meta_item item;
};
void qn_audio_recorder_set_meta(const qn_audio_recorder_meta* items, int32_t count);
