// The adjust bar class: its operations and the drawing of background, bottom picture, scale
// marks, knob and labels.
#include "quarn/widgets/adjust_bar.h"

#include <algorithm>
#include <cstring>

#include "quarn/graphics/font.h"

namespace {

// Shows a value as a slider picture whose position follows fields written by its owner. The
// constructor fills in defaults and hangs the setters and the draw function on the object. The
// setters store what they are given, and set_value also marks the view changed. A draw reads the
// fields back and paints from back to front: background, bottom picture, scale marks, knob,
// labels. Marks and knob share the helpers for step count and span, so a change to either helper
// moves both.
constexpr const char* kTag = "qn_adjust_bar";
constexpr int32_t kBand = 232;  // screen y the bar's offsets are added to
constexpr int32_t kLabelImageY = 248;
constexpr int32_t kBottomImageY = 314;
constexpr int32_t kLabelFont = 18;
constexpr uint32_t kSideLabel = 0xD3D3D3;
constexpr uint32_t kMiddleLabel = 0xFF4E1E;

int32_t g_live = 0;

// Declared ahead because the class descriptor needs its address, while the body has to follow the
// functions it installs.
int32_t construct(void* object);

// The size covers the whole bar, not just its base view. The base is the first member, which is
// what lets draw cast the view pointer back to a bar.
const qn_class_desc kClass = {
    .name = "qn_adjust_bar",
    .parent = "qn_view",
    .kind = QN_CLASS_VIEW,
    .size = int32_t(sizeof(qn_adjust_bar)),
    .live = &g_live,
    .reserved = 0,
    .construct = construct,
    .destruct = nullptr,  // the pictures belong to their loaders
};

// Refuses instead of clamping: with the range 0..100, 100 is stored, while 101 answers -1 and
// leaves the old value and the changed mark alone.
int32_t set_value(qn_adjust_bar* bar, int32_t value) {
    if (!bar || value < bar->minimum || value > bar->maximum) return -1;
    bar->value = value;
    qn_view_mark_changed(&bar->base);
    return 0;
}

// Equal ends are refused too, so steps_of has a positive difference to divide.
int32_t set_range(qn_adjust_bar* bar, int32_t minimum, int32_t maximum) {
    if (!bar || minimum >= maximum) return -1;
    bar->minimum = minimum;
    bar->maximum = maximum;
    return 0;
}

// The field is a template argument, so each picture gets a plain function of its own that fits a
// function pointer slot. A null image is ignored and therefore cannot remove a picture. Only the
// pointer is stored, so the bitmap must stay loaded while the bar may draw it.
template <qn_bitmap* qn_adjust_bar::*Field>
qn_adjust_bar* set_image(qn_adjust_bar* bar, qn_bitmap* image) {
    if (bar && image) bar->*Field = image;
    return bar;
}

// At most 259 characters and the terminator fit the label fields.
template <char16_t (qn_adjust_bar::*Field)[QN_ADJUST_TEXT_CHARS]>
void set_text(qn_adjust_bar* bar, const char16_t* text) {
    // A null text keeps the old label, while an empty one clears it, because the loop ends at once
    // and the first unit becomes 0.
    if (!bar || !text) return;
    char16_t* out = bar->*Field;
    int32_t n = 0;
    // The limit is tested before the source is read. Of a 300-character text, units 0..258 are
    // copied and the terminator goes to index 259.
    while (n < QN_ADJUST_TEXT_CHARS - 1 && text[n]) {
        out[n] = text[n];
        ++n;
    }
    out[n] = 0;
}

// Giving a label a picture does not switch its mode. After construction all three are text labels,
// so a picture shows only once its mode is set to QN_ADJUST_LABEL_IMAGE here.
qn_adjust_bar* set_label_modes(qn_adjust_bar* bar, int32_t left, int32_t middle, int32_t right) {
    if (!bar) return bar;
    bar->left_mode = left;
    bar->middle_mode = middle;
    bar->right_mode = right;
    return bar;
}

void set_name(qn_adjust_bar* bar, const char* name) {
    if (!bar || !name) return;
    std::strncpy(bar->name, name, QN_ADJUST_NAME_SIZE - 1);
    // strncpy writes no terminator when the name has 15 characters or more, so the last byte is
    // set by hand.
    bar->name[QN_ADJUST_NAME_SIZE - 1] = '\0';
}

// A margin of 0 or less makes span_of answer its caller's fallback instead of a width derived from
// the margin.
qn_adjust_bar* set_scale_marks(qn_adjust_bar* bar, int32_t margin, int32_t scale_y) {
    if (!bar) return bar;
    bar->scale_margin = margin;
    bar->scale_y = scale_y;
    return bar;
}

qn_adjust_bar* set_knob_y(qn_adjust_bar* bar, int32_t y) {
    if (bar) bar->knob_y = y;
    return bar;
}

// Changes the number of marks only. The knob keeps moving by steps_of, so 10 intervals can stand
// under a knob with 100 positions.
qn_adjust_bar* set_tick_count(qn_adjust_bar* bar, int32_t count) {
    if (bar) bar->tick_count = count;
    return bar;
}

// The middle position moves only the middle text, but the outer two also move the ends of the
// knob's travel.
qn_adjust_bar* set_label_positions(qn_adjust_bar* bar, int32_t left_x, int32_t middle_x,
                                   int32_t right_x, int32_t label_y) {
    if (!bar) return bar;
    bar->left_x = left_x;
    bar->middle_x = middle_x;
    bar->right_x = right_x;
    bar->label_y = label_y;
    return bar;
}

// Value units of the whole range over the step; 0 when the step cannot divide it.
int32_t steps_of(const qn_adjust_bar* bar) {
    // Whole steps only: 0..10 with step 3 gives 3. A step of 0 or less gives 0 instead of a
    // division by zero, and callers turn that into a pitch of 0.
    return bar->step > 0 ? (bar->maximum - bar->minimum) / bar->step : 0;
}

// Takes the margin, made relative to the bar's x, off both sides: width 360, x 0 and margin 50
// leave 260 pixels.
int32_t span_of(const qn_adjust_bar* bar, int32_t fallback) {
    return bar->scale_margin > 0 ? bar->base.rect.w - 2 * (bar->scale_margin - bar->base.rect.x)
                                 : fallback;
}

void draw_square(qn_canvas* canvas, int32_t x, int32_t y, uint32_t colour) {
    const wmt_rect r = {x, y, 10, 10};
    qn_draw_fill_rect(canvas, &r, colour);
}

// Draws at the picture's own size. It reads the width and height at once, so callers must rule out
// null first.
void draw_image(qn_canvas* canvas, const qn_bitmap* image, int32_t x, int32_t y) {
    const wmt_rect dst = {x, y, image->width, image->height};
    qn_draw_image_at(canvas, image, &dst);
}

void draw_marks(const qn_adjust_bar* bar, qn_canvas* canvas) {
    const int32_t x = bar->base.rect.x, y = bar->base.rect.y;
    if (!bar->tick_image) {
        // Without a mark picture, six touching black squares form a strip from x 40 to x 100.
        for (int32_t mx = 40; mx <= 90; mx += 10) draw_square(canvas, mx, y + 10, 0x000000);
        return;
    }
    const int32_t n = bar->tick_count > 0 ? bar->tick_count : steps_of(bar);
    const int32_t span = span_of(bar, bar->base.rect.w - (2 * bar->scale_margin - 80));
    // The pitch stays fractional so that rounding does not add up. A span of 260 over 8 intervals
    // gives 32.5: mark 1 lands at 32 and mark 8 at 260, where a whole pitch of 32 would end at
    // 256.
    const float pitch = n > 0 ? float(span) / float(n) : 0.0f;
    // The end is included because n intervals need n + 1 marks. With n = 0 a single mark is still
    // drawn at the margin.
    for (int32_t i = 0; i <= n; ++i) {
        draw_image(canvas, bar->tick_image, x + bar->scale_margin + int32_t(float(i) * pitch),
                   bar->scale_y + kBand);
    }
}

void draw_knob(const qn_adjust_bar* bar, qn_canvas* canvas) {
    if (!bar->knob_image) {
        // This substitute square has a fixed x and does not follow the value.
        draw_square(canvas, 40, bar->base.rect.y + 10, 0xFFFFFF);
        return;
    }
    draw_image(canvas, bar->knob_image, qn_adjust_bar_knob_x(bar, bar->knob_image->width),
               bar->knob_y + kBand);
}

void draw_text_label(const qn_adjust_bar* bar, qn_font* font, const char16_t* text, uint32_t colour,
                     int32_t centre_x) {
    int32_t n = 0;
    while (text[n]) ++n;
    // An empty label leaves before the font is touched.
    if (n == 0) return;
    int32_t w = 0, h = 0;
    font->ops.set_color(font, colour);
    font->ops.measure(font, text, n, &w, &h);
    // Only x is centred: a text 61 wide around 200 starts at 170. The default label y of 22
    // becomes 254.
    font->ops.draw(font, centre_x - w / 2, bar->label_y + kBand, text, n, nullptr, nullptr);
}

void draw_labels(const qn_adjust_bar* bar, qn_canvas* canvas) {
    auto* font = reinterpret_cast<qn_font*>(canvas->font);
    // Only text needs the font, so label pictures are drawn even on a canvas without one.
    if (font) {
        // The size has to be set before the labels are drawn, because each is measured for
        // centring with the size then in force.
        font->ops.set_size(font, kLabelFont, kLabelFont);
        font->ops.set_clip(font, canvas->origin_x, canvas->origin_y, bar->base.rect.w,
                           bar->base.rect.h);
        if (bar->left_mode == QN_ADJUST_LABEL_TEXT) {
            draw_text_label(bar, font, bar->left_text, kSideLabel, bar->left_x);
        }
        if (bar->middle_mode == QN_ADJUST_LABEL_TEXT) {
            draw_text_label(bar, font, bar->middle_text, kMiddleLabel, bar->middle_x);
        }
        if (bar->right_mode == QN_ADJUST_LABEL_TEXT) {
            draw_text_label(bar, font, bar->right_text, kSideLabel, bar->right_x);
        }
    }
    // Pictures stand at fixed places, whatever the label positions.
    struct picture_row {
        int32_t mode;
        const qn_bitmap* image;
        int32_t centre_x;
    };
    // The middle picture comes last and so covers the side pictures where they overlap.
    const picture_row pictures[] = {{bar->left_mode, bar->left_image, 50},
                                    {bar->right_mode, bar->right_image, 350},
                                    {bar->middle_mode, bar->middle_image, 200}};
    for (const picture_row& p : pictures) {
        if (p.mode == QN_ADJUST_LABEL_IMAGE && p.image) {
            draw_image(canvas, p.image, p.centre_x - p.image->width / 2, kLabelImageY);
        }
    }
}

void draw(wmt_view*, qn_view* view, qn_canvas* canvas) {
    if (!view || !canvas) return;
    auto* bar = reinterpret_cast<qn_adjust_bar*>(view);
    if (bar->background_image) {
        qn_draw_image_origin(canvas, bar->background_image);
    } else {
        const wmt_rect all = {0, 0, view->rect.w, view->rect.h};
        qn_draw_fill_rect(canvas, &all, 0x000000);
    }
    // The constructor sets no_bottom_image to 1 and none of the setters clears it, so the owner
    // must write 0 to the field as well as supply the picture.
    if (bar->no_bottom_image == 0 && bar->bottom_image) {
        draw_image(canvas, bar->bottom_image, 0, kBottomImageY);
    }
    draw_marks(bar, canvas);
    draw_knob(bar, canvas);
    draw_labels(bar, canvas);
}

// Picture pointers and label texts are not set here, yet drawing tests them for null and for a
// leading 0, so the object must arrive zeroed.
int32_t construct(void* object) {
    auto* bar = static_cast<qn_adjust_bar*>(object);
    bar->base.on_draw = draw;
    bar->set_value = set_value;
    bar->set_range = set_range;
    bar->maximum = 100;
    bar->minimum = 0;
    bar->value = 0;
    bar->step = 1;
    bar->left_mode = bar->middle_mode = bar->right_mode = QN_ADJUST_LABEL_TEXT;
    // The margin equals left_x, so on a bar at x 0 the first mark starts where the knob is centred
    // at the minimum. Both y defaults of 47 put marks and knob at 279.
    bar->scale_margin = 50;
    bar->scale_y = 47;
    bar->tick_count = 0;
    bar->left_x = 50;
    bar->right_x = 350;
    bar->middle_x = 200;
    bar->label_y = 22;
    bar->knob_y = 47;
    bar->no_bottom_image = 1;
    bar->set_tick_image = set_image<&qn_adjust_bar::tick_image>;
    bar->set_knob_image = set_image<&qn_adjust_bar::knob_image>;
    bar->set_background_image = set_image<&qn_adjust_bar::background_image>;
    bar->set_middle_text = set_text<&qn_adjust_bar::middle_text>;
    bar->set_left_text = set_text<&qn_adjust_bar::left_text>;
    bar->set_right_text = set_text<&qn_adjust_bar::right_text>;
    bar->set_right_image = set_image<&qn_adjust_bar::right_image>;
    bar->set_left_image = set_image<&qn_adjust_bar::left_image>;
    bar->set_middle_image = set_image<&qn_adjust_bar::middle_image>;
    bar->set_bottom_image = set_image<&qn_adjust_bar::bottom_image>;
    bar->set_label_modes = set_label_modes;
    bar->set_name = set_name;
    bar->set_scale_marks = set_scale_marks;
    bar->set_knob_y = set_knob_y;
    bar->set_tick_count = set_tick_count;
    bar->set_label_positions = set_label_positions;
    return 0;
}

}  // namespace

int32_t qn_adjust_bar_register(void) {
    qn_class_register(&kClass);
    return 0;
}

int32_t qn_adjust_bar_unregister(void) { return qn_class_module_unregister(&kClass, kTag); }

// The ends are answered directly, so the knob reaches left_x and right_x exactly whatever the
// steps round to. In between, values round down to a whole step. With range 0..100, step 10, span
// 260 and left_x 50, value 37 is 3 units of 26 pixels, which centres the knob at 128; a knob 20
// wide starts at 118.
int32_t qn_adjust_bar_knob_x(const qn_adjust_bar* bar, int32_t kw) {
    if (bar->value <= bar->minimum) return bar->left_x - kw / 2;
    if (bar->value >= bar->maximum) return bar->right_x - kw / 2;
    const int32_t n = steps_of(bar);
    const float pitch = n > 0 ? float(span_of(bar, bar->right_x - bar->left_x)) / float(n) : 0.0f;
    const int32_t units = bar->step > 0 ? (bar->value - bar->minimum) / bar->step : 0;
    return bar->left_x + int32_t(float(units) * pitch) - kw / 2;
}
