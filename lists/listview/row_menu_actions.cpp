// The row menu's tap: the action of (menu key, row) and carrying it out. Every action closes the
// menu; those that outlive it work on a copy of the target row (row 0), never on the menu row.
#include <cstring>
#include <string_view>

#include "musicdb/list_tables.h"
#include "musicdb/media_record.h"
#include "musicdb/music_db_read.h"
#include "audio/audio.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/gui_msg.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/listview.h"
#include "lists/listview/online_edits.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "lists/listview/row_menu.h"
#include "lists/listview/song_ops.h"
#include "quarn/system/list.h"

namespace {

using sv = std::u16string_view;

// Carries out a tap on a menu row. The tap handler copies the target record from row 0 under the
// page lock, copies the menu key, turns key and row number into an action and passes all of it to
// `run`. The copies are needed because most actions destroy the menu before they go on to a
// dialog, a service or a list worker. Row numbers here must stay in step with the entry sets that
// the menu loader shows for the same key.
constexpr char kMenuName[] = "vg_listview_menu";
constexpr uint32_t kMetaTimesOnly = 0x80000000u;
constexpr int32_t kMetaDuration = 7;
constexpr int32_t kInsertBookCollect = 30;

bool has(sv text, sv part) { return text.find(part) != sv::npos; }
bool is_radio_centre(sv k) { return k == u"list_radio_center" || k.starts_with(u"net_radio"); }

qn_row_menu_action streaming_action(sv k, int32_t row) {
    using A = qn_row_menu_action;
    const A home[] = {QN_MENU_ACT_STREAM_ADD_FAVOURITE, QN_MENU_ACT_STREAM_CHOOSE_PLAYLIST,
                      QN_MENU_ACT_STREAM_TRACK_INFO};
    // Row 0 is the repeated record, not an action. The check also keeps row - 1 inside the
    // three-element tables below.
    if (row < 1 || row > 3) return QN_MENU_ACT_NONE;
    if (has(k, u"tidal_home") || has(k, u"qobuz_home")) return home[row - 1];
    if (has(k, u"tidal_search") || has(k, u"qobuz_search")) {
        const bool first_level = qn_listview_key_backslashes(k.data()) <= 1 && !has(k, u"_tracks");
        // A first-level search key shows two entries, so row 3 has no action; deeper levels and
        // track lists show three. The test must stay the same as the one in streaming_entries.
        return first_level && row == 3 ? QN_MENU_ACT_NONE : home[row - 1];
    }
    if (has(k, u"tidal_collect") || has(k, u"qobuz_collect")) {
        // Inside an online playlist row 1 adds the favourite and row 2 removes the song from the
        // playlist. In other collect lists row 2 chooses a playlist, and row 1 removes the
        // favourite unless the key names album or artist tracks.
        const bool in_playlist = has(k, u"playlist_tracks##");
        if (row == 1)
            return has(k, u"albums_tracks") || has(k, u"artists_tracks") || in_playlist
                       ? QN_MENU_ACT_STREAM_ADD_FAVOURITE
                       : QN_MENU_ACT_STREAM_REMOVE_FAVOURITE;
        if (row == 2)
            return in_playlist ? QN_MENU_ACT_STREAM_REMOVE_FROM_PLAYLIST
                               : QN_MENU_ACT_STREAM_CHOOSE_PLAYLIST;
        return QN_MENU_ACT_STREAM_TRACK_INFO;
    }
    // Other streaming keys act as the local lists.
    const A local[] = {QN_MENU_ACT_ADD_TO_PLAYLIST, QN_MENU_ACT_CONFIRM_REMOVE,
                       QN_MENU_ACT_SONG_INFO};
    return local[row - 1];
}

void notice(qn_activity* a, const char* name, int32_t ms) {
    const qn_listview_hooks* h = qn_listview_get_hooks();
    if (h && h->notice) h->notice(a, name, ms);
}

// Closes the menu unless an action closed it already.
void close_menu(qn_activity* a, qn_listview* menu) {
    qn_listview* open = nullptr;
    qn_activity_find_listview(a, kMenuName, &open);
    // `menu` is only compared, not read through, so the call is harmless after an action has
    // already destroyed it.
    if (open == menu) qn_listview_destroy(menu);
}

void confirm_removal(qn_activity* a, qn_listview* menu, const qn_media_record& target,
                     bool explorer_check) {
    const qn_media_record r = target;
    // The menu has to close before the current list view is asked for. It lies above its list, so
    // otherwise the topmost list view found would be the menu itself.
    close_menu(a, menu);
    qn_listview* source = nullptr;
    qn_activity_current_listview(a, &source);
    // CUE and ISO tracks are parts of one file: the folder explorer cannot delete one alone.
    if (explorer_check && source && std::strncmp(source->name, "vg_listview_explorer", 20) == 0 &&
        (r.has_child_file == 1 || r.has_child_file == 2)) {
        notice(a, "nosupport", 1000);
        return;
    }
    qn_remove_confirm_show(a, source, &r);
}

// The song's times, fresh from its file, before its information is shown.
void refresh_times(qn_media_record* r) {
    // With a non-zero `bit` only end_time is refreshed, and it keeps its old value when the file
    // does not open or has no such item. The item is read before sa_meta_end closes the handle.
    if (r->bit != 0) {
        if (const intptr_t meta = qn_meta_open(r->path, kMetaTimesOnly)) {
            if (const sa_meta_item* item = sa_meta_get(meta, kMetaDuration, 0))
                r->end_time = int32_t(item->value);
            sa_meta_end(meta);
        }
        return;
    }
    const int32_t end = r->end_time;
    if (qn_row_ops_services_get().complete_record) qn_row_ops_services_get().complete_record(r);
    // A record whose cue_id is not -1 gets its earlier end_time back, because complete_record
    // works from the tags of the whole file and may have replaced the track's own end.
    if (r->cue_id != -1) r->end_time = end;
}

void add_book_favourite(qn_activity* a, const qn_media_record& fallback) {
    qn_media_record book = fallback;
    void* kept = nullptr;
    // The record kept in the context at the time of the menu tap is preferred; the copy of row 0
    // serves only when none is kept.
    if (qn_context_get(QN_CONTEXT_MENU_RECORD, &kept) == 0 && kept)
        std::memcpy(&book, kept, sizeof book);
    if (qn_check_data_is_in_table("book_collect", &book)) {
        notice(a, "add_repeat", 2000);
        return;
    }
    // The new id follows the value reported under "book_collect_max_id": 12 gives 13. The
    // duplicate check comes first, so a book already collected is not inserted again.
    book.id = qn_get_table_record_count(u"book_collect_max_id") + 1;
    qn_insert_record(kInsertBookCollect, nullptr, &book, 0);
    notice(a, "add_success", 2000);
}

// `r` is taken by value, so it outlives the menu's page. `key` must point to a full buffer of
// QN_MENU_KEY_UNITS, since two of the actions copy that many units whatever the length of the
// text.
void run(qn_activity* a, qn_listview* menu, qn_row_menu_action action, const char16_t* key,
         qn_media_record r) {
    const qn_row_ops_services& s = qn_row_ops_services_get();
    switch (action) {
    case QN_MENU_ACT_NONE:
        return;
    case QN_MENU_ACT_ADD_TO_PLAYLIST:
        // The playlist chooser is given only the activity, so the row is put into the context
        // before it opens.
        qn_context_set(QN_CONTEXT_MENU_RECORD, &r);
        close_menu(a, menu);
        qn_add_m3u_listview_open(a);
        return;
    case QN_MENU_ACT_CONFIRM_REMOVE:
        return confirm_removal(a, menu, r, true);
    case QN_MENU_ACT_STREAM_REMOVE_FAVOURITE:
    case QN_MENU_ACT_STREAM_REMOVE_FROM_PLAYLIST:
        return confirm_removal(a, menu, r, false);
    case QN_MENU_ACT_SAVE_PLAYLIST_AS:
        if (s.save_playlist_as) s.save_playlist_as(a, r.path);
        close_menu(a, menu);
        return;
    case QN_MENU_ACT_SONG_INFO:
        refresh_times(&r);
        close_menu(a, menu);
        if (s.song_info) s.song_info(a, &r);
        return;
    case QN_MENU_ACT_ADD_BOOK_FAVOURITE:
        add_book_favourite(a, r);
        close_menu(a, menu);
        return;
    case QN_MENU_ACT_REMOVE_BOOK: {
        char16_t menu_key[QN_MENU_KEY_UNITS];
        std::memcpy(menu_key, key, sizeof menu_key);
        close_menu(a, menu);
        if (s.book_remove) s.book_remove(a, menu_key);
        return;
    }
    case QN_MENU_ACT_ADD_STATION: {
        // An absent service counts as -1, as if the database had not opened. The other results
        // close the menu: 1 reports success, 0 a repeat and -2 a failure.
        const int32_t added = s.radio_add_favourite ? s.radio_add_favourite(&r) : -1;
        if (added == -1) return;  // the radio database did not open: the menu stays
        close_menu(a, menu);
        notice(a, added == 1 ? "add_success" : added == 0 ? "add_repeat" : "add_fail", 2000);
        return;
    }
    case QN_MENU_ACT_STREAM_ADD_FAVOURITE: {
        // The worker of the list the row came from (the menu key is "menu_" and its key) adds
        // it with that list's key; the busy dialog waits for its result message.
        qn_listview* source = nullptr;
        const sv k(key);
        // Skips the five characters of "menu_", so "menu_tidal_home" searches for the list with
        // the key "tidal_home". When no such list is registered, the activity's own worker takes
        // the job.
        qn_activity_find_listview_by_key(a, k.starts_with(u"menu_") ? key + 5 : key, &source);
        qn_gui_post_message_ex(QN_MSG_DATA_DEALING, 0, 0);
        close_menu(a, menu);
        qn_list_thread* worker = source ? qn_listview_worker(source) : nullptr;
        qn_online_edit_capture(a, source ? source->name : nullptr);
        qn_list_thread_set_favourite_action(worker ? worker : qn_listview_activity_worker(a),
                                            QN_FAVOURITE_ADD, nullptr, &r);
        return;
    }
    case QN_MENU_ACT_STREAM_CHOOSE_PLAYLIST:
        qn_menu_choose_online_playlist(a, menu, &r);
        return;
    case QN_MENU_ACT_STREAM_TRACK_INFO: {
        char16_t menu_key[QN_MENU_KEY_UNITS];
        std::memcpy(menu_key, key, sizeof menu_key);
        // The row goes into the context as well as into the call, because the service looks for it
        // there too.
        qn_context_set(QN_CONTEXT_MENU_RECORD, &r);
        close_menu(a, menu);
        if (s.streaming_action) s.streaming_action(a, action, menu_key, &r);
        return;
    }
    }
}

}  // namespace

// Gives the action for the row numbers that entries_of lays out, so a new or moved entry there
// needs the same change here. A null key is treated as empty and falls through to the local lists.
// Rows without an entry give QN_MENU_ACT_NONE, which leaves the menu open.
qn_row_menu_action qn_listview_menu_action(const char16_t* menu_key, int32_t row) {
    const sv k = menu_key ? sv(menu_key) : sv();
    const auto only_first = [row](qn_row_menu_action first) {
        return row == 1 ? first : QN_MENU_ACT_NONE;
    };
    if (k == u"m3u")
        return row == 1   ? QN_MENU_ACT_CONFIRM_REMOVE
               : row == 2 ? QN_MENU_ACT_SAVE_PLAYLIST_AS
                          : QN_MENU_ACT_NONE;
    if (has(k, u".m3u") || k == u"folder" || k == u"list_radio_collect")
        return only_first(QN_MENU_ACT_CONFIRM_REMOVE);
    if (k == u"book" || k == u"book_list" || k == u"book_recent")
        return row == 1   ? QN_MENU_ACT_ADD_BOOK_FAVOURITE
               : row == 2 ? QN_MENU_ACT_REMOVE_BOOK
                          : QN_MENU_ACT_NONE;
    if (k == u"book_collect" || k == u"book_mark") return only_first(QN_MENU_ACT_REMOVE_BOOK);
    if (is_radio_centre(k)) return only_first(QN_MENU_ACT_ADD_STATION);
    // Must come before the local switch, or row 2 of a streaming list would ask to remove the song
    // instead of choosing a playlist.
    if (has(k, u"tidal_") || has(k, u"qobuz_")) return streaming_action(k, row);
    switch (row) {
    case 1:
        return QN_MENU_ACT_ADD_TO_PLAYLIST;
    case 2:
        return QN_MENU_ACT_CONFIRM_REMOVE;
    case 3:
        return QN_MENU_ACT_SONG_INFO;
    default:
        return QN_MENU_ACT_NONE;
    }
}

int32_t qn_listview_menu_on_click(qn_view* view, wmt_view*, wmt_event*) {
    qn_listview* menu = view ? static_cast<qn_listview*>(view->user_data) : nullptr;
    if (!menu || !menu->touch || !menu->page_list) return 1;
    const int32_t row = menu->touch->selected_row;
    qn_media_record target{};
    qn_listview_lock_page(menu);
    const auto* first = static_cast<const qn_media_record*>(qn_list_get(menu->page_list, 0));
    if (first) target = *first;
    qn_listview_unlock_page(menu);
    // The pointer is only tested for null here; the record's contents were copied while the page
    // was locked.
    if (!first) return 1;
    char16_t key[QN_MENU_KEY_UNITS] = {};
    // Copies all units but the last, which stays zero from the initialiser, so the key is
    // terminated even when menu->key fills its field.
    std::memcpy(key, menu->key, sizeof key - sizeof key[0]);
    if (is_radio_centre(key) && row != 1) return 0;
    run(menu->activity, menu, qn_listview_menu_action(key, row), key, target);
    return 1;
}
