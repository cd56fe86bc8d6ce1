// A song's identity within a list: its path and CUE index. Ticks name songs by it: a list never
// shows one song on two rows, the key stays with the song whatever rows come and go around it
// or whatever ids a table hands out, and no other song can come to have it. Removal notes name
// songs the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "musicdb/media_record.h"

struct qn_song_key {
    std::u16string path;
    int32_t cue_id = -1;
    bool operator==(const qn_song_key&) const = default;
};

// The key of a row as it was read, without a copy of its path (a lookup per drawn row).
struct qn_song_key_view {
    std::u16string_view path;
    int32_t cue_id = -1;
};

// Terminated at its first NUL, as the record's fixed field holds it.
inline qn_song_key_view qn_song_key_of(const qn_media_record& r) {
    return {std::u16string_view(r.path, std::char_traits<char16_t>::length(r.path)), r.cue_id};
}
inline qn_song_key qn_song_key_copy(qn_song_key_view v) {
    return {std::u16string(v.path), v.cue_id};
}

struct qn_song_key_hash {
    using is_transparent = void;
    size_t operator()(qn_song_key_view v) const {
        return std::hash<std::u16string_view>{}(v.path) * 31u + size_t(uint32_t(v.cue_id));
    }
    size_t operator()(const qn_song_key& k) const { return (*this)(qn_song_key_view{k.path, k.cue_id}); }
};
struct qn_song_key_equal {
    using is_transparent = void;
    static qn_song_key_view view(const qn_song_key& k) { return {k.path, k.cue_id}; }
    static qn_song_key_view view(qn_song_key_view v) { return v; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        const qn_song_key_view x = view(a), y = view(b);
        return x.cue_id == y.cue_id && x.path == y.path;
    }
};

using qn_song_key_set = std::unordered_set<qn_song_key, qn_song_key_hash, qn_song_key_equal>;
