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

// One playlist's rows of the songs, taken out one by one: each row's place counts the rows
// before it that are still there.
void remove_from(const playlist_table& list, const std::vector<qn_playlist_song>& songs,
                 std::vector<qn_playlist_place>* gone) {
    const std::string t = m3u_table(list.id);
    one_shot find("SELECT rowid FROM " + t + " WHERE path LIKE ? ESCAPE '^' AND cue_id = ? " +
                  "ORDER BY rowid");
    one_shot place("SELECT count(*) FROM " + t + " WHERE rowid < ?");
    one_shot drop("DELETE FROM " + t + " WHERE rowid = ?");
    if (!find.s || !place.s || !drop.s) return;  // a playlist row without its table
    for (const qn_playlist_song& song : songs) {
        // The player playing this playlist hears its song's rows leave, as from any removal.
        auto record = std::make_unique<qn_media_record>();
        song.path.copy(record->path, 259);
        record->cue_id = song.cue_id;
        rows_leaving told(record.get(), list.path.c_str());
        std::vector<int64_t> rows;
        bind_like(find.s, 1, song.path.c_str(), 260, kTag);
        sqlite3_bind_int(find.s, 2, song.cue_id);
        while (sqlite3_step(find.s) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(find.s, 0));
        sqlite3_reset(find.s);
        for (const int64_t rowid : rows) {
            sqlite3_bind_int64(place.s, 1, rowid);
            const int32_t row =
                sqlite3_step(place.s) == SQLITE_ROW ? sqlite3_column_int(place.s, 0) : -1;
            sqlite3_reset(place.s);
            sqlite3_bind_int64(drop.s, 1, rowid);
            if (step_logged(drop.s, kTag) == SQLITE_DONE && row >= 0)
                gone->push_back({list.path, row});
        }
    }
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

std::vector<qn_playlist_place> qn_playlists_remove_songs(
    const std::vector<qn_playlist_song>& songs) {
    std::vector<qn_playlist_place> gone;
    if (songs.empty()) return gone;
    db_guard guard;
    const std::vector<playlist_table> lists = playlist_tables();
    if (lists.empty()) return gone;
    write_scope scope;
    for (const playlist_table& list : lists) remove_from(list, songs, &gone);
    return gone;
}

void qn_playlist_set_hooks(const qn_playlist_hooks* hooks) {
    db_guard guard;
    g_hooks = hooks ? *hooks : qn_playlist_hooks{};
}

void qn_playlists_tell_rows_gone(const std::vector<qn_playlist_place>& gone) {
    qn_playlist_hooks hooks;
    {
        db_guard guard;
        hooks = g_hooks;
    }
    // One call a playlist, its rows in the order they went.
    for (size_t i = 0; i < gone.size();) {
        std::vector<int32_t> rows;
        size_t j = i;
        for (; j < gone.size() && gone[j].playlist == gone[i].playlist; ++j)
            rows.push_back(gone[j].row);
        std::string name;
        for (const char16_t c : gone[i].playlist) name += c < 0x80 ? char(c) : '?';
        qn_log_info(kTag, "playlist %s lost %zu rows of songs whose files went\n", name.c_str(),
                    rows.size());
        if (hooks.rows_gone)
            hooks.rows_gone(gone[i].playlist.c_str(), rows.data(), int32_t(rows.size()));
        i = j;
    }
}
