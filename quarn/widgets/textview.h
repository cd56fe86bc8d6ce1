// The text view `qn_textview`: one string of 16-bit characters in the view's rectangle, drawn
// with the canvas's font in the view's own size and colour, aligned inside the view. Text that
// does not fit is shortened with "...", or rolls sideways (a marquee on one shared software
// timer), or is wrapped into at most eight lines. Screens set and read its text; the activity
// adjusts its font size for the font-size setting.
#pragma once

#include <cstdint>

#include "quarn/widgets/view_base.h"

// Type and alignment bits (the number view shares the alignment bits).
enum : uint32_t {
    QN_TEXT_STATIC = 0x01,
    QN_TEXT_ROLL = 0x02,
    QN_TEXT_LEFT = 0x04,
    QN_TEXT_RIGHT = 0x08,
    QN_TEXT_CENTER = 0x10,
    QN_TEXT_TOP = 0x20,
    QN_TEXT_BOTTOM = 0x40,
    QN_TEXT_VCENTER = 0x80,
};

enum : int32_t {
    QN_TEXTVIEW_LINE_CHARS = 260,  // a stored line or shortened text: 259 characters and a 0
    QN_TEXTVIEW_MAX_LINES = 8,
    QN_TEXTVIEW_ROLL_SLOTS = 20,
    QN_TEXTVIEW_ROLL_TIMER = 14,
    QN_TEXTVIEW_ROLL_TICK_MS = 100,
};

// One wrapped line.
struct qn_textview_line {
    char16_t text[QN_TEXTVIEW_LINE_CHARS];
    int32_t width;
};

struct qn_textview {
    qn_view base;
    int32_t font_width;
    int32_t font_height;  // also the line pitch base (height + 3) of wrapped text
    uint32_t color;       // 0x00RRGGBB
    int32_t spacing;      // extra advance after every glyph
    int32_t roll_redraw;  // a roll step asks for the view's redraw
    uint32_t focus_color;

    int32_t (*set_text)(qn_textview* view, const char16_t* text);
    void (*set_font_size)(qn_textview* view, int32_t width, int32_t height);
    qn_textview* (*set_font_size_plain)(qn_textview* view, int32_t width, int32_t height);
    qn_textview* (*set_font_color)(qn_textview* view, uint32_t color);
    qn_textview* (*set_focus_color)(qn_textview* view, uint32_t color);
    qn_textview* (*set_type)(qn_textview* view, uint32_t type);
    qn_textview* (*set_roll_mode)(qn_textview* view, int32_t mode);
    qn_textview* (*set_roll_gap)(qn_textview* view, int32_t gap);
    qn_textview* (*set_roll_period)(qn_textview* view, uint32_t period);
    qn_list* (*set_multi_line)(qn_textview* view, int32_t multi_line);
    qn_textview* (*set_ellipsis)(qn_textview* view, int32_t ellipsis);
    qn_textview* (*set_roll_redraw)(qn_textview* view, int32_t redraw);

    uint32_t type;       // QN_TEXT_* bits
    int32_t roll_mode;   // 0 bounce, 1 loop
    int32_t roll_gap;    // pixels between the end of the text and its next copy (loop)
    char16_t* text;      // heap copy owned by the view, 0-terminated; null without text
    int32_t start;       // first character the roll drawing shows
    int32_t length;      // characters
    int32_t text_width;  // as measured by the last draw
    int32_t text_height;
    int32_t roll_offset;  // how far the text has rolled to the left
    int32_t roll_step;    // 0, 3 or -3
    int32_t v_offset;     // subtracted from the text's y in the roll drawing
    uint32_t last_roll;   // tick of the last roll step or of the last set_type
    uint32_t roll_period;
    int32_t drawn_x;  // where the last draw put the text
    int32_t drawn_y;
    int32_t ellipsis_width;  // of "..." in the view's font size
    int32_t ellipsis;        // shorten text that does not fit
    int32_t multi_line;      // wrap when drawn through on_draw_rect
    qn_list* lines;          // qn_textview_line items of the last wrapped draw

    // The current text (0-terminated), or null when the view has none. Valid until the next
    // set_text.
    const char16_t* (*get_text)(qn_textview* view);
};

int32_t qn_textview_register(void);
int32_t qn_textview_unregister(void);

// The shortening of a text that does not fit: the longest prefix fitting in the view width less
// "..." and then "..." in `target` (QN_TEXTVIEW_LINE_CHARS), its width in *out_width. Answers
// the characters to draw; 0 .. 3-character sources are never shortened (answer: the length).
int32_t qn_textview_shorten(qn_textview* view, qn_object* font, int32_t text_width,
                            const char16_t* source, char16_t* target, int32_t* out_width);
// Wraps the text into the view's line list; answers the number of lines.
int32_t qn_textview_break_lines(qn_textview* view, qn_object* font, int32_t text_width,
                                int32_t view_height);
// One run of the shared roll timer (timer 14).
void qn_textview_roll_tick(intptr_t id, void* user_data);
