// The colour dialog: a hue and saturation editor for the theme tint with five preset swatches
// and a live preview (the icon recoloured, the swatches filled, the two slider tracks painted
// as colour ramps). Nothing is stored while the user edits: a tap on the background stores the
// three values and restarts the main activity, which reloads every theme picture tinted, but
// only when something changed.
#include <cstring>
#include <iterator>
#include <new>

#include "app/settings_dialogs/frame.h"
#include "quarn/graphics/image_ops.h"
#include "quarn/sysdata/sysdata.h"

namespace {

using namespace qn_set_dialog;

// Edits a working copy of hue, saturation and the on switch, held in one state object that the
// creation step fills from the stored settings. Sliders and swatches change that copy, then update
// the numbers and repaint the preview from it. The switch decides whether sliders and swatches
// respond. Only the background handler compares the copy with the stored values and writes it
// back, leaving a restart flag for the close callback, which frees the state before it acts on the
// flag.
constexpr const char* kName = "settings_color";
constexpr const char* kHueBar = "settings_color_pb";
constexpr const char* kSaturationBar = "settings_color_brightness_pb";
constexpr const char* kHueText = "settings_color_tv_attr";
constexpr const char* kSaturationText = "settings_color_brightness_tv_attr";
constexpr const char* kSwitch = "settings_color_iv_type";
constexpr const char* kSwitchText = "settings_color_tv_type";
// Upper ends of the two scales, both inclusive: they set the slider ranges and turn a slider's
// fraction back into a value.
constexpr int32_t kHueMax = 239, kSaturationMax = 240;
constexpr int32_t kSwatchLightness = 102, kTrackLightness = 128;

struct swatch {
    const char* name;
    int32_t hue;
    int32_t saturation;
};

// The order matters: color_state::swatches[k] holds the view of entry k, and draw_preview pairs
// the two by index.
constexpr swatch kSwatches[] = {
    {"settings_color_iv_color_0", 127, 98},  {"settings_color_iv_color_1", 232, 207},
    {"settings_color_iv_color_2", 28, 209},  {"settings_color_iv_color_3", 111, 142},
    {"settings_color_iv_color_4", 180, 126},
};
constexpr int32_t kSwatchCount = int32_t(std::size(kSwatches));

// The view pointers are looked up once and may be null when the layout lacks a view, so each user
// checks them. Hue, saturation and on are the unsaved choice.
struct color_state {
    qn_progress_bar* hue_bar;
    qn_progress_bar* saturation_bar;
    qn_imageview* icon;
    qn_imageview* swatches[kSwatchCount];
    int32_t hue;
    int32_t saturation;
    int32_t on;
    int32_t restart;  // set when the background stored a change
};

void free_state(void* s) { delete static_cast<color_state*>(s); }

// Packs the converted colour as ARGB with full alpha: r 255, g 128, b 0 gives 0xFFFF8000.
uint32_t opaque(int32_t hue, int32_t saturation, int32_t lightness) {
    int32_t r = 0, g = 0, b = 0;
    qn_hsl_to_rgb(hue, saturation, lightness, &r, &g, &b);
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Only plain 32-bit pictures are painted: a 16-bit picture has no room for these pixels.
qn_bitmap* paintable(qn_bitmap* b) {
    return b && b->format == QN_FORMAT_ARGB8888 && b->pixels ? b : nullptr;
}

// Asks for the colour once per column and copies it down all rows. The callback gets the column
// and the width, so a ramp can scale to the picture. Pixels are addressed as y * width + i, which
// takes rows to follow each other without padding.
template <typename Colour>
void paint_columns(qn_bitmap* b, Colour colour_of_column) {
    if (!(b = paintable(b))) return;
    auto* px = static_cast<uint32_t*>(b->pixels);
    for (int32_t i = 0; i < b->width; ++i) {
        const uint32_t c = colour_of_column(i, b->width);
        for (int32_t y = 0; y < b->height; ++y) px[y * b->width + i] = c;
    }
}

void draw_preview(qn_touch_dialog* d, color_state* s) {
    const int32_t h = s->hue, sat = s->saturation;
    if (s->icon && s->icon->image) qn_bitmap_adjust_hsl(s->icon->image, h, sat);
    for (int32_t k = 0; k < kSwatchCount; ++k) {
        if (!s->swatches[k]) continue;
        // Swatches show their own preset colour, not the current choice, and all share one
        // lightness.
        const uint32_t c = opaque(kSwatches[k].hue, kSwatches[k].saturation, kSwatchLightness);
        paint_columns(s->swatches[k]->image, [c](int32_t, int32_t) { return c; });
    }
    // This ramp depends on the current hue, so it has to be repainted whenever the hue changes. As
    // i stays below w, i * 241 / w runs from 0 to at most 240: with a width of 482, column 241
    // gives 120 and the last column 240.
    if (s->saturation_bar)
        paint_columns(s->saturation_bar->track_image,
                      [h](int32_t i, int32_t w) { return opaque(h, i * 241 / w, kTrackLightness); });
    // The hue ramp is the same for every choice: full saturation, with i * 240 / w staying within
    // 0 to 239.
    if (s->hue_bar)
        paint_columns(s->hue_bar->track_image,
                      [](int32_t i, int32_t w) { return opaque(i * 240 / w, 240, kTrackLightness); });
    redraw_all(d);
}

// Locks only the sliders. Swatches stay bound and check the on field themselves in on_swatch.
void set_adjustable(color_state* s) {
    for (qn_progress_bar* bar : {s->hue_bar, s->saturation_bar})
        if (bar) bar->touch_enabled = s->on == 1 ? 1 : 0;
}

// Moves both knobs to the state's values. These are given on the scale set just before, 0 to 239
// or 0 to 240, whereas the change callbacks receive a fraction.
void place_sliders(qn_touch_dialog* d, color_state* s) {
    if (s->hue_bar) {
        s->hue_bar->set_range(s->hue_bar, float(kHueMax));
        s->hue_bar->set_value(s->hue_bar, float(s->hue));
        redraw(d, &s->hue_bar->base);
    }
    if (s->saturation_bar) {
        s->saturation_bar->set_range(s->saturation_bar, float(kSaturationMax));
        s->saturation_bar->set_value(s->saturation_bar, float(s->saturation));
        redraw(d, &s->saturation_bar->base);
    }
}

void on_hue(qn_progress_bar* bar, float fraction) {
    qn_touch_dialog* d = dialog_of(&bar->base);
    color_state* s = state_of<color_state>(d);
    if (!s) return;
    // The cast drops the remainder: a fraction of 0.5 gives 119.5, stored as 119.
    s->hue = int32_t(float(kHueMax) * fraction);
    set_number(d, kHueText, "%d", s->hue);
    draw_preview(d, s);
}

void on_saturation(qn_progress_bar* bar, float fraction) {
    qn_touch_dialog* d = dialog_of(&bar->base);
    color_state* s = state_of<color_state>(d);
    if (!s) return;
    s->saturation = int32_t(float(kSaturationMax) * fraction);
    set_number(d, kSaturationText, "%d", s->saturation);
    draw_preview(d, s);
}

int32_t on_swatch(wmt_view*, qn_view* view, wmt_event* event) {
    if (!event || event->type != WMT_EV_GESTURE_CLICK) return 1;
    qn_touch_dialog* d = dialog_of(view);
    color_state* s = state_of<color_state>(d);
    // While the tint is off, a swatch tap must not change the choice, just as the sliders are
    // locked.
    if (!s || s->on != 1) return 1;
    for (const swatch& w : kSwatches) {
        if (std::strcmp(view->name, w.name) != 0) continue;
        s->hue = w.hue;
        s->saturation = w.saturation;
        draw_preview(d, s);
        place_sliders(d, s);
        set_number(d, kHueText, "%d", s->hue);
        set_number(d, kSaturationText, "%d", s->saturation);
    }
    return 1;
}

int32_t on_switch(wmt_view*, qn_view* view, wmt_event* event) {
    if (!event || event->type != WMT_EV_GESTURE_CLICK) return 1;
    qn_touch_dialog* d = dialog_of(view);
    color_state* s = state_of<color_state>(d);
    if (!s) return 1;
    // Flips the working copy only; the stored setting keeps its value until the background is
    // tapped. Any value other than 1 counts as off and becomes 1.
    s->on = s->on == 1 ? 0 : 1;
    select(d, kSwitch, s->on);
    set_adjustable(s);
    return 1;
}

int32_t on_background(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!button_clicked(layer, view, event)) return 1;
    qn_touch_dialog* d = dialog_of(view);
    close(d);
    color_state* s = state_of<color_state>(d);
    if (!s) return 1;
    // An unchanged choice leaves restart at 0, so the dialog closes without a restart. Changing a
    // value and moving it back counts as unchanged, since only the final values are compared.
    if (s->hue == get(SYS_DATA_COLOR_HUE) && s->saturation == get(SYS_DATA_COLOR_SATURATION) &&
        s->on == get(SYS_DATA_COLOR))
        return 1;
    sys_data_set(SYS_DATA_COLOR_HUE, s->hue);
    sys_data_set(SYS_DATA_COLOR_SATURATION, s->saturation);
    sys_data_set(SYS_DATA_COLOR, s->on);
    // The close runs later (on the GUI thread, after the dialog's thread saw the request), so
    // it still sees this.
    set_locked(d, &s->restart, 1);
    return 1;
}

// Must run before the preview, sliders and switch are set up, as they all read this state.
void fill_state(qn_touch_dialog* d, color_state* s) {
    s->hue_bar = slider(d, kHueBar);
    s->saturation_bar = slider(d, kSaturationBar);
    s->icon = image(d, "settings_color_iv_icon");
    for (int32_t k = 0; k < kSwatchCount; ++k) s->swatches[k] = image(d, kSwatches[k].name);
    s->hue = get(SYS_DATA_COLOR_HUE);
    s->saturation = get(SYS_DATA_COLOR_SATURATION);
    s->on = get(SYS_DATA_COLOR);
}

void on_create(qn_touch_dialog* d, void* data) {
    auto* s = static_cast<color_state*>(data);
    // Bound before the state check, so the dialog can be closed even when the state could not be
    // allocated.
    bind_back(d, kName, on_background);
    if (!s) return;  // without its state the dialog only shows itself
    fill_state(d, s);
    draw_preview(d, s);
    set_number(d, kHueText, "%d", s->hue, false);
    set_number(d, kSaturationText, "%d", s->saturation, false);
    select(d, kSwitch, get(SYS_DATA_COLOR) == 1 ? 1 : 0, false);
    for (qn_progress_bar* bar : {s->hue_bar, s->saturation_bar}) {
        if (!bar) continue;
        // The sliders don't go through bind, so they get the dialog pointer here; on_hue and
        // on_saturation reach the state through it.
        qn_view_set_user_data(&bar->base, d);
        // Dragging and letting go run the same handler, so the value at release is taken over too.
        bar->on_change = bar->on_release = bar == s->hue_bar ? on_hue : on_saturation;
    }
    place_sliders(d, s);
    set_adjustable(s);
    for (const swatch& w : kSwatches) bind(d, w.name, QN_LAYOUT_KIND_IMAGEVIEW, on_swatch);
    bind(d, kSwitch, QN_LAYOUT_KIND_IMAGEVIEW, on_switch);
    bind(d, kSwitchText, QN_LAYOUT_KIND_TEXTVIEW, on_switch);
}

void on_close(qn_touch_dialog* d, void*) {
    auto* s = state_of<color_state>(d);
    // Read before the state is freed, because the restart comes last, once the user word no longer
    // points at the state.
    const bool restart = s && s->restart;
    free_state(s);
    d->user = 0;
    if (restart) qn_activity_mng_go_player();
}

}  // namespace

qn_touch_dialog* qn_settings_color_dialog_show(void*, qn_activity* activity) {
    // A state that cannot be had leaves a dialog whose controls do nothing.
    auto* s = new (std::nothrow) color_state{};
    return open(kName, activity, s, free_state, on_create, on_close);
}
