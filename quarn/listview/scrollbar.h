// The rows' scrollbar and its letter handle: the thumb length, following the list's scroll
// offset, the hide timing, and the letter a drag on the handle picks with its database lookup.
#pragma once

#include <cstdint>

struct qn_listview;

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
