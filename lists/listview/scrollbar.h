// The rows' scrollbar and its letter handle: the thumb length, following the list's scroll
// offset, the hide timing, and the letter a drag on the handle picks with its database lookup.
#pragma once

#include <cstdint>

#include "quarn/graphics/graphics.h"

struct qn_activity;
struct qn_bitmap;
struct qn_listview;
struct qn_view;
struct qn_view_a_z;
struct wmt_view;

enum : int32_t {
    QN_SCROLLBAR_MIN_THUMB = 10,
    QN_SCROLLBAR_HIDE_MS = 200,         // after the list rests
    QN_SCROLLBAR_LETTER_HIDE_MS = 250,  // in letter mode
    QN_SCROLLBAR_LOOKUP_MS = 250,       // at most one letter lookup in this time
    // States.
    QN_SCROLLBAR_INITIAL = -1,
    QN_SCROLLBAR_TOUCHED = 2,
    QN_SCROLLBAR_PRESSED = 4,
    QN_SCROLLBAR_RELEASED = 5,
    QN_SCROLLBAR_LETTERS = 6,
};

// The row of a list key's first name beginning with a letter ('#': other names); *found 1 when
// such a row exists. The music database's letter positions in the player.
typedef int32_t (*qn_letter_lookup_fn)(const char16_t* key, int32_t letter, int32_t* found);

struct qn_listview_scrollbar {
    int32_t hidden;          // created hidden
    int32_t letter_mode;     // the list is sorted by name: the handle picks letters
    int32_t thumb;           // thumb length in pixels
    int32_t background_h;    // the track picture's height
    int32_t drag_pos;        // letter drag position (pixels from the touch down)
    int32_t state;
    char16_t key[260];       // the list's data key, for letter positions
    int32_t letter;          // current letter, -1 none
    int32_t last_letter;     // last letter looked up, -1 none
    uint32_t step_ms;        // time of the current drag step
    uint32_t lookup_ms;      // time of the last lookup
    int32_t hide_armed;      // the hide check is armed
    uint32_t hide_at_ms;     // when it runs

    // On screen (set by qn_listview_scrollbar_create; qn_listview_scrollbar_init leaves them
    // cleared).
    char name[16];           // "scrollbar"
    qn_view* group;          // its view group
    wmt_view* view;          // its layer
    wmt_view* list_view;     // the list's layer
    int32_t x0, y0;          // the layer's place at creation
    qn_activity* activity;
    const qn_bitmap* background;
    const qn_bitmap* thumb_picture;
    char path[260];          // its layout file
    struct qn_view_a_z* a_z;        // the letter shown during a letter drag, or null
    qn_listview* listview;   // its owner
};

// Thumb length: the track height scaled by the share of the content that is on screen, at
// least 10 pixels, at most the track.
int32_t qn_listview_scrollbar_thumb_length(int32_t track, int32_t content_h, int32_t layer_h);
// The letter of a handle position: 'A' below 8, then one letter per 12 pixels, '#' after 'Z'.
int32_t qn_listview_scrollbar_letter(int32_t position);
// The scrollbar's y for a scroll offset (range_start: the top of its travel), or -1 when it
// does not follow: letter mode, no travel or nothing to scroll.
int32_t qn_listview_scrollbar_follow_y(const qn_listview_scrollbar* bar, int32_t range_start,
                                       int32_t content_h, int32_t layer_h, int32_t scroll_y);

// 1 when a list gets a scrollbar: it scrolls, and it is not the user agreement.
int32_t qn_listview_scrollbar_wanted(const char* list_name, int32_t layer_h, int32_t rows_h);

void qn_listview_scrollbar_init(qn_listview_scrollbar* bar, int32_t track, int32_t letter_mode,
                                const char16_t* key, uint32_t now_ms);
// Shows or hides; showing arms the hide check (200 ms, 250 in letter mode), a repeated show
// re-arms it.
void qn_listview_scrollbar_set_hidden(qn_listview_scrollbar* bar, int32_t hidden, uint32_t now_ms);
// The hide check: 1 when the bar was hidden now; while the list scrolls, is being touched or
// is swiped sideways, the check re-arms.
int32_t qn_listview_scrollbar_hide_check(qn_listview_scrollbar* bar, uint32_t now_ms,
                                         int32_t scrolling, int32_t swiped, int32_t backlight_on);
// A letter-drag step by dy pixels: the letter picked. When a lookup ran and found rows, *jump
// is 1 and *offset the list's new scroll offset (row × row height, at most max_offset).
int32_t qn_listview_scrollbar_letter_step(qn_listview_scrollbar* bar, int32_t dy, uint32_t now_ms,
                                          qn_letter_lookup_fn lookup, int32_t row_height,
                                          int32_t max_offset, int32_t* jump, int32_t* offset);
// The finger has let go of the handle or rests on it: the letter shown is looked up now when the
// last lookup was of another letter (a quick drag outruns the 250 ms between lookups), so the
// list stands at the letter shown. 1 when a lookup ran; *jump and *offset as for a step.
int32_t qn_listview_scrollbar_letter_settle(qn_listview_scrollbar* bar, uint32_t now_ms,
                                            qn_letter_lookup_fn lookup, int32_t row_height,
                                            int32_t max_offset, int32_t* jump, int32_t* offset);

// ---------------------------------------------------------------------------------------------
// The scrollbar on screen. Timer 19 hides it once the list rests; timer 23 removes a hidden one
// once the pull-up menu is at rest.

enum : int32_t {
    QN_SCROLLBAR_HIDE_TIMER = 19,
    QN_SCROLLBAR_REMOVE_TIMER = 23,
    QN_SCROLLBAR_REMOVE_MS = 250,
};

// Made hidden for a list that scrolls (not the user agreement): the scrollbar, or null.
qn_listview_scrollbar* qn_listview_scrollbar_create(qn_activity* activity, const char* name,
                                                    qn_listview* listview);
// Shows (0) or hides (1) and arms the timers; a repeated show restarts the hide timer.
void qn_listview_scrollbar_set_hidden(qn_listview* listview, qn_listview_scrollbar* bar,
                                      int32_t hidden);
// Moves the layer to the list's scroll offset (not in letter mode).
void qn_listview_scrollbar_follow(qn_activity* activity, qn_listview* listview, int32_t reserved,
                                  uint32_t flags);
// Stores the state: 0, or -1 for a missing scrollbar.
int32_t qn_listview_scrollbar_set_state(qn_listview_scrollbar* bar, int32_t state);
// Recomputes the thumb length from the list's content.
void qn_listview_scrollbar_thumb(qn_listview_scrollbar* bar, qn_listview* listview);
// Applies a geometry change to the layer (a sideways swipe of the page).
void qn_listview_scrollbar_move(qn_listview_scrollbar* bar, const wmt_rect* rect, int32_t reserved,
                                uint32_t flags);
// Closes its A-Z view, kills timers 19 and 23, takes its layer down and frees it; the list view
// forgets it. Also the layer's destroy function.
void qn_listview_scrollbar_destroy(qn_listview_scrollbar* bar);
// A drag step of the rows: the scrollbar made when missing, moved to the offset and shown. The
// finger's state is left to the rows' touches (a bar made here takes the finger as down).
void qn_listview_scrollbar_on_rows_drag(qn_listview* listview);
// 1 when the A-Z view is shown over the activity's lists.
int32_t qn_listview_letter_index_shown(qn_activity* activity);
// Moves the list's scrollbar and title bar along with its layer (a sideways swipe or slide).
void qn_listview_chrome_move(qn_listview* listview, const wmt_rect* rect, int32_t value, uint32_t flags);
