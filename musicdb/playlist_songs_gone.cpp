// Songs whose files went, out of every playlist. A saved playlist is only its table m3u_<n>
// (no file of its own under "a:\playlist\" follows it), and its count is that table's: taking
// the rows out is the whole change. The player playing from a playlist hears its rows leave as
// from any removal (rows_leaving.h); each playlist that lost rows is told (the hook filled from
// above), for the link and the playlist page.
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "musicdb/db_private.h"
#include "musicdb/playlists.h"
#include "musicdb/rows_leaving.h"

using namespace qn_musicdb;

namespace {

constexpr const char* kTag = "qn_playlists_remove_songs";

qn_playlist_hooks g_hooks{};  // guarded by the database lock

struct playlist_table {
    int32_t id;
    std::u16string path;
};

std::vector<playlist_table> playlist_tables() {
    std::vector<playlist_table> tables;
    one_shot q("SELECT id, path FROM PLAYLIST_TABLE ORDER BY id");
    while (q.s && sqlite3_step(q.s) == SQLITE_ROW) {
        char16_t path[260] = {};
        column_text(q.s, 1, path);
        tables.push_back({sqlite3_column_int(q.s, 0), path});
    }
    return tables;
}

std::string m3u_table(int32_t id) { return "m3u_" + std::to_string(id); }

// One playlist's rows of the songs taken out: the rows it lost.
int32_t remove_from(const playlist_table& list, const std::vector<qn_playlist_song>& songs) {
    one_shot drop("DELETE FROM " + m3u_table(list.id) + " WHERE path LIKE ? ESCAPE '^' AND cue_id = ?");
    if (!drop.s) return 0;  // a playlist row without its table
    int32_t lost = 0;
    for (const qn_playlist_song& song : songs) {
        // The player playing this playlist hears its song's rows leave, as from any removal.
        auto record = std::make_unique<qn_media_record>();
        song.path.copy(record->path, 259);
        record->cue_id = song.cue_id;
        rows_leaving told(record.get(), list.path.c_str());
        bind_like(drop.s, 1, song.path.c_str(), 260, kTag);
        sqlite3_bind_int(drop.s, 2, song.cue_id);
        if (step_logged(drop.s, kTag) == SQLITE_DONE)
            lost += sqlite3_changes(qn_get_music_db_connection());
    }
    return lost;
}

}  // namespace

std::vector<qn_playlist_song> qn_playlist_songs_below(const char16_t* folder) {
    std::set<std::pair<std::u16string, int32_t>> found;
    if (!folder || !folder[0]) return {};
    const std::u16string like =
        qn_music_db_like_escape((std::u16string(folder) + u"\\").c_str()) + u"%";
    db_guard guard;
    for (const playlist_table& list : playlist_tables()) {
        one_shot q("SELECT DISTINCT path, cue_id FROM " + m3u_table(list.id) +
                   " WHERE path LIKE ? ESCAPE '^'");
        if (!q.s) continue;
        bind_text16_copy(q.s, 1, like, kTag, "path");
        while (sqlite3_step(q.s) == SQLITE_ROW) {
            char16_t path[260] = {};
            column_text(q.s, 0, path);
            found.emplace(path, sqlite3_column_int(q.s, 1));
        }
    }
    std::vector<qn_playlist_song> songs;
    for (const auto& [path, cue_id] : found) songs.push_back({path, cue_id});
    return songs;
}

std::vector<qn_playlist_loss> qn_playlists_remove_songs(const std::vector<qn_playlist_song>& songs) {
    std::vector<qn_playlist_loss> lost;
    if (songs.empty()) return lost;
    db_guard guard;
    const std::vector<playlist_table> lists = playlist_tables();
    if (lists.empty()) return lost;
    write_scope scope;
    for (const playlist_table& list : lists)
        if (const int32_t rows = remove_from(list, songs); rows > 0) lost.push_back({list.path, rows});
    return lost;
}

void qn_playlist_set_hooks(const qn_playlist_hooks* hooks) {
    db_guard guard;
    g_hooks = hooks ? *hooks : qn_playlist_hooks{};
}

void qn_playlists_tell_rows_gone(const std::vector<qn_playlist_loss>& lost) {
    qn_playlist_hooks hooks;
    {
        db_guard guard;
        hooks = g_hooks;
    }
    for (const qn_playlist_loss& l : lost) {
        std::string name;
        for (const char16_t c : l.playlist) name += c < 0x80 ? char(c) : '?';
        qn_log_info(kTag, "playlist %s lost %d rows of songs whose files went\n", name.c_str(),
                    l.rows);
        if (hooks.rows_gone) hooks.rows_gone(l.playlist.c_str(), l.rows);
    }
}
