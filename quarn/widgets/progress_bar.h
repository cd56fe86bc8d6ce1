// The progress bar `qn_progress_bar`: a value within a range shown as a filled track with an
// optional cursor, horizontal, vertical or as a ring, with a left and a right label. Touches on
// its track or cursor set the value and report it, as a fraction of the range, to two callbacks
// of the owning screen: one while the finger moves, one when it lifts.
//
// Children, in this order: the image views "<bar>_iv_begin", "<bar>_iv_progress" (the track:
// draws track and fill, maps touches on the track) and "<bar>_iv_cursor" (sized to the cursor
// image: draws it and maps touches on it), then the left and the right label text views.
#pragma once

#include <cstdint>

#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

enum : int32_t {
    QN_PROGRESS_HORIZON = 0,
    QN_PROGRESS_VERTICAL = 1,
    QN_PROGRESS_CIRCLE = 2,
};

struct qn_progress_bar;

typedef void (*qn_progress_cb)(qn_progress_bar* bar, float fraction);

struct qn_progress_bar {
    qn_view base;
    qn_imageview* begin_view;
    qn_imageview* progress_view;
    qn_imageview* cursor_view;
    qn_textview* left_label;
    qn_textview* right_label;
    float range;  // value of a full bar; a touch rescales it to the track's length
    float value;
    int32_t style;              // QN_PROGRESS_*
    int32_t dragging;           // from a touch down or move on the bar to the touch up
    int32_t touch_enabled;      // touches change the value only while set
    int32_t move_cb;            // the layout's "move_cb" value, kept for the screens
    qn_bitmap* track_image;     // the empty track (the ring's background in style 2)
    qn_bitmap* progress_image;  // the filled track (the ring in style 2)
    qn_bitmap* cursor_image;
    qn_bitmap* overlay_image;       // drawn whole over the track in style 0
    qn_bitmap* cursor_focus_image;  // kept; not drawn by the bar
    int32_t fill;   // width (style 0) or rows (style 1) of the fill at the last draw
    int32_t inset;  // horizontal centring offset at the last style 0 draw
    uint32_t label_color;
    int32_t label_size;
    wmt_rect left_rect;  // used when its w is not 0, else the default place
    wmt_rect right_rect;

    qn_progress_bar* (*set_bar_style)(qn_progress_bar* bar, int32_t style);
    qn_progress_bar* (*set_range)(qn_progress_bar* bar, float range);
    // A value above the range is ignored.
    qn_progress_bar* (*set_value)(qn_progress_bar* bar, float value);
    float (*get_value)(qn_progress_bar* bar);
    qn_progress_bar* (*set_track_image)(qn_progress_bar* bar, qn_bitmap* image);
    qn_progress_bar* (*set_progress_image)(qn_progress_bar* bar, qn_bitmap* image);
    // Also sizes the cursor view and names the three image views after the bar.
    void (*set_cursor_image)(qn_progress_bar* bar, qn_bitmap* image);
    qn_progress_bar* (*set_cursor_focus_image)(qn_progress_bar* bar, qn_bitmap* image);
    qn_progress_cb on_release;  // set by the owning screen
    qn_progress_cb on_change;
    void (*set_texts)(qn_progress_bar* bar, const char16_t* left, const char16_t* right);
    qn_progress_bar* (*set_overlay_image)(qn_progress_bar* bar, qn_bitmap* image);
    qn_progress_bar* (*set_label_color)(qn_progress_bar* bar, uint32_t color);
};

int32_t qn_progress_bar_register(void);
int32_t qn_progress_bar_unregister(void);

// value / range as the bar draws it: 0 for a range of 0 or less (1 in the vertical style).
float qn_progress_bar_fraction(const qn_progress_bar* bar);
