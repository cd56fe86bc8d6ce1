// The progress bar class: construction of its five children, its operations, the labels and
// the naming of its image views. Bitmaps belong to their loader (the layout); the children
// belong to the bar and end with it.
#include <cstdio>

#include "quarn/widgets/progress_bar_private.h"
#include "quarn/widgets/viewgroup.h"
#include "quarn/widgets/widgets_private.h"

using namespace qn_progress;

namespace {

// Builds a bar out of child views and holds the state they draw from. Construction installs the
// operations, sets defaults and creates three image views and two labels, whose user data points
// back to the bar. The setters store values and pictures in the bar, and the track and cursor
// handlers read them at the next draw. The bar needs its size and name before it is given track
// and cursor images or texts, because the children take rectangles and names from it at that
// moment.
constexpr const char* kTag = "qn_progress_bar";
constexpr int32_t kLabelWidth = 60;

int32_t g_live = 0;

int32_t construct(void* object);
int32_t destruct(void* object);

const qn_class_desc kClass = {
    .name = "qn_progress_bar",
    .parent = "qn_view",
    .kind = QN_CLASS_VIEW,
    .size = int32_t(sizeof(qn_progress_bar)),
    .live = &g_live,
    .reserved = 0,
    .construct = construct,
    .destruct = destruct,
};

qn_progress_bar* set_bar_style(qn_progress_bar* bar, int32_t style) {
    bar->style = style;
    return bar;
}

// The stored value is not adjusted to the new range, and no redraw is asked for.
qn_progress_bar* set_range(qn_progress_bar* bar, float range) {
    if (bar) bar->range = range;
    return bar;
}

qn_progress_bar* set_value(qn_progress_bar* bar, float value) {
    // The limit is the range at the time of the call, so a larger range must be set first: with
    // the default of 100, a value of 150 leaves the bar as it was, while 100 itself is accepted.
    if (bar && !(value > bar->range)) {
        bar->value = value;
        qn_view_mark_changed(&bar->base);
    }
    return bar;
}

float get_value(qn_progress_bar* bar) { return bar ? bar->value : 0.0f; }

qn_progress_bar* set_track_image(qn_progress_bar* bar, qn_bitmap* image) {
    // A null image changes nothing, so a picture once set can be replaced but not taken away. The
    // other image setters keep the same rule.
    if (!bar || !image) return bar;
    bar->track_image = image;
    if (qn_imageview* track = bar->progress_view) {
        // The track child covers the bar's full width and height and keeps only its own x. It also
        // takes over the bar's touch rectangle, so later changes to the bar's size need this call
        // again.
        qn_view_set_rect_xywh(&track->base, track->base.rect.x, 0, bar->base.rect.w,
                              bar->base.rect.h);
        qn_view_set_touch_rect(&track->base, &bar->base.touch_rect);
    }
    return bar;
}

qn_progress_bar* set_progress_image(qn_progress_bar* bar, qn_bitmap* image) {
    if (bar && image) bar->progress_image = image;
    return bar;
}

// "<bar>_<part>"; a bar name too long for the 64-byte field is cut, never overrun.
void name_child(qn_imageview* child, const char* bar_name, const char* part) {
    if (!child) return;
    // snprintf cuts a long name and still ends it with 0; only its error result, a negative
    // number, leaves the content unusable, and the name is then made empty.
    if (std::snprintf(child->base.name, sizeof child->base.name, "%s_%s", bar_name, part) < 0)
        child->base.name[0] = 0;
    qn_view_set_type(&child->base, "qn_view");
}

void set_cursor_image(qn_progress_bar* bar, qn_bitmap* image) {
    if (!bar || !image) return;
    bar->cursor_image = image;
    if (bar->cursor_view) {
        qn_view* c = &bar->cursor_view->base;
        // Only the size changes here. The position follows from the value and is set by the cursor
        // drawing.
        qn_view_set_rect_xywh(c, c->rect.x, c->rect.y, image->width, image->height);
    }
    // The names are built from the bar's name as it stands now; renaming the bar later does not
    // rename the children.
    name_child(bar->begin_view, bar->base.name, "iv_begin");
    name_child(bar->progress_view, bar->base.name, "iv_progress");
    name_child(bar->cursor_view, bar->base.name, "iv_cursor");
}

qn_progress_bar* set_cursor_focus_image(qn_progress_bar* bar, qn_bitmap* image) {
    if (bar && image) bar->cursor_focus_image = image;
    return bar;
}

qn_progress_bar* set_overlay_image(qn_progress_bar* bar, qn_bitmap* image) {
    if (bar && image) bar->overlay_image = image;
    return bar;
}

qn_progress_bar* set_label_color(qn_progress_bar* bar, uint32_t color) {
    if (bar) bar->label_color = color;
    return bar;
}

// Passes the bar's current label size and colour on to the label, so a colour set with
// set_label_color shows only after the next set_texts.
void set_label(qn_progress_bar* bar, qn_textview* label, uint32_t type, const char16_t* text,
               const wmt_rect& chosen, const wmt_rect& fallback) {
    if (!label) return;
    label->set_font_size(label, bar->label_size, bar->label_size);
    label->set_font_color(label, bar->label_color);
    label->set_type(label, type);
    label->set_text(label, text);
    // A width of 0 marks the chosen rectangle as not given.
    qn_view_set_rect(&label->base, chosen.w != 0 ? &chosen : &fallback);
}

void set_texts(qn_progress_bar* bar, const char16_t* left, const char16_t* right) {
    if (!bar) return;
    // By default both labels sit on the bar's bottom edge. A bar of 200 x 30 with label size 12
    // gives {1, 18, 60, 12} on the left and {140, 18, 60, 12} on the right.
    const int32_t w = bar->base.rect.w, h = bar->base.rect.h, size = bar->label_size;
    set_label(bar, bar->left_label, QN_TEXT_STATIC | QN_TEXT_LEFT, left, bar->left_rect,
              {1, h - size, kLabelWidth, size});
    set_label(bar, bar->right_label, QN_TEXT_STATIC | QN_TEXT_RIGHT, right, bar->right_rect,
              {w - kLabelWidth, h - size, kLabelWidth, size});
}

constexpr auto draw = qn_widgets::draw_background_slot;
constexpr auto draw_rect = qn_widgets::draw_background_rect_slot;

// A child made through the registry, owned by the bar and told so through its user data.
template <typename T>
T* make_child(qn_progress_bar* bar, const char* class_name, const char* step) {
    auto* child = static_cast<T*>(qn_class_create_object(QN_CLASS_VIEW, class_name));
    if (!child) {
        qn_log_error(kTag, "%s fail\n", step);
        return nullptr;
    }
    // The drawing handlers receive only the child view and must find the bar from it, so the link
    // is set before the child joins the bar.
    qn_view_set_user_data(&child->base, bar);
    view_add_view(&bar->base, &child->base);
    return child;
}

void make_image_views(qn_progress_bar* bar) {
    // The order of the slots is the order in which the children are added. The track has to come
    // before the cursor, whose horizontal drawing uses the fill the track has just computed.
    qn_imageview** slots[] = {&bar->begin_view, &bar->progress_view, &bar->cursor_view};
    for (qn_imageview** slot : slots) {
        *slot = make_child<qn_imageview>(bar, "qn_imageview", "imageview_init");
        // Stops at the first failure; past the loop all three views exist, so the handlers below
        // can be set without null tests.
        if (!*slot) return;
    }
    qn_view* cursor = &bar->cursor_view->base;
    cursor->on_draw = cursor_draw;
    cursor->on_draw_rect = cursor_draw_rect;
    cursor->on_touch = cursor_touch;
    qn_view* track = &bar->progress_view->base;
    track->on_draw = track_draw;
    track->on_draw_rect = track_draw_rect;
    track->on_touch = track_touch;
}

void make_labels(qn_progress_bar* bar) {
    bar->left_label = make_child<qn_textview>(bar, "qn_textview", "textview_init");
    // The right label is tried only if the left one was made.
    if (bar->left_label) {
        bar->right_label = make_child<qn_textview>(bar, "qn_textview", "textview_init");
    }
}

int32_t construct(void* object) {
    auto* bar = static_cast<qn_progress_bar*>(object);
    bar->base.on_draw = draw;
    bar->base.on_draw_rect = draw_rect;
    bar->base.on_touch = qn_view_touch_ignore;
    bar->set_bar_style = set_bar_style;
    bar->set_range = set_range;
    bar->set_value = set_value;
    bar->get_value = get_value;
    bar->set_track_image = set_track_image;
    bar->set_progress_image = set_progress_image;
    bar->set_cursor_image = set_cursor_image;
    bar->set_cursor_focus_image = set_cursor_focus_image;
    bar->set_texts = set_texts;
    bar->set_overlay_image = set_overlay_image;
    bar->set_label_color = set_label_color;
    bar->range = 100.0f;
    bar->value = 0.0f;
    bar->style = QN_PROGRESS_HORIZON;
    bar->touch_enabled = 1;
    bar->label_color = 0xFFFFFF;
    bar->label_size = 12;
    // The list is in place before the two steps below add children to the bar.
    bar->base.children = qn_list_create(10, int32_t(sizeof(qn_view*)), 10);
    make_image_views(bar);
    make_labels(bar);
    // Reports success even if a child could not be made, which is why the setters test the child
    // pointers before using them.
    return 0;
}

int32_t destruct(void* object) {
    auto* bar = static_cast<qn_progress_bar*>(object);
    // The children go first and the list that refers to them last. The bitmaps are left alone,
    // since the bar does not own them.
    qn_class_destroy_object(bar->begin_view);
    qn_class_destroy_object(bar->progress_view);
    qn_class_destroy_object(bar->cursor_view);
    qn_class_destroy_object(bar->left_label);
    qn_class_destroy_object(bar->right_label);
    bar->begin_view = bar->progress_view = bar->cursor_view = nullptr;
    bar->left_label = bar->right_label = nullptr;
    qn_list_destroy(bar->base.children);
    bar->base.children = nullptr;
    return 0;
}

}  // namespace

int32_t qn_progress_bar_register(void) {
    qn_class_register(&kClass);
    return 0;
}

int32_t qn_progress_bar_unregister(void) { return qn_class_module_unregister(&kClass, kTag); }

float qn_progress_bar_fraction(const qn_progress_bar* bar) {
    if (!bar) return 0.0f;
    // Avoids dividing by 0. In the vertical style the fraction is the part left out above the
    // fill, so 1 there means an empty bar, just as 0 does in the other styles.
    if (bar->range <= 0.0f) return bar->style == QN_PROGRESS_VERTICAL ? 1.0f : 0.0f;
    // Not limited to 0 .. 1: a value of 80 whose range is later lowered to 40 gives 2.
    return bar->value / bar->range;
}
