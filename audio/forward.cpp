// The forwarding operations: each records its call when a recorder listens, then calls the
// bound entry point, or answers its fixed failure value while no library is loaded.
#include <atomic>
#include <cstdio>

#include "audio/audio_private.h"

namespace {

// Only the pointer is held, so an installed table must outlive its use; the loader passes one with
// static storage. Null means no library, and the forwarders then give their fixed answers.
std::atomic<const sa_entry_table*> g_table{nullptr};
std::atomic<qn_audio_recorder> g_recorder{nullptr};

}  // namespace

void sa_library_install(const sa_entry_table* table) { g_table = table; }
const sa_entry_table* sa_library_table(void) { return g_table.load(); }
void qn_audio_set_recorder(qn_audio_recorder recorder) { g_recorder = recorder; }

// Whether to record is decided once, here, so a line is built whole or not at all. The opening
// bracket also keeps line_ from being empty, which the append overloads need when they look at its
// last character.
sa_call_line::sa_call_line(const char* name) : active_(g_recorder.load() != nullptr) {
    if (active_) line_ = std::string(name) + "(";
}

void sa_call_line::append(const char* text) {
    // A last character of '(' marks the first argument, which takes no comma. Text arguments end
    // in a closing quote, so one that itself ends in '(' does not mislead the next append.
    if (line_.back() != '(') line_ += ", ";
    if (!text) {
        // Written without quotes, so a null pointer differs in the record from the text "null".
        line_ += "null";
        return;
    }
    line_ += '"';
    line_ += text;
    line_ += '"';
}

void sa_call_line::append(const char16_t* text) {
    if (line_.back() != '(') line_ += ", ";
    if (!text) {
        line_ += "null";
        return;
    }
    line_ += "\"";
    // Each UTF-16 unit outside ASCII becomes one '?', so "é.flac" is listed as "?.flac" and a
    // character stored as a surrogate pair gives two marks.
    for (; *text; ++text) line_ += *text < 0x80 ? char(*text) : '?';
    line_ += "\"";
}

void sa_call_line::append(const void* pointer) {
    if (line_.back() != '(') line_ += ", ";
    char text[32];
    // Null is spelled out because what %p prints for a null pointer differs between C libraries.
    std::snprintf(text, sizeof text, pointer ? "%p" : "null", pointer);
    line_ += text;
}

void sa_call_line::append(const float* gains) {
    // The cast selects the pointer overload, which writes "null" with its comma; a float pointer
    // would come straight back here.
    if (!gains) return append(static_cast<const void*>(nullptr));
    if (line_.back() != '(') line_ += ", ";
    line_ += "{";
    // Reads exactly ten floats whatever the caller passed, so this overload suits only the band
    // gains. The separator goes before every gain but the first: {0, 1.5, -3, ...}.
    for (int i = 0; i < 10; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, i ? ", %g" : "%g", double(gains[i]));
        line_ += text;
    }
    line_ += "}";
}

void sa_call_line::append(int64_t number) {
    if (line_.back() != '(') line_ += ", ";
    line_ += std::to_string(number);
}

void sa_call_line::finish() {
    line_ += ")";
    // The recorder is loaded again because it may have been removed since the constructor ran. The
    // text belongs to this object, so a recorder that wants to keep it must copy it before
    // returning.
    if (qn_audio_recorder recorder = g_recorder.load()) recorder(line_.c_str());
}

// FORWARD(result, name, failure, (typed parameters), (argument names))
#define FORWARD(ret, name, fail, params, arguments)          \
    ret name params {                                        \
        sa_call_line(#name).args arguments;                  \
        const sa_entry_table* table = g_table.load();        \
        if (!table || !table->name) return fail;             \
        return table->name arguments;                        \
    }

// In these forwarders the line is finished and handed to the recorder before the engine is
// entered, so a call is listed even when no library is loaded and the failure value is returned.
// The table is loaded once per call, so the entry that is checked is the entry that is called. For
// void operations the failure value is void(), which lets the same return statements compile.
FORWARD(int32_t, smart_audio_init, -1, (void), ())
FORWARD(int32_t, smart_audio_done, -1, (void), ())
FORWARD(intptr_t, sa_get_active_context, 0, (void), ())
FORWARD(int32_t, sa_unit_enum, 0, (intptr_t a, intptr_t b, intptr_t c), (a, b, c))
FORWARD(intptr_t, sa_get_dsp_chain, 0, (void), ())
FORWARD(int32_t, sa_equalizer_set_gain, -1, (const float* gains), (gains))
FORWARD(int32_t, sa_equalizer_get_gain, -1, (intptr_t w), (w))
FORWARD(int32_t, sa_equalizer_set_pregain, -1, (intptr_t w), (w))
FORWARD(int32_t, sa_equalizer_get_pregain, -1, (intptr_t w), (w))
FORWARD(int32_t, sa_equalizer_set_enable, -1, (int32_t on), (on))
FORWARD(int32_t, sa_equalizer_get_enable, -1, (intptr_t w), (w))
FORWARD(int32_t, sa_aot_set, -1, (intptr_t a, intptr_t b, intptr_t c), (a, b, c))
FORWARD(int32_t, sa_ot_select, -1, (intptr_t w), (w))
FORWARD(intptr_t, sa_meta_start, 0, (const char* source, const char16_t* path, uint32_t flags),
        (source, path, flags))
FORWARD(int32_t, sa_meta_select_track, -1, (intptr_t meta, int32_t mode, int32_t track),
        (meta, mode, track))
FORWARD(int32_t, sa_meta_enum, -1, (intptr_t a, intptr_t b, intptr_t c, intptr_t d), (a, b, c, d))
FORWARD(const sa_meta_item*, sa_meta_get, nullptr, (intptr_t meta, int32_t key, int32_t variant),
        (meta, key, variant))
FORWARD(int32_t, sa_meta_end, -1, (intptr_t meta), (meta))
FORWARD(int32_t, sa_render, -1, (const char* source, const char16_t* path, sa_render_arg* arg),
        (source, path, arg))
FORWARD(int32_t, sa_render_context, -1, (intptr_t w), (w))
FORWARD(int32_t, sa_context_destroy, -1, (intptr_t w), (w))
FORWARD(int32_t, sa_control, -1, (int32_t code, intptr_t value, void* pointer),
        (code, value, pointer))
FORWARD(int32_t, sa_get_property, -1, (const char* name, void* buffer, int32_t size, int32_t f),
        (name, buffer, size, f))
FORWARD(const char*, sa_get_codec_name, nullptr, (int32_t kind), (kind))
FORWARD(void, sa_timer_start, void(), (intptr_t w), (w))
FORWARD(void, sa_timer_stop, void(), (intptr_t w), (w))
FORWARD(void, sa_timer_report, void(), (intptr_t w), (w))
FORWARD(int32_t, dfs_enum, -1, (intptr_t a, intptr_t b, intptr_t c, intptr_t d), (a, b, c, d))
FORWARD(int32_t, dfs_mount, -1, (intptr_t w), (w))
FORWARD(int32_t, dfs_unmount, -1, (intptr_t w), (w))
FORWARD(int32_t, sa_module_load, -1, (intptr_t zero, qn_media_module* module), (zero, module))
FORWARD(int32_t, sa_module_unload, -1, (qn_media_module* module), (module))
FORWARD(intptr_t, sa_bio_init, 0,
        (const char* source, const char16_t* path, int64_t offset, uint32_t size,
         int32_t container, int32_t flag),
        (source, path, offset, size, container, flag))
FORWARD(int64_t, sa_bio_get_size, 0, (intptr_t bio), (bio))
FORWARD(int64_t, sa_bio_tell, 0, (intptr_t bio), (bio))
FORWARD(int32_t, sa_bio_eof, 0, (intptr_t bio), (bio))
FORWARD(int64_t, sa_bio_seek, 0, (intptr_t bio, int32_t origin, int64_t offset),
        (bio, origin, offset))
FORWARD(int32_t, sa_bio_read, 0, (intptr_t bio, void* buffer, int32_t count), (bio, buffer, count))
FORWARD(int32_t, sa_bio_write, 0, (intptr_t bio, const void* buffer, int32_t count),
        (bio, buffer, count))
FORWARD(void, sa_bio_done, void(), (intptr_t bio), (bio))

int32_t sa_sound_field_enable(int32_t on) {
    // Recorded but not forwarded: the table is not consulted, and the answer is 0 with or without
    // a library.
    sa_call_line("sa_sound_field_enable").args(on);
    return 0;
}

int32_t sa_sound_field_set(const float* amount) {
    // Without the cast the float pointer would pick the band-gain overload, which reads ten
    // floats; here just the address is listed.
    sa_call_line("sa_sound_field_set").args(static_cast<const void*>(amount));
    return 0;
}
