// The e-book screens: the reader "vg_listview_book" (a list of the list framework whose
// 61,580,788 virtual rows are the laid-out lines of one plain-text book, fetched one at a time
// from the e-book engine by relative seeks from the row drawn first) and the book lists: the
// main book menu, all books, favourite books and recently read books. qn_book_install fills
// their descriptor slots at start-up; reading positions and bookmarks are rows of the book
// database.
#pragma once

#include <cstdint>

#include "quarn/graphics/graphics.h"

struct docdrv_slot;
struct qn_activity;
struct qn_list;
struct qn_listview;
struct qn_key_event;
struct qn_touch_listview;
struct qn_view;

inline constexpr const char* QN_BOOK_READER = "vg_listview_book";
inline constexpr int32_t QN_BOOK_ROWS = 61580788;
inline constexpr int32_t QN_BOOK_POS_MAP_MAX = 101;
inline constexpr int32_t QN_BOOK_LINE_WIDTH = 312;  // the page's 360 px less two 24 px margins
inline constexpr const char* QN_BOOK_FONT = "a:\\msyh.ttf";

// One pair of the position map: a row and the text offset of its line.
struct qn_book_pos {
    int32_t row;
    int32_t offset;
};

// The positions of recently fetched rows, oldest first; at most 101 pairs.
struct qn_book_pos_map {
    int32_t count;
    qn_book_pos pairs[QN_BOOK_POS_MAP_MAX];
};
// The offset of a row, or -1.
int32_t qn_book_pos_map_find(const qn_book_pos_map* map, int32_t row);
// Adds the pair unless the row is there; a map that held more than 100 pairs drops its oldest.
void qn_book_pos_map_insert(qn_book_pos_map* map, int32_t row, int32_t offset);

// What the reader keeps beside its list view (the list view's user data).
struct qn_book_reader_fields {
    docdrv_slot* document;    // null when the book did not open
    int32_t next_line;        // lines past the base row that the next line read hands out
    int32_t end_known;        // the last line of the text has been fetched
    int32_t base_row;         // -1 until the first row is drawn
    int32_t top_limit;        // smallest scroll position; -1 after a percentage jump
    int32_t bottom_limit;     // content height at open, then the end of the last line's row
    float progress;           // 0 .. 1, last shown
    int32_t last_page_start;  // text offset of the first line of the last screen
    int32_t text_length;
    int32_t loading_shown;  // "Loading..." was drawn once
    qn_book_pos_map map;
};

// The reader's fields, or null for any other list view.
qn_book_reader_fields* qn_book_reader_fields_of(qn_listview* listview);
// The open reader of the activity, or null.
qn_listview* qn_book_reader_find(qn_activity* activity);

// Fills the descriptor slots of the lists 45 to 49 and the explorer's book-row opener.
void qn_book_install(void);

// ---- The reader ---------------------------------------------------------------------------
// Opens the reader on a book (an open reader is closed first): 0.
int32_t qn_book_reader_open(qn_activity* activity, const char16_t* path);
int32_t qn_book_reader_load(qn_touch_listview* view, qn_list** page, int32_t count, int32_t* total);
void qn_book_reader_release(qn_listview* listview);
int32_t qn_book_reader_setup_row(qn_touch_listview* view);
int32_t qn_book_reader_bind_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                                 const wmt_rect* rect);
void qn_book_reader_draw_row(qn_listview* listview, wmt_view* layer, qn_canvas* canvas,
                             int32_t row);
// The line of row `row` into `text` (at most 259 characters and a terminator; empty when
// there is none). The row's position enters the map, and the progress follows the top row.
void qn_book_reader_fetch_line(qn_listview* listview, int32_t row, char16_t* text);
void qn_book_reader_show_progress(qn_listview* listview, int32_t row);
void qn_book_reader_update_progress(qn_listview* listview);
// The scroll position the reader shows (its scene view's, else the list's own).
int32_t qn_book_reader_scroll_y(qn_listview* listview);
void qn_book_reader_set_scroll_y(qn_listview* listview, int32_t y);
// The text of the progress field as the title bar shows it ("%.2f%%").
void qn_book_reader_progress_text(float progress, char16_t* out, int32_t units);

// Touch and keys.
int32_t qn_book_reader_on_key(qn_view* view, const qn_key_event* event);
// Pages the reader of the current activity by one view height (1 forward, else back).
void qn_book_reader_key_page(int32_t direction);
void qn_book_reader_key_page_of(qn_listview* listview, int32_t direction);
// Touch paging by whole rows: 1 forward, else back.
void qn_book_reader_touch_page(qn_listview* listview, int32_t direction);
int32_t qn_book_reader_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_book_reader_fling(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_book_reader_drag(qn_view* group, wmt_view* layer, wmt_event* event);
// Moves the reader by a vertical drag step within its limits.
void qn_book_reader_scroll(qn_listview* listview, wmt_view* layer, int32_t dy);
int32_t qn_book_reader_long_press(qn_view* group, wmt_view* layer, wmt_event* event);

// Stores the top visible line: type 0 the last-read position, type 1 a user bookmark (blank
// lines are passed over). The insert's result (0 stored, else refused), or -1.
int32_t qn_book_reader_save_mark(qn_listview* listview, int32_t type);
void qn_book_reader_apply_colors(qn_activity* activity);
// Adds the book to the recently read books: the insert's result.
int32_t qn_book_recent_add(const char16_t* path);

// ---- Bookmarks ----------------------------------------------------------------------------
struct qn_media_record;
struct qn_touch_dialog;
inline constexpr const char* QN_BOOKMARK_LIST = "vg_listview_bookmark";

// The bookmark menu of the reader (long press): add, list, favourite. The close-all request of
// the dialog list leaves it open.
void qn_bookmark_menu_dialog_show(qn_activity* activity);
// Shows whether the reader's book is a favourite on the menu's favourite image.
void qn_bookmark_menu_show_collect(qn_touch_dialog* dialog, int32_t invalidate);
// Opens the bookmark list of a "bookmark=1<path>" key (an open one is replaced): 0.
int32_t qn_bookmark_list_open(qn_activity* activity, const char16_t* key);
// The remove dialog of a bookmark (mode 0), a favourite (1) or a recent book (2); null for
// another mode.
qn_touch_dialog* qn_bookmark_remove_dialog_show(qn_activity* activity,
                                                const qn_media_record* record, int32_t mode);
// The row menu of the bookmark list: the remove dialog of row `row` (nothing without a record).
int32_t qn_bookmark_row_menu(qn_listview* listview, int32_t row);
int32_t qn_bookmark_list_load(qn_touch_listview* view, qn_list** page, int32_t count,
                              int32_t* total);
int32_t qn_bookmark_list_setup_row(qn_touch_listview* view);
int32_t qn_bookmark_list_bind_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                                   const wmt_rect* rect);
void qn_bookmark_list_draw_row(qn_listview* listview, wmt_view* layer, qn_canvas* canvas,
                               int32_t row);
int32_t qn_bookmark_list_click(qn_view* group, wmt_view* layer, wmt_event* event);
// A tapped bookmark: the reader reopens at its line and the bookmark list closes.
void qn_bookmark_list_open_row(qn_listview* listview, int32_t row);

// The row menus' remove entry of the book lists, the bookmark list and the explorer's book rows
// (the row is context item 9): the matching remove dialog.
void qn_book_row_remove(qn_activity* activity, const char16_t* menu_key);
// The remove dialog of a book: mode 0 from the book list (the file stays unless the box is
// ticked), mode 1 from the folder explorer (the file always goes).
qn_touch_dialog* qn_book_remove_dialog_show(qn_activity* activity, const qn_media_record* record,
                                            int32_t mode);

// What book removal asks of the player (whether a track is open, its list key and offsets);
// null puts the music player back.
struct qn_book_player {
    int32_t (*is_open)(void);
    void (*get_param)(int32_t number, void* out1, void* out2);
    void (*set_param)(int32_t number, intptr_t value1, intptr_t value2);
};
void qn_book_set_player(const qn_book_player* player);

// ---- The book lists ------------------------------------------------------------------------
// Appends the menu rows of "book.ini" ("search", "ebook", "collect", "explorer", "recent"; the
// first missing key ends them): the row count.
int32_t qn_main_book_items(qn_list* page);
int32_t qn_main_book_load(qn_touch_listview* view, qn_list** page, int32_t count, int32_t* total);
int32_t qn_book_list_load(qn_touch_listview* view, qn_list** page, int32_t count, int32_t* total);
int32_t qn_main_book_click(qn_view* group, wmt_view* layer, wmt_event* event);
int32_t qn_book_list_click(qn_view* group, wmt_view* layer, wmt_event* event);
// Acts on row `row` of the main book menu / a book list (the taps' second half).
void qn_main_book_open_row(qn_listview* listview, int32_t row);
void qn_book_list_open_row(qn_listview* listview, int32_t row);
// The "inexistence" notice for a second with "msg_not_found_music" of "m3u.ini".
void qn_book_list_empty_notice(qn_activity* activity);
// The row set-up of the four lists: cover, menu and line pictures and the title text.
int32_t qn_book_list_setup_rows(qn_touch_listview* view);
int32_t qn_book_list_bind_rows(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                               const wmt_rect* rect);
void qn_book_list_draw_row(qn_listview* listview, wmt_view* layer, qn_canvas* canvas, int32_t row);

// ---- Reading progress and reader settings ---------------------------------------------------
struct qn_progress_bar;
inline constexpr int32_t QN_BOOK_SIZE_SMALL = 20;
inline constexpr int32_t QN_BOOK_SIZE_MIDDLE = 22;
inline constexpr int32_t QN_BOOK_SIZE_BIG = 24;

// The progress dialog over the open reader, opened with the share of the text it shows (0..1).
qn_touch_dialog* qn_book_percent_dialog_show(qn_activity* activity, float share);
// Sets the dialog's bar up from the reader's progress, with the two callbacks below.
void qn_book_percent_setup_bar(qn_touch_dialog* dialog);
// Moves the reader's document to the line start at or after that share of the text and shows
// the share found.
void qn_book_percent_on_change(qn_progress_bar* bar, float value);
// Restarts the reader's rows at the document's position.
void qn_book_percent_on_release(qn_progress_bar* bar, float value);
// The reader's settings: colours, text size and key paging.
qn_touch_dialog* qn_book_setting_dialog_show(qn_activity* activity);
