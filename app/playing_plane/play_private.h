// What the now-playing menu and the remove dialog share: where the playing song comes from,
// read from the player's current list key, and the song's record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/music/music.h"
#include "musicdb/media_record.h"

namespace play_source {

// How long the notices of the menu and the dialog stay.
constexpr int32_t kShortNoticeMs = 1000;
constexpr int32_t kLongNoticeMs = 2000;

inline std::u16string current_key() {
    char16_t key[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    key[259] = 0;
    return key;
}

inline qn_media_record current_record() {
    qn_media_record r{};
    qn_music_player_get_param(QN_PLAYER_PARAM_RECORD, &r, nullptr);
    return r;
}

inline bool begins(std::u16string_view key, std::u16string_view prefix) {
    return key.substr(0, prefix.size()) == prefix;
}
inline bool holds(std::u16string_view key, std::u16string_view part) {
    return key.find(part) != std::u16string_view::npos;
}
inline bool is_dlna(std::u16string_view key) { return begins(key, u"dlna"); }
inline bool is_streaming(std::u16string_view key) {
    return holds(key, u"tidal_") || holds(key, u"qobuz_");
}
inline bool is_folder(std::u16string_view key) { return holds(key, u":\\"); }
// A favourite or history entry that is a folder or a playlist rather than a plain song.
inline bool is_entry(const qn_media_record& r) {
    return r.has_child_file == 1 || r.has_child_file == 2;
}

}  // namespace play_source
