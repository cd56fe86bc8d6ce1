// The tuning screen: ten sliders, each drawn on its progress bar's bar as 40 segment places
// around the centre, the places up to the value filled as one bar with the knob where it ends,
// and each value text ":<offset>". A knob or bar follows a sideways drag as the control matrix
// allows and the values are applied when the drag ends; a double tap on a bar centres its
// slider. The page scrolls vertically with elastic ends and closes when swiped away sideways;
// closing saves the settings.
//
//   down ── remember the knob's place ── drag (sideways) ── value := range × place ÷ travel
//        └─ up after a drag: apply ─── two taps < 200 ms on a bar: centre and apply
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/tuning/tune_private.h"
#include "quarn/graphics/draw_image.h"
#include "quarn/graphics/gesture.h"
#include "quarn/graphics/scene.h"
#include "quarn/host/host.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/scroll.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/textview.h"

const qn_tune::slider_names qn_tune::kSliders[QN_TUNE_SLIDERS] = {
    {"tune_pb_temperature", "tune_tv_temperature_val"},
    {"tune_pb_bass_low", "tune_tv_bass_low_val"},
    {"tune_pb_bass_elastic", "tune_tv_bass_elastic_val"},
    {"tune_pb_thickness", "tune_tv_thickness_val"},
    {"tune_pb_voice", "tune_tv_voice_val"},
    {"tune_pb_woman_voice", "tune_tv_woman_voice_val"},
    {"tune_pb_tooth_bass", "tune_tv_tooth_bass_val"},
    {"tune_pb_tooth_treble", "tune_tv_tooth_treble_val"},
    {"tune_pb_instrument", "tune_tv_instrument_val"},
    {"tune_pb_air", "tune_tv_air_val"},
};

namespace {

constexpr float kAxisRatio = 0.55f;
constexpr int32_t kSpringMs = 180;
constexpr int32_t kGlideSlowdown = 3;  // a fling glides on at a third of its speed
constexpr int32_t kSegmentGap = 2;

int32_t range() { return int32_t(sys_data_get(SYS_DATA_VSEF_RANGE)); }
int32_t preset() { return int32_t(sys_data_get(SYS_DATA_VSEF_PRESET)); }
int32_t is_on() { return sys_data_get(SYS_DATA_VSEF) == 1 ? 1 : 0; }

qn_tune_instance* instance_of(qn_activity* a) {
    qn_view* root = a && a->layout ? qn_layout_find_view(a->layout, qn_tune::kRoot, QN_LAYOUT_KIND_VIEWGROUP)
                                   : nullptr;
    return root ? static_cast<qn_tune_instance*>(root->user_data) : nullptr;
}

int32_t width(const qn_bitmap* b) { return b ? b->width : 0; }

int32_t travel(const qn_progress_bar* bar) { return std::max(0, width(bar->track_image) - width(bar->cursor_image)); }

// Where the bar's picture starts inside the slider (centred).
int32_t bar_left(const qn_progress_bar* bar) { return (bar->base.rect.w - width(bar->track_image)) / 2; }

// The knob's place along the travel for the slider's value.
int32_t knob_place(const qn_progress_bar* bar, int32_t value) {
    const int32_t r = range();
    return r > 0 ? int32_t(int64_t(travel(bar)) * value / r) : 0;
}

void show_value(qn_tune_instance* t, int32_t i) {
    qn_textview* tv = t->values[i];
    const int32_t* values = qn_tune_values();
    if (!tv || !values) return;
    char16_t text[96];
    qn_tune_value_text(tv->get_text(tv), values[i], range(), text, 96);
    tv->set_text(tv, text);
}

void invalidate(qn_tune_instance* t, qn_view* v) {
    if (t->view && v) qn_view_invalidate(t->view, v);
}

// The filled part from x `from` to `to`: the segment picture laid edge to edge, the last piece
// cut to the room left, so the part reads as one bar rather than a row of dashes.
void fill_span(qn_canvas* canvas, const qn_bitmap* piece, int32_t from, int32_t to, int32_t top,
               int32_t h) {
    if (!piece || piece->width <= 0) return;
    for (int32_t x = from; x < to; x += piece->width) {
        const int32_t w = std::min(piece->width, to - x);
        const wmt_rect dst = {x, top + (h - piece->height) / 2, w, piece->height};
        const wmt_rect src = {0, 0, w, piece->height};
        qn_draw_image_rect(canvas, piece, &dst, &src);
    }
}

// Bar, the filled part from the centre to the value, and the knob where it ends.
void draw_bar(wmt_view*, qn_view* view, qn_canvas* canvas) {
    auto* s = static_cast<qn_tune_slider*>(view->user_data);
    qn_progress_bar* bar = s ? s->bar : nullptr;
    const int32_t* values = qn_tune_values();
    if (!bar || !canvas || !values) return;
    // The track view spans the whole slider; the canvas origin is its top-left corner.
    const int32_t left = canvas->origin_x + bar_left(bar);
    const int32_t top = canvas->origin_y;
    const int32_t h = view->rect.h;
    if (const qn_bitmap* b = bar->track_image) {
        const wmt_rect dst = {left, top + (h - b->height) / 2, b->width, b->height};
        const wmt_rect src = {0, 0, b->width, b->height};
        qn_draw_image_rect(canvas, b, &dst, &src);
    }
    const int32_t value = values[s->index];
    const int32_t n = qn_tune_segments(value, range());
    const int32_t centre = left + width(bar->track_image) / 2;
    int32_t end = centre;
    if (preset() != 1) {
        const qn_bitmap* right = bar->progress_image;
        const qn_bitmap* leftward = bar->overlay_image;
        const int32_t half = QN_TUNE_SEGMENTS / 2;
        // The places the value covers end where its last segment would: the knob's place.
        if (n > half && right) {
            end = centre + (n - half) * (right->width + kSegmentGap) - kSegmentGap;
            fill_span(canvas, right, centre, end, top, h);
        } else if (n < half && leftward) {
            end = centre - (half - n) * (leftward->width + kSegmentGap);
            fill_span(canvas, leftward, end, centre, top, h);
        }
    }
    if (const qn_bitmap* k = bar->cursor_image) {
        const int32_t x = std::clamp(end - k->width / 2, left, left + travel(bar));
        const wmt_rect dst = {x, top + (h - k->height) / 2, k->width, k->height};
        const wmt_rect src = {0, 0, k->width, k->height};
        qn_draw_image_rect(canvas, k, &dst, &src);
    }
}

void draw_nothing(wmt_view*, qn_view*, qn_canvas*) {}

// Moves the slider to a place along its travel; a changed value is stored and shown.
void move_to(qn_tune_instance* t, qn_tune_slider* s, int32_t place) {
    int32_t* values = qn_tune_values();
    if (!values) return;
    const int32_t value = qn_tune_slider_value(place, travel(s->bar), range());
    if (value != values[s->index]) {
        values[s->index] = value;
        show_value(t, s->index);
        invalidate(t, &t->values[s->index]->base);
    }
    s->dragged = 1;
    invalidate(t, &s->bar->base);
}

int32_t on_slider(wmt_view* layer, qn_view* view, wmt_event* event, int32_t drag_action) {
    auto* s = static_cast<qn_tune_slider*>(view->user_data);
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    qn_tune_instance* t = instance_of(a);
    if (!s || !t || !event) return 0;
    switch (event->type) {
    case WMT_EV_ACTION_DOWN:
        s->down_x = knob_place(s->bar, qn_tune_values() ? qn_tune_values()[s->index] : 0);
        s->drag_dx = 0;
        return 1;
    case WMT_EV_GESTURE_DRAG: {
        int32_t dx = event->x, dy = event->y;
        qn_scroll_axis_lock(a, event, &dx, &dy, kAxisRatio);
        if (a->drag_axis != 1) return 0;  // the page is being scrolled
        const char* answer = qn_tune_action_answer(drag_action, is_on(), preset());
        if (!answer) return 1;
        if (*answer) {
            qn_tune::notice(a, answer);
            return 1;
        }
        s->drag_dx += dx;
        move_to(t, s, s->down_x + s->drag_dx);
        return 1;
    }
    case WMT_EV_ACTION_UP:
    case WMT_EV_SCROLL_END:
        if (s->dragged) {
            s->dragged = 0;
            qn_tune_apply();
        }
        return 1;
    case WMT_EV_GESTURE_CLICK:
        if (drag_action == QN_TUNE_BAR_DRAG && is_on() && preset() != 1 &&
            qn_tune_tap_centres(&s->tap, qn_get_tick_count())) {
            move_to(t, s, travel(s->bar) / 2);
            qn_tune_values()[s->index] = range() / 2;
            show_value(t, s->index);
            s->dragged = 0;
            qn_tune_apply();
        }
        return 1;
    default:
        return 0;
    }
}

int32_t on_knob(wmt_view* layer, qn_view* view, wmt_event* event) {
    return on_slider(layer, view, event, QN_TUNE_KNOB_DRAG);
}
int32_t on_bar(wmt_view* layer, qn_view* view, wmt_event* event) {
    return on_slider(layer, view, event, QN_TUNE_BAR_DRAG);
}

void bind_sliders(qn_tune_instance* t) {
    qn_layout* layout = t->activity->layout;
    for (int32_t i = 0; i < QN_TUNE_SLIDERS; ++i) {
        qn_tune_slider& s = t->sliders[i];
        s.index = i;
        s.bar = reinterpret_cast<qn_progress_bar*>(
            qn_layout_find_view(layout, qn_tune::kSliders[i].bar, QN_LAYOUT_KIND_PROGRESS_BAR));
        t->values[i] = reinterpret_cast<qn_textview*>(
            qn_layout_find_view(layout, qn_tune::kSliders[i].value, QN_LAYOUT_KIND_TEXTVIEW));
        show_value(t, i);
        if (!s.bar) continue;
        s.bar->touch_enabled = 0;
        if (qn_imageview* track = s.bar->progress_view) {
            qn_view_set_user_data(&track->base, &s);
            qn_view_set_on_draw(&track->base, draw_bar);
            qn_view_set_on_draw_rect(&track->base, nullptr);
            qn_view_set_on_touch(&track->base, on_bar);
        }
        if (qn_imageview* knob = s.bar->cursor_view) {
            qn_view_set_user_data(&knob->base, &s);
            qn_view_set_on_draw(&knob->base, draw_nothing);
            qn_view_set_on_draw_rect(&knob->base, nullptr);
            qn_view_set_on_touch(&knob->base, on_knob);
        }
        if (s.bar->begin_view) qn_view_set_on_draw(&s.bar->begin_view->base, draw_nothing);
    }
}

// ---- The page's own gestures ----------------------------------------------------------------

int32_t on_drag(qn_view* group, wmt_view* layer, wmt_event* event) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    int32_t dy = 0;
    const int32_t before = layer ? layer->x : 0;
    if (qn_scroll_page_drag(a, layer, event, &dy)) {
        // The title bar goes along with the page.
        const wmt_rect move = {layer->x - before, 0, 0, 0};
        if (qn_tune_instance* t = instance_of(a); t && t->title && t->title->view)
            wmt_view_set_geometry(t->title->view, &move, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X);
        return 1;
    }
    // The steps of the page's own spring-back or glide move it at full pace.
    if (layer) qn_scroll_drag_y_elastic(layer, group, dy, qn_scroll_page_animating(a, layer));
    return 1;
}

int32_t on_fling(qn_view* group, wmt_view* layer, wmt_event* event) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a || !event) return 1;
    if (a->drag_axis == 1 || layer->x != 0)
        qn_scroll_page_fling(a, layer, event);
    else
        qn_scroll_page_fling_y(a, layer, group, event, kSpringMs, kGlideSlowdown);
    return 1;
}

int32_t on_scroll_end(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!qn_scroll_page_release(a, layer, event)) return 1;
    qn_activity_schedule_close(a, qn_tune::kTitleRoot);
    qn_activity_schedule_close(a, qn_tune::kRoot);
    return 1;
}

int32_t handled(qn_view*, wmt_view*, wmt_event*) { return 1; }

void destroy_live(void* instance) { qn_tune_destroy(instance); }

}  // namespace

void qn_tune::notice(qn_activity* a, const char* name) { qn_touch_dialog_show(name, a, QN_TUNE_NOTICE_MS, nullptr); }

void qn_tune::refresh(qn_activity* a) {
    qn_tune_instance* t = instance_of(a);
    if (!t) return;
    for (int32_t i = 0; i < QN_TUNE_SLIDERS; ++i) {
        show_value(t, i);
        if (t->values[i]) invalidate(t, &t->values[i]->base);
        if (t->sliders[i].bar) invalidate(t, &t->sliders[i].bar->base);
    }
}

qn_tune_instance* qn_tune_create(qn_activity* a, const char* name) {
    static const char* kFile = "orlo_tune.view";
    if (!a || !a->layout || !name || std::strncmp(kFile, name, std::strlen(name)) != 0) return nullptr;
    auto* t = new (std::nothrow) qn_tune_instance{};
    if (!t) return nullptr;
    t->activity = a;
    if (sys_data_layout_path(t->layout_path, kFile) <= 0) {
        delete t;
        return nullptr;
    }
    qn_layout_add_file(a->layout, t->layout_path, nullptr);
    qn_view* root = qn_layout_find_view(a->layout, qn_tune::kRoot, QN_LAYOUT_KIND_VIEWGROUP);
    t->view = root ? qn_activity_create_view(a, destroy_live, t) : nullptr;
    if (!t->view) {
        if (root) qn_layout_remove_viewgroup(a->layout, qn_tune::kRoot);
        delete t;
        return nullptr;
    }
    root->user_data = t;
    bind_sliders(t);
    qn_activity_attach_view(a, t->view);
    qn_canvas_create(&a->canvases, t->view, 0, nullptr);
    t->title = qn_tune_title_create(a, "orlo_tune_title");
    static qn_view_handler handler{};
    std::snprintf(handler.name, sizeof handler.name, "%s", qn_tune::kRoot);
    handler.handlers.drag = on_drag;
    handler.handlers.fling = on_fling;
    handler.handlers.scroll_end = on_scroll_end;
    handler.handlers.up = handled;
    qn_activity_bind_handlers(a, &handler, 1);
    qn_view_invalidate(t->view, qn_view_mark_dirty_tree(root));
    return t;
}

int32_t qn_tune_destroy(void* instance) {
    auto* t = static_cast<qn_tune_instance*>(instance);
    if (!t) return -1;
    sys_data_save();
    char name[QN_VIEW_NAME_SIZE] = "";
    if (t->view && t->view->name) std::snprintf(name, sizeof name, "%s", t->view->name);
    qn_activity_take_down_layer(t->activity, name);
    delete t;
    return 0;
}
