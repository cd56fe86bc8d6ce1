// The rows of a list on screen: row templates, the visible-row binder, row texts and the row
// covers that the list's cover loader delivers.
//
//   GUI thread                                   cover loader's thread
//   request_row_covers --items (<= 8)--> loader --done--> cover_done: slot k under slot_lock,
//   bind_row <-- reads a slot under slot_lock                valid flag last, then redraw
#pragma once

#include <cstdint>
#include <mutex>

#include "musicdb/media_record.h"
#include "quarn/graphics/graphics.h"

struct qn_activity;
struct qn_list;
struct qn_listview;
struct qn_touch_listview;
struct qn_view;

enum : int32_t {
    QN_ROW_TEMPLATES = 16,
    QN_ROW_TEMPLATE_IMAGES = 8,
    QN_COVER_SLOTS = 8,
    QN_MULTI_SELECT_SHIFT = 26,  // pixels the row moves right in multi-select mode
};

// Binding kinds of the row-template views, chosen by the fragment their names hold.
enum : int32_t {
    QN_BIND_COVER = 0,
    QN_BIND_SHADE = 1,
    QN_BIND_SELECT = 2,
    QN_BIND_LEVEL = 3,
    QN_BIND_DSD = 4,
    QN_BIND_MQA = 5,
    QN_BIND_MENU = 6,
    QN_BIND_PLAYING = 7,
    QN_BIND_ENTER = 8,
    QN_BIND_MENU_ICON = 9,
    QN_BIND_LOADING = 10,
    QN_BIND_LINE = 11,
    QN_BIND_REMOVE = 12,
    QN_BIND_TITLE = 13,
    QN_BIND_ARTIST = 14,
    QN_BIND_INDEX = 15,
    QN_BIND_DURATION = 16,
    QN_BIND_TIME = 17,
    QN_BIND_COUNT = 18,
};

// The lock of a list's cover slots. A copied list record gets a lock of its own (records are
// copied only before any thread shares them).
struct qn_slot_lock {
    std::mutex mutex;
    qn_slot_lock() = default;
    qn_slot_lock(const qn_slot_lock&) {}
    qn_slot_lock& operator=(const qn_slot_lock&) { return *this; }
    void lock() { mutex.lock(); }
    void unlock() { mutex.unlock(); }
};

// One view of the row template.
struct qn_row_template {
    char kind[32];  // "imageview" or "textview"
    char name[64];
    int32_t binding;
    qn_view* view;  // the row view object of that name
    qn_bitmap* images[QN_ROW_TEMPLATE_IMAGES];
    wmt_rect rect;  // inside the row (images: x and y)
    uint32_t color, focus_color;  // texts: of other rows and of the row the player plays
};

// A cover picture of a visible row. The loader's thread writes it under the list's slot lock and
// sets `valid` last; the binder reads it under the same lock.
struct qn_cover_slot {
    qn_bitmap* picture;
    char path[260];       // UTF-8 cover path
    char16_t wpath[260];  // UTF-16 song path
    int32_t valid;
};

struct qn_mqa_slot {
    char16_t path[260];
    int32_t marker;
};

// What a request for one row's cover carries to the loader, and what comes back in the done
// callback (the found picture in `picture`, owned by the loader).
struct qn_row_cover_item {
    int32_t state;
    int32_t found;
    qn_bitmap* picture;
    char cover_path[260];
    char16_t path[260];
    char16_t album[260];
    char16_t list_key[260];
    char16_t name[260];
    int32_t mqa;
};

// What the rows reach of the player, the cover loaders and the resources; filled at start-up by
// the modules above. An absent entry does nothing (answers 0, -1 or "nothing found").
struct qn_listview_row_services {
    qn_activity* (*running_activity)(void);  // absent: the activity manager's current one
    int32_t (*player_open)(void);
    int32_t (*player_busy)(void);   // the player is changing tracks
    int32_t (*player_state)(void);  // 1 paused
    // The player's list key (21), list offsets (23) and current record (24); any may be null.
    void (*player_list)(char16_t* key, int32_t offsets[2], qn_media_record* current);
    // Record n of a list key: 0, or -1.
    int32_t (*list_record)(const char16_t* key, int32_t n, qn_media_record* record);
    int32_t (*is_audio_file)(const char16_t* path);
    int32_t (*recorder_no_storage)(void);  // 1: the recorder screen is open without storage
    // The list's cover loader: started with the done callback, the list name, the template
    // picture and the queue length; requests as the loader numbers them (0 rows, 3 streaming
    // rows, 5 run/pause, 6 new items follow).
    void* (*cover_start)(int32_t (*done)(void* loader, const char* list_name,
                                         qn_row_cover_item* item),
                         const char* list_name, const qn_bitmap* templ, int32_t queue);
    void (*cover_request)(void* loader, int32_t code, intptr_t a, intptr_t b);
    void (*cover_wake)(void* loader);
    void (*cover_stop)(void* loader);
    // The loader's current item index, its item count and whether it reports one row at a time.
    void (*cover_progress)(void* loader, int32_t* index, int32_t* count, int32_t* single);
};
void qn_listview_set_row_services(const qn_listview_row_services* services);
const qn_listview_row_services& qn_listview_row_services_get(void);
// The activity on screen: the services' running_activity, else the activity manager's current.
qn_activity* qn_listview_running_activity(void);

// Row-template set-up: collects the template views of the list's root view group and fills the
// template table (at most 16) and the cover slots. 0, or -1 without a list view.
int32_t qn_listview_setup_row_views(qn_touch_listview* view, const qn_row_template* entries,
                                    int32_t count);
// The binding kind of a template view's name, or -1 when no fragment matches.
int32_t qn_listview_binding_kind(const char* name);
// Frees what the rows hold (cover slots, cover loader, genre words); done by the destroy.
void qn_listview_rows_free(qn_listview* listview);

// Draws one row (n) of the list; `first` is the first visible row.
int32_t qn_listview_bind_row(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                             const wmt_rect* rect, int32_t n, int32_t first);
// The record of row n as the binder finds it (page, item cache or one database read): 0, or -1.
int32_t qn_listview_row_record(qn_listview* listview, int32_t n, qn_media_record* out);
// The record of row n when its page or the item cache holds it (no database read): 0, or -1.
int32_t qn_listview_loaded_record(qn_listview* listview, int32_t n, qn_media_record* out);

// Texts of a row: one text template (entry) of row a into the canvas; 1 when something was
// drawn. `record` may be null; `shift` moves the second line right.
int32_t qn_listview_bind_text(qn_listview* listview, wmt_view* layer, qn_canvas* canvas,
                              const qn_media_record* record, int32_t a, int32_t entry,
                              int32_t shift);
// The text a row 0 without a record shows on an empty list: 1 with the file and key, else 0.
int32_t qn_listview_empty_text_key(qn_listview* listview, const char** file, const char** key);
void qn_listview_draw_empty_text(qn_listview* listview, wmt_view* layer, qn_canvas* canvas,
                                 qn_view* text_view, const char* file, const char* key);
void qn_listview_measure_text(qn_view* text_view, qn_canvas* canvas, const char16_t* text,
                              int32_t* width, int32_t* height);
// "%02d:%02d:%02d" of a duration in milliseconds ("%d:%02d:%02d" beyond 99 hours).
void qn_listview_format_duration(uint32_t ms, char16_t* out, int32_t chars);
// A row's length within its file in milliseconds (end less begin), 0 when its end is not known.
int32_t qn_listview_row_length(const qn_media_record* record);
int32_t qn_listview_row_is_current(qn_listview* listview, const qn_media_record* record);
int32_t qn_listview_is_artist_rows(qn_listview* listview);
// The second line's x for streaming lists: 1 with *x set, 0 when the binder decides.
int32_t qn_listview_stream_text_x(qn_listview* listview, int32_t entry, int32_t shift, int32_t* x);
int32_t qn_listview_is_streaming_key(const char16_t* key);

// Genre labels: pictures 25..32 into cover slots 0..7, the sixteen words of "song_genre.ini".
int32_t genre_load_bmp(qn_listview* listview);
int32_t genre_str_init(qn_listview* listview);
int32_t qn_listview_genre_labels_init(qn_listview* listview);
int32_t qn_listview_genre_index(qn_listview* listview, const char16_t* name);
// The genre list's set-up: the labels, then the default set-up.
int32_t qn_listview_genre_row_setup(qn_touch_listview* view);

// Starts the list's cover loader (queue length: its row targets).
void qn_listview_start_covers(qn_listview* listview, int32_t queue);
// Asks the list's cover loader for the pictures of the rows on screen: 0, or -1 when the list
// has no cover loader or an argument is missing.
int32_t qn_listview_request_row_covers(qn_listview* listview, wmt_view* view);
int32_t qn_listview_cover_record(qn_listview* listview, int32_t row, qn_media_record* out);
// Stores an arrived cover (runs on the loader's thread): 0, or -1.
int32_t qn_listview_cover_done(void* loader, const char* list_name, qn_row_cover_item* item);
// Timer 20: asks for the row covers of the running activity's top list view, then stops itself.
void qn_listview_cover_timer(intptr_t id, void* user_data);

// For owners that draw their rows themselves (row_draw.cpp): the list view of a row view (its
// "qn_touch_listview" ancestor), or null; one template's text drawn at row offset `y`; and the
// walk that calls `draw` for each row the redraw rectangle touches (0, or -1).
qn_listview* qn_listview_of_row_view(qn_view* view);
// The look of the row under the finger (the theme's pressed picture, else the rows view's tint),
// drawn under the rows; nothing when no row is pressed.
void qn_listview_draw_press(qn_listview* listview, qn_view* rows, qn_canvas* canvas);
void qn_listview_draw_template_text(wmt_view* layer, qn_canvas* canvas, const qn_row_template& t,
                                    int32_t y, const char16_t* text, uint32_t colour);
using qn_listview_row_draw = void (*)(qn_listview* listview, wmt_view* layer, qn_canvas* canvas,
                                      int32_t row);
int32_t qn_listview_bind_rows_with(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                                   const wmt_rect* rect, qn_listview_row_draw draw);
