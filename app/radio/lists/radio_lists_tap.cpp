// A tap on a radio row. A province opens the list of its stations (or the "no_song" notice
// when its table is empty); a station is handed to the player under a "net_radio" list key; the
// station already open pauses or resumes instead.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/music/music.h"
#include "app/radio/lists/radio_lists.h"
#include "app/radio/radio.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/openers.h"
#include "lists/listview/radio_row.h"
#include "musicdb/media_record.h"
#include "quarn/activity/activity.h"
#include "quarn/broadcast/broadcast.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/layout/layout.h"
#include "quarn/system/list.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"

namespace {

// Decides what a tapped row does and keeps the player's idea of its list in step with the view.
// The click handler copies the item out under the page lock, then either opens a province's list
// or builds a record and passes it to the play step. That step sets the player's index, key,
// record, count and shuffle table before it chooses between pausing, resuming and opening. The
// rows that were and are current are redrawn last.
constexpr const char* kDrillList = "vg_listview_radio_item##9";
constexpr const char* kNoStationText = "tv_no_song";
constexpr int32_t kNoticeMs = 1000;
constexpr int32_t kKeyUnits = 260;

struct list_id_row {
    const char* name;
    int32_t id;
};
// The drill-down list ##9 has no row here, so its stations keep the 0 that the click handler
// starts with.
constexpr list_id_row kListIds[] = {
    {"vg_listview_radio_item##0", 0},
    {"vg_listview_radio_item##1", 1},
    {"vg_listview_radio_item##2", 2},
};

// The count can be out of date once the lock is released, which is why the click handler still
// checks the item it gets.
int32_t item_count(qn_listview* lv) {
    qn_listview_lock_page(lv);
    const int32_t n = lv->page_list ? qn_list_get_count(lv->page_list) : 0;
    qn_listview_unlock_page(lv);
    return n;
}

// A negative row is skipped because the click handler passes -1 when the player reports no index.
// With rows 80 high, row 3 is invalidated from y 240.
void redraw_row(qn_listview* lv, int32_t row) {
    if (!lv->view || row < 0) return;
    const int32_t width = lv->row_width > 0 ? lv->row_width : lv->rect.w;
    const wmt_rect r = {lv->rect.x, row * lv->row_height, width, lv->row_height};
    qn_activity_invalidate_view(lv->activity, lv->view, &r, 0);
}

void open_province(qn_listview* lv, const radio_province& province) {
    char key8[kKeyUnits * 2];
    // The table name must stay between the first two slashes, where qn_radio_listview_table looks
    // for it when the new list loads. A long province name is cut at the end and leaves that part
    // whole.
    std::snprintf(key8, sizeof key8, "%s/%s/%d/%s", "net_radio", province.tb_name, province.id, province.name);
    char16_t key[kKeyUnits] = {};
    qn_utf8_to_utf16(key8, key, kKeyUnits - 1);
    if (qn_radio_count_table(QN_RADIO_DB, province.tb_name) > 0) {
        qn_listview_reopen(lv->activity, kDrillList, key);
        return;
    }
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = qn_radio_listview_no_station;
    qn_touch_dialog_show("no_song", lv->activity, kNoticeMs, &callbacks);
}

// The player hands out the first 259 units of its source: the URL is compared as far.
bool same_source(const char* url) {
    char16_t source[QN_PLAYER_URL_BYTES] = {};
    char16_t wanted[kKeyUnits] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_SOURCE, source, nullptr);
    qn_utf8_to_utf16(url, wanted, kKeyUnits - 1);
    // An equal source counts only while the player is open; otherwise the tap opens the station
    // anew.
    return qn_music_player_is_open() && std::u16string_view(source) == std::u16string_view(wanted);
}

// The record is taken by value because its list id is overwritten here; an own station from a list
// outside kListIds keeps the id it came with.
void play_station(qn_listview* lv, int32_t row, qn_media_record record, const char* url, bool own) {
    qn_music_player_set_param(QN_PLAYER_PARAM_STREAM_URL, reinterpret_cast<intptr_t>(url), 0);
    char16_t key[kKeyUnits] = {};
    qn_radio_play_key(lv->name, key, kKeyUnits);
    qn_music_player_set_param(QN_PLAYER_PARAM_INDEX, row, 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_LIST_KEY, reinterpret_cast<intptr_t>(key), 0);
    const bool same = same_source(url);
    if (lv->touch) lv->touch->selected_row = row;
    qn_radio_listview_list_id(lv->name, &record.list_id);
    qn_music_player_set_param(QN_PLAYER_PARAM_RECORD, reinterpret_cast<intptr_t>(&record), 0);
    // The count must be set before the reshuffle, which reads it back from the player to size the
    // new order.
    qn_music_player_set_param(QN_PLAYER_PARAM_COUNT, item_count(lv), 0);
    qn_radio_listview_reshuffle();
    // Index, key, record and count are already updated at this point, so tapping the same station
    // in another list moves the player over to that list without reopening the stream.
    if (same) {
        if (qn_music_player_get_state() == 0)
            qn_music_player_post(QN_MUSIC_PLAYER_MSG_PAUSE, 1);
        else
            qn_music_player_post(QN_MUSIC_PLAYER_MSG_TOGGLE, 0);
        return;
    }
    if (own) {
        // The player steps through the own stations from its copy of this list.
        qn_listview_lock_page(lv);
        // The lock keeps the list thread from swapping page_list while it is handed over.
        qn_context_set(QN_CONTEXT_RADIO_LIST, lv->page_list, 0, 0, 0);
        qn_listview_unlock_page(lv);
    }
    // Marks the list as waiting; qn_radio_listview_draw_loading sets it ready again once the
    // player is no longer busy.
    qn_list_set_ready(lv->root, 0);
    // Busy from the tap on, so the loading frames show until the station starts or fails.
    qn_music_player_set_busy(1);
    qn_music_player_open(QN_OPEN_USER, &record, -1);
    // Now playing shows the station from the tap on, while it opens or if it never does.
    qn_broadcast_send(QN_BROADCAST_PLAYER, nullptr, 0);
}

}  // namespace

// "vg_listview_radio_item##1" gives "net_radio##1", and a null name or one without "#" gives plain
// "net_radio". The prefix must stay, since the playing mark and the loading frames are drawn only
// under keys that begin with it.
void qn_radio_play_key(const char* name, char16_t* key, int32_t units) {
    if (!key || units <= 0) return;
    char text[kKeyUnits] = "net_radio";
    if (const char* hash = name ? std::strchr(name, '#') : nullptr)
        std::snprintf(text, sizeof text, "net_radio%s", hash);
    std::memset(key, 0, sizeof(char16_t) * size_t(units));
    qn_utf8_to_utf16(text, key, units - 1);
}

void qn_radio_listview_list_id(const char* name, int32_t* out) {
    if (!name || !out) return;
    for (const list_id_row& r : kListIds)
        if (std::strcmp(r.name, name) == 0) *out = r.id;
}

void qn_radio_listview_reshuffle(void) {
    int32_t count = 0;
    qn_music_player_get_param(QN_PLAYER_PARAM_COUNT, &count, nullptr);
    // Without a new table the player keeps the one it has.
    if (int32_t* table = qn_music_player_shuffle(count, 1))
        qn_music_player_set_param(QN_PLAYER_PARAM_SHUFFLE_TABLE, reinterpret_cast<intptr_t>(table), 0);
}

void qn_radio_listview_no_station(qn_touch_dialog* dialog, void*) {
    qn_activity* a = dialog ? dialog->activity : nullptr;
    if (!a || !a->layout) return;
    auto* text = reinterpret_cast<qn_textview*>(qn_layout_find_view(a->layout, kNoStationText, QN_LAYOUT_KIND_TEXTVIEW));
    if (!text) return;
    // One unit more than the limit passed below, and zeroed, so the text stays terminated.
    char16_t words[261] = {};
    qn_get_text_from_ini("exception.ini", "noradio", words, 260);
    text->set_text(text, words);
    if (dialog->scene_view) qn_view_invalidate(dialog->scene_view, &text->base);
}

int32_t qn_radio_listview_on_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = group && layer ? qn_listview_of_group(group, layer) : nullptr;
    if (!lv || !lv->touch || lv->row_height <= 0) return 1;
    // The row comes from the touch state, not from the event, which is ignored.
    const int32_t row = lv->touch->selected_row;
    const qn_listview_touch_record touch = {"vg_of_listview", row * lv->row_height};
    const int32_t items = item_count(lv);
    if (qn_listview_row_fits(lv->root, &touch) != 0 || items <= 0 || !lv->touch_state.tap_allowed || row < 0 ||
        row >= items)
        return 1;
    // Read before play_station overwrites the index, or the row that loses its mark could not be
    // redrawn.
    int32_t before = -1;
    qn_music_player_get_param(QN_PLAYER_PARAM_INDEX, &before, nullptr);
    qn_listview_lock_page(lv);
    int32_t type = 0;
    const void* item = qn_radio_listview_get_item(lv, lv->page_list, row, &type);
    radio_province province{};
    radio_station station{};
    qn_media_record own{};
    // The item is copied whole because the list thread may swap the page after the unlock; from
    // there on the pointer is only tested for null. The lock must also be released before
    // play_station, which takes it again.
    if (item && type == QN_RADIO_ROW_PROVINCE) province = *static_cast<const radio_province*>(item);
    if (item && type == QN_RADIO_ROW_STATION) station = *static_cast<const radio_station*>(item);
    if (item && type == QN_RADIO_ROW_OWN) own = *static_cast<const qn_media_record*>(item);
    qn_listview_unlock_page(lv);
    if (!item) return 1;
    // The type is tested first, so opening a province does not interrupt a station that is still
    // connecting.
    if (type != QN_RADIO_ROW_PROVINCE && qn_music_player_stop_trying()) {
        // A station still trying to open stops at any station's tap; a second tap plays.
        qn_list_set_ready(lv->root, 1);
        redraw_row(lv, before);
        redraw_row(lv, row);
        return 1;
    }
    if (type == QN_RADIO_ROW_PROVINCE) {
        open_province(lv, province);
    } else if (type == QN_RADIO_ROW_OWN) {
        char url[QN_PLAYER_URL_BYTES] = {};
        qn_utf16_to_utf8(own.path, url, sizeof url);
        play_station(lv, row, own, url, true);
    } else {
        int32_t list_id = 0;
        qn_radio_listview_list_id(lv->name, &list_id);
        qn_media_record record{};
        qn_radio_station_record(&station, list_id, &record);
        play_station(lv, row, record, station.url_1, false);
    }
    redraw_row(lv, before);
    redraw_row(lv, row);
    return 1;
}
