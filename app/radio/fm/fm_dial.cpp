// The dial: ten pixels per 100 kHz around a red needle at the middle of the screen, with a long
// line and a label every MHz, a middle line and label every half MHz and short lines between.
// Dragging it moves the frequency shown (right lowers it); lifting the finger tunes to a whole
// 100-kHz step in the direction the finger travelled.
#include <cstdio>
#include <cstring>

#include "app/radio/fm/fm_private.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/device/device.h"
#include "quarn/graphics/draw.h"
#include "quarn/layout/scroll.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

namespace {

using namespace qn_fm;

constexpr int32_t kSteps = 34;
constexpr int32_t kStepPixels = 10;
constexpr int32_t kFirstStep = 760;  // 76.0 MHz in 100-kHz steps
constexpr int32_t kLastStep = 1080;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr float kAxisRatio = 0.55f;

qn_fm_radio* record_of(qn_view* view) { return static_cast<qn_fm_radio*>(owner_of(view, kRoot)); }

void line(qn_canvas* canvas, int32_t x, int32_t top, int32_t bottom, uint32_t colour) {
    qn_draw_wide_line(canvas, colour, {x, top}, {x, bottom}, 1);
}

void label(qn_fm_radio* s, wmt_view* layer, qn_canvas* canvas, const qn_view* dial, int32_t x, int32_t step) {
    qn_textview* tv = s->label_view;
    if (!tv) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d", step / 10, step % 10 == 0 ? 0 : 5);
    char16_t wide[16] = {};
    for (int32_t i = 0; text[i] && i < 15; ++i) wide[i] = char16_t(text[i]);
    tv->set_text(tv, wide);
    // The label's place in the layout, centred on the step; the canvas origin is the dial's.
    const wmt_rect at = {dial->rect.x + x - s->label_rect.w / 2, s->label_rect.y, s->label_rect.w, s->label_rect.h};
    qn_view_set_rect(&tv->base, &at);
    qn_canvas moved = *canvas;
    moved.origin_x = canvas->origin_x - dial->rect.x + at.x;
    moved.origin_y = canvas->origin_y - dial->rect.y + at.y;
    if (tv->base.on_draw) tv->base.on_draw(layer, &tv->base, &moved);
}

// The dial's lines: white on a dark theme's panel; on a light theme's, whose frequency is set in
// a dark text colour, that colour (white lines would not show there).
uint32_t line_colour(const qn_fm_radio* s) {
    const uint32_t c = s->frequency_view ? s->frequency_view->color : 0xFFFFFFu;
    const uint32_t sum = ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
    return sum < 3 * 0x80 ? 0xFF000000u | c : kWhite;
}

void draw_scale(wmt_view* layer, qn_view* view, qn_canvas* canvas) {
    qn_fm_radio* s = record_of(view);
    if (!s || !canvas) return;
    const uint32_t ink = line_colour(s);
    const int32_t f = s->frequency;
    const int32_t centre = f / 100;
    const int32_t offset = -(f % 100) / 10;
    const int32_t first = centre - 17 < 0 ? 0 : centre - 17;
    const int32_t left = canvas->origin_x, top = canvas->origin_y;
    for (int32_t b = first; b < first + kSteps; ++b) {
        const int32_t x = offset + (b - first) * kStepPixels + kStepPixels;
        if (b < kFirstStep || b > kLastStep || x < kStepPixels) continue;
        if (b % 10 == 0) {
            line(canvas, left + x, top + 10, top + 100, ink);
            label(s, layer, canvas, view, x, b);
        } else if (b % 5 == 0) {
            line(canvas, left + x, top + 16, top + 94, ink);
            label(s, layer, canvas, view, x, b);
        } else {
            line(canvas, left + x, top + 20, top + 90, ink);
        }
    }
    line(canvas, canvas->width / 2, top + 1, top + 110, kRed);
}

void draw(wmt_view* layer, qn_view* view, qn_canvas* canvas) {
    qn_imageview_draw(layer, view, canvas);
    draw_scale(layer, view, canvas);
}

int32_t draw_rect(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect*) {
    // The scale spans the whole dial: it is drawn whole whatever part was asked for.
    draw(layer, view, canvas);
    return 0;
}

int32_t on_down(qn_view* view, wmt_view*, wmt_event* e) {
    qn_fm_radio* s = record_of(view);
    if (s && e) s->down_x = e->x;
    return 1;
}

int32_t on_drag(qn_view* view, wmt_view* layer, wmt_event* e) {
    qn_fm_radio* s = record_of(view);
    if (!s || !e) return 1;
    int32_t dx = e->x, dy = e->y;
    if (qn_activity* a = layer ? qn_activity_of(layer) : nullptr) qn_scroll_axis_pick(a, e, &dx, &dy, kAxisRatio);
    s->frequency = qn_fm_drag(s->frequency, dx);
    show_frequency(s);
    return 1;
}

int32_t on_up(qn_view* view, wmt_view*, wmt_event* e) {
    qn_fm_radio* s = record_of(view);
    if (!s || !e) return 1;
    if (s->frequency % QN_FM_STEP_KHZ != 0) {
        qn_fm_radio_tune(s, qn_fm_release(s->frequency, s->down_x, e->x));
    } else if (s->frequency == system_if_fm_get_freq()) {
        redraw(s, view);
    } else {
        qn_fm_radio_tune(s, s->frequency);
    }
    return 1;
}

int32_t on_scroll_end(qn_view* view, wmt_view*, wmt_event*) {
    if (qn_fm_radio* s = record_of(view)) redraw(s, view);
    return 1;
}

}  // namespace

void qn_fm::bind_dial(qn_fm_radio* s) {
    if (!s || !s->dial) return;
    s->dial->base.on_draw = draw;
    s->dial->base.on_draw_rect = draw_rect;
    qn_view_handler h{};
    std::snprintf(h.name, sizeof h.name, "%s", "radio_iv_scale");
    h.handlers.down = on_down;
    h.handlers.drag = on_drag;
    h.handlers.up = on_up;
    h.handlers.scroll_end = on_scroll_end;
    qn_activity_bind_handlers(s->activity, &h, 1);
}
