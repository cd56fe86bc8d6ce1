// The audio engine binding: loads the engine library (OrloMusicD.so) from the program's own
// folder, binds its entry points, and forwards every call (each forwarding operation bears the
// entry point's name and answers a fixed failure value while the library is not loaded). Above
// it the thin playback layer (av_*), the "file" source the engine reads local files through,
// and the track tests. The engine's codes and records are in engine/orlo_engine.h.
#pragma once

#include <cstdint>

#include "engine/orlo_engine.h"

// 0 loaded and bound; -1 the library cannot be loaded; -2 an entry point is missing. Only the
// file name counts: the library is always taken from the folder of the running program, with
// ".dll" read as ".so".
int32_t sa_library_load(const char* file_name);
int32_t sa_library_unload(void);
int32_t sa_library_loaded(void);

// Forwarding operations, one per entry point but sa_fixed_path_get (bound only).
int32_t smart_audio_init(void);
int32_t smart_audio_done(void);
intptr_t sa_get_active_context(void);
int32_t sa_unit_enum(intptr_t a, intptr_t b, intptr_t c);
intptr_t sa_get_dsp_chain(void);
int32_t sa_equalizer_set_gain(const float* gains);
int32_t sa_equalizer_get_gain(intptr_t word);
int32_t sa_equalizer_set_pregain(intptr_t word);
int32_t sa_equalizer_get_pregain(intptr_t word);
int32_t sa_equalizer_set_enable(int32_t on);
int32_t sa_equalizer_get_enable(intptr_t word);
int32_t sa_aot_set(intptr_t a, intptr_t b, intptr_t c);
int32_t sa_ot_select(intptr_t word);
intptr_t sa_meta_start(const char* source, const char16_t* path, uint32_t flags);
int32_t sa_meta_select_track(intptr_t meta, int32_t mode, int32_t track);
int32_t sa_meta_enum(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
const sa_meta_item* sa_meta_get(intptr_t meta, int32_t key, int32_t variant);
int32_t sa_meta_end(intptr_t meta);
int32_t sa_render(const char* source, const char16_t* path, sa_render_arg* arg);
int32_t sa_render_context(intptr_t word);
int32_t sa_context_destroy(intptr_t word);
int32_t sa_control(int32_t code, intptr_t value, void* pointer);
int32_t sa_get_property(const char* name, void* buffer, int32_t size, int32_t flags);
const char* sa_get_codec_name(int32_t kind);
void sa_timer_start(intptr_t word);
void sa_timer_stop(intptr_t word);
void sa_timer_report(intptr_t word);
int32_t dfs_enum(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
int32_t dfs_mount(intptr_t word);
int32_t dfs_unmount(intptr_t word);
int32_t sa_module_load(intptr_t zero, qn_media_module* module);
int32_t sa_module_unload(qn_media_module* module);
intptr_t sa_bio_init(const char* source, const char16_t* path, int64_t offset, uint32_t size,
                     int32_t container, int32_t flag);
int64_t sa_bio_get_size(intptr_t bio);
int64_t sa_bio_tell(intptr_t bio);
int32_t sa_bio_eof(intptr_t bio);
int64_t sa_bio_seek(intptr_t bio, int32_t origin, int64_t offset);
int32_t sa_bio_read(intptr_t bio, void* buffer, int32_t count);
int32_t sa_bio_write(intptr_t bio, const void* buffer, int32_t count);
void sa_bio_done(intptr_t bio);

// The sound field has no engine counterpart: the switch is taken and nothing happens.
int32_t sa_sound_field_enable(int32_t on);
int32_t sa_sound_field_set(const float* amount);

// ---------------------------------------------------------------------------------------------
// Thin playback layer (log tag "old_avapi").
struct av_render_options {
    int32_t flags;     // engine open flags; 0xA0 is always added
    int32_t start_ms;  // 0 = from the beginning
    int32_t track;     // track within the file, -1 for a whole file
};

// The playback instance, or 0 with the engine's error in *error.
int32_t av_open(const char16_t* path, const char* source, const av_render_options* options,
                int32_t* error);
int32_t av_play(void);
int32_t av_pause(int32_t flag);
int32_t av_seek(int32_t ms);
int32_t av_close(void);
int32_t av_stop(void);
int32_t av_get_state(void);  // 1 while paused
int32_t av_set_notify(sa_notify_fn callback, void* context);
int32_t av_set_gapless(int32_t on);
int32_t av_set_fade(int32_t seek_fade, int32_t track_fade);
int32_t av_set_equalizer_enable(int32_t on);
int32_t av_set_equalizer_gain(const float* gains);
int32_t av_equalizer_get_gain(intptr_t word);
// The tuning stage: ten signed slider offsets with their range, the switch, the built-in tuning
// (0 the offsets, 1 or 2 built-in).
int32_t av_set_tuning(const int32_t* offsets, int32_t range);
int32_t av_set_tuning_enable(int32_t on);
int32_t av_set_tuning_preset(int32_t preset);

// ---------------------------------------------------------------------------------------------
// The "file" source lent to the engine: reads device paths through the file layer.
extern qn_media_module file_stdio;

// Two modules of the same make that nothing hands to the engine: "Dumper" (filter "ES Dumper",
// copies what passes into the host files "DUMP.ES" and "DUMP.PCM") and "waveout" (sink
// "Waveout", waits each buffer's playing time). Their pins pass this 32-byte format record.
struct qn_media_format_record {
    uint16_t type;
    uint8_t channels;
    uint8_t bits;
    uint32_t word;
    uint32_t rate;
    uint32_t more[5];
};
static_assert(sizeof(qn_media_format_record) == 32);
extern qn_media_module qn_dumper_module;
extern qn_media_module qn_waveout_module;
// The playing time in ms of a buffer: bytes / (rate/1000 * bits/8 * channels), or for rates
// above 384000 (DSD) bytes * 8 / (rate/1000 * channels); -1 without a usable format.
int64_t qn_waveout_buffer_ms(int32_t rate, int32_t bits, int32_t channels, int32_t bytes);

// ---------------------------------------------------------------------------------------------
// Track tests.
intptr_t qn_meta_open(const char16_t* path, uint32_t flags);  // "http" or "file" by the path
int32_t qn_is_mqa_file(const char16_t* path, const char16_t* name);  // 0 MQA, -1 not
int32_t qn_is_song_listview(const char* name);                       // 1 a song list, else 0

// ---------------------------------------------------------------------------------------------
// Recording: every forwarding call is handed to the recorder as one line, "name(arg, ...)".
typedef void (*qn_audio_recorder)(const char* line);
void qn_audio_set_recorder(qn_audio_recorder recorder);
