// The now-playing screen's texts and small rules.
#include "app/playing_plane/plane_texts.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "musicdb/musicdb.h"

namespace {

// A text shorter than the prefix fails at its terminating zero, so nothing beyond its end is read.
// A null text has no prefix, which lets the key tests accept a null key.
bool starts(const char16_t* text, const char* prefix) {
    if (!text) return false;
    for (; *prefix; ++prefix, ++text)
        if (*text != char16_t(static_cast<unsigned char>(*prefix))) return false;
    return true;
}

// Tries the prefix test at each position; a null or empty text holds nothing.
bool contains(const char16_t* text, const char* part) {
    for (; text && *text; ++text)
        if (starts(text, part)) return true;
    return false;
}

// Exact, case-sensitive comparison; `codec` must not be null, which qn_plane_format_text checks
// before its first call.
bool one_of(const char* codec, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (std::strcmp(codec, n) == 0) return true;
    return false;
}

void bits_and_rate(char* out, size_t size, int32_t rate, int32_t bits, const char* codec) {
    // The rate is cut, not rounded, to tenths of a kHz: 44100 gives 44 and 1, so "16/44.1 FLAC";
    // 48000 has no tenths and gives "24/48 FLAC".
    const int32_t khz = rate / 1000, tenths = rate % 1000 / 100;
    if (tenths == 0) std::snprintf(out, size, "%d/%d %s", bits, khz, codec);
    else std::snprintf(out, size, "%d/%d.%d %s", bits, khz, tenths, codec);
}

size_t u16len(const char16_t* s) {
    size_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

}  // namespace

bool qn_plane_key_is_radio(const char16_t* key) { return starts(key, "net_radio"); }
bool qn_plane_key_is_dlna(const char16_t* key) { return starts(key, "dlna"); }
// Searches the whole key and needs the underscore, whereas the loading rule below tests only the
// beginning without it. A key "tidal" therefore has loading but is not streaming.
bool qn_plane_key_is_streaming(const char16_t* key) {
    return contains(key, "tidal_") || contains(key, "qobuz_");
}
bool qn_plane_key_has_loading(const char16_t* key) {
    return starts(key, "tidal") || starts(key, "dlna") || starts(key, "net_radio") ||
           starts(key, "qobuz");
}

bool qn_plane_format_text(char* out, size_t size, int32_t rate, int32_t bits, int32_t bit_rate,
                          const char* codec, int32_t mqa_state, const char16_t* key) {
    // Emptied first, so a null codec name, or a name that none of the branches knows, leaves an
    // empty text. The unknown name still answers true.
    if (size) out[0] = 0;
    if (!codec) return false;
    const int32_t kbps = bit_rate / 1000;
    // The order matters: the MQA state outranks the list key, and a "tidal_" key outranks the
    // codec groups, showing the bare codec name.
    if (mqa_state == 1) std::snprintf(out, size, "MQA");
    else if (mqa_state == 2) std::snprintf(out, size, "MQA Studio");
    else if (contains(key, "tidal_")) std::snprintf(out, size, "%s", codec);
    else if (one_of(codec, {"MP3", "VOROIS", "AAC", "DTS", "MP4", "OPUS"})) {
        // Radio shows bits and rate in place of the bit rate. A "qobuz_" list shows a fixed 320,
        // whatever `bit_rate` says.
        if (qn_plane_key_is_radio(key)) bits_and_rate(out, size, rate, bits, codec);
        else std::snprintf(out, size, "%dkbps %s", contains(key, "qobuz_") ? 320 : kbps, codec);
    } else if (one_of(codec, {"WAV", "APE", "FLAC", "AIFF"})) {
        bits_and_rate(out, size, rate, bits, codec);
    } else if (std::strcmp(codec, "DSD") == 0) {
        // Whole MHz are enough to tell the rates apart: 2822400 gives 2 and "DSD64", 5644800 gives
        // 5 and "DSD128", 11289600 gives 11 and "DSD256".
        const int32_t mhz = rate / 1000 / 1000;
        const int32_t multiple = mhz == 2 ? 64 : mhz == 5 ? 128 : mhz == 11 ? 256 : 0;
        // A rate without a known multiple shows the bare name rather than "DSD0".
        if (multiple) std::snprintf(out, size, "DSD%d", multiple);
        else std::snprintf(out, size, "DSD");
    } else if (one_of(codec, {"WMA", "M4A"})) {
        // These two names are split by bit rate: 256000 gives "256kbps M4A", while 900000 at 24
        // bits and 96000 Hz gives "24/96 M4A".
        if (kbps <= 500) std::snprintf(out, size, "%dkbps %s", kbps, codec);
        else bits_and_rate(out, size, rate, bits, codec);
    }
    return true;
}

void qn_plane_time_text(char* out, size_t size, int32_t ms) {
    if (ms < 0) ms = 0;
    // Seconds are cut, not rounded: 3599999 still gives "59:59" and 3600000 gives "01:00:00".
    if (ms < 3600000) std::snprintf(out, size, "%02d:%02d", ms / 60000, ms / 1000 % 60);
    else
        std::snprintf(out, size, "%02d:%02d:%02d", ms / 3600000, ms % 3600000 / 60000,
                      ms / 1000 % 60);
}

void qn_plane_length_text(char* out, size_t size, int32_t ms) {
    qn_song_length_text(ms, 0, out, int32_t(size));
}

void qn_plane_size_text(char* out, size_t size, uint32_t bytes, const char* unknown) {
    if (bytes == 0) {
        std::snprintf(out, size, "%s", unknown ? unknown : "");
        return;
    }
    const float mib = float(bytes) / 1048576.0f;
    const int32_t whole = int32_t(bytes / 1048576);
    // Below one MB the figure is thousandths of a MB, so 524288 bytes give "500 KB". Above, the
    // decimals are cut to hundredths: 3670016 bytes give "3.50 MB".
    if (whole == 0) std::snprintf(out, size, "%d KB", int32_t(mib * 1000.0f));
    else std::snprintf(out, size, "%d.%02d MB", whole, int32_t((mib - float(whole)) * 100.0f));
}

void qn_plane_rate_text(char* out, size_t size, int32_t hz, const char* unknown) {
    if (hz < 1) std::snprintf(out, size, "%s", unknown ? unknown : "");
    else if (hz % 1000 / 100) std::snprintf(out, size, "%d.%dKHz", hz / 1000, hz % 1000 / 100);
    else std::snprintf(out, size, "%dKHz", hz / 1000);
}

void qn_plane_bits_text(char* out, size_t size, int32_t bits, const char* unknown) {
    if (bits < 1) std::snprintf(out, size, "%s", unknown ? unknown : "");
    else std::snprintf(out, size, bits == 1 ? "%d bit" : "%d bits", bits);
}

int32_t qn_plane_mode_image(int32_t mode) {
    static const int32_t images[4] = {1, 3, 0, 2};
    // The range check protects the table index; -1 tells the caller there is no image for the
    // mode.
    return mode >= 0 && mode < 4 ? images[mode] : -1;
}

int32_t qn_plane_next_mode(int32_t mode) {
    static const int32_t next[4] = {3, 2, 0, 1};
    return mode >= 0 && mode < 4 ? next[mode] : 0;
}

// The result is relative to `begin`, unlike the seek target: for 10000 to 70000 and f = 0.5 this
// gives 30000, the seek target 40000.
int32_t qn_plane_drag_time(int32_t begin, int32_t end, float f) {
    const int32_t span = end - begin;
    int32_t t = int32_t(float(span) * f);
    if (t > span) t = span;
    // Checked after the upper limit, so a reversed range, whose span is negative, also ends at 0.
    return t < 0 ? 0 : t;
}

int32_t qn_plane_seek_target(int32_t begin, int32_t end, float f) {
    int32_t target = begin + int32_t(float(end - begin) * f);
    // Only a target at or past the end is moved: with an end of 70000, f = 1 gives 69400, while
    // 69900 stays.
    if (target >= end) target -= 600;
    return target;
}

int32_t qn_plane_elapsed(int32_t position, int32_t begin, int32_t end, bool radio) {
    if (radio) return position;
    int32_t t = position - begin;
    // Limits a position past the end to the track's length; the zero check that follows covers one
    // before `begin`.
    if (t > end - begin) t = end - begin;
    return t < 0 ? 0 : t;
}

int32_t qn_plane_lyric_paths(const char16_t* path, const char16_t* name, char16_t out[4][260]) {
    const size_t len = u16len(path);
    // `len` stands for "not found" in both. The loop keeps the last match, so "a.b.flac" loses
    // only ".flac".
    size_t dot = len, slash = len;
    for (size_t i = 0; i < len; ++i) {
        if (path[i] == u'.') dot = i;
        if (path[i] == u'\\') slash = i;
    }
    if (slash != len && dot < slash) dot = len;  // a dot in a folder name is no extension
    const bool folder = slash != len;
    int32_t count = 0;
    for (const char* ext : {".lrc", ".LRC"}) {
        auto write = [&](const char16_t* head, size_t head_len, const char16_t* tail) {
            char16_t* o = out[count++];
            size_t n = 0;
            // Head and tail stop at 255 units, which leaves room for the four of the extension and
            // the end within 260. An overlong name is cut but keeps its extension.
            for (size_t i = 0; i < head_len && n < 255; ++i) o[n++] = head[i];
            for (size_t i = 0; tail && tail[i] && n < 255; ++i) o[n++] = tail[i];
            for (const char* e = ext; *e && n < 259; ++e) o[n++] = char16_t(*e);
            o[n] = 0;
        };
        write(path, dot == len ? len : dot, nullptr);
        // The head includes the backslash. A track "a:\x\01.flac" titled "Song" gives
        // "a:\x\01.lrc" and "a:\x\Song.lrc"; a path without a folder gets no title candidate, so
        // the count is 2 instead of 4.
        if (folder) write(path, slash + 1, name);
    }
    return count;
}
