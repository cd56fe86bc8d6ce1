// Playback for lists and screens: row n of a list as a record, playing a row or a record (a tap
// on the open track pauses or resumes it), the random order for the current list, and the
// song-not-supported notice.
#include <cstring>

#include "app/music/music.h"
#include "app/music/music_private.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/activity/activity.h"
#include "quarn/dialog/dialog.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/gui_msg_codes.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/system/list.h"
#include "quarn/widgets/textview.h"
#include "quarn/widgets/view_base.h"

namespace {

constexpr const char* kTag = "qn_play_music_api";
constexpr const char* kNoticeName = "song_nosupport";
constexpr const char* kNameView = "tv_song_name";
constexpr int32_t kNoticeMs = 1000;

// Row n of a list view's loaded page or its kept edge rows: true when it was there.
bool copy_from_listview(qn_listview* view, int32_t n, qn_media_record* record) {
    bool found = false;
    qn_listview_lock_page(view);
    if (view->touch) {
        const int32_t at = n - view->touch->page_start;
        if (at >= 0 && at < qn_list_get_count(view->page_list)) {
            if (const void* row = qn_list_get(view->page_list, at)) {
                std::memcpy(record, row, sizeof *record);
                found = true;
            }
        }
    }
    if (!found) {
        if (const qn_cached_item* item = qn_listview_find_cached_item(view->item_cache, n)) {
            *record = item->record;
            found = true;
        }
    }
    const int32_t total = view->row_total;
    qn_listview_unlock_page(view);
    if (!found && n < total) qn_music_player_read_row(view->key, n, record);
    return true;
}

// On the GUI thread: the memory cards are a: and b:, USB storage the other drives.
void show_drive_gone(intptr_t letter) {
    const char* name = letter == 'a' || letter == 'b' ? "no_tf" : "no_otg";
    qn_touch_dialog_show(name, qn_activity_mng_current(), kNoticeMs, nullptr);
}

void fill_on_create(qn_touch_dialog* dialog, void*) {
    qn_song_nosupport_fill_name(dialog ? dialog->activity : nullptr, nullptr, kNameView);
}

}  // namespace

int32_t qn_get_list_record(const char16_t* key, int32_t n, qn_media_record* record) {
    if (!key || n < 0 || !record) return -1;
    qn_activity* activity = qn_activity_mng_current();
    if (!activity) return -1;
    qn_listview* view = nullptr;
    qn_activity_find_listview_by_key(activity, key, &view);
    if (view)
        copy_from_listview(view, n, record);
    else
        qn_music_player_read_row(key, n, record);
    return 0;
}

void qn_music_player_drive_gone_notice(char16_t letter) {
    qn_gui_post_message_ex(QN_MSG_GUI_CALL, reinterpret_cast<intptr_t>(&show_drive_gone),
                           intptr_t(letter | 0x20));
}

int32_t qn_play_list_item(int32_t index, int32_t start_ms, int32_t mode) {
    qn_log_debug(kTag, "qn_play_list_item %d %d 0x%x\n", index, start_ms, uint32_t(mode));
    if (index < 0) return -1;
    char16_t key[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_LIST_KEY, key, nullptr);
    qn_media_record record;
    std::memset(&record, 0, sizeof record);
    // Between two screens no activity runs: the row comes from the database, never as an empty
    // record the player would take for the open track (or for nothing to play).
    if (qn_get_list_record(key, index, &record) != 0) qn_music_player_read_row(key, index, &record);
    qn_play_record(&record, index, start_ms, mode);
    return 0;
}

int32_t qn_play_record(const qn_media_record* record, int32_t n, int32_t start_ms, int32_t mode) {
    // Refused before the index moves: the song the player had stays the resume point.
    if (qn_music_player_refuse_open("play")) return 0;
    int32_t first = 0, second = 0;
    qn_music_player_get_param(QN_PLAYER_PARAM_OFFSETS, &first, &second);
    const int32_t index = n - first - second;
    qn_music_player_set_param(QN_PLAYER_PARAM_INDEX, index, 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_USER_PAUSE, 0, 0);
    qn_music_player_set_param(QN_PLAYER_PARAM_RESET_ERRORS, 0, 0);
    const int32_t same = qn_play_same_track(record);
    qn_play_refresh_shuffle();
    // A tap asks for its song: the song that has just failed (during the pause after it, or
    // once the player stopped on it), or any the player holds but does not play, is opened
    // again, where the play/pause key would keep the player stopped on it or step past it. Only
    // the song playing or paused pauses or resumes.
    if (same != 2 || qn_music_player_failure_pending() || qn_music_player_get_state() == 2) {
        qn_music_player_open_row(mode, record, start_ms, index);
        qn_music_player_set_param(QN_PLAYER_PARAM_USER_PAUSE, 0, 0);
    } else if (qn_music_player_get_state() == 0) {
        qn_music_player_post(QN_MUSIC_PLAYER_MSG_PAUSE, 1);
    } else {
        qn_music_player_post(QN_MUSIC_PLAYER_MSG_TOGGLE, 0);
    }
    qn_music_player_set_param(QN_PLAYER_PARAM_DIRECTION, 1, 0);
    return 0;
}

void qn_play_refresh_shuffle(void) {
    int32_t count = 0;
    qn_music_player_get_param(QN_PLAYER_PARAM_COUNT, &count, &count);
    if (int32_t* table = qn_music_player_shuffle(count, 0))
        qn_music_player_set_param(QN_PLAYER_PARAM_SHUFFLE_TABLE, reinterpret_cast<intptr_t>(table),
                                  0);
}

qn_touch_dialog* qn_song_nosupport_dialog_show(void* unused, qn_activity* activity) {
    qn_touch_dialog_callbacks callbacks{};
    callbacks.on_create = fill_on_create;
    qn_touch_dialog* dialog = qn_touch_dialog_show_ex(kNoticeName, int32_t(intptr_t(unused)),
                                                      activity, kNoticeMs, &callbacks);
    if (dialog) qn_song_nosupport_fill_name(activity, dialog->scene_view, kNameView);
    return dialog;
}

int32_t qn_song_nosupport_fill_name(qn_activity* activity, wmt_view* view, const char* name) {
    if (!activity || !name || std::strcmp(name, kNameView) != 0) return 0;
    auto* text = reinterpret_cast<qn_textview*>(
        qn_layout_find_view(activity->layout, kNameView, QN_LAYOUT_KIND_TEXTVIEW));
    if (!text) return 0;
    char16_t failed[260] = {};
    qn_music_player_get_param(QN_PLAYER_PARAM_FAILED_NAME, failed, nullptr);
    text->set_text(text, failed);
    if (view) qn_view_invalidate(view, &text->base);
    return 0;
}
