// The playlist manager: database playlists named "a:\playlist\<name>.m3u" (create, remove,
// add and remove songs, counts, reads), the change notices to the device link, the two
// importers of playlist files with the storage-name mapping. Everything runs on the caller's
// thread; the music database serialises the work.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/link/link.h"
#include "app/music/music.h"
#include "app/music/playlists.h"
#include "musicdb/musicdb.h"
#include "quarn/host/host.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"

namespace {

using view = std::u16string_view;

constexpr const char* kTag = "qn_helper_m3ulist";
constexpr int32_t kPathChars = 260;
constexpr int32_t kShownSongs = 512;
constexpr size_t kImportBlock = 2000;     // entries written in one transaction
constexpr size_t kImportProgress = 1000;  // entries between two progress lines

template <int32_t N>
void copy_text(char16_t (&field)[N], view value) {
    const size_t n = std::min<size_t>(value.size(), N - 1);
    std::copy_n(value.data(), n, field);
    field[n] = 0;
}

bool is_database_playlist(const char16_t* path) { return qn_is_playlist_key(path); }

view after_last_slash(view path) {
    const size_t cut = path.rfind(u'\\');
    return cut == view::npos ? path : path.substr(cut + 1);
}

// The MQA flag travels in bits 4 to 7 of the quality column.
void pack_mqa(qn_media_record* record) {
    record->quality = (record->quality & 0xFF) | (record->mqa << 4);
}

// The record an importer builds from one entry; the list position is its id.
std::unique_ptr<qn_media_record> entry_record(const qn_m3u_entry& entry, int32_t position) {
    auto r = std::make_unique<qn_media_record>();
    char16_t mapped[kPathChars] = {};
    qn_m3ulist_map_storage_path(entry.url.c_str(), mapped, kPathChars);
    copy_text(r->path, view(mapped).substr(0, QN_M3U_FIELD_CHARS));
    copy_text(r->name, after_last_slash(entry.url).substr(0, QN_M3U_FIELD_CHARS));
    r->has_child_file = 0;
    r->end_time = -1;
    r->cue_id = -1;
    r->id = position;
    return r;
}

using m3u_ptr = std::unique_ptr<qn_m3u_playlist, decltype(&qn_m3u_free)>;

m3u_ptr open_playlist(const char16_t* path) { return m3u_ptr(qn_m3u_open(path), qn_m3u_free); }

}  // namespace

int32_t qn_m3ulist_make_path(char16_t* path) {
    if (!path) return 0;
    const view p(path);
    if (p.find(u"a:\\") != view::npos || p.find(u"b:\\") != view::npos ||
        p.find(u"y:\\") != view::npos || p.find(u'\\') == view::npos)
        return 0;
    const std::u16string made = QN_M3ULIST_PREFIX + std::u16string(after_last_slash(p));
    const size_t n = std::min<size_t>(made.size(), kPathChars - 1);
    std::copy_n(made.data(), n, path);
    path[n] = 0;
    return 0;
}

// The database's own test: besides "\", "/", ":" and "*" it refuses the names that would make
// a broken path (empty, ".", "..", control characters).
int32_t qn_m3ulist_name_is_valid(const char16_t* name) {
    return qn_playlist_name_is_valid(name) ? 1 : 0;
}

void qn_m3ulist_notify_change(const char16_t* path, int32_t flag) {
    if (!path || bluetooth_orlo_get(1) != 0 || !is_database_playlist(path)) return;
    if (flag == 0) {
        bluetooth_orlo_reset_data("1#0@[02]");
        return;
    }
    std::string key = "2#1@[02]";
    const view p(path);
    if (p.find(u'\\') != view::npos) {
        view file = after_last_slash(p);
        file = file.substr(0, file.find(u'.'));
        char utf8[kPathChars * 3 + 1] = {};
        qn_utf16_to_utf8(std::u16string(file).c_str(), utf8, sizeof utf8);
        key += std::string(utf8).substr(0, QN_M3U_FIELD_CHARS - key.size());
    }
    bluetooth_orlo_reset_data(key.c_str());
}

int32_t qn_m3ulist_create(const char16_t* folder, const char16_t* name) {
    if (!folder || !name) {
        qn_log_error(kTag, "LINE:%d, param error\n", __LINE__);
        return -1;
    }
    std::u16string path = std::u16string(folder).substr(0, QN_M3U_FIELD_CHARS);
    path = (path + name).substr(0, QN_M3U_FIELD_CHARS);
    path = (path + u".m3u").substr(0, QN_M3U_FIELD_CHARS);
    auto r = std::make_unique<qn_media_record>();
    r->id = qn_get_table_record_count(u"m3u_max_id") + 1;
    copy_text(r->path, path);
    copy_text(r->name, name);
    const int32_t result = qn_insert_record(18, nullptr, r.get(), 0);
    qn_m3ulist_notify_change(r->path, 0);
    return result;
}

int32_t qn_m3ulist_remove(const char16_t* path) {
    if (!path) {
        qn_log_error(kTag, "LINE:%d, param error\n", __LINE__);
        return -1;
    }
    const int32_t result = qn_delete_playlist_table(path);
    qn_m3ulist_notify_change(path, 0);
    return result;
}

int32_t qn_m3ulist_add_song_quiet(qn_media_record* record, const char16_t* path) {
    if (!record || !path) {
        qn_log_error(kTag, "LINE:%d, param error\n", __LINE__);
        return -1;
    }
    // A library song goes in as the library holds it; any other is read from its file.
    if (!qn_take_library_row(record)) qn_music_player_complete_record(record);
    pack_mqa(record);
    return qn_insert_into_m3u_table(record, path);
}

int32_t qn_m3ulist_add_song(qn_media_record* record, const char16_t* path) {
    const int32_t result = qn_m3ulist_add_song_quiet(record, path);
    if (record && path) qn_m3ulist_notify_change(path, 1);
    return result;
}

// The link hears of the removal while the song is still in the playlist.
int32_t qn_m3ulist_remove_song(const qn_media_record* record, const char16_t* path) {
    if (!record || !path) {
        qn_log_error(kTag, "LINE:%d, param error\n", __LINE__);
        return -1;
    }
    qn_m3ulist_notify_change(path, 1);
    return qn_remove_record_from_m3u_table(record, path);
}

void qn_m3ulist_rows_gone(const char16_t* path, int32_t rows) {
    if (!path || rows <= 0) return;
    // The player playing it finds its song again by itself (musicdb/rows_leaving.h).
    qn_m3ulist_notify_change(path, 1);
}

int32_t qn_m3ulist_get_count(void) { return qn_get_table_record_count(u"m3u"); }

int32_t qn_m3ulist_get_song_count(const char16_t* path) {
    if (!path) return 0;
    if (is_database_playlist(path)) return qn_get_table_record_count(path);
    m3u_ptr playlist = open_playlist(path);
    return playlist ? int32_t(playlist->entries.size()) : 0;
}

int32_t qn_m3ulist_load_all(void* list) {
    if (!list) {
        qn_log_error(kTag, "LINE:%d, param error\n", __LINE__);
        return -1;
    }
    return qn_select_music_db(list, 0, qn_m3ulist_get_count(), 0, u"m3u");
}

int32_t qn_m3ulist_load_songs(const char16_t* path, void* list) {
    if (!path || !list) {
        qn_log_error(kTag, "LINE:%d, param error\n", __LINE__);
        return 0;
    }
    if (!is_database_playlist(path)) {
        auto r = std::make_unique<qn_media_record>();
        copy_text(r->path, path);
        qn_insert_record(17, nullptr, r.get(), 0);
    }
    qn_select_music_db(list, 0, kShownSongs, 0, path);
    return qn_get_table_record_count(path);
}

namespace {

// Runs `insert` over the records built from a file's entries, in file order, each numbered by
// the inserts made before it: the inserts made, 0 for an unreadable file, -1 without a path.
template <typename Insert>
int32_t import_entries(const char16_t* path, Insert insert) {
    if (!path) {
        qn_log_error(kTag, "param error\n");
        return -1;
    }
    m3u_ptr playlist = open_playlist(path);
    if (!playlist) return 0;
    int32_t inserted = 0;
    for (const qn_m3u_entry* e : playlist->entries) {
        if (!e || e->url.empty()) continue;
        auto r = entry_record(*e, inserted);
        if (insert(r.get())) ++inserted;
    }
    return inserted;
}

}  // namespace

// Entries naming a playlist (this file too) are passed over; a song the library holds is
// copied from its row; an entry naming no file is passed over unprobed; the rest are probed,
// and kept when they are audio that can be read. The writes go in blocks, so the database is
// free between them, and a stop (power-off, Back) ends the import at the next entry.
int32_t qn_m3ulist_import_to_playlist_table(const char16_t* path, int32_t id) {
    if (!path) {
        qn_log_error(kTag, "param error\n");
        return -1;
    }
    m3u_ptr playlist = open_playlist(path);
    if (!playlist) return 0;
    std::unique_ptr<qn_song_import, decltype(&qn_song_import_end)> job(qn_song_import_begin(id),
                                                                       qn_song_import_end);
    if (!job) return 0;
    char name[kPathChars * 3 + 1] = {};
    qn_utf16_to_utf8(path, name, sizeof name);
    // A library song by its path, or a probed record.
    std::vector<std::pair<std::u16string, std::unique_ptr<qn_media_record>>> pending;
    std::vector<qn_song_import_item> items;
    int32_t inserted = 0;
    auto write = [&] {
        items.clear();
        for (const auto& [song, record] : pending)
            items.push_back(record ? qn_song_import_item{nullptr, record.get()}
                                   : qn_song_import_item{song.c_str(), nullptr});
        inserted += qn_song_import_write(job.get(), items.data(), int32_t(items.size()));
        pending.clear();
    };
    const size_t total = playlist->entries.size();
    size_t at = 0;
    for (; at < total && !qn_playlist_import_stopped(); ++at) {
        if (at > 0 && at % kImportProgress == 0)
            qn_log_debug(kTag, "import %s: %zu of %zu entries\n", name, at, total);
        const qn_m3u_entry* e = playlist->entries[at];
        if (!e || e->url.empty()) continue;
        char16_t mapped[kPathChars] = {};
        qn_m3ulist_map_storage_path(e->url.c_str(), mapped, kPathChars);
        mapped[QN_M3U_FIELD_CHARS] = 0;  // as the record holds it
        if (qn_m3u_is_playlist_file(mapped)) continue;
        if (qn_song_import_in_library(job.get(), mapped)) {
            pending.emplace_back(mapped, nullptr);
        } else {
            if (qfaccessW(mapped, 0) != 0) continue;
            auto r = entry_record(*e, 0);
            qn_music_player_complete_record(r.get());
            if (r->bit == 0) continue;  // not an audio file that can be read
            pack_mqa(r.get());
            pending.emplace_back(std::u16string(), std::move(r));
        }
        if (pending.size() >= kImportBlock) write();
    }
    write();
    if (at < total)
        qn_log_debug(kTag, "import %s stopped before entry %zu of %zu\n", name, at + 1, total);
    return inserted;
}

// Every entry goes in as read; the list shows what the file names.
int32_t qn_m3ulist_import_to_list_table(const char16_t* path, int32_t n) {
    return import_entries(path, [n](qn_media_record* r) {
        qn_insert_list_table_records(n, r);
        return true;
    });
}

// Storage names of the device ("TF1:", "TF2:", "OTG:") become its drive letters; only the
// first three characters before the ":" are compared.
int32_t qn_m3ulist_map_storage_path(const char16_t* source, char16_t* destination, int32_t size) {
    if (!source || !destination) {
        qn_log_error(kTag, "param error\n");
        return -1;
    }
    if (size <= 0) return -1;
    const view s(source);
    const size_t colon = s.find(u':');
    auto copy = [&](view text) {
        const size_t n = std::min<size_t>(text.size(), size_t(size - 1));
        std::copy_n(text.data(), n, destination);
        destination[n] = 0;
    };
    if (colon == view::npos || colon == 0) {
        copy(s);
        return 0;
    }
    std::u16string prefix(s.substr(0, std::min<size_t>(colon, 3)));
    for (char16_t& c : prefix)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    char16_t letter = 0;
    if (prefix == u"TF1")
        letter = u'a';
    else if (prefix == u"TF2")
        letter = u'b';
    else if (prefix == u"OTG")
        letter = u'c';
    if (!letter) {
        copy(s);
        return 0;
    }
    if (size < 2) {
        destination[0] = 0;
        return 0;
    }
    destination[0] = letter;
    const view rest = s.substr(colon, size_t(std::max(size - 3, 0)));
    const size_t n = std::min<size_t>(rest.size(), size_t(size - 2));
    std::copy_n(rest.data(), n, destination + 1);
    destination[1 + n] = 0;
    return 0;
}
