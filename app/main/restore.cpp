// Resume and the restore of the lists that led to the resumed track. A saved list key names its
// list ("album\<title>", "artist\<artist>\<album>", a playlist file, a folder path ...); the
// restore table turns its prefix into the list views to reopen, outermost first, each scrolled
// to the row that leads inward. Row order matters: "artist_all" is tried before "artist",
// "genre_all" before "genre".
//
// Folder keys fill at most 16 levels of at most 63 units: a deeper or longer key restores down
// to the last level that fits, and its innermost list is scrolled to the played index only when
// every level fitted.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/labels/labels.h"
#include "app/main/main_activity.h"
#include "app/music/music.h"
#include "musicdb/musicdb.h"
#include "lists/listview/listview.h"
#include "quarn/sysdata/sysdata.h"

namespace {

constexpr const char* kTag = "qn_activity_main";
constexpr int32_t kPlayOpenMode = 0x40000;
// Added to a playlist's database position to get its row in the list view: position 2 is scrolled
// to as row 6.
constexpr int32_t kPlaylistRowsPast = 4;
// Set as the cue id in the lookup record when the row sought belongs to a folder.
constexpr int32_t kFolderCueId = -2;

using key_text = std::u16string;
using restore_fn = int32_t (*)(qn_activity_main*, const char* const* groups, const key_text& key,
                               qn_media_record* record, int32_t index);

// One kind of list key: the prefix it begins with, the label to create, the list views from the
// outside in, and the function that opens them. The first group also selects the module and label
// entry.
struct qn_restore_row {
    const char16_t* prefix;
    const char* label;
    const char* groups[3];
    restore_fn restore;
};

// Copies at most units - 1 characters and always terminates: "abcdef" in a field of 4 becomes
// "abc". The field must hold at least one unit.
void set_text(char16_t* field, size_t units, const key_text& text) {
    const size_t n = std::min(text.size(), units - 1);
    std::memcpy(field, text.data(), n * sizeof(char16_t));
    field[n] = 0;
}

// Opens one list view with `key` and scrolls it to `row` (or leaves it at the top for row < 0).
qn_listview* open_list(qn_activity_main* a, const char* group, const key_text& key,
                       int32_t row) {
    // A null result tells the restore functions to stop, so no inner list is opened when its outer
    // list could not be.
    qn_listview* lv = qn_listview_create(a, group, key.c_str());
    if (lv && row >= 0) qn_listview_scroll_to_row(lv, row);
    return lv;
}

// Both position helpers look rows up through this pointer, so replacing it redirects every
// restore.
qn_record_position_fn g_position_lookup = qn_get_record_position;

// The caller's record is scratch space. It is wiped first so that nothing from an earlier lookup
// narrows this one.
int32_t position_by_name(const key_text& list, qn_media_record* record, const key_text& name) {
    std::memset(record, 0, sizeof *record);
    set_text(record->name, std::size(record->name), name);
    return g_position_lookup(list.c_str(), record);
}

int32_t position_by_path(const key_text& list, qn_media_record* record, const key_text& path,
                         int32_t cue_id) {
    std::memset(record, 0, sizeof *record);
    set_text(record->path, std::size(record->path), path);
    record->cue_id = cue_id;
    return g_position_lookup(list.c_str(), record);
}

// A key without a backslash comes back whole, and one ending in a backslash gives an empty text.
key_text after_last_backslash(const key_text& key) {
    const size_t cut = key.rfind(u'\\');
    return cut == key_text::npos ? key : key.substr(cut + 1);
}

// Index 0 and a missing index of -1 both leave the list at its top, so neither needs a scroll.
int32_t restore_one_level(qn_activity_main* a, const char* const* groups, const key_text& key,
                          qn_media_record*, int32_t index) {
    return open_list(a, groups[0], key, index > 0 ? index : -1) ? 1 : 0;
}

// For "album\Blue" the category is "album" and the name "Blue": the album list opens at the row of
// "Blue", then the song list opens with the full key at the played index. A key without a
// backslash opens nothing and returns 0.
int32_t restore_two_levels(qn_activity_main* a, const char* const* groups, const key_text& key,
                           qn_media_record* record, int32_t index) {
    const size_t first = key.find(u'\\');
    if (first == key_text::npos) return 0;
    const key_text category = key.substr(0, first);
    const int32_t row = position_by_name(category, record, after_last_backslash(key));
    if (!open_list(a, groups[0], category, row)) return 0;
    return open_list(a, groups[1], key, index) ? 1 : 0;
}

// For "artist\Ann\Blue" the outer list "artist" is scrolled to "Ann", the middle list "artist\Ann"
// to "Blue", and the innermost list, opened with the full key, to the played index.
int32_t restore_three_levels(qn_activity_main* a, const char* const* groups, const key_text& key,
                             qn_media_record* record, int32_t index) {
    const size_t first = key.find(u'\\');
    if (first == key_text::npos) return 0;
    const key_text category = key.substr(0, first);
    key_text outer = key.substr(0, QN_LIST_KEY_UNITS - 1);
    const size_t cut = outer.rfind(u'\\');
    // The album is taken out before the next line shortens the text to the middle list's key.
    const key_text album = outer.substr(cut + 1);
    outer.resize(cut);
    if (!open_list(a, groups[0], category,
                   position_by_name(category, record, after_last_backslash(outer))))
        return 0;
    // In this lookup the album travels in the record's path field, not in its name.
    if (!open_list(a, groups[1], outer, position_by_path(outer, record, album, 0))) return 0;
    return open_list(a, groups[2], key, index) ? 1 : 0;
}

// The row is looked up under the key "format", while the list view itself is opened with
// "main_format".
int32_t restore_format(qn_activity_main* a, const char* const* groups, const key_text& key,
                       qn_media_record* record, int32_t index) {
    if (key.find(u'\\') == key_text::npos) return 0;
    const int32_t row = position_by_name(u"format", record, after_last_backslash(key));
    if (!open_list(a, groups[0], u"main_format", row)) return 0;
    return open_list(a, groups[1], key, index) ? 1 : 0;
}

// The playlist is looked up by its bare name: "a:\playlist\mix.m3u" gives "mix". Only the last
// extension is dropped, so "a.b.m3u" gives "a.b".
int32_t restore_playlist(qn_activity_main* a, const char* const* groups, const key_text& key,
                         qn_media_record* record, int32_t index) {
    if (key.find(u'\\') == key_text::npos) return 0;
    key_text name = after_last_backslash(key);
    if (const size_t dot = name.rfind(u'.'); dot != key_text::npos) name.resize(dot);
    const int32_t row = position_by_name(u"m3u", record, name) + kPlaylistRowsPast;
    if (!open_list(a, groups[0], u"m3u", row)) return 0;
    return open_list(a, groups[1], key, index) ? 1 : 0;
}

// The first row whose prefix begins the key wins, so a new prefix that extends an existing one
// must stand above it. The restore functions index groups without a check, so each row needs as
// many groups as its function opens.
const qn_restore_row kRestoreTable[] = {
    {u"all", "orlo_category_label", {"vg_listview_all"}, restore_one_level},
    {u"collect", "orlo_songlist_label", {"vg_listview_collect"}, restore_one_level},
    {u"album", "orlo_category_label", {"vg_listview_album", "vg_listview_songs_of_an_album"},
     restore_two_levels},
    {u"artist_all", "orlo_category_label",
     {"vg_listview_artist", "vg_listview_songs_of_artist_all"}, restore_two_levels},
    {u"artist", "orlo_category_label",
     {"vg_listview_artist", "vg_listview_albums_of_an_artist",
      "vg_listview_songs_of_an_album_and_an_artist"},
     restore_three_levels},
    {u"genre_all", "orlo_category_label", {"vg_listview_genre", "vg_listview_songs_of_a_genre"},
     restore_two_levels},
    {u"genre", "orlo_category_label",
     {"vg_listview_genre", "vg_listview_albums_of_a_genre",
      "vg_listview_songs_of_an_album_and_a_genre"},
     restore_three_levels},
    {u"history", "orlo_songlist_label", {"vg_listview_history"}, restore_one_level},
    {u"a:\\playlist\\", "orlo_songlist_label", {"vg_listview_m3u", "vg_listview_m3ulist"},
     restore_playlist},
    {u"format", "orlo_category_label", {"vg_listview_main_format", "vg_listview_songs_of_format"},
     restore_format},
};

// Only the key is folded to lower case, and only for A to Z, so the tail must be given in lower
// case: ".m3u" matches "Mix.M3U".
bool ends_with_ci(const key_text& key, const char16_t* tail) {
    const size_t n = std::char_traits<char16_t>::length(tail);
    if (key.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = key[key.size() - n + i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        if (c != tail[i]) return false;
    }
    return true;
}

}  // namespace

// Returns -1 at once, touching neither key nor tables, unless the resume flag is 1. Past that
// point the flag is cleared whether or not anything was played, so one flag gives one attempt. The
// key needs room for QN_LIST_KEY_UNITS units and must start empty, since it is read even when
// nothing was resumed.
int32_t qn_activity_main_resume(char16_t* key) {
    int32_t answer = -1;
    if (sys_data_get(SYS_DATA_BREAKPOINT_RESUME) != 1) return -1;
    const intptr_t mode = sys_data_get(SYS_DATA_BREAKPOINT_PLAY);
    if (qn_gui_usb_state() != 0 && mode != 0) {
        auto* path = reinterpret_cast<const char16_t*>(sys_data_get(SYS_DATA_BREAKPOINT_PLAY_PATH));
        const auto time = int32_t(sys_data_get(SYS_DATA_BREAKPOINT_PLAY_TIME));
        const int32_t index = qn_music_player_load_list_file();
        if (path && path[0] && index != -1) {
            // Playback starts before the current list key is read back, so the key describes the
            // list being resumed.
            qn_play_list_item(index, time, kPlayOpenMode);
            char16_t current[QN_LIST_KEY_UNITS] = {};
            qn_music_player_get_param(21, current, nullptr);
            current[QN_LIST_KEY_UNITS - 1] = 0;
            std::memcpy(key, current, sizeof current);
            answer = index;
        }
    }
    // The key names the list whose tables must survive, so this has to follow the copy above.
    qn_drop_list_tables_except(key);
    sys_data_set(SYS_DATA_BREAKPOINT_RESUME, 0);
    return answer;
}

// A null or empty key restores the "all" list. A key that no table row accepts is treated as a
// folder path if it contains ":\"; otherwise no list is opened.
void qn_activity_main_restore_lists(qn_activity_main* a, const char16_t* saved, int32_t index) {
    const bool playing = saved && saved[0];
    const key_text key = playing ? key_text(saved) : key_text(u"all");
    qn_media_record record{};
    bool matched = false;
    for (const qn_restore_row& row : kRestoreTable) {
        const key_text prefix(row.prefix);
        if (key.compare(0, prefix.size(), prefix) != 0) continue;
        // A card folder named like the playlists' folder is restored as a folder.
        if (prefix == QN_PLAYLIST_FOLDER && !qn_is_playlist_key(key.c_str())) continue;
        qn_label_set_module_of_list(a, row.groups[0]);
        qn_label_select_list(a, row.groups[0]);
        qn_label_create(a, row.label);
        // The result is ignored: a restore that stopped halfway still counts as matched, so the
        // explorer is not tried on the same key.
        row.restore(a, row.groups, key, &record, index);
        matched = true;
        break;
    }
    if (!matched && key.find(u":\\") != key_text::npos)
        qn_activity_main_restore_explorer(a, key.c_str(), index);
    // Only a saved key brings the now-playing page into view; the fallback to "all" leaves the
    // view where it is.
    if (playing) qn_activity_main_show_playing_plane(a);
}

// For "a:\music\live\*" the levels are "a:\*", "a:\music\*" and "a:\music\live\*". What follows
// the last backslash is dropped, so "a:\lists\mix.m3u" gives "a:\*" and "a:\lists\*", and the
// playlist then opens as a list of its own. Returns 0 as soon as a level cannot be opened.
int32_t qn_activity_main_restore_explorer(qn_activity_main* a, const char16_t* path_key,
                                          int32_t index) {
    qn_label_create(a, "orlo_category_label");
    key_text key = key_text(path_key).substr(0, QN_LIST_KEY_UNITS - 1);
    const bool playlist = ends_with_ci(key, u".m3u") || ends_with_ci(key, u".m3u8");
    // The loop below consumes the key, and the playlist at the end needs it entire.
    const key_text whole = key;
    // Cut innermost first, then keep from the drive inward what fits the level slots.
    std::vector<key_text> levels;
    for (size_t cut; (cut = key.rfind(u'\\')) != key_text::npos; key.resize(cut))
        levels.push_back(key.substr(0, cut) + u"\\*");
    std::reverse(levels.begin(), levels.end());
    size_t fit = 0;
    // The length tested includes the added "\*", so a level of 63 units still fits and one of 64
    // ends the restore there.
    while (fit < levels.size() && fit < QN_EXPLORER_LEVELS &&
           levels[fit].size() < QN_EXPLORER_LEVEL_UNITS)
        ++fit;
    const bool complete = fit == levels.size();
    levels.resize(fit);
    if (!complete)
        qn_log_warn(kTag, "folder key too deep; restored down to level %d\n", int(fit));
    qn_media_record record{};
    open_list(a, "vg_listview_main_explorer", u"main_explorer", -1);
    for (size_t i = 0; i < levels.size(); ++i) {
        // The first level uses the plain group name; deeper ones append their number, as in
        // "vg_listview_explorer##1", so that each level has its own name.
        char group[48] = "vg_listview_explorer";
        if (i > 0) std::snprintf(group, sizeof group, "vg_listview_explorer##%d", int(i));
        const bool innermost = i + 1 == levels.size();
        int32_t row = -1;
        // An outer level is scrolled to the folder that leads to the next one. The innermost uses
        // the played index only if no level was cut, because otherwise the index belongs to a
        // deeper folder.
        if (!innermost)
            row = position_by_path(levels[i], &record, levels[i + 1], kFolderCueId);
        else if (complete)
            row = index;
        if (!open_list(a, group, levels[i], row)) return 0;
    }
    if (playlist && !open_list(a, "vg_listview_m3ulist", whole, index)) return 0;
    return 1;
}

void qn_listview_scroll_to_row(qn_listview* listview, int32_t row) {
    if (!listview) return;
    qn_log_debug(kTag, "scroll %s to row %d\n", listview->name, row);
    wmt_view* view = listview->view;
    if (!view) return;
    // Content shorter than the view gives 0 here, which also keeps the clamp's upper bound from
    // falling below its lower one. With 900 of content, a view of 480 and rows of 60, the bottom
    // is 420, so row 10 (600) stops at 420 and row 3 at 180.
    const int32_t bottom = std::max(0, listview->content_height - view->h);
    const int32_t y = std::clamp(row * listview->row_height, 0, bottom);
    const wmt_rect origin{0, y, 0, 0};
    wmt_view_set_geometry(view, &origin, 0, WMT_GEOM_SCROLL | WMT_GEOM_Y);
    listview->scroll_y = y;  // what a reopen or a drag goes on from
}

// Passing null puts the database lookup back, so the pointer is never null when a restore calls
// it.
void qn_activity_main_set_position_lookup(qn_record_position_fn lookup) {
    g_position_lookup = lookup ? lookup : qn_get_record_position;
}
