// How list views answer touches: the default gesture handlers of a list's view group (touch
// down, drag with axis lock and the sideways back swipe, fling, scroll end with snapping and
// closing of a swiped-away page), the rows area's press highlight, tap and long press, and the
// shared helpers around them (timer 20, busy and swipe tests, the selection list).
#pragma once

#include <cstdint>

#include "quarn/graphics/graphics.h"

struct qn_activity;
struct qn_listview;
struct qn_media_record;
struct qn_view;

enum : int32_t {
    QN_LISTVIEW_COVER_TIMER = 20,
    QN_LISTVIEW_REST_MS = 100,  // covers asked once a gesture has settled
    QN_LISTVIEW_TAP_MS = 400,   // ... and after a tap or an interrupted fling
};

// What the list framework needs of higher modules while it handles touches. Every entry may be
// absent: an absent entry does nothing (answers 0).
struct qn_listview_touch_hooks {
    // The module tab bar: a sideways drag and fling of a list that is not a page of its own,
    // and a list chosen from a main page.
    int32_t (*tab_scroll)(qn_view* group, wmt_view* layer, wmt_event* event);
    int32_t (*tab_fling)(qn_view* group, wmt_view* layer, wmt_event* event);
    void (*tab_on_list)(qn_activity* activity, const char* name);
    // 1 while the player changes tracks.
    int32_t (*player_busy)(void);
    // 1 when the player's current list key is a Tidal list.
    int32_t (*playing_tidal)(void);
    // Pauses (0) or resumes (1) the list's cover loader.
    void (*covers_run)(qn_listview* listview, int32_t run);
    // 1 when the list has a cover loader.
    int32_t (*has_cover_loader)(qn_listview* listview);
    // 1 when the list has a settings-page title bar (it is a page of its own, as with a list-page
    // title bar).
    int32_t (*has_title_bar)(qn_listview* listview);
    // A page swiped away: 1 when its settings-page title bar closed it.
    int32_t (*close_settings_page)(qn_listview* listview);
    // Moves the now-playing plane to x, or by x when relative (lists with feature bit 8).
    void (*playing_plane_move)(qn_activity* activity, int32_t x, int32_t relative);
    // Moves the list's settings-page title bar with a sideways swipe (its scrollbar and list-page
    // title bar move by themselves).
    void (*swipe_followers)(qn_listview* listview, int32_t dx);
    // Opens the multi-select menu of the list.
    void (*multi_select_menu)(qn_listview* listview);
    // A menu-zone tap on a row: 1 when the row menu took it.
    int32_t (*row_menu)(qn_listview* listview, const qn_media_record* record, int32_t row);
    // The list's own menu-zone action of kinds that have one (FM, search history, books).
    void (*own_row_action)(qn_activity* activity, qn_listview* listview, int32_t row);
    // The folder explorer: 1 when a folder holds nothing playable.
    int32_t (*folder_is_empty)(const char16_t* path);
    // Songs of a playlist file.
    int32_t (*playlist_song_count)(const char16_t* path);
    // Opens the e-book reader on a book file.
    void (*open_book)(qn_activity* activity, const char16_t* path);
    // The streaming home page's search (row 2) and log-out (row 3) rows.
    void (*streaming_search)(qn_activity* activity, const char* search_view, const char* key);
    void (*streaming_logout)(qn_activity* activity, const char* service);
};
void qn_listview_set_touch_hooks(const qn_listview_touch_hooks* hooks);
const qn_listview_touch_hooks* qn_listview_get_touch_hooks(void);

// The default gesture handlers ((list's view group, its layer, event); 0 handled normally, 1
// swallowed, -1 for a missing argument).
int32_t qn_listview_on_down(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_listview_on_scroll(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_listview_on_fling(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_listview_on_scroll_end(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_listview_on_scroll_end_redraw(qn_view* group, wmt_view* layer, wmt_event* event);
// What every scroll end of a list does first: the animation's state goes, unless a finger that came
// down on the rows while they moved still holds them (1): its gesture goes on, and its lift decides
// where they rest.
int32_t qn_listview_animation_ended(qn_listview* listview, wmt_view* layer);
// What a scroll end that no finger holds does last: rows left past their top or end, with nothing
// else moving, spring back there.
void qn_listview_rest_in_content(qn_listview* listview, wmt_view* layer, uint32_t time);
// The sideways road of a drag: the back swipe of a page, rows dragged when vertical.
int32_t qn_listview_on_swipe(qn_listview* listview, qn_view* group, wmt_view* layer,
                             wmt_event* event);
// Moves the rows by a vertical drag step.
void qn_listview_drag_rows(qn_listview* listview, qn_view* group, wmt_view* layer, int32_t dy);
// The pressed row goes, redrawn plain (a finger taken over by a pull menu never lifts on it).
void qn_listview_clear_press(qn_listview* listview);
// Tap of the song lists: plays the touched row and asks for covers a little later.
int32_t qn_listview_on_song_click(qn_view* group, wmt_view* layer, wmt_event* event);

// The rows area ("vg_of_listview") touch: press highlight, release, tap and long press.
int32_t qn_listview_rows_on_touch(wmt_view* layer, qn_view* rows, wmt_event* event);

// The list view of a view group shown in a layer, or null.
qn_listview* qn_listview_of_group(qn_view* group, wmt_view* layer);
// The touched row of the latest touch down (the row under it), or -1.
int32_t qn_listview_touched_row(qn_listview* listview);

// Shared helpers.
void qn_listview_start_cover_timer(qn_listview* listview);
void qn_listview_start_timer(qn_listview* listview, uint32_t period);
void qn_listview_kill_timer(intptr_t id);
void qn_listview_invalidate_page(qn_listview* listview);
int32_t qn_listview_is_busy(qn_listview* listview);
int32_t qn_listview_can_swipe(qn_listview* listview, const char* name, wmt_view* layer);
// Ticks (under the row lock): a tick names the song of a row by its path and CUE index
// (qn_listview_ticks). Toggles the record's song's tick (1: ticked now); whether the song is
// ticked; whether the song drawn at row n is (0 for a row whose record is not loaded).
int32_t qn_listview_toggle_tick(qn_listview* listview, const qn_media_record* record);
int32_t qn_listview_song_ticked(qn_listview* listview, const qn_media_record* record);
int32_t qn_listview_row_selected(qn_listview* listview, int32_t row);
int32_t qn_listview_is_fm(const char* name);
void qn_listview_on_close_follow(qn_listview* listview);
// 1 when a menu-zone tap of the list opens its row menu.
int32_t qn_listview_has_row_menu(qn_listview* listview);
// The height of the list's scrolled area: its rows, with room under the last one for the
// multi-select bar laid over the list's foot, never less than the list's view.
int32_t qn_listview_content_height(const qn_listview* listview);
// Sets the list's content height (its field, its rect and the content of its rows group, and of
// `group` when given) to qn_listview_content_height: lower as well as higher than before.
void qn_listview_fit_content(qn_listview* listview, qn_view* group);
// The same for the list alone; a list that rested at its end (its last row at the view's foot)
// stays at its end when its content grows: the rows move up by the room that came under them.
void qn_listview_fit_content_keep_end(qn_listview* listview);
// Outside a running scroll, brings a list whose content shrank under its offset back to its end.
void qn_listview_keep_in_content(qn_listview* listview);
// The list's row lock (the ticks).
void qn_listview_lock_rows(qn_listview* listview);
void qn_listview_unlock_rows(qn_listview* listview);
