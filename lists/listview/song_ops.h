// Operations on the rows of a list that the row menu, the multi-select bar, the removal
// confirmations and the playlist lists share: removing rows (and their files), confirming it,
// adding rows to a playlist, and the multi-select bar over a list.
#pragma once

#include <cstdint>

struct qn_activity;
struct qn_imageview;
struct qn_listview;
struct qn_listview_mult_menu;
struct qn_media_record;
struct qn_touch_dialog;

// Row removal.
// 1 when the record is what the player is playing (a folder row: the playing file lies in it).
int32_t qn_listview_item_is_playing(const qn_media_record* record);
// Deletes the record's file, or its folder with everything in it; -1 for a null record. A file
// already gone from its drive (deleted outside the player) counts as deleted (0).
int32_t qn_listview_remove_song(const qn_media_record* record);
// 1 when the file a row names (a folder row: its folder) is there, or the row names none.
int32_t qn_song_file_exists(const qn_media_record* record);
// 1 when it is known to have gone: not there, on a drive that is (a:, b: or c:).
int32_t qn_song_file_gone(const qn_media_record* record);
// Removes one row from the list's tables (and the file with `delete_file`), then reloads and
// refreshes the list; the refresh's answer (1: the list is gone or empty). A file that could not
// be deleted keeps its row: "rm_fail" shows and the answer is -1.
int32_t qn_listview_delete_item(qn_listview* listview, const qn_media_record* record,
                                int32_t delete_file);
// The ticked songs of a multi-select list that a bulk removal or addition acts on: found on the
// GUI thread when the operation starts, from the list as it then stands (the songs ticked; after
// "select all", the songs the list held at the press less those unticked since), each by its key
// and its list position, with what the removal needs to know of the list. The loading dialog's
// thread reads their records a stretch at a time and never reads the list view, whose page,
// ticks and very life belong to the GUI thread: a refresh or an edit meanwhile changes nothing
// of what is removed or added. Null for a null list view or when memory ran out.
struct qn_ticked_rows;
qn_ticked_rows* qn_listview_take_ticked(qn_listview* listview);
void qn_ticked_rows_free(qn_ticked_rows* rows);
// The loading dialog's turning picture, found on the GUI thread when the dialog opens. Its
// thread steps it (qn_loading_frames_step, at most every 300 ms): the next of the eight
// pictures is selected and the dialog is redrawn by the GUI thread. A rebuild of the screen
// takes the dialog's layer away while the work goes on: the picture is then left alone.
// The work, once begun, runs to its end: neither a close of the dialog nor the rebuild of the
// screen (a library update's end) stops it. It stops between two rows at power-off, or when the
// drive the next row lies on (the memory card a:, USB storage c:) went since the work began;
// the rows done stay done, the rest stay as they were, and the dialog's close tells the person
// how many rows were done.
struct qn_loading_frames {
    qn_touch_dialog* dialog;
    qn_imageview* view;  // "dialog_iv_loading", or null
    uint32_t shown;      // tick of the last step
    int32_t frame;       // the picture shown, -1 before the first step
    uint32_t drives_seen[3];  // the removals of drives a:, b:, c: counted when the work began
    // Left by the work for the dialog's close: the drive whose going stopped it (0: none), the
    // rows done (removed, or added) and the rows there were.
    char16_t drive_gone;
    int32_t rows_done;
    int32_t rows_total;
};
void qn_loading_frames_step(void* frames);
// GUI thread, when the memory card (u'a') or USB storage (u'c') goes: work on its rows stops.
void qn_loading_drive_gone(char16_t letter);
// Counts the drives' removals so far: the work begins (the loading dialog's opening does it).
void qn_loading_watch_drives(qn_loading_frames* frames);
// Before a row: 0 to go on; 1 at power-off; 2 when the row's drive went since the work began
// (`frames->drive_gone` then names it). Never stops without a dialog.
int32_t qn_loading_stopped(qn_loading_frames* frames, const qn_media_record* row);
// Waits `ms`, or less at power-off: 1 then, else 0. Without a dialog a plain wait.
int32_t qn_loading_pause(const qn_loading_frames* frames, uint32_t ms);
// Removes the ticked rows (and their files with `delete_file`), stepping the frames while it
// works; the number of rows removed. Nothing is removed without the frames' picture. Runs on the
// loading dialog's thread; the list is reloaded by the dialog's close on the GUI thread. A row
// stops the player only when the player plays it from this very list, or when its file goes and
// the player plays that file: a song playing from another list plays on.
int32_t qn_listview_delete_selected(qn_ticked_rows* rows, qn_loading_frames* frames,
                                    int32_t delete_file);
// GUI thread: reads the list's page again from its data key. A page that started past the
// list's new end (rows went) starts at its last page instead. The read's answer, 0 without a
// page list, -1 for null.
int32_t qn_listview_reload_page(qn_listview* listview);
// Reloads the list view after rows went, keeping its scroll position; 1 when it is gone or empty.
int32_t qn_listview_refresh_after_delete(qn_listview* listview);
// 1 when the list view is null, has no page list, or holds no row: its table counts none and its
// page (which holds the rows of lists that are no table, like the playlist page's own) neither.
int32_t qn_listview_is_empty(qn_listview* listview);

// Confirmations and the add-to-playlist list.
// The "remove_song" / "remove_folder" confirmation of one row of the list.
qn_touch_dialog* qn_remove_confirm_show(qn_activity* activity, qn_listview* listview,
                                        const qn_media_record* record);
// The "remove_song" confirmation of the rows selected in the named list.
qn_touch_dialog* qn_remove_selected_confirm_show(qn_activity* activity, void* argument,
                                                 const char* listview_name);
// Opens the add-to-playlist list; the song to add is context item 9, the multi-select list
// context item 10. Answers 0.
int32_t qn_add_m3u_listview_open(qn_activity* activity);

// The multi-select bar.
qn_listview_mult_menu* qn_listview_mult_menu_create(qn_activity* activity, const char* layout,
                                                    qn_listview* listview);
void qn_listview_mult_menu_destroy(qn_listview_mult_menu* menu);
// While multi-select mode is on: the pixels of the list's foot that its bar covers, the room the
// list keeps under its last row so that every row can be scrolled into sight; else 0.
int32_t qn_listview_mult_menu_room(const qn_listview* listview);
// The songs of the list ticked, what an operation takes (the ticks of songs that left the list
// are dropped when it is read again), and 1 when there are any.
int32_t qn_listview_ticked_count(qn_listview* listview);
int32_t qn_listview_has_selection(qn_listview* listview);
// Ticks (1) every song the list holds now, or unticks (0) every song; shows the bar's count and
// redraws the rows.
void qn_listview_select_all(qn_listview* listview, int32_t flag);
// Shows the count of ticked songs on the list's multi-select bar (nothing without a bar).
void qn_listview_mult_menu_count(qn_listview* listview);
