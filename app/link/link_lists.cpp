// Browsing the library from a controller: how many entries a list has, a page of lists or
// folders, a page of songs, one song's record and the songs of a playlist file in a folder; and
// the list machinery the playback requests share (counting a list, which makes the database
// build its temporary list, loading a page or one track's row, a track's position).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/link/link.h"
#include "app/link/link_private.h"
#include "app/music/music.h"
#include "app/music/playlists.h"
#include "musicdb/list_tables.h"
#include "musicdb/music_db_read.h"
#include "quarn/broadcast/broadcast.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/music_update_state.h"
#include "quarn/host/host.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"

namespace {

// Turns a controller's text key into a list code and a database key, counts that list, loads rows
// into one shared record list and copies them into linked rows for the controller. Requests for
// counts, pages and single tracks all pass through bluetooth_orlo_list_count, which refuses unsafe
// keys. The count has to come before a page is selected, because counting is what builds the
// temporary list. The record list and the three row lists are shared state: a new request replaces
// what the last one left, so returned rows last until the next request of their kind or
// bluetooth_orlo_release_rows.
constexpr const char* kTag = "bluetooth_orlo";
// Compared with the whole key text. A folder key equal to it lists the mounted storages, and
// select_page then leaves those rows in place.
constexpr const char16_t* kStorageKey = u"2#0@[06]\\";
constexpr const char16_t* kPlaylistFolder = u"a:\\playlist\\";
constexpr int32_t kNameUnits = 128;
constexpr int32_t kKeyBytes = 259;  // a folder key taken into a playlist file's key

// bluetooth_orlo_list_count casts the pointer from bluetooth_orlo_folder_counts to this type, so a
// change of size has to stop the build.
static_assert(sizeof(qn_folder_counts) == 6 * sizeof(int32_t));  // the context's six counts

// The size counts the closing zero: with 260, at most 259 units are copied and the rest is
// dropped. A null text gives an empty one. The size must be at least 1, since the zero is written
// in every case.
void copy16(char16_t* out, const char16_t* text, size_t units) {
    size_t n = 0;
    for (; text && text[n] && n + 1 < units; ++n) out[n] = text[n];
    out[n] = 0;
}

bool starts_with(const char16_t* text, const char16_t* prefix) {
    return std::u16string_view(text).starts_with(prefix);
}

qn_list* records() { return bluetooth_orlo_records(); }

// ---- Row lists: circular, with a sentinel; each element and its texts on the heap ----------

template <typename Row, int Texts>
struct row_list {
    // An empty list is the sentinel pointing at itself, so append needs no null checks. The first
    // and last rows point back at this address, so a list that holds rows must not be copied or
    // moved.
    orlolink_list_node head{&head, &head};

    // Gives the address of a row's k-th heap text, specialised for each row type below. A row type
    // that gains a text needs both a larger Texts and a new case there, or release leaks it.
    static const char** text(Row* row, int k);
    void release() {
        for (orlolink_list_node* n = head.next; n != &head;) {
            // The next pointer is read before the row that holds it is freed.
            orlolink_list_node* next = n->next;
            // The cast from node to row holds only while links is the first member of each row
            // type.
            Row* row = reinterpret_cast<Row*>(n);
            for (int k = 0; k < Texts; ++k) qn_free(const_cast<char*>(*text(row, k)));
            qn_free(row);
            n = next;
        }
        // Back to the empty state, so a second release finds nothing to free.
        head.next = head.prev = &head;
    }
    // A zeroed element at the end, null (logged) without memory.
    Row* append(int line) {
        auto* row = static_cast<Row*>(qn_malloc(sizeof(Row)));
        if (!row) {
            qn_log_error(kTag, "file,%s line,%d:malloc error!\n", "link_lists.cpp", line);
            return nullptr;
        }
        // Zeroing leaves the texts null until the builder fills them in.
        std::memset(row, 0, sizeof *row);
        // The old tail is taken from head.prev before that is overwritten. In an empty list the
        // old tail is the sentinel itself, so the step through head.prev->next sets head.next to
        // the new row.
        row->links.prev = head.prev;
        row->links.next = &head;
        head.prev->next = &row->links;
        head.prev = &row->links;
        return row;
    }
};

template <>
const char** row_list<orlolink_playlist_entry, 2>::text(orlolink_playlist_entry* r, int k) {
    return k == 0 ? &r->title : &r->id;
}
template <>
const char** row_list<orlolink_playlist_item, 3>::text(orlolink_playlist_item* r, int k) {
    return k == 0 ? &r->title : k == 1 ? &r->artist : &r->track_id;
}
template <>
const char** row_list<orlolink_track_info_entry, 2>::text(orlolink_track_info_entry* r, int k) {
    return k == 0 ? &r->title : &r->track_id;
}

row_list<orlolink_playlist_entry, 2> g_playlist_rows;
row_list<orlolink_playlist_item, 3> g_item_rows;
row_list<orlolink_track_info_entry, 2> g_track_rows;

// A heap UTF-8 copy for a row; an empty text when memory runs out is never sent as null.
const char* row_text(const char16_t* text) { return bluetooth_orlo_utf8_copy(text); }
// The id carries path, cue number and name; bluetooth_orlo_parse_track_uuid takes it apart again
// when a controller sends it back.
char* track_uuid(const qn_media_record& r) {
    return bluetooth_orlo_make_track_uuid(r.path, r.cue_id, r.name);
}

// ---- Safe keys ------------------------------------------------------------------------------

// A link path from a controller: "\" alone, or "\" + a, b or c, then folders that are neither
// empty, "." nor "..", nor hold "/" (the host's separator); one trailing "\" may close it.
bool link_path_is_safe(std::u16string_view p) {
    if (p == u"\\") return true;
    if (p.size() < 2 || p[0] != u'\\' || (p[1] != u'a' && p[1] != u'b' && p[1] != u'c'))
        return false;
    std::u16string_view rest = p.substr(2);
    // A drive alone passes, so "\a" and "\a\" are both accepted.
    if (rest.empty() || rest == u"\\") return true;
    // A separator has to follow the drive letter, which refuses "\ab".
    if (rest[0] != u'\\') return false;
    rest.remove_prefix(1);
    // Only one closing separator is dropped. With two, as in "\a\x\\", an empty part remains after
    // "x" and the path is refused.
    if (rest.ends_with(u'\\')) rest.remove_suffix(1);
    for (;;) {
        const size_t cut = rest.find(u'\\');
        // Without a further separator, cut is npos and the part runs to the end. For
        // "\a\music\..\x" the loop accepts "music", then meets ".." and refuses the whole path.
        const std::u16string_view part = rest.substr(0, cut);
        if (part.empty() || part == u"." || part == u".." || part.find(u'/') != part.npos)
            return false;
        if (cut == rest.npos) return true;
        rest.remove_prefix(cut + 1);
    }
}

// Keys whose name becomes a device path: folder keys and playlist keys.
bool key_is_safe(int32_t code, const char16_t* first) {
    if (code == BLUETOOTH_ORLO_LIST_FOLDER) return link_path_is_safe(first);
    if (code == BLUETOOTH_ORLO_LIST_PLAYLIST) {
        // A playlist key comes in two forms: a full link path, known by its leading "\", or a bare
        // name.
        if (first[0] == u'\\') return link_path_is_safe(first);
        // A playlist's own name is one file name inside the playlist folder.
        const std::u16string_view name(first);
        return name.find(u'\\') == name.npos && name.find(u'/') == name.npos && name != u"." &&
               name != u"..";
    }
    return true;
}

// ---- Whole lists ----------------------------------------------------------------------------

int32_t load_storages() {
    qn_list_clear(records());
    // The two arrays are paired by index, so "otg0" becomes drive c. Keep their order in step.
    const char* storages[] = {"sdcard0", "sdcard1", "otg0"};
    const char16_t* drives[] = {u"a", u"b", u"c"};
    for (int k = 0; k < 3; ++k) {
        if (!system_if_is_mounted(storages[k])) continue;
        qn_media_record r{};
        copy16(r.path, drives[k], 260);
        copy16(r.name, drives[k], 260);
        // The value 3 marks a storage row, for which entry_count answers 0.
        r.has_child_file = 3;
        qn_list_append(records(), &r);
    }
    return qn_list_get_count(records());
}

void load_playlists() {
    // The playlists are read into a list of their own, so that the shared records get only path,
    // shortened name and row kind.
    qn_list* all = qn_list_create_default(5, int32_t(sizeof(qn_media_record)));
    if (!all) return;
    qn_m3ulist_load_all(all);
    qn_list_clear(records());
    for (int32_t k = 0; k < qn_list_get_count(all); ++k) {
        const auto* p = static_cast<const qn_media_record*>(qn_list_get(all, k));
        qn_media_record r{};
        copy16(r.path, p->path, 260);
        copy16(r.name, p->name, 260);
        std::u16string_view name(r.name);
        // Only the last dot cuts the name: "a.b.m3u" is shown as "a.b". The path keeps its
        // extension, since it still has to name the file.
        const size_t dot = name.rfind(u'.');
        if (dot != name.npos) r.name[dot] = 0;
        // The value 4 marks a playlist file, which entry_count treats apart from the list code.
        r.has_child_file = 4;
        qn_list_append(records(), &r);
    }
    qn_list_destroy(all);
}

// A negative answer from the database counts as an empty list.
int32_t count_of(const char16_t* key) {
    const int32_t n = qn_get_table_record_count(key);
    return n < 0 ? 0 : n;
}

// ---- Pages ----------------------------------------------------------------------------------

int32_t select_page(const char16_t* key, const char16_t* db_key, int32_t first, int32_t last) {
    // Storages and the list of playlists were loaded whole by the count just before; clearing and
    // selecting here would lose them. The 1 tells the caller to index the records by list
    // position.
    if (std::u16string_view(key) == kStorageKey || std::u16string_view(db_key) == u"m3u") return 1;
    qn_list_clear(records());
    // The database takes an offset and a row count: positions 10 to 19 become offset 10 and 10
    // rows.
    qn_select_music_db(records(), first, last - first + 1, 0, db_key);
    return 0;
}

// The positions first .. last the record list holds: its items 0, 1, ... for a page, its
// items first, first + 1, ... for a whole list.
template <typename Each>
int32_t for_rows(int32_t first, int32_t last, bool whole, Each each) {
    const int32_t count = qn_list_get_count(records());
    int32_t made = 0;
    for (int32_t k = 0; k <= last - first; ++k) {
        const int32_t at = whole ? first + k : k;
        // A list shorter than the range asked for ends the loop early without an error.
        if (at >= count) break;
        const auto* r = static_cast<const qn_media_record*>(qn_list_get(records(), at));
        if (each(*r, first + k)) ++made;
    }
    return made;
}

// A storage row's path is the drive letter alone, as load_storages writes it; "a:\x" is not one.
bool is_storage(const qn_media_record& r) {
    return (r.path[0] == u'a' || r.path[0] == u'b' || r.path[0] == u'c') && !r.path[1];
}

// The row kind is tested before the list code, because a folder list can mix storages, folders and
// playlist files. A playlist file outside the playlist folder counts as 1, without its songs being
// counted.
uint32_t entry_count(int32_t code, const qn_media_record& r) {
    if (r.has_child_file == 3) return 0;
    if (r.has_child_file == 4)
        return starts_with(r.path, kPlaylistFolder) ? uint16_t(qn_m3ulist_get_song_count(r.path))
                                                    : 1;
    switch (code) {
    case 2:
    case 3:
    case 4:
    case 8:
    case 16:
    case 19:
    case 20:
    case 21:
        // In these lists a row stands for a group, and its ck_id is sent as the number of entries.
        return uint16_t(r.ck_id);
    default:
        return 1;
    }
}

int32_t build_playlist_rows(int32_t code, int32_t first, int32_t last, bool whole) {
    return for_rows(first, last, whole, [code](const qn_media_record& r, int32_t index) {
        auto* row = g_playlist_rows.append(__LINE__);
        if (!row) return false;
        row->title = row_text(r.name);
        if (code == BLUETOOTH_ORLO_LIST_FOLDER && is_storage(r)) {
            const char drive[2] = {char(r.path[0]), 0};
            // A storage has no track to name, so its id field carries the capacity text instead.
            row->id = bluetooth_orlo_capacity_text(drive);
        } else {
            row->id = track_uuid(r);
        }
        // The index is the position in the whole list, not in the page.
        row->index = uint16_t(index);
        row->count = entry_count(code, r);
        return true;
    });
}

int32_t build_item_rows(int32_t first, int32_t last, bool whole) {
    return for_rows(first, last, whole, [](const qn_media_record& r, int32_t index) {
        auto* row = g_item_rows.append(__LINE__);
        if (!row) return false;
        row->title = row_text(r.name);
        row->artist = row_text(r.artist);
        row->track_id = track_uuid(r);
        row->index = uint32_t(index);
        row->sample_rate = uint32_t(r.sample_rate);
        // A record flagged as mqa reports 80 in place of its own quality value.
        row->quality = r.mqa ? 80 : uint8_t(r.quality);
        row->bits_per_sample = uint8_t(r.bit);
        return true;
    });
}

int32_t build_track_rows() {
    const int32_t count = qn_list_get_count(records());
    int32_t made = 0;
    for (int32_t k = 0; k < count; ++k) {
        const auto* r = static_cast<const qn_media_record*>(qn_list_get(records(), k));
        auto* row = g_track_rows.append(__LINE__);
        // A row that finds no memory is skipped, and later rows keep their true index, so the
        // indexes may have gaps.
        if (!row) continue;
        row->title = row_text(r->name);
        row->track_id = track_uuid(*r);
        row->index = uint16_t(k);
        ++made;
    }
    return made;
}

// ---- The MediaListInfo callbacks ------------------------------------------------------------

bool update_running() { return qn_music_update_is_done() == 0; }

// A page request's checks: the positions in order and no library update running.
bool page_allowed(const char* name, uint32_t first, uint32_t last) {
    // The upper bound makes the later casts to int32_t hold. It also keeps a controller from
    // sending 0xFFFFFFFF twice, which would turn into the pair -1, -1 that
    // bluetooth_orlo_load_list_page reads as "the track's own row".
    if (last >= first && last <= uint32_t(INT32_MAX) && !update_running()) return true;
    qn_log_error(kTag, "%s update status start = %d end = %d\n", name, int32_t(first),
                 int32_t(last));
    return false;
}

// A key that is not UTF-8 counts as an empty list.
int32_t get_playlist_size(const char* key) {
    std::u16string k;
    if (!bluetooth_orlo_utf16_of(key, &k)) return 0;
    bluetooth_orlo_set_text(2, k.c_str());
    return bluetooth_orlo_list_count(k.c_str(), nullptr, nullptr);
}

// The common path of both page requests. A key that is not UTF-8 returns null and leaves the old
// rows alone; a refused page returns an empty list with a total of 0. The returned head belongs to
// the row list, so the caller gets no ownership of it.
template <typename Rows, typename Build>
orlolink_list_node* page(const char* name, Rows& rows, const char* key, uint32_t first,
                         uint32_t last, int32_t* total, Build build, bool* built = nullptr) {
    std::u16string k;
    if (!bluetooth_orlo_utf16_of(key, &k)) return nullptr;
    *total = 0;
    rows.release();
    if (!page_allowed(name, first, last)) return &rows.head;
    int32_t code = 0;
    const bool whole = bluetooth_orlo_load_list_page(&code, k.c_str(), int32_t(first),
                                                     int32_t(last), nullptr, nullptr) == 1;
    *total = build(code, int32_t(first), int32_t(last), whole);
    // Lets the caller tell a page that was built, even with no rows, from a refused one.
    if (built) *built = true;
    return &rows.head;
}

orlolink_list_node* get_playlist_lists(const char* key, uint32_t first, uint32_t last,
                                       int32_t* total) {
    return page("ol_media_list_get_playlist", g_playlist_rows, key, first, last, total,
                build_playlist_rows);
}

orlolink_list_node* get_playlist_items(const char* key, uint32_t first, uint32_t last,
                                       int32_t* total) {
    bool built = false;
    orlolink_list_node* rows = page(
        "ol_media_list_get_songlist", g_item_rows, key, first, last, total,
        [](int32_t, int32_t f, int32_t l, bool whole) { return build_item_rows(f, l, whole); },
        &built);
    // A refused page sends no broadcast.
    if (built) qn_broadcast_send(0, nullptr, 0);  // the player's screens refresh their state
    return rows;
}

// Finds the row in the list first, since its path and cue number say which file's tags to read.
// Null means a bad key or a track that is not in the list, and the release function is then not
// set.
orlolink_track_record* get_meta_info(const char* key, const char* track_id,
                                     orlolink_release_fn* release) {
    std::u16string k;
    if (!bluetooth_orlo_utf16_of(key, &k)) return nullptr;
    qn_media_record row{};
    if (!bluetooth_orlo_load_track_row(k.c_str(), track_id, &row)) return nullptr;
    qn_track_info info{};
    // A file whose tags cannot be read keeps the texts the library holds.
    if (qn_track_info_read(row.path, &info, row.cue_id) == 0) qn_track_info_to_record(&row, &info);
    orlolink_track_record* out = bluetooth_orlo_make_track_record(&info, &row);
    // The tags are freed only after the record has been made from them.
    qn_track_info_free(&info);
    *release = bluetooth_orlo_free_track_record;
    return out;
}

orlolink_list_node* get_track_info(const char* key, const char* track_id, int32_t* count) {
    *count = 0;
    g_track_rows.release();
    // During a library update the answer is an empty list, as the rows may be changing.
    if (update_running()) return &g_track_rows.head;
    std::u16string k;
    if (!bluetooth_orlo_utf16_of(bluetooth_orlo_playlist_file_key(key, track_id).c_str(), &k))
        return &g_track_rows.head;
    int32_t code = 0;
    char16_t db_key[BLUETOOTH_ORLO_TEXT_UNITS] = {};
    // Called for the list code and database key; the rows it loads are dropped on the next line.
    bluetooth_orlo_load_list_page(&code, k.c_str(), -1, -1, track_id, db_key);
    qn_list_clear(records());
    if (code != BLUETOOTH_ORLO_LIST_PLAYLIST) return &g_track_rows.head;
    const int32_t n = qn_m3ulist_get_song_count(db_key);
    // All songs are selected from offset 0. With a count of 0 or below the records stay empty, and
    // so do the rows.
    if (n > 0) qn_select_music_db(records(), 0, n, 0, db_key);
    *count = build_track_rows();
    return &g_track_rows.head;
}

const ol_media_list kMediaList = {
    .getPlaylistSize = get_playlist_size,
    .getPlaylistItems = get_playlist_items,
    .getPlaylistLists = get_playlist_lists,
    .getMetaInfo = get_meta_info,
    .getTrackInfo = get_track_info,
};

}  // namespace

const ol_media_list* bluetooth_orlo_media_list_ops() { return &kMediaList; }

// The list key of a playlist file in a folder: the folder key (at most 259 bytes) and the file
// name of the track id's path.
std::string bluetooth_orlo_playlist_file_key(const char* folder_key, const char* track_id) {
    std::string key(folder_key ? folder_key : "");
    // The cut is made in bytes, before the file name is added, so a long folder key cannot crowd
    // out the name.
    if (key.size() > size_t(kKeyBytes)) key.resize(size_t(kKeyBytes));
    char path[BLUETOOTH_ORLO_TEXT_UNITS] = {};
    bluetooth_orlo_track_uuid_path(track_id ? track_id : "", path);
    // The two parts are joined without a separator, so the folder key has to bring its own. A path
    // "a:\music\mix.m3u" adds "mix.m3u"; a path without "\" is added whole.
    const char* slash = std::strrchr(path, '\\');
    return key + (slash ? slash + 1 : path);
}

void bluetooth_orlo_release_rows() {
    g_playlist_rows.release();
    g_item_rows.release();
    g_track_rows.release();
}

bool bluetooth_orlo_utf16_of(const char* text, std::u16string* out) {
    if (!text) return false;
    // The first call only measures. A negative result becomes 0 here, and the second call decides
    // whether the text is refused.
    int32_t units = qn_utf8_to_utf16(text, nullptr, 0);
    if (units < 0) units = 0;
    // One unit more than the converter is told about, so the text ends in a zero whatever it
    // writes.
    out->assign(size_t(units) + 1, u'\0');
    if (qn_utf8_to_utf16(text, out->data(), units) < 0) return false;
    // Drops the spare unit and anything after an embedded zero.
    out->resize(std::char_traits<char16_t>::length(out->c_str()));
    return true;
}

char* bluetooth_orlo_capacity_text(const char* drive) {
    // The refresh comes first so that the figures read below are current.
    qn_storage_info_refresh();
    float total = 0;
    float free_gb = 0;
    qn_storage_get_capacity_pair(&total, &free_gb, drive);
    auto figure = [](float v) {
        char text[32];
        // Values this close to zero get a fixed text, which also keeps a tiny negative one from
        // printing as "-0.00". Totals of 64.5 and 12.25 give "64.50-12.25".
        if (std::fabs(v) < 0.000001f) return std::string("0.00");
        std::snprintf(text, sizeof text, "%3.2f", double(v));
        return std::string(text);
    };
    const std::string text = figure(total) + "-" + figure(free_gb);
    auto* out = static_cast<char*>(qn_malloc(text.size() + 1));
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

void bluetooth_orlo_clear_records() { qn_list_clear(records()); }

int32_t bluetooth_orlo_parse_safe_key(const char16_t* key, char16_t* first, char16_t* second,
                                      char16_t* db_key) {
    const int32_t code = bluetooth_orlo_parse_list_key(key, first, second, db_key);
    // Only the code is changed for an unsafe key; the names and the database key stay filled in.
    // Callers must go by the code before they use them.
    return key_is_safe(code, first) ? code : BLUETOOTH_ORLO_LIST_NONE;
}

// Rewrites "a:\music" as "\a\music" so that one set of rules serves device and link paths. Null,
// or a text without a colon in second place, is refused.
bool bluetooth_orlo_device_path_is_safe(const char16_t* path) {
    const std::u16string_view p(path ? path : u"");
    if (p.size() < 2 || p[1] != u':') return false;
    std::u16string link(1, u'\\');
    link += p[0];
    link += p.substr(2);
    return link_path_is_safe(link);
}

// Despite its name this also prepares the list: depending on the code it inserts a temporary list
// or fills the shared records. A refused key has code 0 and ends in the default case with a count
// of 0.
int32_t bluetooth_orlo_list_count(const char16_t* key, int32_t* code_out, char16_t* db_key_out) {
    char16_t first[kNameUnits] = {};
    char16_t second[kNameUnits] = {};
    char16_t db_key[BLUETOOTH_ORLO_TEXT_UNITS] = {};
    const int32_t code = bluetooth_orlo_parse_safe_key(key, first, second, db_key);
    if (code_out) *code_out = code;
    if (db_key_out) copy16(db_key_out, db_key, BLUETOOTH_ORLO_TEXT_UNITS);

    qn_media_record r{};
    copy16(r.artist, first, 128);
    copy16(r.album, second, 128);
    // The database key goes into the record's path, the kind says how to build the list, and the
    // count is then read under the same key. The kinds are not the list codes: code 5 uses kind 8,
    // and code 8 uses kind 9.
    auto insert = [&](int32_t kind) {
        copy16(r.path, db_key, 260);
        qn_insert_record(kind, nullptr, &r, 0);
        return count_of(db_key);
    };
    // The lists the library keeps as tables of their own.
    static constexpr struct {
        int32_t code;
        const char16_t* table;
    } kTables[] = {{1, u"all"},   {2, u"artist"},   {3, u"album"},
                   {4, u"genre"}, {11, u"collect"}, {15, u"history"}};
    // These lists exist already, so they are counted without an insert.
    for (const auto& t : kTables)
        if (t.code == code) return count_of(t.table);
    switch (code) {
    case 6:
        // The first name is the album in this list, so it replaces the second name set above.
        copy16(r.album, first, 128);
        return insert(6);
    case 9:
        return insert(5);
    case 8:
        return insert(9);
    case 5:
        return insert(8);
    case 7:
    case 16:
    case 17:
        // For these codes the first name is also the genre.
        copy16(r.genre, first, 128);
        return insert(code == 7 ? 7 : code == 16 ? 20 : 21);
    case 18:
    case 19:
    case 20:
    case 21: {
        // The search text is wrapped in wildcards, so "love" becomes "%love%" and matches anywhere
        // in a name. Codes 18 to 21 use kinds 22 to 25, and all four are counted in the one table
        // "search".
        std::u16string pattern(1, u'%');
        pattern += first;
        pattern += u'%';
        copy16(r.path, pattern.c_str(), 260);
        copy16(r.name, pattern.c_str(), 260);
        qn_insert_record(code + 4, nullptr, &r, 0);
        return count_of(u"search");
    }
    case BLUETOOTH_ORLO_LIST_PLAYLISTS:
        // Fills the records as well, which is why select_page has nothing left to select for this
        // list.
        load_playlists();
        return qn_m3ulist_get_count();
    case BLUETOOTH_ORLO_LIST_PLAYLIST: {
        qn_list_clear(records());
        qn_m3ulist_load_songs(db_key, records());
        const int32_t n = qn_m3ulist_get_song_count(db_key);
        return n < 0 ? 0 : n;
    }
    case BLUETOOTH_ORLO_LIST_FOLDER: {
        if (std::u16string_view(key) == kStorageKey) return load_storages();
        if (!db_key[0]) return 0;  // the storage root under another key names no folder
        // The folder request needs a record to work in; it is separate from r and lives only for
        // this call.
        qn_media_record work{};
        qn_folder_list_req request{};
        request.path = db_key;
        request.counts = reinterpret_cast<qn_folder_counts*>(bluetooth_orlo_folder_counts());
        request.record = &work;
        request.keep_name = 1;
        request.mode = 0;
        request.mode_bits = 1;
        request.no_folder_rows = 0;
        qn_get_folder_list_id(&request);
        // The count is valid only after the folder request above has built the list under this
        // key.
        const int32_t n = count_of(db_key);
        if (request.counts) request.counts->entries = n;
        return n;
    }
    default:
        return 0;
    }
}

int32_t bluetooth_orlo_track_position(int32_t code, const char16_t* db_key, const char* track_id) {
    qn_media_record r{};
    bluetooth_orlo_parse_track_uuid(track_id ? track_id : "", r.path, r.name, &r.cue_id);
    // History is shown in reverse table order: with 10 entries, table position 0 becomes list
    // position 9.
    if (code == 15) return count_of(u"history") - qn_get_record_position(u"history", &r) - 1;
    // For code 18 the position is looked up among all songs, not in the search result.
    if (code == 18) return qn_get_record_position(u"all", &r);
    return qn_get_record_position(db_key, &r);
}

int32_t bluetooth_orlo_load_list_page(int32_t* code_out, const char16_t* key, int32_t first,
                                      int32_t last, const char* track_id, char16_t* db_key_out) {
    int32_t code = 0;
    char16_t db_key[BLUETOOTH_ORLO_TEXT_UNITS] = {};
    // Called for its effects: it builds the list and yields the code and database key. The count
    // itself is not used.
    bluetooth_orlo_list_count(key, &code, db_key);
    if (code_out) *code_out = code;
    if (db_key_out) copy16(db_key_out, db_key, BLUETOOTH_ORLO_TEXT_UNITS);
    if (code == BLUETOOTH_ORLO_LIST_NONE) {
        // Clears the rows of an earlier request, so that a refused key cannot be answered with
        // them.
        qn_list_clear(records());
        return 0;
    }
    // The track's position becomes both ends of the range, which loads a page of one row.
    if (first == -1 && last == -1)
        first = last = bluetooth_orlo_track_position(code, db_key, track_id);
    // A negative position, such as one the lookup gives, loads nothing.
    if (first < 0 || last < 0) return 0;
    return select_page(key, db_key, first, last);
}

// The name part of the id is not compared. The path must not be empty, or an unreadable id could
// match a row without a path.
bool bluetooth_orlo_row_matches(const qn_media_record& row, const char* track_id) {
    qn_media_record want{};
    bluetooth_orlo_parse_track_uuid(track_id ? track_id : "", want.path, want.name, &want.cue_id);
    return want.path[0] && std::u16string_view(row.path) == want.path && row.cue_id == want.cue_id;
}

bool bluetooth_orlo_load_track_row(const char16_t* key, const char* track_id,
                                   qn_media_record* row) {
    int32_t code = 0;
    char16_t db_key[BLUETOOTH_ORLO_TEXT_UNITS] = {};
    const bool whole = bluetooth_orlo_load_list_page(&code, key, -1, -1, track_id, db_key) == 1;
    // A whole list has to be indexed by the track's position, while a page of one row holds the
    // track as item 0.
    const int32_t at = whole ? bluetooth_orlo_track_position(code, db_key, track_id) : 0;
    const auto* r = static_cast<const qn_media_record*>(qn_list_get(records(), at));
    // A track id that names no row loads another row (the first): never act on it.
    if (!r || !bluetooth_orlo_row_matches(*r, track_id)) return false;
    *row = *r;
    return true;
}
