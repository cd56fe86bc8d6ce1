// The streaming item lists: the page loader (stored rows at once, a provisional total while the
// list thread fetches), the row template of a key, what a tap on a row plays or opens, the
// level below a row and the pull-down refresh. Both services run this engine; their records
// differ in the prefix, the list kind and the stored-rows reader.
//
//   first level ("tidal_home_albums") --tap--> instance 1 ("tidal_home_albums_tracks##<album>")
//   "tidal_collect_artists" --tap--> 1 ("..._artist_albums##<artist>") --tap--> 2 ("..._tracks##")
//   search ("tidal_search_albums\<text>") --tap--> 1 ("tidal_search_albums\<text>\<album>")
#include "app/qobuz/item_lists.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/qobuz/lists_private.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/host/host.h"
#include "lists/listview/gestures.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/online_edits.h"
#include "lists/listview/operations.h"
#include "lists/listview/rows.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/view_base.h"

// Runs the streaming lists from the text of their keys: prefix, words, "##" and backslashes decide
// the row template, what a tap does and the key of the next level. `streaming_item_page_load`
// fills a page from stored rows and `streaming_item_setup_rows` names the views a row is drawn
// with. `streaming_item_on_click` reads the touched row, gets a decision from `streaming_item_tap`
// and carries it out through the list threads and list creation. The template and tap functions
// test the same key words separately, so a change to a key's wording must reach both.
const streaming_item_service kTidalItems = {false, u"tidal_", "vg_listview_tidal_item",
                                            qn_tidal_item_load_cached};
const streaming_item_service kQobuzItems = {true, u"qobuz_", "vg_listview_qobuz_item",
                                            qn_qobuz_item_load_cached};

namespace {

using std::u16string;
using std::u16string_view;

constexpr int32_t kEmptyTotal = 5000;  // rows offered while the list thread fetches
// The instance number that marks the chooser. Outside track lists, a group with this number gets
// the smaller picker template, and a tap on a row of its playlist list adds instead of opening.
constexpr int32_t kPickerInstance = 60;
// The longest sub-list key in UTF-16 units; `streaming_item_open_sublist` cuts longer ones.
constexpr int32_t kKeyChars = 259;

bool has(u16string_view key, u16string_view part) { return key.find(part) != key.npos; }
// A key shorter than `part` simply compares unequal; `substr` from position 0 can't throw.
bool begins(u16string_view key, u16string_view part) { return key.substr(0, part.size()) == part; }

u16string named(const streaming_item_service& s, const char16_t* rest) { return s.prefix + u16string(rest); }

// For Tidal this is "vg_listview_tidal_item##60", and it is compared with the whole group name.
std::string picker_name(const streaming_item_service& s) {
    return std::string(s.kind) + "##" + std::to_string(kPickerInstance);
}

// ---- Row templates ---------------------------------------------------------------------------
struct template_view {
    const char* kind;
    const char* view;
};
// A table must not exceed QN_ROW_TEMPLATES entries, since `streaming_item_setup_rows` copies it
// into an array of that size. This one is the longest, with 10; the Qobuz track table has the same
// views without "iv_aac".
constexpr template_view kTidalTracks[] = {
    {"imageview", "iv_cover"},   {"imageview", "iv_shade_cover"}, {"imageview", "iv_menu"},
    {"imageview", "iv_aac"},     {"imageview", "iv_level"},       {"imageview", "iv_loading"},
    {"imageview", "iv_playing"}, {"imageview", "iv_line"},        {"textview", "tv_title"},
    {"textview", "tv_artist"}};
constexpr template_view kQobuzTracks[] = {
    {"imageview", "iv_cover"},   {"imageview", "iv_shade_cover"}, {"imageview", "iv_menu"},
    {"imageview", "iv_level"},   {"imageview", "iv_loading"},     {"imageview", "iv_playing"},
    {"imageview", "iv_line"},    {"textview", "tv_title"},        {"textview", "tv_artist"}};
constexpr template_view kEntries[] = {
    {"imageview", "iv_cover"},   {"imageview", "iv_shade_cover"}, {"imageview", "iv_enter"},
    {"imageview", "iv_loading"}, {"imageview", "iv_playing"},     {"imageview", "iv_line"},
    {"textview", "tv_title"},    {"textview", "tv_artist"}};
constexpr template_view kPicker[] = {{"imageview", "iv_cover"},
                                     {"imageview", "iv_shade_cover"},
                                     {"imageview", "iv_loading"},
                                     {"imageview", "iv_line"},
                                     {"textview", "tv_title"}};

// ---- Taps ------------------------------------------------------------------------------------
void set_key(item_tap& t, const u16string& key) {
    // Cuts the key to 519 units so that its terminator fits in the 520-unit field.
    const size_t n = std::min(key.size(), std::size(t.key) - 1);
    key.copy(t.key, n);
    t.key[n] = 0;
}

// Search keys nest with backslashes instead of "##". "tidal_search_albums\jazz" has one, so a tap
// on the row "Blue" opens "tidal_search_albums\jazz\Blue"; that key has two, so a tap there plays.
// Track searches play at once. A search key of no listed type keeps the zero-initialised kind,
// TAP_NOTHING.
item_tap search_tap(const streaming_item_service& s, u16string_view key,
                    const qn_media_record& row) {
    item_tap t{};
    if (begins(key, named(s, u"search_tracks"))) {
        t.kind = TAP_PLAY;
        return t;
    }
    const bool albums = begins(key, named(s, u"search_albums"));
    const bool artists = begins(key, named(s, u"search_artists"));
    const bool playlists = begins(key, named(s, u"search_playlist"));
    if (!albums && !artists && !playlists) return t;
    if ((albums || artists) && streaming_backslashes(key) >= 2) {
        t.kind = TAP_PLAY;
        return t;
    }
    t.kind = TAP_OPEN;
    t.instance = 1;
    t.search = true;
    // Playlists go by path in both services and so does everything in Qobuz; Tidal albums and
    // artists go by id.
    t.by_path = playlists || s.qobuz;
    set_key(t, u16string(key) + u"\\" + row.name);
    t.key[519] = 0;
    return t;
}

}  // namespace

// The order of the tests matters, as the first match wins. "tidal_home_albums_tracks##Blue" is a
// track list, but "tidal_collect_playlist##my_tracks" is not, because there "_tracks" belongs to
// the text after "##".
item_template streaming_item_template(const streaming_item_service& s, const char* group,
                                      const char16_t* key_text) {
    const u16string_view key = key_text ? key_text : u"";
    if (has(key, u"_tracks") && !has(key, named(s, u"collect_playlist##"))) return ITEM_TRACKS;
    if (group && picker_name(s) == group) return ITEM_PICKER;
    if (has(key, named(s, u"search")) && streaming_backslashes(key) <= 1)
        return has(key, named(s, u"search_tracks")) ? ITEM_TRACKS : ITEM_ENTRIES;
    if (has(key, named(s, u"search"))) return ITEM_TRACKS;
    return ITEM_ENTRIES;
}

item_tap streaming_item_tap(const streaming_item_service& s, const char* group,
                            const char16_t* key_text, const qn_media_record& row) {
    const u16string_view key = key_text ? key_text : u"";
    if (qn_listview_is_search_key(key_text)) return search_tap(s, key, row);
    item_tap t{};
    // These lists have no level below them, so a tap plays: keys without the service's prefix, and
    // track lists by the same test as in `streaming_item_template`.
    if (!has(key, s.prefix) || (has(key, u"_tracks") && !has(key, named(s, u"collect_playlist##")))) {
        t.kind = TAP_PLAY;
        return t;
    }
    const bool picker = group && picker_name(s) == group;
    // "tidal_collect_playlist" leads to "tidal_collect_playlist_tracks";
    // `streaming_item_open_sublist` later adds "##" and the row's name. In the chooser the key is
    // filled in too, but the add branch of the tap handler doesn't use it.
    if (has(key, u"playlist")) {
        t.kind = picker ? TAP_ADD : TAP_OPEN;
        t.instance = 1;
        t.by_path = true;
        // The parent text of a playlist's tracks is the list key cut to 127 bytes of UTF-8.
        char cut[128] = {};
        qn_utf16_to_utf8(std::u16string(key).c_str(), cut, sizeof cut);
        char16_t parent[128] = {};
        qn_utf8_to_utf16(cut, parent, 128);
        set_key(t, u16string(parent) + u"_tracks");
        return t;
    }
    t.kind = TAP_OPEN;
    t.instance = 1;
    t.by_path = s.qobuz;
    // The default next level: "qobuz_home_albums" leads to "qobuz_home_albums_tracks". The table
    // below replaces this text for artist lists, which have a level of albums in between.
    u16string text = u16string(key) + u"_tracks";
    struct deeper {
        const char16_t* rest;
        bool exact;
        const char16_t* text;
        int32_t instance;
        bool qobuz_only;
    };
    // Exact entries match first-level keys, which have no suffix. The others search inside the
    // key, because it goes on with "##" and the artist's name: "tidal_collect_artist_albums##Nina"
    // leads to "tidal_collect_artist_albums_tracks" as instance 2. The default would have kept the
    // name and put "_tracks" after it.
    static constexpr deeper kDeeper[] = {
        {u"collect_artists", true, u"collect_artist_albums", 1, false},
        {u"home_artists", true, u"home_artist_albums", 1, true},
        {u"collect_artist_albums", false, u"collect_artist_albums_tracks", 2, false},
        {u"home_artist_albums", false, u"home_artist_albums_tracks", 2, true},
    };
    for (const deeper& d : kDeeper) {
        if (d.qobuz_only && !s.qobuz) continue;
        if (d.exact ? key != named(s, d.rest) : !has(key, named(s, d.rest))) continue;
        text = named(s, d.text);
        t.instance = d.instance;
        break;
    }
    set_key(t, text);
    return t;
}

// Returns the stored-rows reader's answer, or -1 for a null argument or when the list can't be
// created. A list created here is left in `*page` for the caller, whatever the reader answers.
int32_t streaming_item_page_load(const streaming_item_service& s, qn_touch_listview* v,
                                 qn_list** page, int32_t page_size, int32_t* count) {
    if (!v || !page || !count) return -1;
    if (!*page) *page = qn_list_create(16, int32_t(sizeof(qn_media_record)), 64);
    if (!*page) return -1;
    qn_listview* lv = v->listview;
    if (lv) {
        lv->spinner_frame = 0;
        qn_listview_set_mode(lv, begins(lv->key, named(s, u"search")) ? 1 : 0);
        if (lv->root) qn_view_set_tag(lv->root, 1);
    }
    const int32_t answer = s.load_cached(lv, *page);
    const int32_t rows = qn_list_get_count(*page);
    // With 30 stored rows the total is 30. With none it is 5000 while `*count` is 0, so the total
    // must not be taken for the number of rows in the page.
    qn_listview_set_counters(v, rows > 0 ? rows : kEmptyTotal, page_size);
    *count = rows;
    return answer;
}

int32_t streaming_item_setup_rows(const streaming_item_service& s, qn_touch_listview* v) {
    qn_listview* lv = v ? v->listview : nullptr;
    if (!lv) return -1;
    const template_view* views = kEntries;
    int32_t n = int32_t(std::size(kEntries));
    switch (streaming_item_template(s, lv->name, lv->key)) {
    case ITEM_TRACKS:
        views = s.qobuz ? kQobuzTracks : kTidalTracks;
        n = s.qobuz ? int32_t(std::size(kQobuzTracks)) : int32_t(std::size(kTidalTracks));
        break;
    case ITEM_PICKER:
        views = kPicker;
        n = int32_t(std::size(kPicker));
        break;
    case ITEM_ENTRIES: break;
    }
    // Views are named from the kind without "vg_" and, for an instance, with its "##n": every
    // instance draws with the copies its own layout load made.
    const char* hash = std::strstr(lv->name, "##");
    const std::string suffix = hash ? hash : "";
    qn_row_template entries[QN_ROW_TEMPLATES] = {};
    for (int32_t i = 0; i < n; ++i) {
        // For instance 1 of "vg_listview_tidal_item", "iv_cover" becomes
        // "listview_tidal_item_iv_cover##1". The `+ 3` skips "vg_", so a service's kind must begin
        // with those three characters.
        std::snprintf(entries[i].kind, sizeof entries[i].kind, "%s", views[i].kind);
        std::snprintf(entries[i].name, sizeof entries[i].name, "%s_%s%s", s.kind + 3,
                      views[i].view, suffix.c_str());
    }
    return qn_listview_setup_row_views(v, entries, n);
}

// Returns 0 both after creating the list and when one with the same key is already open; -1 means
// a null argument.
int32_t streaming_item_open_sublist(const streaming_item_service& s, qn_listview* lv,
                                    const qn_media_record* row, const char* text,
                                    int32_t instance) {
    if (!lv || !row || !text) return -1;
    char16_t parent[520] = {};
    qn_utf8_to_utf16(text, parent, 520);
    u16string key = u16string(parent) + u"##" + row->name;
    // The cut comes before the lookup, so the key searched for is exactly the key the list would
    // be created with. "tidal_home_albums_tracks" and the row "Blue" give
    // "tidal_home_albums_tracks##Blue".
    if (key.size() > kKeyChars) key.resize(kKeyChars);
    if (qn_activity_has_listview_key(lv->activity, key.c_str())) return 0;
    char group[64];
    std::snprintf(group, sizeof group, "%s##%d", s.kind, instance);
    qn_listview_create(lv->activity, group, key.c_str());
    return 0;
}

int32_t streaming_item_on_click(const streaming_item_service& s, qn_view* group,
                                wmt_view* layer, wmt_event*) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    const int32_t n = qn_listview_touched_row(lv);
    qn_media_record row{};
    // Without a touched row or a readable record the tap ends here with no action. The return
    // value is 1 on this path as on the others.
    if (!lv || n < 0 || qn_listview_row_record(lv, n, &row) != 0) return 1;
    const item_tap t = streaming_item_tap(s, lv->name, lv->key, row);
    const bool search = qn_listview_is_search_key(lv->key) != 0;
    qn_list_thread* worker = qn_listview_activity_worker(lv->activity);
    // Tells the activity's list thread which item the next list is about, by id or by path. Both
    // open paths call it before creating the list, so the item is already set when creation
    // starts.
    auto name_item = [&] {
        if (!t.by_path) {
            qn_list_thread_set_param(worker, row.id);
        } else if (s.qobuz) {
            char path[QN_LIST_PATH_SIZE] = {};
            qn_utf16_to_utf8(row.path, path, sizeof path);
            qn_list_thread_set_path(worker, path);
        } else {
            // Tidal playlist rows keep the uuid as single-byte text in the path.
            char path[QN_LIST_PATH_SIZE] = {};
            // The buffer starts zeroed and its last byte is not overwritten, so the text is
            // terminated even when the field is full.
            std::memcpy(path, row.path, sizeof path - 1);
            qn_list_thread_set_path(worker, path);
        }
    };
    switch (t.kind) {
    case TAP_NOTHING: return 1;
    case TAP_PLAY: qn_listview_play_online_row(lv, &row, n, layer); break;
    case TAP_ADD:
        // The chooser's own worker adds the row with the chooser's key and name.
        qn_gui_post_message_ex(QN_MSG_DATA_DEALING, 0, 0);
        qn_online_edit_capture(lv->activity, lv->name);
        qn_list_thread_set_favourite_action(qn_listview_worker(lv) ? qn_listview_worker(lv) : worker,
                                            QN_FAVOURITE_ADD, lv, &row);
        break;
    case TAP_OPEN:
        if (t.search) {
            // Checked before `name_item`, so tapping a row whose list is already open leaves the
            // thread's current item alone.
            if (qn_activity_has_listview_key(lv->activity, t.key)) return 1;
            name_item();
            char kind[64];
            std::snprintf(kind, sizeof kind, "%s##%d", s.kind, t.instance);
            qn_listview_create(lv->activity, kind, t.key);
            return 1;  // a search list asks for no covers here
        }
        name_item();
        {
            char text[520] = {};
            qn_utf16_to_utf8(t.key, text, sizeof text);
            streaming_item_open_sublist(s, lv, &row, text, t.instance);
        }
        break;
    }
    // Playing from a search list skips the cover timer as well; play, add and open on other lists
    // start it.
    if (!search) qn_listview_start_cover_timer(lv);
    return 1;
}

int32_t streaming_item_on_scroll_end(qn_view* group, wmt_view* layer, wmt_event* event) {
    qn_listview* lv = group && layer ? qn_listview_of_group(group, layer) : nullptr;
    if (lv) {
        qn_listview_touch& t = lv->touch_state;
        // A list pulled down from its top past the refresh threshold is fetched again.
        if (layer->scroll_y == 0 && t.down_scroll_y == 0 && t.pulled_past_top)
            t.rebuild_at_settle = 1;
        // Cleared at each scroll end that finds a list, whether or not a rebuild was asked for, so
        // one pull can't count again for a later scroll. The rebuild mark is set before the shared
        // handler below runs.
        t.pulled_past_top = 0;
    }
    return qn_listview_on_scroll_end(group, layer, event);
}
