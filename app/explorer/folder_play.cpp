// Folder play and album play: when playback runs off the end (or the start) of a folder's or an
// album's list, the player moves to the neighbouring folder that holds audio or to the
// neighbouring album. These run on the player thread with the player lock held, so they write
// the player's key, index and offsets straight into its state (the parameter calls would take
// the lock again).
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "app/explorer/explorer.h"
#include "app/explorer/explorer_private.h"
#include "app/explorer/folder_search_private.h"
#include "app/music/music.h"
#include "musicdb/musicdb.h"
#include "quarn/host/host.h"
#include "quarn/system/list.h"

namespace {

using explorer::kFileTag;

// A list with nothing to play may follow another: never more rounds than this.
constexpr int32_t kMaxEmptyRounds = 10000;

// A folder or an album reached this way is played as such, the recordings folder included.
void set_key(qn_music_player_state* p, const std::u16string& key) {
    explorer::copy_pattern(p->list_key, key);
    p->recordings_list = 0;
}

// Forward: 0 found, 2 the end without wrap (found = the start folder), 1 failure.
int32_t search(std::u16string* found, const std::u16string& from, int32_t wrap, int32_t direction,
               bool end_rule) {
    char16_t result[260] = {};
    if (direction == 1) {
        const int32_t r = qn_explorer_next_folder(result, from.c_str(), wrap);
        if (r == -2) {
            if (!end_rule) return 2;
            *found = explorer::as_pattern(from);
            return 2;
        }
        if (r != 0) {
            qn_log_error(kFileTag, "find_next_dir\n");
            return 1;
        }
    } else if (qn_explorer_prev_folder(result, from.c_str()) != 0) {
        qn_log_error(kFileTag, "find_prev_dir\n");
        return 1;
    }
    *found = result;
    return 0;
}

}  // namespace

int32_t qn_explorer_enter_folder_list(const char16_t* pattern) {
    qn_music_player_state* p = qn_music_player_get_instance();
    if (auto* items = reinterpret_cast<qn_list*>(p->list_object)) qn_list_clear(items);
    const explorer::folder_list list = explorer::ensure_list(pattern ? pattern : u"");
    p->first_offset = list.folders;
    p->second_offset = list.files;
    return list.entries;
}

void qn_explorer_player_take_list(int32_t direction) {
    qn_music_player_state* p = qn_music_player_get_instance();
    qn_manager_record m{};
    explorer::copy_pattern(m.path, p->list_key);
    if (qn_get_manager_record_by_path(&m) != SQLITE_ROW) m = qn_manager_record{};
    p->first_offset = m.dir_count;
    p->second_offset = m.m3u_count;
    p->index = direction == 1 ? 0 : m.music_count - 1;
}

int32_t find_next_dir(const char16_t* current, int32_t wrap, int32_t direction) {
    const std::u16string_view now = current ? current : u"";
    std::u16string access(now);
    // The file layer answers no access test for a pattern: the folder itself is tested.
    if (access.ends_with(u"\\*")) access.resize(access.size() - 2);
    if (now.empty() || now == u" " || qfaccessW(access.c_str(), 0) != 0) {
        qn_log_error(kFileTag, "qfaccessW\n");
        return 1;
    }
    std::u16string found;
    const int32_t first = search(&found, std::u16string(now), wrap, direction, true);
    if (first == 1) return 1;
    int32_t rows = qn_explorer_enter_folder_list(found.c_str());
    for (int32_t round = 0; rows == 0; ++round) {
        if (round >= kMaxEmptyRounds) return 1;
        const int32_t again = search(&found, found, wrap, direction, false);
        if (again != 0) return again;  // 2: the end came before a list with rows
        rows = qn_explorer_enter_folder_list(found.c_str());
    }
    if (first == 2) return 2;
    set_key(qn_music_player_get_instance(), found);
    qn_explorer_player_take_list(direction);
    return 0;
}

int32_t qn_find_next_album(int32_t wrap, int32_t direction) {
    qn_music_player_state* p = qn_music_player_get_instance();
    qn_media_record song{};
    const int32_t row = p->index + p->first_offset + p->second_offset;
    // Without a live list view the player's own rows are read from the database.
    if (qn_get_list_record(p->list_key, row, &song) != 0)
        qn_select_music_db(&song, row, 1, QN_SELECT_RECORD, p->list_key);
    qn_media_record album{};
    // The album table is searched by the row's name.
    std::copy_n(song.album, 128, album.album);
    std::copy_n(song.album, 128, album.name);
    const int32_t position = qn_get_record_position(u"album", &album);
    const int32_t count = qn_get_table_record_count(u"album");
    if (position < 0 || count <= 0) return -1;
    int32_t next = position + (direction == 1 ? 1 : -1);
    if (next >= count || next < 0) {
        if (!wrap) return -1;
        next = next < 0 ? count - 1 : 0;
    }
    qn_media_record row_record{};
    if (qn_get_list_record(u"album", next, &row_record) != 0)
        qn_select_music_db(&row_record, next, 1, QN_SELECT_RECORD, u"album");
    // An album row carries its album's name in `name`.
    if (!row_record.album[0]) std::copy_n(row_record.name, 127, row_record.album);
    std::u16string key = std::u16string(u"album\\") + row_record.album;
    if (key.size() > 259) key.resize(259);
    explorer::copy_pattern(row_record.path, key);
    qn_insert_record(6, nullptr, &row_record, 0);
    set_key(p, key);
    qn_explorer_player_take_list(direction);
    return 0;
}

void qn_explorer_install_player_steps(void) {
    static const qn_player_list_steps steps = {
        .next_album = qn_find_next_album,
        .next_dir = find_next_dir,
    };
    qn_music_player_set_list_steps(&steps);
}
