// Helpers shared by the song operation dialogs, the multi-select bar and the playlist lists.
#pragma once

#include <cstdint>
#include <string>

#include "musicdb/media_record.h"
#include "quarn/dialog/dialog.h"
#include "quarn/graphics/graphics.h"

struct qn_listview;
struct qn_listview_mult_menu;
struct qn_view;

// A view of a dialog's layout by name and kind, or null.
qn_view* qn_song_dialog_view(qn_touch_dialog* dialog, const char* name, const char* kind);
// On-create of every dialog here: keeps it open on outside taps and binds "<base>_tv_yes",
// "<base>_tv_no" and "<base>_iv_select" with the dialog as their user data.
void qn_song_dialog_bind_buttons(qn_touch_dialog* dialog, void* data);
// Shows the check box checked (1) or not (0).
void qn_song_dialog_check_box(qn_touch_dialog* dialog, int32_t checked);
// A localised text of at most `units` characters ("" when missing).
std::u16string qn_song_ini_text(const char* file, const char* key, int32_t units);
// A notice whose text view `view` gets the text `key` of `file` when it opens.
qn_touch_dialog* qn_song_notice_text(const char* name, qn_activity* activity, int32_t ms,
                                     const char* view, const char* file, const char* key);
// A notice whose close runs `on_close` (null: none) with `close_data`.
qn_touch_dialog* qn_song_notice(const char* name, qn_activity* activity, int32_t ms,
                                qn_touch_dialog_fn on_close, void* close_data);
// After a removal emptied or removed the list: the empty state of the song lists, else the
// current list made again at its scroll position, else the list's start page.
void qn_song_list_reopen(qn_activity* activity, const char* name, const char16_t* key);
// The add-to-playlist list's title bar: removing it closes that list.
void qn_add_m3u_title_bar_remove_from(qn_activity* activity);
// Ticks every song of the list (flag 1) or none, without a redraw.
void qn_listview_select_all_quiet(qn_listview* listview, int32_t flag);
// The count shown on a playlist row: the songs and the "song_unit" text; empty for the action
// rows.
std::u16string qn_playlist_row_count_text(const qn_media_record* record);
// The playlist page's and the add-to-playlist list's row drawing (counts included).
int32_t qn_playlist_bind_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect);
// Ends multi-select mode on the list (null: only the context's list goes): every tick gone,
// the rows redrawn, the list's reference to `menu` dropped.
void qn_listview_leave_multi_select(qn_listview* listview, qn_listview_mult_menu* menu);
