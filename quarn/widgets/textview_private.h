// Inside the text view: the font helpers every part of it shares, the roll table's hooks and
// the step of the roll timer with the scene made explicit (the timer passes the running
// activity's scene).
#pragma once

#include "quarn/graphics/font.h"
#include "quarn/widgets/textview.h"

namespace qn_text {

inline qn_font* font_of(const qn_canvas* canvas) {
    return canvas ? reinterpret_cast<qn_font*>(canvas->font) : nullptr;
}

inline int32_t measure(qn_font* font, const char16_t* text, int32_t count, int32_t* height) {
    int32_t w = 0, h = 0;
    if (count > 0) font->ops.measure(font, text, count, &w, &h);
    if (height) *height = h;
    return w;
}

inline int32_t length_of(const char16_t* text) {
    int32_t n = 0;
    while (text && text[n]) ++n;
    return n;
}

// Adds the view to the roll table (first free slot, once) or takes it out.
void roll_table_add(qn_textview* view);
void roll_table_remove(qn_textview* view);
// Makes the table and arms timer 14 when they do not exist; ends both when no view rolls.
void roll_table_open(void);
void roll_table_close_if_idle(void);

// The width of "..." in `font` (set to the view's size), which the shortening keeps room for.
int32_t dots_width(const qn_textview* view, qn_font* font);

// The longest prefix of `source` (n characters, width text_width) that fits in room, followed
// by "...", into target (at most 259 characters and a 0). Answers the characters written.
int32_t shorten_prefix(qn_font* font, int32_t room, int32_t text_width, const char16_t* source,
                       int32_t n, char16_t* target, int32_t* out_width);

// The shortening of a whole text; *shortened tells whether target holds a shortened copy
// (else the caller draws the source as it is).
int32_t shorten(qn_textview* view, qn_font* font, int32_t text_width, const char16_t* source,
                char16_t* target, int32_t* out_width, bool* shortened);

}  // namespace qn_text

// The draw callbacks the construct sets (textview_draw.cpp).
void qn_textview_draw(wmt_view* layer, qn_view* view, qn_canvas* canvas);
int32_t qn_textview_draw_at(void* context, qn_view* view, qn_canvas* canvas, const wmt_rect* r);
int32_t qn_textview_draw_rect(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                              const wmt_rect* r);

// One run of the roll timer against the given scene: no view steps while it animates.
void qn_textview_roll_run(wmt_scene* scene);
