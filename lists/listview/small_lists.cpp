// The current-song, user-agreement, language and recently-added lists.
#include "lists/listview/small_lists.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "musicdb/media_record.h"
#include "musicdb/music_db_read.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/host/host.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/gestures.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "lists/listview/rows.h"
#include "quarn/sysdata/sys_data_side.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"

namespace {

// Fills the pages of four small lists and carries out their taps. A loader gets or creates the
// page's row list, appends media records to it, sets the view's counters and reports a total. A
// tap handler finds the touched row and hands it to a function that does the work: playing posts a
// message to the player, and choosing a language stores its code and then goes to the player.
// Commands to the player pass through one shared table of optional callbacks; an unset entry is
// skipped or, for go_player, replaced by a default.
constexpr char kCurTag[] = "qn_cur_songlist_listview";
constexpr char kRecentTag[] = "qn_recent_add_listview";

qn_small_list_services g_services{};

// The language keys of "language.ini", in the order of the settings store's language table.
constexpr const char* kLanguageKeys[] = {
    "lang_sc",    "lang_tc",     "lang_en",      "lang_jp",   "lang_korean", "lang_french",
    "lang_german", "lang_spain", "lang_italian", "lang_thai", "lang_poland", "lang_russian",
};
// Twelve rows, so the two language choosers accept rows 0 to 11 and refuse the rest before a row
// is turned into a language code.
constexpr int32_t kLanguageRows = int32_t(std::size(kLanguageKeys));

// A null text never matches, and substr stops at the end of a text shorter than the prefix, which
// then compares unequal.
bool starts_with(const char16_t* text, std::u16string_view prefix) {
    return text && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

// The copy into a std::string supplies the terminating NUL that a string_view lacks. A row of 127
// UTF-8 bytes gives at most 127 UTF-16 units, which stays under the 128 passed here.
void append_row(qn_list* page, std::string_view text) {
    qn_media_record record{};
    const std::string row(text);
    qn_utf8_to_utf16(row.c_str(), record.name, 128);
    qn_list_append(page, &record);
}

// One line as rows of at most 127 bytes; a row never ends inside a UTF-8 character.
void append_line(qn_list* page, std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // A blank line still becomes an empty row, which keeps the gaps between paragraphs.
    if (line.empty()) return append_row(page, line);
    while (!line.empty()) {
        // 300 ASCII bytes become rows of 127, 127 and 46.
        size_t n = std::min<size_t>(QN_EULA_LINE_BYTES, line.size());
        if (n < line.size()) {
            // Steps back to the start of the character that would be split. With three-byte
            // characters, byte 127 is a continuation byte and byte 126 a lead byte, so the row
            // takes 126 bytes, 42 whole characters.
            size_t cut = n;
            while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
            // Malformed text made only of continuation bytes brings cut down to 0; n then keeps
            // its full length, since taking 0 bytes would loop forever.
            if (cut > 0) n = cut;
        }
        append_row(page, line.substr(0, n));
        line.remove_prefix(n);
    }
}

// Appends the rows of every line of an open text file.
void read_lines(qf_file* f, qn_list* page) {
    std::string line;
    char chunk[256];
    while (qfgets(chunk, sizeof chunk, f)) {
        line += chunk;  // a chunk that starts with a NUL adds nothing
        // A line longer than the chunk arrives in pieces and is collected until its newline, so
        // that it is split into rows only once it is whole.
        if (line.empty() || line.back() != '\n') continue;
        append_line(page, line);
        line.clear();
    }
    // The last line may end without a newline.
    if (!line.empty()) append_line(page, line);
}

// The code is stored before go_player runs, so whatever that call builds can already read the new
// language.
int32_t change_language(int32_t code) {
    sys_data_set(SYS_DATA_LANGUAGE, code);
    return g_services.go_player ? g_services.go_player() : qn_activity_mng_go_player();
}

}  // namespace

// The table is copied, so the caller's structure need not outlive the call; null clears every
// entry.
void qn_listview_set_small_list_services(const qn_small_list_services* services) {
    g_services = services ? *services : qn_small_list_services{};
}

// Takes stored language codes, not rows of the language list. The agreement loader passes -1 on
// purpose to reach the default.
const char* qn_eula_file(int32_t language) {
    switch (language) {
    case 0: return "z:\\eula\\sc";
    case 1: return "z:\\eula\\tc";
    case 2: return "z:\\eula\\eg";
    case 4: return "z:\\eula\\rs";
    case 6: return "z:\\eula\\jp";
    case 7: return "z:\\eula\\gm";
    case 8: return "z:\\eula\\tl";
    case 9: return "z:\\eula\\sp";
    case 15: return "z:\\eula\\pl";
    case 17: return "z:\\eula\\fr";
    case 22: return "z:\\eula\\ti";
    default: return "z:\\eula\\en";
    }
}

int32_t qn_cur_songlist_load(qn_touch_listview* v, qn_list** slot, int32_t size, int32_t* total) {
    qn_list* page = qn_listview_page_list(slot);
    if (!v || !page || !total) return -1;
    v->fixed_height = 1;
    char16_t key[260] = {};
    int32_t offsets[2] = {0, 0};
    const qn_listview_row_services& rs = qn_listview_row_services_get();
    if (rs.player_list) rs.player_list(key, offsets, nullptr);
    // Both offsets are left out of the list: with 120 records and offsets 20 and 5, reading starts
    // at 25 and 95 rows are counted.
    const int32_t skip = offsets[0] + offsets[1];
    int32_t count = qn_get_table_record_count(key) - skip;
    // Offsets larger than the table would otherwise give a negative row count.
    if (count < 0) count = 0;
    qn_listview_set_counters(v, count, size);
    if (starts_with(key, u"a:\\record_operation\\*")) {
        // The recordings list: its rows are those of the open recordings list.
        qn_listview* records = nullptr;
        // The view's own list is ruled out as a source, so a page is never appended to itself.
        if (v->listview && qn_activity_find_listview_by_key(v->listview->activity, key, &records) == 0 &&
            records && records != v->listview && records->page_list) {
            // The lock is held over the count and the copying, so both see the same rows.
            qn_listview_lock_page(records);
            const int32_t n = qn_list_get_count(records->page_list);
            for (int32_t i = 0; i < n; ++i) qn_list_append(page, qn_list_get(records->page_list, i));
            qn_listview_unlock_page(records);
        }
    } else if (key[0]) {
        qn_select_music_db(page, skip, size, QN_SELECT_APPEND, key);
    }
    const int32_t read = qn_list_get_count(page);
    // The recordings rows come from another list and not from the table, so they can outnumber its
    // count: with a count of 0 and 12 rows read, the total becomes 12.
    if (count < read) {
        qn_log_debug(kCurTag, "must to check the reason for list count is error\n");
        count = read;
        v->row_count = read;
    }
    *total = count;
    return count;
}

int32_t qn_cur_songlist_play(qn_listview* lv, int32_t row) {
    if (!lv || row < 0) return 0;
    char16_t key[260] = {};
    const qn_listview_row_services& rs = qn_listview_row_services_get();
    if (rs.player_list) rs.player_list(key, nullptr, nullptr);
    if (qn_listview_is_streaming_key(key)) {
        // Streaming tracks take a while to start: the rows show the player busy meanwhile.
        if (g_services.player_set_busy) g_services.player_set_busy(1);
        // Redrawn after the busy state is set, so that the rows can show it.
        qn_listview_invalidate_page(lv);
    }
    if (g_services.player_post) g_services.player_post(13, row);
    return 1;
}

// The tap counts as handled even when no row was touched; the play function turns away a null list
// or a negative row.
int32_t qn_cur_songlist_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = qn_listview_of_group(group, layer);
    qn_cur_songlist_play(lv, qn_listview_touched_row(lv));
    return 1;
}

int32_t qn_eula_load(qn_touch_listview* v, qn_list** slot, int32_t size, int32_t* total) {
    if (!v || !slot || !total) return -1;
    if (*slot) {
        qn_list_clear(*slot);
    } else {
        *slot = qn_list_create(64, int32_t(sizeof(qn_media_record)), 64);
    }
    qn_list* page = *slot;
    if (!page) return -1;
    qf_file* f = qfopen(qn_eula_file(int32_t(sys_data_get(SYS_DATA_LANGUAGE))), "rb");
    // Falls back to the default agreement when the language's own file cannot be opened. If that
    // fails too, the row list stays empty and the counters are not touched.
    if (!f) f = qfopen(qn_eula_file(-1), "rb");
    if (!f) return -1;
    read_lines(f, page);
    qfclose(f);
    // Counts rows, not lines of the file: a 300-byte line counts as three.
    const int32_t lines = qn_list_get_count(page);
    v->fixed_height = 1;
    qn_listview_set_counters(v, lines, size);
    *total = lines;
    return lines;
}

int32_t qn_eula_click(qn_view*, wmt_view*, wmt_event*) { return 1; }

int32_t qn_language_load(qn_touch_listview* v, qn_list** slot, int32_t size, int32_t* total) {
    if (!v || !slot || !total) return -1;
    if (!*slot) *slot = qn_list_create(16, int32_t(sizeof(qn_media_record)), 64);
    qn_list* page = *slot;
    if (!page) return -1;
    qn_list_clear(page);
    // A record is appended whatever the text lookup answers, because row n has to stay the nth
    // language of the table.
    for (const char* key : kLanguageKeys) {
        qn_media_record record{};
        qn_get_text_from_ini("language.ini", key, record.name, 260);
        qn_list_append(page, &record);
    }
    const int32_t n = qn_list_get_count(page);
    v->fixed_height = 1;
    qn_listview_set_counters(v, n, size);
    *total = n;
    return n;
}

// Unlike the settings chooser, this one also goes ahead when the language is the current one,
// since the first run has to end either way. Its flag is cleared before the player is opened.
int32_t qn_language_first_run_choose(int32_t row) {
    if (row < 0 || row >= kLanguageRows) return 0;
    const int32_t code = sys_data_language_from_index(row);
    sys_data_set(SYS_DATA_FIRST_RUN, 0);
    change_language(code);
    return 1;
}

int32_t qn_language_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_language_first_run_choose(qn_listview_touched_row(qn_listview_of_group(group, layer)));
    return 1;
}

int32_t qn_sys_set_language_choose(int32_t row) {
    if (row < 0 || row >= kLanguageRows) return 0;
    const int32_t code = sys_data_language_from_index(row);
    if (code == int32_t(sys_data_get(SYS_DATA_LANGUAGE))) return 0;
    char16_t key[260] = {};
    const qn_listview_row_services& rs = qn_listview_row_services_get();
    // Without this service the key stays empty, matches neither prefix, and the player is left
    // alone.
    if (rs.player_list) rs.player_list(key, nullptr, nullptr);
    // Radio station names and the Tidal catalogue (not offered in simplified Chinese) do not
    // survive the switch: the player lets go of them.
    if (starts_with(key, u"net_radio") || (starts_with(key, u"tidal_") && code == 0)) {
        if (g_services.player_close) g_services.player_close();
        if (g_services.player_set_list_key) g_services.player_set_list_key(u"");
    }
    change_language(code);
    return 1;
}

int32_t qn_sys_set_language_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_sys_set_language_choose(qn_listview_touched_row(qn_listview_of_group(group, layer)));
    return 1;
}

int32_t qn_recent_add_load(qn_touch_listview* v, qn_list** slot, int32_t size, int32_t* total) {
    if (!v || !slot || !total) return -1;
    qn_listview* lv = v->listview;
    if (lv && lv->root) qn_view_set_tag(lv->root, 1);
    if (!*slot) *slot = qn_list_create(32, int32_t(sizeof(qn_media_record)), 32);
    qn_list* page = *slot;
    if (!page) return 0;
    qn_list_clear(page);
    int32_t count = 0;
    // While the scanner is busy the table is not read at all, and count stays 0.
    if (qn_list_thread_explorer_busy() != 1) {
        count = qn_get_table_record_count(v->key[0] ? v->key : u"recent");
        qn_log_debug(kRecentTag, "list count =%d\n", count);
        // Reads the whole table at once; the page size only goes into the counters.
        if (count > 0) qn_select_music_db(page, 0, count, QN_SELECT_APPEND, v->key[0] ? v->key : u"recent");
    }
    v->fixed_height = 1;
    // While the scanner writes the table the rows are not known yet: the list offers room for
    // them and the worker's init sets the real count once the scanner is idle.
    qn_listview_set_counters(v, count ? count : QN_RECENT_ADD_PROVISIONAL_ROWS, size);
    *total = count;
    // The answer does not depend on the rows. With 40 records both the counters and the total say
    // 40; during a scan the counters say 1024 and the total 0.
    return 2;
}

void qn_language_listview_open(qn_activity* activity) {
    if (!activity) return;
    // Built once and static, so the pointer handed to the view stays valid after this function
    // returns.
    static const qn_view_handler top_bar = [] {
        qn_view_handler h{};
        std::snprintf(h.name, sizeof h.name, "%s", "vg_language_topbar");
        h.handlers.click = [](qn_view*, wmt_view*, wmt_event*) -> int32_t {
            if (g_services.qrcode_show) g_services.qrcode_show();
            return 1;
        };
        return h;
    }();
    qn_theme_open_view(activity, "language_topbar.view", &top_bar, 1);
    qn_listview_create(activity, "vg_listview_language", u"language");
    // The first run offers nothing but the language choice.
    activity->pull.enabled = 0;
}
