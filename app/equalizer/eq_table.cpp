// The band table and the operations on it, and the rule that hands a preset to the engine.
// The table is one block of 100 floats, preset-major, exactly as the file holds it.
#include <cstring>
#include <mutex>

#include "app/equalizer/eq_private.h"
#include "app/music/music.h"
#include "audio/audio.h"
#include "quarn/sysdata/sysdata.h"

// Keeps the working presets in one locked table, started and reset from these constant rows, which
// are indexed by preset and then band. Setting or resetting a whole preset stores it and then
// passes it to the engine through qn_set_equalizer; setting one band or loading the file's bytes
// only stores. On the way to the engine the track's sample rate and the user's switch decide
// whether it runs, and the level is added last, so the table never contains it.
const float qn_equalizer_builtin[QN_EQ_PRESETS][QN_EQ_BANDS] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {3, 1, 0, -2, -4, -4, -2, 0, 1, 2},
    {-2, 0, 2, 1, 0, 0, 0, 0, -2, -4},
    {0, 8, 8, 4, 0, 0, 0, 0, 2, 2},
    {0, 0, 0, 4, 4, 4, 0, 2, 3, 4},
    {-2, 0, 2, 4, -2, -2, 0, 0, 4, 4},
    {-2, 3, 4, 1, -2, -2, 0, 0, 4, 4},
    {-6, 0, 0, 0, 0, 0, 2, 0, 2, 0},
    {-4, 0, 2, 1, 0, 0, 0, 0, -4, -6},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

namespace {

// Guards g_table: the screens write it on the GUI thread while the player thread reads a
// preset at every track open.
std::mutex g_lock;
float g_table[QN_EQ_PRESETS][QN_EQ_BANDS];
// The initialiser runs for its side effect: it fills the table at program start. The built-in rows
// are constant data and therefore ready by then.
bool g_loaded = [] {
    std::memcpy(g_table, qn_equalizer_builtin, sizeof g_table);
    return true;
}();

bool bad_type(int32_t type, const char* operation) {
    if (type >= 0 && type < QN_EQ_PRESETS) return false;
    qn_log_error(qn_eq::kTag, "%s, type = %d.", operation, type);
    return true;
}

// Here hz is a band index from 0 to 9, not a frequency. True means the arguments were refused and
// logged.
bool bad_band(int32_t type, int32_t hz, const char* operation) {
    if (type >= 0 && type < QN_EQ_PRESETS && hz >= 0 && hz < QN_EQ_BANDS) return false;
    qn_log_error(qn_eq::kTag, "%s, type = %d, hz = %d\n", operation, type, hz);
    return true;
}

int32_t current_type() { return int32_t(sys_data_get(SYS_DATA_EQ_TYPE)); }

}  // namespace

float qn_get_equalizer_db(int32_t type, int32_t hz) {
    if (bad_band(type, hz, "qn_get_equalizer_db")) return 0.0f;
    std::lock_guard<std::mutex> hold(g_lock);
    return g_table[type][hz];
}

// Returns the live row, not a copy, so later changes to the preset show through the pointer.
float* qn_get_equalizer_gain(int32_t type) {
    if (bad_type(type, "qn_get_equalizer_gain")) return nullptr;
    return g_table[type];
}

// Copies the row under the lock, so the caller gets one consistent set of values even if another
// thread replaces the preset.
int32_t qn_get_equalizer_type_db(float* out, int32_t type) {
    if (bad_type(type, "qn_get_equalizer_type_db")) return -1;
    if (!out) return -1;
    std::lock_guard<std::mutex> hold(g_lock);
    std::memcpy(out, g_table[type], sizeof g_table[type]);
    return 0;
}

// Changes the table only; the engine gets the value at the next qn_set_equalizer for this preset.
int32_t qn_set_equalizer_db(int32_t type, int32_t hz, float value) {
    if (bad_band(type, hz, "qn_set_equalizer_db")) return -1;
    std::lock_guard<std::mutex> hold(g_lock);
    g_table[type][hz] = value;
    return 0;
}

int32_t qn_set_equalizer_gain(int32_t type, const float* values) {
    if (bad_type(type, "qn_set_equalizer_gain")) return -1;
    if (!values) return -1;
    {
        // The inner block releases the lock before qn_set_equalizer takes it again; std::mutex is
        // not recursive, so holding it across that call would deadlock.
        std::lock_guard<std::mutex> hold(g_lock);
        std::memcpy(g_table[type], values, sizeof g_table[type]);
    }
    qn_set_equalizer(type);
    return 0;
}

int32_t qn_reset_equalizer_gain(int32_t type) {
    if (bad_type(type, "qn_reset_equalizer_gain")) return -1;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        std::memcpy(g_table[type], qn_equalizer_builtin[type], sizeof g_table[type]);
    }
    qn_set_equalizer(type);
    return 0;
}

int32_t qn_equalizer_reset_all(void) {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        std::memcpy(g_table, qn_equalizer_builtin, sizeof g_table);
    }
    // All presets were replaced, but only the current one needs to go to the engine.
    qn_set_equalizer(current_type());
    return 0;
}

int32_t qn_set_equalizer(int32_t type) {
    if (bad_type(type, "qn_set_equalizer")) return -1;
    float values[QN_EQ_BANDS];
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // Works from a private copy, so the lock is not held during the player, settings and audio
        // calls below.
        std::memcpy(values, g_table[type], sizeof values);
    }
    // Rates above 48 kHz play without the equalizer; 48 kHz itself keeps it.
    qn_track_info info{};
    qn_music_player_copy_song_info(&info);
    int32_t enabled = info.sample_rate > 48000 ? 0 : 1;
    // The switch can only turn the result off: at 44100 Hz it decides, at 96000 Hz the equalizer
    // stays off either way.
    if (sys_data_get(SYS_DATA_EQ) == 0) enabled = 0;
    qn_equalizer_apply(values, enabled);
    return 0;
}

void qn_equalizer_apply(const float* values, int32_t enabled) {
    if (!enabled || !values) {
        av_set_equalizer_enable(0);
        return;
    }
    // The level is always the current preset's, also for another preset's values.
    const float level = float(sys_data_get_eq_level(current_type()));
    float gains[QN_EQ_BANDS];
    // With level 2, a preset beginning 3, 1, 0, -2 goes out as 5, 3, 2, 0.
    for (int32_t i = 0; i < QN_EQ_BANDS; ++i) gains[i] = level + values[i];
    av_set_equalizer_gain(gains);
}

void qn_eq::table_bytes(uint8_t* out) {
    std::lock_guard<std::mutex> hold(g_lock);
    std::memcpy(out, g_table, sizeof g_table);
}

// Stores without checking or applying: the file reader has already checked the gains. Copying
// bytewise also matters because its source starts one byte into a buffer and need not be aligned
// for floats.
void qn_eq::set_table_bytes(const uint8_t* bytes) {
    std::lock_guard<std::mutex> hold(g_lock);
    std::memcpy(g_table, bytes, sizeof g_table);
}
