// The update run, the merge and counts, and the folder walk with its skip rules.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "musicdb/db_private.h"
#include "musicdb/library_scan.h"
#include "musicdb/musicdb.h"
#include "quarn/fs/fs.h"
#include "quarn/system/list.h"

namespace {

std::atomic<qn_scan_state*> g_state{nullptr};
// The walk mode of the pass that writes rows now: the library scan (0) or a folder list's
// pass (1, 2, 4); -1 between passes. Guarded by the database lock, which a folder list's
// pass holds from start to end.
int32_t g_walk_mode = -1;
std::atomic<int32_t> g_pause_before{500};
std::atomic<int32_t> g_pause_merge{200};

constexpr qn_scan_engine kEngineBinding{sa_meta_start, sa_meta_get, sa_meta_select_track,
                                        sa_meta_end};
std::atomic<const qn_scan_engine*> g_engine{&kEngineBinding};

constexpr int32_t kRootChars = 260;

void pause_ms(int32_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int32_t length16(const char16_t* s) {
    int32_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Copies at most max characters and terminates.
void copy16(char16_t* out, const char16_t* text, int32_t max) {
    int32_t i = 0;
    for (; text && text[i] && i < max; ++i) out[i] = text[i];
    out[i] = 0;
}

// Walks every root folder from the top; `until_stopped` leaves the rest once a stop is asked.
void walk_roots(qn_scan_state* s, bool until_stopped) {
    const int32_t n = s->roots ? qn_list_get_count(s->roots) : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (until_stopped && (s->stopped || s->break_flag)) break;
        const auto* root = static_cast<const char16_t*>(qn_list_get(s->roots, i));
        if (!root) continue;
        char16_t copy[kRootChars];
        copy16(copy, root, kRootChars - 1);
        s->depth = 0;
        qn_scan_walk_folder(copy, s);
    }
}

// a + "\" + b into out (QN_SCAN_PATH_CHARS); false when the whole would exceed 259 characters.
bool join_path(char16_t* out, const char16_t* a, const char16_t* b) {
    const int32_t la = length16(a), lb = length16(b);
    if (la + 1 + lb > QN_SCAN_MAX_PATH) return false;
    std::memcpy(out, a, sizeof(char16_t) * la);
    out[la] = u'\\';
    std::memcpy(out + la + 1, b, sizeof(char16_t) * lb);
    out[la + 1 + lb] = 0;
    return true;
}

constexpr uint32_t code_of(const char* ext) {
    uint32_t code = 0;
    for (; *ext; ++ext) code = code * 256 + uint8_t(*ext);
    return code;
}

struct kind_code {
    uint32_t code;
    int32_t kind;
};
constexpr kind_code kKinds[] = {
    {code_of("MP1"), QN_SCAN_KIND_AUDIO},     {code_of("MP2"), QN_SCAN_KIND_AUDIO},
    {code_of("MP3"), QN_SCAN_KIND_AUDIO},     {code_of("WMA"), QN_SCAN_KIND_AUDIO},
    {code_of("OGA"), QN_SCAN_KIND_AUDIO},     {code_of("OGG"), QN_SCAN_KIND_AUDIO},
    {code_of("WAV"), QN_SCAN_KIND_AUDIO},     {code_of("OPUS"), QN_SCAN_KIND_AUDIO},
    {code_of("AIFF"), QN_SCAN_KIND_AUDIO},    {code_of("AIF"), QN_SCAN_KIND_AUDIO},
    {code_of("FLAC"), QN_SCAN_KIND_AUDIO},    {code_of("M4A"), QN_SCAN_KIND_AUDIO},
    {code_of("AAC"), QN_SCAN_KIND_AUDIO},     {code_of("APE"), QN_SCAN_KIND_AUDIO},
    {code_of("DSF"), QN_SCAN_KIND_AUDIO},     {code_of("DFF"), QN_SCAN_KIND_AUDIO},
    {code_of("CUE"), QN_SCAN_KIND_CUE},       {code_of("ISO"), QN_SCAN_KIND_ISO},
    {code_of("M3U"), QN_SCAN_KIND_PLAYLIST},  {code_of("M3U8"), QN_SCAN_KIND_PLAYLIST},
    {code_of("TXT"), QN_SCAN_KIND_TEXT},
};

bool is_folder_skipped(const char16_t* name, int32_t walk_mode) {
    if (name[0] == u'.' && !(name[1] == u'.' && name[2] != 0)) return true;
    if (std::u16string_view(name) == u"System Volume Information") return true;
    if (walk_mode == 1) {
        const char16_t* book = u"book";
        int32_t i = 0;
        for (; name[i] && book[i]; ++i) {
            char16_t c = name[i];
            if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
            if (c != book[i]) break;
        }
        if (!book[i] && !name[i]) return true;
    }
    return false;
}

// The device keeps its own answer files in the drive's "result" folder (the Wi-Fi scan's
// "wifi_result.txt"): text files, but no books.
bool is_device_folder(const char16_t* name) {
    const char16_t* result = u"result";
    int32_t i = 0;
    for (; name[i] && result[i]; ++i) {
        char16_t c = name[i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        if (c != result[i]) return false;
    }
    return !result[i] && !name[i];
}

void append_debug_line(const char16_t* path) {
    std::u16string p(path);
    std::string utf8;
    for (char16_t c : p) {  // the path as UTF-8 (BMP; lone surrogates become '?')
        if (c < 0x80) utf8 += char(c);
        else if (c < 0x800) { utf8 += char(0xC0 | (c >> 6)); utf8 += char(0x80 | (c & 0x3F)); }
        else if (c >= 0xD800 && c < 0xE000) utf8 += '?';
        else {
            utf8 += char(0xE0 | (c >> 12));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
        if (utf8.size() >= 1023) break;
    }
    utf8 += '\n';
    char host[1024];
    if (qf_map_host_path(host, "A:\\debug_info.txt", sizeof host) != 0) return;
    if (std::FILE* f = std::fopen(host, "a+")) {
        std::fwrite(utf8.data(), 1, utf8.size(), f);
        std::fclose(f);
    }
}

// The stamp of a file read by a library scan, with its duration (a long one is read again by
// every update: a CUE sheet may come to split it).
void stamp_file(qn_scan_state* s, intptr_t meta) {
    const sa_meta_item* d = qn_scan_meta_get(meta, SA_IMETA_DURATION);
    qn_scan_keep_stamp(s, d ? int64_t(d->value) : -1);
}

// The listing digest: FNV-1a over the walk's folders and every entry they list.
constexpr uint64_t kHashStart = 14695981039346656037ull;

void mix(uint64_t* h, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t v = *h;
    for (size_t i = 0; i < n; ++i) v = (v ^ p[i]) * 1099511628211ull;
    *h = v;
}

// Into the listing and its shape.
void hash_bytes(qn_scan_state* s, const void* data, size_t n) {
    mix(&s->listing_hash, data, n);
    mix(&s->shape_hash, data, n);
}

void hash_text(qn_scan_state* s, const char16_t* text) {
    hash_bytes(s, text, sizeof(char16_t) * (size_t(length16(text)) + 1));
}

// The shape leaves out an audio file's size and times: a file changed in place keeps it. The
// frame is every other file with its folder, size and times, without the folders themselves:
// audio files added, removed, renamed or moved with their folder keep it.
void hash_entry(qn_scan_state* s, const char16_t* folder_path, const qn_scan_entry& e) {
    const bool folder = e.attrib & QF_ATTR_DIRECTORY;
    const bool audio = !folder && qn_scan_kind_of(e.name.c_str()) == QN_SCAN_KIND_AUDIO;
    const size_t name_bytes = sizeof(char16_t) * (e.name.size() + 1);
    const int64_t facts[] = {int64_t(e.attrib), e.size, e.time_create, e.time_write};
    mix(&s->listing_hash, e.name.c_str(), name_bytes);
    mix(&s->listing_hash, facts, sizeof facts);
    mix(&s->shape_hash, e.name.c_str(), name_bytes);
    mix(&s->shape_hash, facts, audio ? sizeof facts[0] : sizeof facts);
    if (audio || folder) return;
    mix(&s->frame_hash, folder_path, sizeof(char16_t) * size_t(length16(folder_path)));
    mix(&s->frame_hash, e.name.c_str(), name_bytes);
    mix(&s->frame_hash, facts, sizeof facts);
}

bool break_asked(qn_scan_state* s) {
    return s->break_flag || (s->callbacks.should_break && s->callbacks.should_break(0) == 1);
}

// A file's metadata: what was read ahead for the walk's file, else read now.
intptr_t open_meta(const qn_scan_engine* e, const char* source, const char16_t* path,
                   uint32_t flags, qn_scan_state* s) {
    const int32_t ticket = s->ahead_ticket;
    s->ahead_ticket = 0;
    intptr_t meta = 0;
    if (ticket && std::strcmp(source, "file") == 0 &&
        qn_scan_ahead_take(s->ahead, ticket, path, &meta))
        return meta;
    if (ticket) qn_scan_ahead_pass(s->ahead, ticket);
    return e->meta_start(source, path, flags);
}

// A reading thread ends it when there is one: ending a handle is not the walk's work.
void end_meta(const qn_scan_engine* e, intptr_t meta, qn_scan_state* s) {
    if (s->ahead)
        qn_scan_ahead_end(s->ahead, meta);
    else
        e->meta_end(meta);
}

void free_state(qn_scan_state* s) {
    if (!s) return;
    qn_scan_keep_finish(s);
    if (s->roots) qn_list_destroy(s->roots);
    if (s->cue_covered) qn_list_destroy(s->cue_covered);
    delete s;
}

}  // namespace

int32_t qn_music_db_scan_walk_mode(void) {
    qn_musicdb::db_guard guard;
    return g_walk_mode;
}

void qn_music_db_set_scan_walk_mode(int32_t mode) {
    qn_musicdb::db_guard guard;
    g_walk_mode = mode;
}

const qn_scan_engine* qn_scan_engine_table() { return g_engine.load(); }

void qn_scan_set_engine(const qn_scan_engine* engine) {
    g_engine.store(engine ? engine : &kEngineBinding);
}

void qn_scan_set_pauses(int32_t before_ms, int32_t merge_ms) {
    g_pause_before = before_ms;
    g_pause_merge = merge_ms;
}

int32_t qn_scan_kind_of(const char16_t* name) {
    if (!name) return QN_SCAN_KIND_NONE;
    int32_t dot = -1;
    for (int32_t i = 0; name[i]; ++i)
        if (name[i] == u'.') dot = i;
    if (dot < 0) return QN_SCAN_KIND_NONE;
    uint32_t code = 0;
    for (const char16_t* c = name + dot + 1; *c; ++c) {
        uint32_t ch = *c;
        if (ch >= u'a' && ch <= u'z') ch -= 32;
        code = code * 256 + ch;  // only the last four characters survive
    }
    for (const kind_code& k : kKinds)
        if (k.code == code) return k.kind;
    return QN_SCAN_KIND_NONE;
}

bool qn_scan_join_path(char16_t* out, const char16_t* a, const char16_t* b) {
    return join_path(out, a, b);
}

bool qn_scan_list_folder(const char16_t* pattern, std::vector<qn_scan_entry>* entries) {
    entries->clear();
    // One record for the whole listing, as the file layer fills it: an entry it cannot stat
    // keeps the times of the one before.
    qf_find find{};
    if (qffindfirst(pattern, &find, QF_FIND_TIMES) < 0) return false;
    do {
        entries->push_back(
            qn_scan_entry{find.name, find.size, find.time_create, find.time_write, find.attrib});
    } while (qffindnext(&find) == 0);
    qffindclose(&find);
    return true;
}

int32_t qn_scan_walk_step(int32_t mode_bits, const char16_t* folder, const qn_scan_entry& e,
                          char16_t* path) {
    const uint32_t a = e.attrib;
    const char16_t* name = e.name.c_str();
    const bool dot_folder = (a & QF_ATTR_DIRECTORY) && name[0] == u'.';
    if ((a & QF_ATTR_SYSTEM) || ((a & QF_ATTR_HIDDEN) && !dot_folder)) return QN_SCAN_STEP_NONE;
    if (a & QF_ATTR_DIRECTORY) {
        if (is_folder_skipped(name, 0) || (mode_bits & 2)) return QN_SCAN_STEP_NONE;
        return join_path(path, folder, name) ? QN_SCAN_STEP_FOLDER : QN_SCAN_STEP_NONE;
    }
    if (name[0] == u'.' || (mode_bits & 2)) return QN_SCAN_STEP_NONE;
    const int32_t kind = qn_scan_kind_of(name);
    const bool read = kind == QN_SCAN_KIND_AUDIO || (kind == QN_SCAN_KIND_ISO && (mode_bits & 1));
    return read && join_path(path, folder, name) ? QN_SCAN_STEP_READ : QN_SCAN_STEP_NONE;
}

int32_t qn_music_db_scan_create(qn_list* roots, qn_scan_callbacks callbacks,
                                const qn_scan_param* param) {
    if (!roots || !param) return 1;
    free_state(g_state.exchange(nullptr));
    auto* s = new (std::nothrow) qn_scan_state{};
    if (!s) return 5;
    g_state.store(s);
    s->roots = qn_list_create_default(128, sizeof(char16_t) * kRootChars);
    s->cue_covered = qn_list_create_default(128, sizeof(char16_t) * kRootChars);
    if (!s->roots || !s->cue_covered) return 5;
    s->root_count = qn_list_get_count(roots);
    for (int32_t i = 0; i < s->root_count; ++i) {
        const auto* item = static_cast<const char16_t*>(qn_list_get(roots, i));
        if (!item) continue;
        char16_t copy[kRootChars] = {};
        copy16(copy, item, kRootChars - 1);
        qn_list_append(s->roots, copy);
    }
    s->connection = qn_get_music_db_connection();
    s->callbacks = callbacks;
    s->mode_bits = param->mode_bits;
    s->title_from_tags = param->title_from_tags;
    s->import_playlists = param->import_playlists;
    s->deep_metadata = param->deep_metadata;
    if (qfaccessW(u"A:\\debug_info.txt", 0) == 0) {
        char host[1024];
        if (qf_map_host_path(host, "A:\\debug_info.txt", sizeof host) == 0)
            if (std::FILE* f = std::fopen(host, "w")) std::fclose(f);
        s->debug_list = 1;
    }
    s->keep_name = param->keep_name;
    s->read_duration = param->read_duration;
    s->drop_cue_covered = param->drop_cue_covered;
    s->song_limit = param->song_limit;
    s->media_order = param->media_order;
    {
        qn_musicdb::db_guard guard;
        qn_unknown_texts* u = qn_music_db_unknown_texts();
        copy16(u->album, param->unknown_album, QN_MUSIC_DB_TEXT_CHARS - 1);
        copy16(u->artist, param->unknown_artist, QN_MUSIC_DB_TEXT_CHARS - 1);
        copy16(u->genre, param->unknown_genre, QN_MUSIC_DB_TEXT_CHARS - 1);
        copy16(u->text, param->unknown_text, QN_MUSIC_DB_TEXT_CHARS - 1);
    }
    qn_music_db_set_scan_walk_mode(0);
    // Every list is rebuilt from the new library: the registered ones, then any table left
    // unregistered.
    qn_drop_list_tables_except(u"");
    qn_drop_all_list_tables();
    return 0;
}

int32_t qn_music_db_scan_destroy(void) {
    free_state(g_state.exchange(nullptr));
    qn_music_db_set_scan_walk_mode(-1);
    qn_musicdb::db_guard guard;
    qn_unknown_texts* u = qn_music_db_unknown_texts();
    u->album[0] = u->artist[0] = u->genre[0] = u->text[0] = 0;
    return 0;
}

namespace {

// Walks the roots listing only, for the digest; false when a break came.
bool list_all_roots(qn_scan_state* s) {
    s->listing_only = 1;
    s->hashing = 1;
    s->listing_hash = s->shape_hash = s->frame_hash = kHashStart;
    walk_roots(s, true);
    s->listing_only = 0;
    s->hashing = 0;
    const bool stopped = s->stopped || break_asked(s);
    s->stopped = 0;
    return !stopped;
}

// The stored form: the settings, then the listing's digest, its shape's and its frame's.
std::string listing_text(const std::string& settings, const qn_scan_state* s) {
    char hex[60];
    std::snprintf(hex, sizeof hex, "%016llx %016llx %016llx",
                  static_cast<unsigned long long>(s->listing_hash),
                  static_cast<unsigned long long>(s->shape_hash),
                  static_cast<unsigned long long>(s->frame_hash));
    return settings + "\n" + hex;
}

// The digest that ends `back` characters before the end is the same in both.
bool same_digest(const std::string& a, const std::string& b, size_t back) {
    return a.size() == b.size() && a.size() > back &&
           a.compare(a.size() - back, 16, b, b.size() - back, 16) == 0;
}
bool same_shape(const std::string& a, const std::string& b) { return same_digest(a, b, 33); }
bool same_frame(const std::string& a, const std::string& b) { return same_digest(a, b, 16); }

// Empties the library tables and fills them from the work tables, under the lock: readers see
// the old library or the new one, never the tables in between.
void merge_work_tables(qn_scan_state* s) {
    qn_musicdb::db_guard guard;
    qn_musicdb::empty_library_tables();
    // Lists made from the old library during the walk go with it.
    qn_drop_list_tables_except(u"");
    qn_drop_all_list_tables();
    int32_t order = s->media_order;
    insert_into_music_db_by_kind(&order, 0, nullptr, &order, nullptr);
    for (int32_t kind : {3, 4, 5, 16, 17, 21})
        insert_into_music_db_by_kind(&order, kind, nullptr, nullptr, nullptr);
    qn_musicdb::remove_again_after_merge();
    qn_scan_write_counts(s);
}

// Nothing changed since the last complete update: its rows stay as they are. The lists'
// scratch tables are emptied as the merge empties them.
void keep_unchanged_library(qn_scan_state* s, bool work_altered) {
    s->merging = 1;
    if (s->callbacks.on_merge) s->callbacks.on_merge(&s->merging);
    {
        qn_musicdb::db_guard guard;
        // The work table as the walk leaves it, when a folder list used it since.
        if (work_altered)
            qn_sqlite3_exec(s->connection,
                            "DELETE FROM MEDIA2_TABLE; INSERT INTO MEDIA2_TABLE "
                            "SELECT * FROM MEDIA_TABLE ORDER BY id");
        for (const char* sql : {"DELETE FROM MEDIA3_TABLE", "DELETE FROM COLLECT_OPERATE_TABLE",
                                "DELETE FROM SEARCH_TABLE", "DELETE FROM SORT_TABLE"})
            qn_sqlite3_exec(s->connection, sql);
        s->inserted = qn_musicdb::select_int(126);
    }
    if (s->import_playlists) qn_import_scanned_playlists();
    s->merging = 0;
    qn_scan_keep_unchanged(s);
}

}  // namespace

// The whole update is one transaction, and the library tables are emptied only when the merge
// refills them: until it commits, the last library stays readable, and a crash or a kill
// leaves it as it was. An update that finds the settings and the listing of the last complete
// one writes nothing.
int32_t qn_music_db_scan_run(void) {
    qn_scan_state* s = g_state.load();
    if (!s) return 1;
    pause_ms(g_pause_before);
    if (s->callbacks.on_start) s->callbacks.on_start(0);
    s->connection = qn_get_music_db_connection();
    sqlite3* db = s->connection;
    s->read_files = s->kept_files = 0;
    qn_musicdb::watch_removals(true);
    begin_transaction(db);
    qn_scan_watch_library(db, 0);
    const std::string settings = qn_scan_settings_of(s);
    const std::string stored = qn_scan_stored_listing(db);
    int32_t answer = 0;
    const bool same_settings = !s->debug_list && stored.size() > settings.size() &&
                               stored.compare(0, settings.size(), settings) == 0 &&
                               stored[settings.size()] == '\n';
    bool listed = true;
    if (same_settings) {
        s->listed = qn_scan_listed_create();
        listed = list_all_roots(s);
    }
    std::string listing = listed && same_settings ? listing_text(settings, s) : std::string();
    if (!listed) {
        qn_log_info("qn_scan_keep",
                    "library update stopped before any file was read: the "
                    "library is kept\n");
    } else if (same_settings && listing == stored) {
        const bool work_altered = qn_scan_work_altered(db);
        keep_unchanged_library(s, work_altered);
        if (work_altered) qn_scan_store_listing(db, listing);  // clears the mark
    } else if (int32_t patched = 0;
               same_settings && same_shape(listing, stored) && (patched = qn_scan_patch(s)) != 0) {
        if (patched > 0) {
            if (s->import_playlists) qn_import_scanned_playlists();
            qn_scan_store_listing(db, listing);
            qn_scan_keep_patched(s);
        } else {
            qn_log_info("qn_scan_keep", "library update stopped: the library is kept\n");
        }
    } else if (int32_t diffed = 0;
               same_settings && same_frame(listing, stored) && (diffed = qn_scan_diff(s)) != 0) {
        if (diffed > 0) {
            s->merging = 1;
            if (s->callbacks.on_merge) s->callbacks.on_merge(&s->merging);
            pause_ms(g_pause_merge);
            qn_scan_diff_merge(s);
            if (s->import_playlists) qn_import_scanned_playlists();
            s->merging = 0;
            qn_scan_store_listing(db, listing);
            qn_scan_keep_diffed(s);
        } else {
            qn_log_info("qn_scan_keep", "library update stopped: the library is kept\n");
        }
    } else {
        qn_scan_keep_begin(s);
        if (qn_musicdb::empty_scan_work_tables() != 0) {
            qn_scan_keep_finish(s);  // its statements must go before the connection closes
            qn_scan_listed_destroy(s->listed);
            s->listed = nullptr;
            qn_music_db_rebuild();  // the transaction ends with the connection
            qn_musicdb::watch_removals(false);
            return 9;
        }
        create_table(db);
        s->hashing = 1;
        s->listing_hash = s->shape_hash = s->frame_hash = kHashStart;
        answer = qn_music_db_scan_roots(s);
        s->hashing = 0;
        // The song limit ends a walk as complete as a read of every file would; its digest
        // is then taken by a listing of the rest too, as the next update's listing takes it.
        const bool asked = s->callbacks.should_break && s->callbacks.should_break(0) == 1;
        bool complete = !s->stopped && !asked && (!s->break_flag || s->limit_reached);
        if (complete && s->limit_reached) {
            s->break_flag = 0;
            complete = list_all_roots(s);
        }
        qn_scan_store_listing(db, complete ? listing_text(settings, s) : "");
        qn_scan_keep_end(s);
    }
    qn_scan_listed_destroy(s->listed);
    s->listed = nullptr;
    qn_scan_watch_library(db, 1);
    commit_transaction(db);
    qn_musicdb::watch_removals(false);
    if (s->callbacks.on_done) s->callbacks.on_done(0);
    return answer;
}

// The book update: BOOK_TABLE is rebuilt from the text files of the roots.
int32_t qn_music_db_book_update(void) {
    qn_scan_state* s = g_state.load();
    if (!s) return 1;
    pause_ms(g_pause_before);
    if (s->callbacks.on_start) s->callbacks.on_start(0);
    qn_book_op("book_table_delete", nullptr);
    s->mode_bits = 2;
    s->connection = qn_get_music_db_connection();
    const int32_t answer = qn_music_db_scan_books(s);
    if (s->callbacks.on_done) s->callbacks.on_done(0);
    return answer;
}

namespace {
void walk_all_roots(qn_scan_state* s) {
    begin_transaction(s->connection);
    // Only the engine binding reads files on several threads at once; a replaced engine (a
    // test's) is asked from the walk alone.
    const qn_scan_engine* e = g_engine.load();
    if (s->walk_mode == 0 && !(s->mode_bits & 2) && e == &kEngineBinding)
        s->ahead = qn_scan_ahead_start(s, e);
    walk_roots(s, false);
    qn_scan_ahead_destroy(s->ahead);
    s->ahead = nullptr;
    s->merging = 1;
    if (s->callbacks.on_merge) s->callbacks.on_merge(&s->merging);
}
}  // namespace

int32_t qn_music_db_scan_roots(qn_scan_state* s) {
    if (!s) return 1;
    walk_all_roots(s);
    pause_ms(g_pause_merge);
    merge_work_tables(s);
    if (s->import_playlists) qn_import_scanned_playlists();
    commit_transaction(s->connection);
    s->merging = 0;
    return 0;
}

int32_t qn_music_db_scan_books(qn_scan_state* s) {
    if (!s) return 1;
    walk_all_roots(s);
    commit_transaction(s->connection);
    s->merging = 0;
    return 0;
}

int32_t qn_music_db_category_count(int32_t kind) {
    int32_t entry = kind == 1 ? 137 : kind == 2 ? 136 : kind == 3 ? 138 : -1;
    if (entry < 0) return 0;
    qn_musicdb::db_guard guard;
    sqlite3_stmt* st = qn_musicdb::stmt(entry);
    if (!st) return 0;
    int32_t count = 0;
    const int32_t step = sqlite3_step(st);
    if (step == SQLITE_ROW) count = sqlite3_column_int(st, 0);
    else qn_musicdb::mark_if_corrupt(step);
    sqlite3_reset(st);
    return count;
}

int32_t qn_scan_write_counts(qn_scan_state* s) {
    if (!s) return 1;
    int32_t songs = 0;
    {
        qn_musicdb::db_guard guard;
        if (sqlite3_stmt* st = qn_musicdb::stmt(126)) {
            const int32_t step = sqlite3_step(st);
            if (step == SQLITE_ROW) songs = sqlite3_column_int(st, 0);
            else qn_musicdb::mark_if_corrupt(step);
            sqlite3_reset(st);
        }
    }
    s->inserted = songs;
    insert_count_into_count_table(songs);
    s->album_rows = qn_music_db_category_count(1);
    insert_count_into_count_table(s->album_rows);
    s->artist_rows = qn_music_db_category_count(2);
    insert_count_into_count_table(s->artist_rows);
    s->genre_rows = qn_music_db_category_count(3);
    return insert_count_into_count_table(s->genre_rows);
}

int32_t qn_get_scan_progress(void) {
    qn_scan_state* s = g_state.load();
    return s ? s->inserted.load() : 0;
}

int32_t qn_scan_is_merging(void) {
    qn_scan_state* s = g_state.load();
    return s ? s->merging.load() : 0;
}

void qn_music_db_scan_set_break(void) {
    if (qn_scan_state* s = g_state.load()) s->break_flag = 1;
}

const char16_t* qn_get_scan_current_name(void) {
    qn_scan_state* s = g_state.load();
    return s ? s->current_title : u"";
}

int32_t qn_scan_walk_folder(const char16_t* path, qn_scan_state* s) {
    if (!path || !s) return 0;
    const int32_t depth = s->depth + 1;
    if (depth >= QN_SCAN_MAX_DEPTH) return 0;
    s->depth = depth;
    char16_t pattern[QN_SCAN_PATH_CHARS];
    if (!join_path(pattern, path, u"*")) {
        s->depth = depth - 1;
        return 0;
    }
    if (s->hashing) hash_text(s, path);
    std::vector<qn_scan_entry> entries;
    bool found = false;
    if (!(s->ahead && !s->listing_only && qn_scan_ahead_listing(s->ahead, path, &entries, &found)))
        found = qn_scan_list_folder(pattern, &entries);
    if (!found) {
        if (s->hashing) hash_bytes(s, "-", 1);
        s->depth = depth - 1;
        return 0;
    }
    int32_t answer = 0;
    for (const qn_scan_entry& e : entries) {
        const char16_t* name = e.name.c_str();
        s->entry_ctime = int64_t(uint32_t(e.time_create));
        s->entry_mtime = int64_t(uint32_t(e.time_write));
        s->entry_size = e.size;
        const bool asked =
            s->walk_mode == 0 && s->callbacks.should_break && s->callbacks.should_break(0) == 1;
        if (asked || s->break_flag) {
            if (asked) s->stopped = 1;
            qn_scan_ahead_stop(s->ahead);  // nothing past here is the walk's
            return -1;
        }
        if (s->hashing) hash_entry(s, path, e);
        const uint32_t a = e.attrib;
        // The file layer marks every name that begins with "." hidden; for folders the walk's
        // own rule decides about those (a folder such as "..x" is walked).
        const bool dot_folder = (a & QF_ATTR_DIRECTORY) && name[0] == u'.';
        if ((a & QF_ATTR_SYSTEM) || ((a & QF_ATTR_HIDDEN) && !dot_folder)) continue;
        if (a & QF_ATTR_DIRECTORY) {
            if (is_folder_skipped(name, s->walk_mode)) continue;
            if (s->walk_mode == 0 && (s->mode_bits & 2) && depth == 1 && is_device_folder(name))
                continue;
            char16_t child[QN_SCAN_PATH_CHARS];
            if (s->walk_mode == 0) {
                if (join_path(child, path, name)) qn_scan_walk_folder(child, s);
            } else if (s->walk_mode == 1 || s->walk_mode == 2) {
                if (!join_path(child, path, name) || length16(child) + 2 > QN_SCAN_MAX_PATH)
                    continue;
                copy16(s->path, child, QN_SCAN_MAX_PATH);
                const int32_t n = length16(s->path);
                s->path[n] = u'\\';
                s->path[n + 1] = u'*';
                s->path[n + 2] = 0;
                copy16(s->name, name, QN_SCAN_MAX_PATH);
                if (!s->no_folder_rows) qn_scan_add_folder_row(s);
            }
            continue;
        }
        if (name[0] == u'.') continue;
        if (s->listing_only) {
            char16_t full[QN_SCAN_PATH_CHARS];
            const int32_t kind = qn_scan_kind_of(name);
            if (s->listed &&
                (kind == QN_SCAN_KIND_AUDIO || kind == QN_SCAN_KIND_PLAYLIST ||
                 kind == QN_SCAN_KIND_ISO) &&
                join_path(full, path, name))
                qn_scan_listed_add(s->listed, kind, full, name, e.size, s->entry_ctime,
                                   s->entry_mtime);
            continue;
        }
        // A path that does not fit is skipped: a cut one would name another file.
        if (!join_path(s->path, path, name)) continue;
        copy16(s->name, name, QN_SCAN_MAX_PATH);
        s->kind = qn_scan_kind_of(name);
        if (s->debug_list) append_debug_line(s->path);
        if (s->kind == QN_SCAN_KIND_NONE) continue;
        const bool text = s->kind == QN_SCAN_KIND_TEXT;
        int32_t r = 0;
        bool taken = false;
        if (s->walk_mode == 0 && (s->mode_bits & 2)) {
            if (text) r = qn_scan_dispatch(0, s->path, s), taken = true;
        } else if (s->walk_mode == 0) {
            // The read-ahead gave a job for each file the walk opens (qn_scan_walk_step).
            const bool read = s->kind == QN_SCAN_KIND_AUDIO ||
                              (s->kind == QN_SCAN_KIND_ISO && (s->mode_bits & 1));
            s->ahead_ticket = read && s->ahead ? qn_scan_ahead_ticket(s->ahead) : 0;
            if (!text) r = qn_scan_open_file("file", s->path, s), taken = true;
            if (s->ahead_ticket) qn_scan_ahead_pass(s->ahead, s->ahead_ticket);
            s->ahead_ticket = 0;
        } else if (s->walk_mode == 4) {
            if (text) r = qn_scan_open_file("file", s->path, s), taken = true;
        } else if (!text || (s->mode_bits & 2)) {
            r = qn_scan_open_file("file", s->path, s), taken = true;
        }
        if (taken) {
            answer = r;
            if (r == 10) s->break_flag = s->limit_reached = 1;
        }
    }
    if (s->hashing) hash_bytes(s, "/", 1);
    s->stopped = 0;
    s->depth = depth - 1;
    return answer;
}

int32_t qn_scan_open_file(const char* source, const char16_t* path, qn_scan_state* s) {
    if (!s) return 1;
    const qn_scan_engine* e = g_engine.load();
    const int32_t kind = s->kind;
    if (kind == QN_SCAN_KIND_PLAYLIST || kind == QN_SCAN_KIND_TEXT ||
        (kind == QN_SCAN_KIND_CUE && s->walk_mode != 0))
        return qn_scan_dispatch(0, path, s);
    if (kind == QN_SCAN_KIND_AUDIO && s->walk_mode == 0) {
        if (int32_t kept = 0; qn_scan_keep_file(s, &kept)) return kept;
        ++s->read_files;
        const intptr_t meta =
            open_meta(e, source, path, s->deep_metadata ? QN_SCAN_DEEP_FLAG : 0, s);
        if (!meta) {
            ++s->failed_files;
            return 0;
        }
        stamp_file(s, meta);
        ++s->opened_files;
        if (s->title_from_tags == 1) {
            std::u16string decoded;
            const char16_t* text = qn_scan_tag_text(meta, SA_IMETA_TITLE, &decoded);
            char16_t trimmed[260] = {};
            if (text) qn_scan_trim_copy(trimmed, text, 260);
            if (trimmed[0]) {
                copy16(s->name, trimmed, QN_SCAN_MAX_PATH);
            } else {
                bool dot = false;
                for (const char16_t* c = s->name; *c; ++c) dot = dot || *c == u'.';
                if (dot) {
                    qn_scan_cut_extension(s->name);
                } else {
                    qn_musicdb::db_guard guard;
                    copy16(s->name, qn_music_db_unknown_texts()->text, 63);
                }
            }
        }
        copy16(s->current_title, s->name, 259);
        const int32_t r = qn_scan_dispatch(meta, path, s);
        end_meta(e, meta, s);
        return r;
    }
    if (kind == QN_SCAN_KIND_ISO) {
        if (!(s->mode_bits & 1)) return 0;
        if (int32_t kept = 0; s->walk_mode == 0 && qn_scan_keep_file(s, &kept)) return kept;
        if (s->walk_mode == 0) ++s->read_files;
        const intptr_t meta = open_meta(e, source, path, 0, s);
        if (!meta) {
            ++s->failed_files;
            return 0;
        }
        if (s->walk_mode == 0) stamp_file(s, meta);
        ++s->opened_files;
        const int32_t r = qn_scan_dispatch(meta, path, s);
        end_meta(e, meta, s);
        return r;
    }
    if (s->walk_mode != 0) {
        ++s->opened_files;
        return qn_scan_dispatch(0, path, s);
    }
    return 0;  // a CUE sheet of a library scan is read from its audio file
}

int32_t qn_scan_dispatch(intptr_t meta, const char16_t* path, qn_scan_state* s) {
    if (!path || !s) return 1;
    if (path != s->path) copy16(s->path, path, QN_SCAN_MAX_PATH);
    switch (s->kind) {
    case QN_SCAN_KIND_AUDIO: {
        const sa_meta_item* d = meta ? qn_scan_meta_get(meta, SA_IMETA_DURATION) : nullptr;
        if (d && d->value > 480000 && qn_scan_add_cue_image(meta, s) == 0) return 0;
        return qn_scan_add_song(meta, s);
    }
    case QN_SCAN_KIND_CUE:
        // A library scan reads a sheet from its long audio file instead.
        return s->walk_mode != 0 ? qn_scan_add_cue_sheet(meta, s) : 0;
    case QN_SCAN_KIND_ISO:
        return qn_scan_add_iso(meta, s);
    case QN_SCAN_KIND_PLAYLIST:
        return qn_scan_add_playlist_file(s);
    case QN_SCAN_KIND_TEXT:
        return qn_scan_add_text_file(s);
    default:
        return 0;
    }
}
