// The online song cache: one file per streamed track in its service's cache folder on drive a:,
// the folders made on demand, the oldest four fifths thinned out when the drive runs low, the
// download handed to the download manager; and the song information database (table "info").
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app/music/music.h"
#include "app/music/music_private.h"
#include "quarn/device/device.h"
#include "quarn/fs/fs.h"
#include "quarn/host/host.h"
#include "quarn/system/utf.h"

namespace {

constexpr const char* kTag = "qn_play_music_api";
constexpr const char* kSqlTag = "app\\music\\qn_play_music_api";
constexpr int32_t kPathUnits = 260;
// The compare in qn_online_cache_fetch is inclusive: 512 MB left already thins the folder, 513 MB
// does not.
constexpr int32_t kThinAtMb = 512;
constexpr int32_t kNameUnits = 128;

int32_t (*g_free_space)(char) = nullptr;
std::mutex g_slots_lock;
qn_online_cache_slots g_slots{};

// Hands out a copy, so the lock is released before a caller runs the download or writes to the
// database. A callback may therefore call qn_online_cache_set_slots without blocking on itself.
qn_online_cache_slots slots() {
    std::lock_guard<std::mutex> hold(g_slots_lock);
    return g_slots;
}

struct cache_item {
    int32_t time;
    std::u16string name;
};

// UTF-8 text of at most room - 1 bytes, or empty for null. The room counts bytes, not characters:
// 260 bytes hold 259 Latin letters but only 86 characters of three bytes. The final resize drops
// the zero padding, so size() can be handed to SQLite as the text's length.
std::string narrow(const char16_t* text, int32_t room) {
    std::string out(size_t(room), '\0');
    qn_utf16_to_utf8(text ? text : u"", out.data(), room);
    out.resize(std::strlen(out.c_str()));
    return out;
}

}  // namespace

// Null empties the slots, after which qn_online_cache_download and qn_song_info_save answer -1.
void qn_online_cache_set_slots(const qn_online_cache_slots* s) {
    std::lock_guard<std::mutex> hold(g_slots_lock);
    g_slots = s ? *s : qn_online_cache_slots{};
}

// Builds the cache file's path from the record's id alone, so the same track maps to the same file
// again. For id 42, kind 1 gives a:\.orlo\tidal\cache\_tidal42.flac and kind 2 gives
// a:\.orlo\qobuz\cache\__qobuz42.flac, with two underscores. Another kind answers -1 and leaves
// `out` untouched.
int32_t qn_online_cache_path(int32_t source_kind, const qn_media_record* record, char16_t* out,
                             int32_t units) {
    if (!record || !out || units <= 0) return -1;
    char path[kPathUnits];
    if (source_kind == 1)
        std::snprintf(path, sizeof path, "a:\\.orlo\\%s\\cache\\_%s%d.flac", "tidal", "tidal",
                      record->id);
    else if (source_kind == 2)
        std::snprintf(path, sizeof path, "a:\\.orlo\\%s\\cache\\__%s%d.flac", "qobuz", "qobuz",
                      record->id);
    else
        return -1;
    qn_utf8_to_utf16(path, out, units);
    return 0;
}

// Makes the folders above a file, outermost first, because a folder can only be made inside one
// that exists. What follows the last backslash is taken as the file's name and not made. Answers 0
// only for a null or empty path; 1 does not mean that the folders exist, since a failed mkdir is
// only logged.
int32_t qn_online_cache_make_dirs(const char16_t* path) {
    if (!path || !path[0]) return 0;
    const std::u16string text(path, std::min<size_t>(std::char_traits<char16_t>::length(path),
                                                     kPathUnits));
    const size_t root = text.find(u":\\");
    if (root == std::u16string::npos) return 1;
    for (size_t i = root + 2; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) continue;
        const std::u16string folder = text.substr(0, i + 1);
        if (qfaccessW(folder.c_str(), 0) != 0 && qfmkdir(folder.c_str()) != 0)
            qn_log_error(kTag, "create dir fail\n");
    }
    return 1;
}

void qn_online_cache_set_free_space(int32_t (*free_mb)(char drive)) { g_free_space = free_mb; }

// Free space in whole MB, rounded down. A failed query answers 0, which the fetch treats as a full
// drive.
int32_t qn_online_cache_free_mb(char drive) {
    const int32_t index = drive < 'a' ? 0 : drive - 'a';
    uint32_t figures[4] = {};
    if (system_if_get_sd_space(index, figures, 0) != 0) return 0;
    // The product is a byte count and can pass 32 bits, hence the widening before the first
    // multiplication: 2000000 * 8 * 512 is 8192000000 bytes, which gives 7812 MB.
    return int32_t(uint64_t(figures[1]) * figures[2] * figures[3] / 1048576u);
}

// Thins the folder that holds `path`; the file itself need not exist. Answers 0 after thinning or
// when the search finds nothing, and -1 for null or when the folder has no ordinary file.
int32_t qn_online_cache_trim(const char16_t* path) {
    if (!path) return -1;
    std::u16string folder(path);
    const size_t slash = folder.rfind(u'\\');
    folder = slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash + 1);
    qf_find find{};
    if (qffindfirst((folder + u"*").c_str(), &find, QF_FIND_TIMES) != 0) return 0;
    std::vector<cache_item> items;
    do {
        if (find.attrib & (QF_ATTR_DIRECTORY | QF_ATTR_HIDDEN | QF_ATTR_SYSTEM)) continue;
        if (find.name[0] == u'.' || find.name[0] == 0) continue;
        std::u16string name(find.name);
        if (name.size() > kNameUnits) name.resize(kNameUnits);
        // The later of the two times counts, so a file copied in with an old write time still
        // ranks as new.
        const int64_t newest = std::max(find.time_create, find.time_write);
        items.push_back({int32_t(uint32_t(uint64_t(newest))), name});
    } while (qffindnext(&find) == 0);
    // The search is closed and the list complete before the first file is removed, so removals
    // cannot disturb the enumeration.
    qffindclose(&find);
    if (items.empty()) return -1;
    // Oldest first; a three-way compare (a difference of far-apart times would overflow).
    std::stable_sort(items.begin(), items.end(),
                     [](const cache_item& a, const cache_item& b) { return a.time < b.time; });
    // Rounded down, so the newest file stays: 10 files lose 8, 4 lose 3, and a single file loses
    // none.
    const size_t doomed = items.size() * 4 / 5;
    for (size_t i = 0; i < doomed; ++i) qfremove((folder + items[i].name).c_str());
    return 0;
}

// Turns the slot's 0 for success into 1, and the rest, a missing slot included, into -1.
int32_t qn_online_cache_download(const char* url, const char16_t* path, const char* id) {
    if (!url || !path || !id) return -1;
    const qn_online_cache_slots s = slots();
    if (!s.download) return -1;
    // The manager replaces queued downloads with this one and limits it to 512 KiB/s.
    return s.download(url, path, id[0] ? id : nullptr) == 0 ? 1 : -1;
}

// The order matters: the drive must answer before folders are made on it, and room is made before
// the download starts. A thinning that removes nothing does not stop the download.
int32_t qn_online_cache_fetch(const char* url, const char16_t* path, const qn_media_record* record) {
    if (!url || !path || !path[0] || qfaccessW(u"a:\\", 0) != 0) return -1;
    qn_online_cache_make_dirs(path);
    const int32_t free_mb = g_free_space ? g_free_space('a') : qn_online_cache_free_mb('a');
    // Only the folder of this path is thinned, so a download for one service leaves the other's
    // cache alone.
    if (free_mb <= kThinAtMb) qn_online_cache_trim(path);
    char id[16];
    std::snprintf(id, sizeof id, "%d", record ? record->id : 0);
    // Only a download that started counts: the caller saves the track's facts after it.
    return qn_online_cache_download(url, path, id) == 1 ? 1 : -1;
}

sqlite3* qn_online_open_song_info_db(const char* path) {
    if (!path || qfaccess(path, 0) == 0) return nullptr;  // only a new database is made
    char host[1024] = {};
    if (qf_map_host_path(host, path, sizeof host) != 0) return nullptr;
    sqlite3* db = nullptr;
    // SQLite usually hands back a handle even when the open fails, so it has to be closed on that
    // path too.
    if (sqlite3_open(host, &db) != SQLITE_OK) {
        qn_log_error(kTag, "create radio db fail %s\n", path);
        sqlite3_close(db);
        return nullptr;
    }
    // Without these two the open is given up. They trade durability for speed: with no journal and
    // no syncing, a power cut in the middle of a write can corrupt the database.
    const char* const fatal[] = {"PRAGMA synchronous = OFF; ", "PRAGMA journal_mode = OFF; "};
    const char* const fatal_log[] = {
        "error!!! synchronous func:%s line = %d error code= %s \n",
        "error!!! journal_mode func:%s line = %d error code= %s \n"};
    for (int32_t i = 0; i < 2; ++i) {
        char* error = nullptr;
        if (sqlite3_exec(db, fatal[i], nullptr, nullptr, &error) != SQLITE_OK) {
            qn_log_error(kSqlTag, fatal_log[i], "qn_online_open_song_info_db", __LINE__,
                         error ? error : "");
            // The message is allocated by SQLite and belongs to the caller, so it is freed after
            // the log has used it.
            sqlite3_free(error);
            sqlite3_close(db);
            return nullptr;
        }
    }
    // A failure here is only logged. Page size and encoding are fixed once the database has
    // content, so these must run before the table is created below.
    for (const char* pragma : {"PRAGMA cache_size = 2048; ", "PRAGMA page_size = 1024; ",
                               "PRAGMA encoding = \"UTF-8\"; "}) {
        const int32_t rc = sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) qn_log_error(kTag, "exec PRAGMA cache_size fail!,ret = %d\n", rc);
    }
    // This limit of 1 MiB holds for the whole process, not just for this connection.
    sqlite3_soft_heap_limit64(1048576);
    qn_song_info_db_table(db, "create");
    return db;
}

void qn_online_close_song_info_db(sqlite3* db) {
    if (db) sqlite3_close(db);
}

// Runs one of two fixed statements: "create" makes the table, "delete" empties it but keeps it.
// The answer is -1 on every path, so it cannot be used to tell success.
int32_t qn_song_info_db_table(sqlite3* db, const char* what) {
    if (!db || !what) return -1;
    const char* sql = nullptr;
    if (std::strcmp(what, "create") == 0)
        sql = "create table info (img_uuid TEXT NOT NULL,song_uuid TEXT NOT NULL,title TEXT,"
              "artist TEXT,genre TEXT,quality INT,mqa INT,PRIMARY KEY(img_uuid))";
    else if (std::strcmp(what, "delete") == 0)
        sql = "delete from info";
    if (!sql) return -1;
    sqlite3_stmt* stmt = nullptr;
    // If the prepare fails, the statement stays null, which the three calls below tolerate.
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_finalize(stmt);
    return -1;
}

// Adds one row per cover reference: img_uuid is the primary key and this is a plain insert, so a
// second row with the same reference is not written and the first one stays.
int32_t qn_song_info_db_insert(sqlite3* db, const char* img_uuid, const char* song_uuid,
                               const qn_media_record* record) {
    if (!db || !record) return -1;
    // Every value is bound: the cover reference comes from a streaming service.
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db,
                           "insert into info (img_uuid,song_uuid,title,artist,genre,quality,mqa) "
                           "VALUES (?,?,?,?,?,?,?)",
                           -1, &stmt, nullptr) != SQLITE_OK)
        return -1;
    const std::string title = narrow(record->name, kPathUnits);
    const std::string artist = narrow(record->artist, kPathUnits);
    const std::string genre = narrow(record->genre, kPathUnits);
    // Both uuid columns are NOT NULL, so a null pointer is bound as a text; a bound null would be
    // refused.
    sqlite3_bind_text(stmt, 1, img_uuid ? img_uuid : "", -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, song_uuid ? song_uuid : "", -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, title.c_str(), int(title.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 4, artist.c_str(), int(artist.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 5, genre.c_str(), int(genre.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 6, record->quality);
    sqlite3_bind_int(stmt, 7, record->mqa);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return sqlite3_finalize(stmt);
}

// The file name is what lands in the song_uuid column.
int32_t qn_song_info_save(const char* img_uuid, const char16_t* file_name,
                          const qn_media_record* record) {
    const std::string name = narrow(file_name, kPathUnits - 1);
    const qn_online_cache_slots s = slots();
    if (!s.song_db) return -1;
    return qn_song_info_db_insert(s.song_db, img_uuid, name.c_str(), record);
}

// Appends one block per call. It answers 0 for success but also for a missing argument or a file
// that does not open.
int32_t qn_online_track_dump(const char* file, const qn_media_record* record, const char* url,
                             int32_t level) {
    if (!file || !record) return 0;
    char host[1024] = {};
    if (qf_map_host_path(host, file, sizeof host) != 0) return 0;
    FILE* f = std::fopen(host, "a+");
    if (!f) return 0;
    // Stream addresses carry signed, short-lived tokens in their query: never written.
    std::string address = url ? url : "";
    // Without a question mark, find gives npos and the whole address stays; a.flac?k=v becomes
    // a.flac.
    address = address.substr(0, address.find('?'));
    std::fprintf(f, "[title] %s\n[album] %s\n[artist] %s\n[level] %d\n[url] %s\n[cover] %s\n\n",
                 narrow(record->name, kPathUnits).c_str(), narrow(record->album, kPathUnits).c_str(),
                 narrow(record->artist, kPathUnits).c_str(), level, address.c_str(),
                 record->album_pic_path);
    return std::fclose(f);
}
