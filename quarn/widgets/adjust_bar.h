// The adjust bar `qn_adjust_bar`: a display-only slider for a whole-number setting: a row of
// scale marks, a knob at the current value and up to three labels (text or pictures). Its owner
// sets the value. Marks, knob and labels stand at absolute places of the 360 x 480 screen: y
// offsets added to 232, label pictures at y 248, the bottom picture at y 314.
#pragma once

#include <cstdint>

#include "quarn/widgets/view_base.h"

enum : int32_t {
    QN_ADJUST_TEXT_CHARS = 260,  // 259 characters and a 0
    QN_ADJUST_NAME_SIZE = 16,
};

enum : int32_t {
    QN_ADJUST_LABEL_TEXT = 1,
    QN_ADJUST_LABEL_IMAGE = 2,
};

struct qn_adjust_bar {
    qn_view base;
    // 0, or -1 for a null bar or a value outside minimum .. maximum.
    int32_t (*set_value)(qn_adjust_bar* bar, int32_t value);
    // 0, or -1 when minimum is not below maximum.
    int32_t (*set_range)(qn_adjust_bar* bar, int32_t minimum, int32_t maximum);
    char16_t right_text[QN_ADJUST_TEXT_CHARS];
    char16_t left_text[QN_ADJUST_TEXT_CHARS];
    char16_t middle_text[QN_ADJUST_TEXT_CHARS];
    int32_t maximum;
    int32_t minimum;
    int32_t value;      // always within minimum .. maximum
    int32_t step;       // value units per mark
    int32_t left_mode;  // QN_ADJUST_LABEL_*; other values show nothing
    int32_t middle_mode;
    int32_t right_mode;
    char name[QN_ADJUST_NAME_SIZE];
    int32_t scale_margin;  // x of the first mark relative to the bar's x
    int32_t scale_y;       // mark y = scale y + 232
    int32_t tick_count;    // mark intervals; 0 or less: (maximum - minimum) / step
    int32_t left_x;        // label centres; left x and right x are also the knob's ends
    int32_t right_x;
    int32_t middle_x;
    int32_t label_y;          // label text y = label y + 232
    int32_t knob_y;           // knob y = knob y + 232
    int32_t no_bottom_image;  // the bottom picture is drawn only while this is 0
    qn_bitmap* bottom_image;  // none of the pictures is owned by the bar
    qn_bitmap* background_image;
    qn_bitmap* tick_image;
    qn_bitmap* knob_image;
    qn_bitmap* middle_image;
    qn_bitmap* left_image;
    qn_bitmap* right_image;

    qn_adjust_bar* (*set_tick_image)(qn_adjust_bar* bar, qn_bitmap* image);
    qn_adjust_bar* (*set_knob_image)(qn_adjust_bar* bar, qn_bitmap* image);
    qn_adjust_bar* (*set_background_image)(qn_adjust_bar* bar, qn_bitmap* image);
    void (*set_middle_text)(qn_adjust_bar* bar, const char16_t* text);
    void (*set_left_text)(qn_adjust_bar* bar, const char16_t* text);
    void (*set_right_text)(qn_adjust_bar* bar, const char16_t* text);
    qn_adjust_bar* (*set_right_image)(qn_adjust_bar* bar, qn_bitmap* image);
    qn_adjust_bar* (*set_left_image)(qn_adjust_bar* bar, qn_bitmap* image);
    qn_adjust_bar* (*set_middle_image)(qn_adjust_bar* bar, qn_bitmap* image);
    qn_adjust_bar* (*set_bottom_image)(qn_adjust_bar* bar, qn_bitmap* image);
    qn_adjust_bar* (*set_label_modes)(qn_adjust_bar* bar, int32_t left, int32_t middle,
                                      int32_t right);
    void (*set_name)(qn_adjust_bar* bar, const char* name);
    qn_adjust_bar* (*set_scale_marks)(qn_adjust_bar* bar, int32_t margin, int32_t scale_y);
    qn_adjust_bar* (*set_knob_y)(qn_adjust_bar* bar, int32_t y);
    qn_adjust_bar* (*set_tick_count)(qn_adjust_bar* bar, int32_t count);
    qn_adjust_bar* (*set_label_positions)(qn_adjust_bar* bar, int32_t left_x, int32_t middle_x,
                                          int32_t right_x, int32_t label_y);
};

int32_t qn_adjust_bar_register(void);
int32_t qn_adjust_bar_unregister(void);

// The x of the knob's left edge for the bar's value (knob width kw).
int32_t qn_adjust_bar_knob_x(const qn_adjust_bar* bar, int32_t kw);
