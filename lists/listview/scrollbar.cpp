// The rows' scrollbar and its letter handle.
#include "lists/listview/scrollbar.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// Holds the bar's arithmetic and timing state, with no drawing and no timers of its own: callers
// pass in the time, the offsets and the lookup function. Init clears the struct and must come
// first. Showing the bar sets a deadline that the hide check later tests, postpones or consumes.
// Drag steps and the settle share one lookup helper, which records the letter and time that decide
// whether another lookup is due.
int32_t qn_listview_scrollbar_thumb_length(int32_t track, int32_t content_h, int32_t layer_h) {
    if (track <= 0) return 0;
    const int64_t content = std::max(content_h, layer_h);
    if (content <= 0) return track;
    const int64_t len = int64_t(track) * track / content;
    // The lower bound shrinks with the track so the clamp's bounds stay in order: a track of 6
    // gives 6, not 10. A track of 200 over 1000 of content gives 40.
    return int32_t(std::clamp<int64_t>(len, std::min<int64_t>(QN_SCROLLBAR_MIN_THUMB, track), track));
}

int32_t qn_listview_scrollbar_letter(int32_t position) {
    // Negative positions also give 'A'. 8 to 11 still divide to 0, 12 starts 'B', 311 is the last
    // 'Z' and 312 gives '#'.
    const int32_t index = position < 8 ? 0 : position / 12;
    return index > 25 ? '#' : 'A' + index;
}

int32_t qn_listview_scrollbar_follow_y(const qn_listview_scrollbar* bar, int32_t range_start,
                                       int32_t content_h, int32_t layer_h, int32_t scroll_y) {
    if (!bar || bar->letter_mode) return -1;
    const int32_t travel = bar->background_h - bar->thumb;
    const int32_t range = content_h - layer_h;
    if (bar->background_h <= 0 || travel < 0 || range <= 0) return -1;
    // Clamping keeps the bar inside its travel when the list is pulled past either end. With
    // travel 160 and range 800, offset 200 gives 40.
    const int64_t y = int64_t(travel) * std::clamp(scroll_y, 0, range) / range;
    return range_start + int32_t(y);
}

int32_t qn_listview_scrollbar_wanted(const char* name, int32_t layer_h, int32_t rows_h) {
    if (!name || std::strcmp(name, "vg_listview_eula") == 0) return 0;
    return layer_h < rows_h ? 1 : 0;
}

void qn_listview_scrollbar_init(qn_listview_scrollbar* bar, int32_t track, int32_t letter_mode,
                                const char16_t* key, uint32_t now_ms) {
    if (!bar) return;
    *bar = {};
    bar->hidden = 1;
    bar->letter_mode = letter_mode ? 1 : 0;
    bar->background_h = track;
    bar->state = QN_SCROLLBAR_INITIAL;
    bar->letter = bar->last_letter = -1;
    // Counting from now makes the first drag lookup wait until more than 250 ms after init.
    bar->step_ms = bar->lookup_ms = now_ms;
    if (key) {
        // Stops one short of the array, so a long key is cut and the zeroed last element still
        // terminates it.
        for (size_t i = 0; i + 1 < std::size(bar->key) && key[i]; ++i) bar->key[i] = key[i];
    }
}

void qn_listview_scrollbar_set_hidden(qn_listview_scrollbar* bar, int32_t hidden, uint32_t now_ms) {
    if (!bar) return;
    const int32_t delay = bar->letter_mode ? QN_SCROLLBAR_LETTER_HIDE_MS : QN_SCROLLBAR_HIDE_MS;
    if (bar->hidden != hidden) {
        bar->hidden = hidden;
        if (!hidden) {
            bar->hide_armed = 1;
            bar->hide_at_ms = now_ms + delay;
        }
        return;
    }
    if (bar->hide_armed) bar->hide_at_ms = now_ms + delay;
}

int32_t qn_listview_scrollbar_hide_check(qn_listview_scrollbar* bar, uint32_t now_ms,
                                         int32_t scrolling, int32_t swiped, int32_t backlight_on) {
    // The signed difference keeps the comparison right when the millisecond counter wraps between
    // arming and the deadline.
    if (!bar || !bar->hide_armed || int32_t(now_ms - bar->hide_at_ms) < 0) return 0;
    const int32_t delay = bar->letter_mode ? QN_SCROLLBAR_LETTER_HIDE_MS : QN_SCROLLBAR_HIDE_MS;
    // An unreleased bar holds off hiding only while the backlight is on; scrolling or a swipe does
    // so regardless.
    if (scrolling || swiped || (bar->state != QN_SCROLLBAR_RELEASED && backlight_on)) {
        bar->hide_at_ms = now_ms + delay;
        return 0;
    }
    bar->hide_armed = 0;
    bar->hidden = 1;
    return 1;
}

namespace {

// Looks the bar's letter up and answers where the list jumps: its first row's offset, within the
// list's scroll range.
void look_up_letter(qn_listview_scrollbar* bar, uint32_t now_ms, qn_letter_lookup_fn lookup,
                    int32_t row_height, int32_t max_offset, int32_t* jump, int32_t* offset) {
    int32_t found = 0;
    const int32_t row = lookup(bar->key, bar->letter, &found);
    // Recorded even when no row is found, so a letter without rows is not queried again until the
    // letter changes.
    bar->last_letter = bar->letter;
    bar->lookup_ms = now_ms;
    if (found && jump && offset) {
        *offset = std::clamp(row * row_height, 0, std::max(max_offset, 0));
        *jump = 1;
    }
}

}  // namespace

int32_t qn_listview_scrollbar_letter_step(qn_listview_scrollbar* bar, int32_t dy, uint32_t now_ms,
                                          qn_letter_lookup_fn lookup, int32_t row_height,
                                          int32_t max_offset, int32_t* jump, int32_t* offset) {
    if (jump) *jump = 0;
    if (!bar) return -1;
    bar->state = QN_SCROLLBAR_LETTERS;
    // The position is not clamped: dragged above the top it goes negative, and that distance must
    // be dragged back before the letter changes.
    bar->drag_pos += dy;
    bar->letter = qn_listview_scrollbar_letter(bar->drag_pos);
    bar->step_ms = now_ms;
    if ((bar->letter != bar->last_letter || bar->last_letter == -1) &&
        now_ms - bar->lookup_ms > uint32_t(QN_SCROLLBAR_LOOKUP_MS) && lookup)
        look_up_letter(bar, now_ms, lookup, row_height, max_offset, jump, offset);
    return bar->letter;
}

int32_t qn_listview_scrollbar_letter_settle(qn_listview_scrollbar* bar, uint32_t now_ms,
                                            qn_letter_lookup_fn lookup, int32_t row_height,
                                            int32_t max_offset, int32_t* jump, int32_t* offset) {
    if (jump) *jump = 0;
    // A negative letter means no drag step has run yet. The result 1 reports only the lookup, so
    // callers read *jump before using *offset.
    if (!bar || bar->letter < 0 || bar->letter == bar->last_letter || !lookup) return 0;
    look_up_letter(bar, now_ms, lookup, row_height, max_offset, jump, offset);
    return 1;
}
