// Removing a song or a folder the user deleted from the drive: its rows leave the library
// tables, the category rows and counts follow, and the folder lists it was shown in shrink.
// Each removal is one transaction.
//
// A library update may run meanwhile: it reads files without the lock and writes the library
// tables at its merge from what it read. A removal deletes the file first and then takes the
// rows out under the lock; from before the update reads any file until it commits, every
// removal is noted, and the merge, under the lock, takes out again the rows it wrote for a
// noted file (or folder) that is gone from the drive. Every interleaving comes down to the
// order of two locked steps, the removal's and the merge: a removal after the merge finds the
// rows the merge wrote; a merge after it finds it noted and its file gone already (a removal
// before the notes begin deleted its file before the update looked). Rows first and the file
// after would let a merge fall between the two with the file still there: hence the file first.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "musicdb/db_private.h"
#include "musicdb/library_scan.h"
#include "musicdb/list_tables.h"
#include "musicdb/music_db_read.h"
#include "musicdb/rows_leaving.h"
#include "musicdb/system_lists.h"
#include "quarn/fs/fs.h"

using namespace qn_musicdb;

namespace {

constexpr const char* kTag = "qn_music_db_remove";

// A removal a running library update has seen: a song's path and CUE id, or a folder (its path
// with the trailing "\").
struct removal_seen {
    std::u16string path;
    int32_t cue_id;
    bool folder;
};

// Guarded by the database lock.
struct removals_watch {
    bool on = false;
    std::vector<removal_seen> seen;
};

removals_watch& removals() {
    static removals_watch watch;
    return watch;
}

void note_removal(const char16_t* path, int32_t cue_id, bool folder) {
    removals_watch& w = removals();
    if (w.on) w.seen.push_back({path, cue_id, folder});
}

// Binds one value to every parameter of a statement and steps it.
int32_t step_with_text(int32_t entry, const char16_t* text, int32_t params) {
    sqlite3_stmt* s = stmt(entry);
    if (!s) return SQLITE_MISUSE;
    for (int32_t i = 1; i <= params; ++i) bind_text16(s, i, text, 128, kTag, "name");
    return step_logged(s, kTag);
}

int32_t step_with_id(int32_t entry, int32_t id) {
    sqlite3_stmt* s = stmt(entry);
    if (!s) return SQLITE_MISUSE;
    sqlite3_bind_int(s, 1, id);
    return step_logged(s, kTag);
}

int32_t step_with_pattern(int32_t entry, const char16_t* pattern) {
    sqlite3_stmt* s = stmt(entry);
    if (!s) return SQLITE_MISUSE;
    bind_text16(s, 1, pattern, 0x7FFFFFFF, kTag, "path");
    return step_logged(s, kTag);
}

// Drops a folder list a removal emptied, then climbs: the parent's list loses its row for the
// emptied folder ("<folder>\*"), and is dropped in turn when that row really left it and nothing
// is left. Counts change, and lists go, only for rows really removed.
void drop_emptied_and_climb(const char16_t* key, int32_t left, int32_t removed) {
    std::u16string k(key);
    while (left == 0 && removed > 0) {
        qn_delete_folder_list(k.c_str());
        if (!k.ends_with(u"\\*")) break;
        const std::u16string folder = k.substr(0, k.size() - 2);
        const auto cut = folder.rfind(u'\\');
        if (cut == std::u16string::npos) break;
        auto row = std::make_unique<qn_media_record>();
        std::copy_n(k.c_str(), std::min<size_t>(k.size(), 259), row->path);
        row->has_child_file = 3;
        row->cue_id = -2;
        k = folder.substr(0, cut) + u"\\*";
        removed = 0;
        left = qn_delete_from_list_by_path_counted(k.c_str(), row.get(), &removed);
    }
}

}  // namespace

void qn_music_db_decrement_categories(const qn_media_record* r) {
    if (!r) return;
    db_guard guard;
    static constexpr struct {
        int32_t select, update;
        char16_t (qn_media_record::*field)[128];
    } kPasses[] = {{186, 183, &qn_media_record::genre},
                   {185, 182, &qn_media_record::artist},
                   {184, 181, &qn_media_record::album}};
    for (const auto& p : kPasses) {
        sqlite3_stmt* select = stmt(p.select);
        sqlite3_stmt* update = stmt(p.update);
        if (!select || !update) continue;
        const char16_t* name = r->*p.field;
        bind_like(select, 1, name, 128, kTag);
        const bool found = sqlite3_step(select) == SQLITE_ROW;
        const int32_t cn = found ? sqlite3_column_int(select, 0) : 0;
        sqlite3_reset(select);
        if (!found) continue;
        sqlite3_bind_int(update, 1, cn - 1);
        bind_text16(update, 2, name, 128, kTag, "name");
        step_logged(update, kTag);
    }
}

void qn_music_db_drop_orphan_format(const qn_media_record* r) {
    if (!r) return;
    const std::u16string_view path(r->path, text_length(r->path, 260));
    const auto dot = path.rfind(u'.');
    if (dot == std::u16string_view::npos) return;
    const std::u16string extension(path.substr(dot, 30));
    db_guard guard;
    sqlite3_stmt* count = stmt(246);
    if (!count) return;
    std::u16string pattern = qn_music_db_like_escape(extension.c_str());
    pattern.insert(pattern.begin(), u'%');
    bind_text16_copy(count, 1, pattern, kTag, "path");
    const int32_t left = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : 0;
    sqlite3_reset(count);
    if (left != 0) return;
    sqlite3_stmt* remove = stmt(245);
    if (!remove) return;
    bind_like(remove, 1, extension.c_str() + 1, 30, kTag);
    step_logged(remove, kTag);
}

int32_t qn_music_db_remove_song(const qn_media_record* record, void*, const char16_t* key) {
    if (!record) return -1;
    const std::u16string list_key = key ? key : u"";
    write_scope scope;
    // The song leaves the library and every list of it.
    rows_leaving told(record, nullptr);
    qn_delete_music_db(u"recent", record);
    qn_delete_music_db(u"history", record);

    // The tags as the library holds them (the caller's copy may be stale).
    auto song = std::make_unique<qn_media_record>(*record);
    song->artist[0] = song->album[0] = song->genre[0] = 0;
    if (sqlite3_stmt* s = stmt(143)) {
        bind_like(s, 1, record->path, 260, kTag);
        sqlite3_bind_int(s, 2, record->cue_id);
        while (sqlite3_step(s) == SQLITE_ROW) {
            column_text(s, 0, song->artist);
            column_text(s, 1, song->album);
            column_text(s, 2, song->genre);
        }
        sqlite3_reset(s);
    }

    if (list_key != u"all") step_with_id(124, record->id);
    // The time orders by the id the library gives the song now: a library update since the
    // caller read its record (a bulk removal takes its rows first) may have given it another.
    {
        auto found = std::make_unique<qn_media_record>(*record);
        if (qn_select_record_by_path(u"all", found.get()) == 0 && found->path[0]) {
            step_with_id(122, found->id);
            step_with_id(123, found->id);
        }
    }

    static constexpr struct {
        int32_t entry, count_row, count_kind;
        char16_t (qn_media_record::*field)[128];
    } kCategories[] = {{110, QN_COUNT_ROW_ARTISTS, 2, &qn_media_record::artist},
                       {111, QN_COUNT_ROW_ALBUMS, 1, &qn_media_record::album},
                       {112, QN_COUNT_ROW_GENRES, 3, &qn_media_record::genre}};
    for (const auto& c : kCategories) {
        const char16_t* name = (*song).*c.field;
        if (!name[0]) continue;
        if (step_with_text(c.entry, name, 2) == SQLITE_DONE)
            write_count(c.count_row, qn_music_db_category_count(c.count_kind));
    }

    if (sqlite3_stmt* s = stmt(109)) {
        bind_text16(s, 1, record->path, 260, kTag, "path");
        sqlite3_bind_int(s, 2, record->cue_id);
        // The count of "all" reads this very row: the new total is counted from the songs.
        if (step_logged(s, kTag) == SQLITE_DONE) write_count(QN_COUNT_ROW_SONGS, select_int(126));
    }
    qn_delete_music_db(u"collect", record);
    qn_music_db_drop_orphan_format(record);
    qn_music_db_decrement_categories(song.get());

    int32_t removed = 0;
    const int32_t left =
        qn_delete_from_list_by_path_counted(list_key.c_str(), record, &removed);
    drop_emptied_and_climb(list_key.c_str(), left, removed);
    note_removal(record->path, record->cue_id, false);
    return 0;
}

int32_t qn_music_db_remove_path(const char16_t* pattern, void*, const char16_t* key) {
    if (!pattern) return -1;
    const std::u16string list_key = key ? key : u"";
    // The folder's own part is matched literally; only its trailing "%" is a wildcard.
    std::u16string folder(pattern);
    if (folder.ends_with(u"%")) folder.pop_back();
    const std::u16string like = qn_music_db_like_escape(folder.c_str()) + u"%";
    write_scope scope;
    auto gone = std::make_unique<qn_media_record>();
    std::copy_n(folder.c_str(), std::min<size_t>(folder.size(), 259), gone->path);
    gone->has_child_file = 3;
    rows_leaving told(gone.get(), nullptr);
    step_with_pattern(172, like.c_str());
    if (step_with_pattern(171, like.c_str()) == SQLITE_DONE)
        write_count(QN_COUNT_ROW_SONGS, select_int(126));
    step_with_pattern(173, like.c_str());
    delete_media_table_data_update_ar_ab_gn();

    auto row = std::make_unique<qn_media_record>();
    const std::u16string row_path = folder + u"*";
    std::copy_n(row_path.c_str(), std::min<size_t>(row_path.size(), 259), row->path);
    row->has_child_file = 3;
    row->cue_id = -2;
    int32_t removed = 0;
    const int32_t left = qn_delete_from_list_by_path_counted(list_key.c_str(), row.get(), &removed);
    drop_emptied_and_climb(list_key.c_str(), left, removed);
    note_removal(folder.c_str(), 0, true);
    return 0;
}

// ---- Removals during a library update --------------------------------------------------------

namespace {

bool gone_from_drive(const removal_seen& r) {
    std::u16string path = r.path;
    if (r.folder && path.size() > 1 && path.back() == u'\\') path.pop_back();
    return qfaccessW(path.c_str(), 0) != 0;
}

// The song's rows as the merge wrote them, taken out as a removal takes them out; its names
// come from the work table, which the merge's name rows were counted from (the song table may
// have kept the removal's work: a merge that keeps the beginning of it).
void remove_song_again(const removal_seen& r) {
    auto song = std::make_unique<qn_media_record>();
    std::copy_n(r.path.c_str(), std::min<size_t>(r.path.size(), 259), song->path);
    song->cue_id = r.cue_id;
    stmt_ptr tags = prepare_statement(
        qn_get_music_db_connection(),
        "SELECT album, artist, genre FROM MEDIA2_TABLE WHERE path = ? AND cue_id = ?");
    if (!tags) return;
    bind_text16(tags.get(), 1, song->path, 260, kTag, "path");
    sqlite3_bind_int(tags.get(), 2, song->cue_id);
    if (sqlite3_step(tags.get()) != SQLITE_ROW) return;  // the update wrote no row for it
    column_text(tags.get(), 0, song->album);
    column_text(tags.get(), 1, song->artist);
    column_text(tags.get(), 2, song->genre);
    tags.reset();

    auto found = std::make_unique<qn_media_record>(*song);
    if (qn_select_record_by_path(u"all", found.get()) == 0 && found->path[0]) {
        step_with_id(122, found->id);
        step_with_id(123, found->id);
    }
    if (sqlite3_stmt* s = stmt(109)) {
        bind_text16(s, 1, song->path, 260, kTag, "path");
        sqlite3_bind_int(s, 2, song->cue_id);
        step_logged(s, kTag);
    }
    // A name row goes with its last song, as the removal's own statements take it.
    static constexpr struct {
        const char* sql;
        char16_t (qn_media_record::*field)[128];
    } kNames[] = {
        {"DELETE FROM ARTIST_TABLE WHERE artist = ?1 AND NOT EXISTS (SELECT 1 FROM MEDIA_TABLE "
         "WHERE artist = ?1)",
         &qn_media_record::artist},
        {"DELETE FROM ALBUM_TABLE WHERE album = ?1 AND NOT EXISTS (SELECT 1 FROM MEDIA_TABLE "
         "WHERE album = ?1)",
         &qn_media_record::album},
        {"DELETE FROM GENRE_TABLE WHERE genre = ?1 AND NOT EXISTS (SELECT 1 FROM MEDIA_TABLE "
         "WHERE genre = ?1)",
         &qn_media_record::genre},
    };
    for (const auto& n : kNames) {
        const char16_t* name = (*song).*n.field;
        if (!name[0]) continue;
        stmt_ptr remove = prepare_statement(qn_get_music_db_connection(), n.sql);
        if (!remove) continue;
        bind_text16(remove.get(), 1, name, 128, kTag, "name");
        step_logged(remove.get(), kTag);
    }
    qn_music_db_drop_orphan_format(song.get());
    qn_music_db_decrement_categories(song.get());
}

void remove_folder_again(const removal_seen& r) {
    const std::u16string like = qn_music_db_like_escape(r.path.c_str()) + u"%";
    sqlite3* db = qn_get_music_db_connection();
    stmt_ptr written =
        prepare_statement(db, "SELECT 1 FROM MEDIA2_TABLE WHERE path like ? ESCAPE '^' LIMIT 1");
    if (!written) return;
    bind_text16_copy(written.get(), 1, like, kTag, "path");
    if (sqlite3_step(written.get()) != SQLITE_ROW) return;  // the update wrote no row in it
    written.reset();
    std::vector<int32_t> ids;
    if (stmt_ptr q =
            prepare_statement(db, "SELECT id FROM MEDIA_TABLE WHERE path like ? ESCAPE '^'")) {
        bind_text16_copy(q.get(), 1, like, kTag, "path");
        while (sqlite3_step(q.get()) == SQLITE_ROW) ids.push_back(sqlite3_column_int(q.get(), 0));
    }
    for (int32_t id : ids) {
        step_with_id(122, id);
        step_with_id(123, id);
    }
    step_with_pattern(171, like.c_str());
    delete_media_table_data_update_ar_ab_gn();
}

}  // namespace

void qn_musicdb::watch_removals(bool on) {
    db_guard guard;
    removals_watch& w = removals();
    w.on = on;
    w.seen.clear();
}

void qn_musicdb::remove_again_after_merge(void) {
    db_guard guard;
    std::vector<removal_seen> seen;
    seen.swap(removals().seen);
    std::set<std::tuple<std::u16string, int32_t, bool>> done;
    for (const removal_seen& r : seen) {
        if (!done.emplace(r.path, r.cue_id, r.folder).second) continue;
        if (!gone_from_drive(r)) continue;  // still there: the update's rows stand
        if (r.folder)
            remove_folder_again(r);
        else
            remove_song_again(r);
    }
}
