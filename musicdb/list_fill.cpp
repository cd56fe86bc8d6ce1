// Filling a list table by kind: INSERT ... SELECT statements copy the matching rows of
// MEDIA_TABLE (or of a folder pass's collecting table) into list_tb_<n> in display order, then
// most kinds register the list with its count. Values are bound; a LIKE over a name escapes it,
// and a pattern ("folder\%", "%.ext") escapes its literal part.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "musicdb/db_private.h"
#include "musicdb/list_tables.h"
#include "musicdb/music_db_read.h"
#include "quarn/system/list.h"

using namespace qn_musicdb;

namespace {

constexpr const char* kTag = "qn_insert_into_list_table";

// What a fill statement binds, in order.
enum param : int8_t { P_NONE, P_ARTIST, P_ARTIST_LIKE, P_GENRE, P_ALBUM, P_EXT_PATTERN };

// One INSERT of a fill. The parameters are bound in the order p1, p2, so they must follow the
// order of the question marks in sql; P_NONE means there is nothing to bind.
struct fill_step {
    const char* sql;  // "%s%d" names the list table
    param p1, p2;
};

// Both arguments must be string literals, because the statement is joined at compile time. SELECT
// * copies whole rows, so the list table needs the same columns in the same order as MEDIA_TABLE.
// The text later goes through snprintf, so a literal percent sign inside a condition has to be
// doubled.
#define FROM_MEDIA(where, order)                                                             \
    "INSERT INTO %s%d SELECT * FROM MEDIA_TABLE WHERE rowid in(select rowid from MEDIA_TABLE " \
    "WHERE " where ") ORDER BY " order
#define BY_NAME "name collate pinyin"

// Kinds 5, 7 and 28 by the song list's sort slot: 0 one name-ordered run, else plain songs by
// name, then ISO tracks, then CUE tracks.
constexpr fill_step kArtistOneRun[] = {{FROM_MEDIA("artist = ? ", BY_NAME), P_ARTIST, P_NONE}};
// The order of the steps is the display order: each statement appends its sorted rows after those
// of the one before. The has_child_file values exclude each other, so no row is copied by two
// steps.
constexpr fill_step kArtistByKind[] = {
    {FROM_MEDIA("artist like ? ESCAPE '^' AND has_child_file = 0", BY_NAME), P_ARTIST_LIKE,
     P_NONE},
    {FROM_MEDIA("artist = ? AND has_child_file = 2", "ck_id"), P_ARTIST, P_NONE},
    {FROM_MEDIA("artist = ? AND has_child_file = 1", "cue_id"), P_ARTIST, P_NONE}};
constexpr fill_step kGenreOneRun[] = {{FROM_MEDIA("genre = ? ", BY_NAME), P_GENRE, P_NONE}};
constexpr fill_step kGenreByKind[] = {
    {FROM_MEDIA("genre = ? AND has_child_file = 0", BY_NAME), P_GENRE, P_NONE},
    {FROM_MEDIA("genre = ? AND has_child_file = 2", "cue_id"), P_GENRE, P_NONE},
    {FROM_MEDIA("genre = ? AND has_child_file = 1", "cue_id"), P_GENRE, P_NONE}};
constexpr fill_step kFormatOneRun[] = {
    {FROM_MEDIA("path like ? ESCAPE '^' ", BY_NAME), P_EXT_PATTERN, P_NONE}};
constexpr fill_step kFormatByKind[] = {
    {FROM_MEDIA("path like ? ESCAPE '^' AND has_child_file = 0", BY_NAME), P_EXT_PATTERN, P_NONE},
    {FROM_MEDIA("path like ? ESCAPE '^' AND has_child_file = 2", "cue_id"), P_EXT_PATTERN,
     P_NONE},
    {FROM_MEDIA("path like ? ESCAPE '^' AND has_child_file = 1", "cue_id"), P_EXT_PATTERN,
     P_NONE}};
// Kind 6: numbered tracks (all of them for the unknown album, else per folder), then the
// unnumbered ones by disc and name, then ISO and CUE tracks.
constexpr fill_step kAlbumNumbered[] = {
    {FROM_MEDIA("album = ? AND has_child_file = 0 AND ck_id > 0", "dis_id, ck_id"), P_ALBUM,
     P_NONE}};
// Runs after the numbered songs in both branches of fill_album. ck_id = 0 here and ck_id > 0 there
// keep a plain song from being listed twice.
constexpr fill_step kAlbumRest[] = {
    {FROM_MEDIA("album = ? AND has_child_file = 0 AND ck_id = 0", "dis_id, " BY_NAME), P_ALBUM,
     P_NONE},
    {FROM_MEDIA("album = ? AND has_child_file = 2", "cue_id"), P_ALBUM, P_NONE},
    {FROM_MEDIA("album = ? AND has_child_file = 1", "cue_id"), P_ALBUM, P_NONE}};
// The album's question mark comes first in each condition, hence P_ALBUM before P_ARTIST.
constexpr fill_step kAlbumOfArtist[] = {
    {FROM_MEDIA("album = ? AND artist = ? AND has_child_file = 0 AND ck_id > 0", "dis_id,ck_id"),
     P_ALBUM, P_ARTIST},
    {FROM_MEDIA("album = ? AND artist = ? AND has_child_file = 0 AND ck_id = 0", BY_NAME),
     P_ALBUM, P_ARTIST},
    {FROM_MEDIA("album = ? AND artist = ? AND has_child_file = 2", "cue_id"), P_ALBUM, P_ARTIST},
    {FROM_MEDIA("album = ? AND artist = ? AND has_child_file = 1", "cue_id"), P_ALBUM, P_ARTIST}};
constexpr fill_step kAlbumOfGenre[] = {
    {FROM_MEDIA("album = ? AND genre = ? AND has_child_file = 0 AND ck_id > 0", "dis_id,ck_id"),
     P_ALBUM, P_GENRE},
    {FROM_MEDIA("album = ? AND genre = ? AND has_child_file = 0 AND ck_id = 0", BY_NAME),
     P_ALBUM, P_GENRE},
    {FROM_MEDIA("album = ? AND genre = ? AND has_child_file = 2", "cue_id"), P_ALBUM, P_GENRE},
    {FROM_MEDIA("album = ? AND genre = ? AND has_child_file = 1", "cue_id"), P_ALBUM, P_GENRE}};
constexpr fill_step kDsdIso[] = {
    {FROM_MEDIA("path like '%%.iso' or path like '%%.dsd' or path like '%%.dsf'", BY_NAME), P_NONE,
     P_NONE}};  // '%%': the text passes through the "%s%d" formatting

// The folder pass's rows: folders, playlist files, text files, songs by name, then ISO and CUE
// tracks by file and index.
#define FROM_PASS(t, kind, order)                                                     \
    "INSERT INTO %s%d SELECT * FROM " t " WHERE rowid in(select rowid from " t " WHERE " \
    "has_child_file = " kind ") ORDER BY " order
// The has_child_file value picks the row type: 3 folders, 4 playlist files, 5 text files, 0 songs,
// 2 ISO tracks, 1 CUE tracks. For the last two, sorting by path first keeps the tracks of one file
// together before cue_id orders them.
#define PASS_STEPS(t)                                                        \
    {FROM_PASS(t, "3", BY_NAME), P_NONE, P_NONE},                            \
        {FROM_PASS(t, "4", BY_NAME), P_NONE, P_NONE},                        \
        {FROM_PASS(t, "5", BY_NAME), P_NONE, P_NONE},                        \
        {FROM_PASS(t, "0", BY_NAME), P_NONE, P_NONE},                        \
        {FROM_PASS(t, "2", "path COLLATE pinyin, cue_id"), P_NONE, P_NONE}, \
    {                                                                        \
        FROM_PASS(t, "1", "path COLLATE pinyin, cue_id"), P_NONE, P_NONE     \
    }
constexpr fill_step kPass2[] = {PASS_STEPS("MEDIA2_TABLE")};
constexpr fill_step kPass3[] = {PASS_STEPS("MEDIA3_TABLE")};

constexpr int32_t kExtensionChars = 61;  // "%." + extension + terminator in 64 units

std::u16string field(const char16_t* text, int32_t capacity) {
    return std::u16string(text, text_length(text, capacity));
}

// The text must hold exactly one %s and one %d, in that order. With n = 12 the table name becomes
// the prefix followed by 12, and every doubled percent sign shrinks to one.
std::string list_sql(const char* text, int32_t n) {
    char sql[1024];
    std::snprintf(sql, sizeof sql, text, QN_LIST_TABLE_PREFIX, n);
    return sql;
}

// Turns a parameter kind into the text to bind. The LIKE kinds are escaped so that a percent sign
// or underscore in a tag matches only itself; for kind 28 a name of "flac" gives the pattern
// "%.flac".
std::u16string param_text(param p, const qn_media_record& r) {
    switch (p) {
    case P_ARTIST: return field(r.artist, 128);
    case P_ARTIST_LIKE: return qn_music_db_like_escape(r.artist, 127);
    case P_GENRE: return field(r.genre, 128);
    case P_ALBUM: return field(r.album, 128);
    case P_EXT_PATTERN: return u"%." + qn_music_db_like_escape(r.name, kExtensionChars);
    case P_NONE: break;
    }
    return {};
}

// Each statement prepared for the call, bound, stepped once and finished; one that cannot be
// prepared is left out and the rest still run. The answer is the last finish's result.
template <size_t N>
int32_t run_steps(const fill_step (&steps)[N], int32_t n, const qn_media_record& r) {
    // Stays SQLITE_OK when no statement could be prepared. Otherwise sqlite3_finalize hands back
    // the error of the step just before it, or SQLITE_OK if that step went well.
    int32_t last = SQLITE_OK;
    for (const fill_step& f : steps) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(current_handle()->connection, list_sql(f.sql, n).c_str(), -1, &s,
                           nullptr);
        if (!s) continue;
        // SQLite counts parameters from 1, and P_NONE uses up no index: kAlbumOfArtist binds the
        // album at 1 and the artist at 2, kArtistOneRun only the artist at 1.
        int32_t index = 1;
        // param_text returns a temporary that is gone before the statement is stepped, so the bind
        // has to keep its own copy of the text.
        for (param p : {f.p1, f.p2})
            if (p != P_NONE) bind_text16_copy(s, index++, param_text(p, r), kTag, "text");
        mark_if_corrupt(sqlite3_step(s));
        last = sqlite3_finalize(s);
    }
    return last;
}

// Registers the list under the record's path with its row count, and answers the count.
int32_t register_list(int32_t n, const qn_media_record& r) {
    // The count is passed twice, as the number of entries and as the number of songs, since these
    // lists hold no folder or playlist-file rows to subtract. An answer of 0 makes build_list
    // remove the registration and the table again.
    const int32_t count = qn_get_list_table_count(n);
    qn_register_list(n, r.path, count, count);
    return count;
}

// Reads the handle without a null check; its callers run only after qn_insert_into_list_table has
// checked it.
bool slot0_is_zero() { return current_handle()->options[QN_SLOT_ALL] == 0; }

// ---- Kind 6: an album, its numbered tracks grouped by folder -----------------------------
bool same_ascii_fold(std::u16string_view a, std::u16string_view b) {
    // Only A to Z are folded, as SQLite's LIKE does by default. If "D:\Music\" and "D:\MUSIC\"
    // were kept as two folders, the LIKE pattern of each would match the songs of both, and those
    // songs would be listed twice.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        if (x != y) return false;
    }
    return true;
}

int32_t compare_folders(const void* a, const void* b) {
    return qn_pinyin_compare(static_cast<const char16_t*>(a), static_cast<const char16_t*>(b));
}

// The album's folders ("...\"), once each (letter case aside), in pinyin order.
void collect_album_folders(qn_list* folders, const std::u16string& album) {
    qn_list_clear(folders);
    // LIKE may find folders whose album differs in letter case. They do no harm: the fill compares
    // the album with "=", so such a folder just adds no rows.
    one_shot q("SELECT path FROM MEDIA_TABLE WHERE album like ? ESCAPE '^'");
    if (!q.s) return;
    bind_text16_copy(q.s, 1, qn_music_db_like_escape(album.c_str()), kTag, "album");
    while (sqlite3_step(q.s) == SQLITE_ROW) {
        const auto* path = static_cast<const char16_t*>(sqlite3_column_text16(q.s, 0));
        if (!path) continue;
        // This view, and the folder cut from it, point into SQLite's buffer, which is valid only
        // until the next step. That is why the folder is copied into item below.
        const std::u16string_view p(path);
        const auto cut = p.rfind(u'\\');
        // A path without a backslash has no folder. The item needs room for a terminator, so a
        // folder may have at most 259 units: a last backslash at index 258 passes, one at 259 is
        // skipped.
        if (cut == p.npos || cut + 1 >= 260) continue;
        // The trailing backslash is kept: "D:\a\x.flac" has its cut at 4 and gives "D:\a\".
        // Without it the pattern "D:\a%" would also take in songs of "D:\ab\".
        const std::u16string_view folder = p.substr(0, cut + 1);
        bool known = false;
        for (int32_t i = 0, k = qn_list_get_count(folders); i < k && !known; ++i)
            known = same_ascii_fold(static_cast<const char16_t*>(qn_list_get(folders, i)), folder);
        if (known) continue;
        char16_t item[260] = {};
        std::copy(folder.begin(), folder.end(), item);
        qn_list_append(folders, item);
    }
    qn_list_sort(folders, compare_folders, 0, qn_list_get_count(folders));
}

// A folder's pattern takes its own songs only, not those of its sub-folders: each song then
// belongs to one folder group and is listed once.
void fill_album_by_folder(int32_t n, const qn_media_record& r, const std::u16string& album) {
    // The scratch list belongs to the handle and is emptied and refilled on each call; the
    // database lock held by qn_insert_into_list_table keeps other threads away from it.
    qn_list* folders = current_handle()->scratch;
    collect_album_folders(folders, album);
    // Prepared once and run once for each folder, so the groups follow the sorted folder list and
    // dis_id, ck_id order the songs only within a group.
    one_shot q(list_sql(FROM_MEDIA("path like ? ESCAPE '^' AND path not like ? ESCAPE '^' AND "
                                   "album = ? AND has_child_file = 0 AND ck_id > 0",
                                   "dis_id, ck_id"),
                        n));
    // If the statement could not be prepared the loop is skipped, but the unnumbered songs and the
    // ISO and CUE tracks are still added below.
    for (int32_t i = 0, k = qn_list_get_count(folders); q.s && i < k; ++i) {
        const std::u16string folder =
            qn_music_db_like_escape(static_cast<const char16_t*>(qn_list_get(folders, i)));
        // For "D:\a\" the first pattern is "D:\a\%" and the second "D:\a\%\%". The song
        // "D:\a\cd1\x.flac" matches both, so it is left out here and listed with "D:\a\cd1\". The
        // backslash is an ordinary character because the escape character is '^'.
        bind_text16_copy(q.s, 1, folder + u"%", kTag, "path");
        bind_text16_copy(q.s, 2, folder + u"%\\%", kTag, "path");
        bind_text16_copy(q.s, 3, album, kTag, "album");
        mark_if_corrupt(sqlite3_step(q.s));
        // A stepped statement must be reset before it accepts new bindings; without this the next
        // folder's patterns would be refused.
        sqlite3_reset(q.s);
    }
    run_steps(kAlbumRest, n, r);
}

int32_t fill_album(int32_t n, const qn_media_record& r) {
    const std::u16string album = field(r.album, 128);
    // Only the order of the numbered songs differs between the branches; both end with the steps
    // of kAlbumRest.
    if (album == field(qn_music_db_unknown_texts()->album, QN_MUSIC_DB_TEXT_CHARS)) {
        run_steps(kAlbumNumbered, n, r);
        run_steps(kAlbumRest, n, r);
    } else {
        fill_album_by_folder(n, r, album);
    }
    return register_list(n, r);
}

// ---- Kinds 9 and 20: album entry rows ----------------------------------------------------
int32_t fill_album_entries(int32_t kind, int32_t n, const qn_media_record* r) {
    // qn_insert_into_list_table lets a null record through for kinds 9 and 20, so it is refused
    // here.
    if (!r) return 1;
    const std::string table = QN_LIST_TABLE_PREFIX + std::to_string(n);
    // A table name cannot be bound, so it is joined into the text. An entry row is no song: path
    // and name both hold the album's name, and ck_id holds its number of songs.
    one_shot insert(
        "INSERT INTO " + table +
        " (id,path,name,album,artist,genre,year,dis_id,ck_id,has_child_file,begin_time,end_time,"
        "cue_id,character,size,sample_rate,bit_rate,bit,channel,format,quality,album_pic_path,"
        "lrc_path,track_gain,track_peak,ctime,mtime) VALUES (?,?,?,NULL,NULL,NULL,0,0,?,0,0,0,0,"
        "?,0,0,0,0,0,0,0,NULL,NULL,0,0,0,0)");
    const char16_t* name = kind == 9 ? r->artist : r->genre;
    sqlite3_stmt* albums = stmt(kind == 9 ? 150 : 151);
    if (albums) {
        bind_like(albums, 1, name, 128, kTag);
        while (sqlite3_step(albums) == SQLITE_ROW) {
            const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(albums, 0));
            if (!text || !*text) continue;
            char16_t album[128] = {};
            column_text(albums, 0, album);
            // This lookup and the id lookup below run while the albums statement is still being
            // read. They use other entries (198 or 199, and 231), so they do not reset this loop's
            // position.
            const int32_t count = qn_get_album_song_count(kind, name, album);
            if (insert.s) {
                sqlite3_bind_int(insert.s, 1, qn_get_id_by_name(231, album));
                bind_text16(insert.s, 2, album, 128, kTag, "path");
                bind_text16(insert.s, 3, album, 128, kTag, "name");
                sqlite3_bind_int(insert.s, 4, count);
                bind_letter(insert.s, 5, album, kTag);
                mark_if_corrupt(sqlite3_step(insert.s));
                sqlite3_reset(insert.s);
            }
            // Must follow the insert, because it updates the row by its name. The value is stored
            // four bits up, so an mqa of 1 becomes a quality of 16; entries of kind 20 keep 0.
            if (kind == 9) update_quality(table.c_str(), album, get_album_mqa(album) << 4);
        }
        sqlite3_reset(albums);
    }
    return register_list(n, *r);
}

// ---- Kind 26: a caller's records -----------------------------------------------------------
int32_t append_records(int32_t n, const qn_media_record* r, qn_list* items) {
    one_shot insert("INSERT INTO " + std::string(QN_LIST_TABLE_PREFIX) + std::to_string(n) +
                    " ( id,path,name,album,artist,genre,year,dis_id,ck_id,has_child_file,"
                    "begin_time,end_time,cue_id,character,size,sample_rate,bit_rate,bit,channel,"
                    "format,quality,album_pic_path,lrc_path,track_gain,track_peak,ctime,mtime) "
                    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    qn_manager_record m{};
    m.id = n;
    // Loads the list's registered counts so that the new rows are added to them: 10 entries
    // registered and 3 stored now give 13.
    qn_get_manager_record_by_id(&m);
    // A null item or a refused insert is passed over and not counted.
    auto write = [&](const qn_media_record* item) {
        if (item && insert_into_all_data_table(insert.s, item) == 0) {
            ++m.count;
            ++m.music_count;
        }
    };
    // When a list is given, the single record is ignored.
    if (items) {
        for (int32_t i = 0, k = qn_list_get_count(items); i < k; ++i)
            write(static_cast<const qn_media_record*>(qn_list_get(items, i)));
    } else {
        write(r);
    }
    sqlite3_stmt* s = stmt(212);
    if (!s) return SQLITE_ERROR;
    sqlite3_bind_int(s, 1, m.count);
    sqlite3_bind_int(s, 2, m.music_count);
    sqlite3_bind_int(s, 3, n);
    mark_if_corrupt(sqlite3_step(s));
    // Resetting returns the error of the failed step, or SQLITE_OK, so the answer tells whether
    // the counts were written.
    return sqlite3_reset(s);
}

// ---- Kind 32: one INFO_TABLE row -----------------------------------------------------------
int32_t store_info(const qn_info_record* info) {
    sqlite3_stmt* s = stmt(254);
    if (!s || !info) return 1;
    // A null text is stored as an empty one. SQLITE_TRANSIENT makes SQLite take its own copy, so
    // the caller's strings need not outlive the call.
    auto text = [&](int32_t index, const char* t) {
        sqlite3_bind_text(s, index, t ? t : "", -1, SQLITE_TRANSIENT);
    };
    sqlite3_bind_int(s, 1, info->id);
    sqlite3_bind_int(s, 2, info->released_at);
    text(3, info->artists);
    text(4, info->album_id);
    text(5, info->album_description);
    mark_if_corrupt(sqlite3_step(s));
    return sqlite3_reset(s);
}

qn_list_table_hooks g_hooks{};  // guarded by the database lock

}  // namespace

void qn_list_table_set_hooks(const qn_list_table_hooks* hooks) {
    db_guard guard;
    // The hooks are copied, so the caller's structure may go away afterwards; null removes them.
    g_hooks = hooks ? *hooks : qn_list_table_hooks{};
}

int32_t qn_insert_into_list_table(int32_t kind, int32_t n, const qn_media_record* record,
                                  void* list) {
    // The helpers called below, such as get_album_mqa, take this lock again on the same thread, so
    // it has to be re-entrant.
    db_guard guard;
    qn_music_db_handle* h = current_handle();
    if (!h || !h->connection) return -1;
    // Kind 32 takes its input from list, and kind 26 may take it from there too.
    const bool needs_record = kind != 32 && kind != 26;
    if (needs_record && !record && kind != 9 && kind != 20) return -1;
    switch (kind) {
    case 5:
        if (slot0_is_zero())
            run_steps(kArtistOneRun, n, *record);
        else
            run_steps(kArtistByKind, n, *record);
        return register_list(n, *record);
    case 7:
        if (slot0_is_zero())
            run_steps(kGenreOneRun, n, *record);
        else
            run_steps(kGenreByKind, n, *record);
        return register_list(n, *record);
    // The 0 returned for an overlong extension comes before any registration; build_list reads it
    // as an empty list and drops the new table by its number.
    case 28:
        // The pattern holds "%.", the extension and its end in 64 units: a longer extension
        // names no format this player lists.
        if (text_length(record->name, 260) > kExtensionChars) return 0;
        if (slot0_is_zero())
            run_steps(kFormatOneRun, n, *record);
        else
            run_steps(kFormatByKind, n, *record);
        return register_list(n, *record);
    case 6: return fill_album(n, *record);
    case 8: run_steps(kAlbumOfArtist, n, *record); return register_list(n, *record);
    case 21: run_steps(kAlbumOfGenre, n, *record); return register_list(n, *record);
    case 15: run_steps(kDsdIso, n, *record); return register_list(n, *record);
    case 9:
    case 20: return fill_album_entries(kind, n, record);
    // Without a hook nothing is imported, and the list is registered with whatever count the table
    // has.
    case 17:
        if (g_hooks.m3ulist_import_to_list_table)
            g_hooks.m3ulist_import_to_list_table(record->path, n);
        return register_list(n, *record);
    // Nothing is registered here: qn_get_folder_list_id does it after this fill, with its separate
    // folder and file counts. The answer is an SQLite result, not a row count.
    case 10:
        return record->id == 1 ? run_steps(kPass2, n, *record) : run_steps(kPass3, n, *record);
    case 26: return append_records(n, record, static_cast<qn_list*>(list));
    case 32: return store_info(static_cast<const qn_info_record*>(list));
    default: break;
    }
    qn_log_error(kFileTag, "unkonw flag = %d\n", kind);
    return -1;
}

// Answers 0 for a null or unknown album and -1 when the query cannot be prepared.
int32_t get_album_mqa(const char16_t* album) {
    if (!album) return 0;
    db_guard guard;
    one_shot q("select mqa from ALBUM2_TABLE where album = ?");
    if (!q.s) return -1;
    bind_text16(q.s, 1, album, 128, "get_album_mqa", "album");
    return sqlite3_step(q.s) == SQLITE_ROW ? sqlite3_column_int(q.s, 0) : 0;
}

int32_t qn_get_id_by_name(int32_t entry, const char16_t* text) {
    db_guard guard;
    sqlite3_stmt* s = stmt(entry);
    if (!s) return 0;
    if (text) bind_text16(s, 1, text, 260, "qn_get_id_by_name", "name");
    // The column must be read before the reset, which ends the row. A name that is not found gives
    // 0.
    const int32_t id = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
    sqlite3_reset(s);
    return id;
}

// Entries 198 (artist) and 199 (genre) both take the name first and the album second; any other
// kind answers 0.
int32_t qn_get_album_song_count(int32_t kind, const char16_t* name, const char16_t* album) {
    if (kind != 9 && kind != 20) return 0;
    db_guard guard;
    sqlite3_stmt* s = stmt(kind == 9 ? 198 : 199);
    if (!s) return 0;
    constexpr const char* kCountTag = "qn_get_album_song_count";
    if (name) bind_like(s, 1, name, 128, kCountTag);
    if (album) bind_like(s, 2, album, 128, kCountTag);
    const int32_t count = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
    sqlite3_reset(s);
    return count;
}

// Sets the quality of every row with this name. The table name goes into the text unescaped, so it
// must be one built by the program. An answer of 0 does not say that a row was changed.
int32_t update_quality(const char* table, const char16_t* name, int32_t quality) {
    if (!table || !name) return 0;
    db_guard guard;
    char sql[260];
    std::snprintf(sql, sizeof sql, "UPDATE  %s SET quality = ? where name = ?", table);
    one_shot q(sql);
    if (!q.s) return -1;
    sqlite3_bind_int(q.s, 1, quality);
    bind_text16(q.s, 2, name, 260, "update_quality", "name");
    mark_if_corrupt(sqlite3_step(q.s));
    return 0;
}
