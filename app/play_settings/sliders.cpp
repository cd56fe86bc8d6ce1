// The slider dialogs: balance, maximum volume, default volume (with its on/off switch) and DSD
// gain. Each stores its value at every movement of the slider, as trunc(maximum x fraction
// [+ offset]) in single precision, so the end values are reached only at the slider's ends.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/play_settings/play_settings_private.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/progress_bar.h"
#include "quarn/widgets/textview.h"

namespace {

using namespace qn_play_set;

constexpr int32_t kValueChars = 16;
constexpr int32_t kLabelChars = 8;

// One row per dialog. The base name serves both to recognise the dialog and as the prefix of its
// view names. The maximum is a function because the default volume's range follows the stored
// maximum volume. The position must lie within 0 to that maximum, which is why the balance adds 10
// to its stored value.
struct slider_def {
    const char* base;
    float (*maximum)();
    int32_t (*position)();                    // the stored value as a slider value
    void (*value_text)(char16_t* out, int32_t chars);
    const char16_t* left;
    void (*right)(char16_t* out, int32_t chars);
    void (*moved)(float fraction);            // stores what the fraction means
    void (*place_labels)(qn_progress_bar* bar);                  // before the range; or null
    void (*finish)(qn_touch_dialog* dialog, qn_progress_bar* bar);  // at the end of the set-up; or null
};

int32_t truncated(float maximum, float fraction, float offset = 0.0f) {
    return int32_t(std::trunc(maximum * fraction + offset));
}

void plain_number(uint32_t item, char16_t* out, int32_t chars) { number("%d", get(item), out, chars); }

// ---------------------------------------------------------------------------------------------
// What each slider stores.

void balance_moved(float f) {
    // The range 0 to 20 is shifted to -10 to 10, negative being left. The same number goes to the
    // store and to the device, so the change is heard while the slider moves.
    const int32_t balance = truncated(20.0f, f, -10.0f);
    sys_data_set(SYS_DATA_BALANCE, balance);
    svc().set_balance(balance);
}

// The ceiling is stored first: the store then takes the lowered volumes only up to it.
void max_vol_moved(float f) {
    const int32_t m = truncated(100.0f, f);
    // Both volumes are read before the ceiling changes, so the comparisons use the values that
    // stood until then. With a default of 80 and a volume of 40, fraction 0.5 gives a ceiling of
    // 50: the default drops to 50 and the volume stays. Raising the ceiling again does not bring
    // the 80 back.
    const int32_t default_volume = get(SYS_DATA_DEFAULT_VOLUME);
    const int32_t volume = get(SYS_DATA_VOLUME);
    sys_data_set(SYS_DATA_MAX_VOLUME, m);
    if (m < default_volume) sys_data_set(SYS_DATA_DEFAULT_VOLUME, m);
    if (m < volume) {
        sys_data_set(SYS_DATA_VOLUME, m);
        // The device is told only when the current volume had to drop, with the same level for
        // left and right.
        svc().set_volume(m, m);
    }
}

void default_vol_moved(float f) {
    // The fraction is of the current maximum, not of 100: with a maximum of 80, the middle of the
    // track stores 40.
    sys_data_set(SYS_DATA_DEFAULT_VOLUME, truncated(float(get(SYS_DATA_MAX_VOLUME)), f));
}

void dsd_gain_moved(float f) { sys_data_set(SYS_DATA_DSD_GAIN, truncated(6.0f, f)); }

// ---------------------------------------------------------------------------------------------
// The default volume's switch: while it is off the slider rests and wears its disabled look.

constexpr const char* kDefaultVolBar = "settings_default_vol_pb";

// Brings the bar and the switch picture in line with the stored on/off value. The bar's pictures
// come from the layout node, so the bar is left alone if either is missing, while the switch is
// still updated. Redraw is false during set-up and true after a tap.
void restyle_default_vol(qn_touch_dialog* d, qn_progress_bar* bar, bool redraw) {
    auto* node = static_cast<qn_layout_progress_node*>(
        qn_layout_find_node(d->activity->layout, kDefaultVolBar, QN_LAYOUT_KIND_PROGRESS_BAR));
    const bool on = get(SYS_DATA_DEFAULT_VOLUME_ON) == 1;
    if (bar && node) {
        qn_bitmap* const* pictures = node->images;
        // The focus pictures follow the ordinary ones in the same array; this bar uses them for
        // its progress and its disabled look.
        qn_bitmap* const* focus = node->images + QN_LAYOUT_IMAGES;
        bar->touch_enabled = on ? 1 : 0;
        bar->set_progress_image(bar, on ? focus[0] : focus[2]);
        bar->set_overlay_image(bar, on ? pictures[2] : focus[3]);
        if (redraw) qn_view_invalidate(d->scene_view, &bar->base);
    }
    if (auto* sw = reinterpret_cast<qn_imageview*>(find(d, "settings_default_vol_iv_type", QN_LAYOUT_KIND_IMAGEVIEW))) {
        sw->select(sw, on ? 0 : 1);
        if (redraw) qn_view_invalidate(d->scene_view, &sw->base);
    }
}

int32_t default_vol_switch(qn_view* view, wmt_view*, wmt_event* event) {
    qn_touch_dialog* d = dialog_of(view);
    if (!d || !event || event->type != WMT_EV_GESTURE_CLICK) return 1;
    // Only the on/off item changes. The stored default volume is kept, so switching back on finds
    // the earlier number.
    sys_data_set(SYS_DATA_DEFAULT_VOLUME_ON, get(SYS_DATA_DEFAULT_VOLUME_ON) == 0 ? 1 : 0);
    restyle_default_vol(d, reinterpret_cast<qn_progress_bar*>(find(d, kDefaultVolBar, QN_LAYOUT_KIND_PROGRESS_BAR)),
                        true);
    return 1;
}

// The switch picture and its caption share one handler, so a tap on either toggles. The first
// styling needs no redraw request of its own.
void default_vol_finish(qn_touch_dialog* d, qn_progress_bar* bar) {
    bind(d, "settings_default_vol_iv_type", QN_LAYOUT_KIND_IMAGEVIEW, default_vol_switch);
    bind(d, "settings_default_vol_tv_type", QN_LAYOUT_KIND_TEXTVIEW, default_vol_switch);
    restyle_default_vol(d, bar, false);
}

// Themes after the first place the DSD gain's end labels below the track, inside the bar.
void dsd_gain_labels(qn_progress_bar* bar) {
    // Theme 0 keeps the label places the bar already has.
    if (get(SYS_DATA_THEME) == 0) return;
    const int32_t w = bar->base.rect.w, h = bar->base.rect.h;
    const int32_t track = bar->progress_image ? bar->progress_image->width : 0;
    bar->label_size = 16;
    // The left label starts where the centred track starts: a bar 300 wide with a 200 track puts
    // it at x 50, and a track wider than the bar is held at 0. The right label then starts at 220
    // and ends 20 short of the bar's edge.
    bar->left_rect = {std::max(0, (w - track) / 2), h * 4 / 5, 60, 30};
    bar->right_rect = {w > 80 ? w - 80 : 0, h * 4 / 5, 60, 30};
}

// ---------------------------------------------------------------------------------------------

const slider_def kSliders[] = {
    {"settings_balance", [] { return 20.0f; }, [] { return get(SYS_DATA_BALANCE) + 10; },
     [](char16_t* out, int32_t n) { qn_play_settings_balance_text(get(SYS_DATA_BALANCE), out, n); }, u" L",
     [](char16_t* out, int32_t n) { qn_utf8_to_utf16("R  ", out, n); }, balance_moved, nullptr, nullptr},
    {"settings_max_vol", [] { return 100.0f; }, [] { return get(SYS_DATA_MAX_VOLUME); },
     [](char16_t* out, int32_t n) { plain_number(SYS_DATA_MAX_VOLUME, out, n); }, u"0",
     [](char16_t* out, int32_t n) { qn_utf8_to_utf16("100", out, n); }, max_vol_moved, nullptr, nullptr},
    {"settings_default_vol", [] { return float(get(SYS_DATA_MAX_VOLUME)); },
     [] { return get(SYS_DATA_DEFAULT_VOLUME); },
     [](char16_t* out, int32_t n) { plain_number(SYS_DATA_DEFAULT_VOLUME, out, n); }, u"0",
     [](char16_t* out, int32_t n) { plain_number(SYS_DATA_MAX_VOLUME, out, n); }, default_vol_moved,
     nullptr, default_vol_finish},
    {"settings_dsd_gain", [] { return 6.0f; }, [] { return get(SYS_DATA_DSD_GAIN); },
     [](char16_t* out, int32_t n) { plain_number(SYS_DATA_DSD_GAIN, out, n); }, u"0",
     [](char16_t* out, int32_t n) { qn_utf8_to_utf16("6", out, n); }, dsd_gain_moved, dsd_gain_labels, nullptr},
};

// Finds the row by the dialog's full name. A null dialog, a missing name or an unknown one gives
// null, and the callers then do nothing.
const slider_def* def_of(qn_touch_dialog* d) {
    for (const slider_def& s : kSliders)
        if (d && d->name && std::string(d->name) == s.base) return &s;
    return nullptr;
}

void write_value(qn_touch_dialog* d, const slider_def& s, bool redraw) {
    auto* tv = reinterpret_cast<qn_textview*>(find(d, (std::string(s.base) + "_tv_val").c_str(), QN_LAYOUT_KIND_TEXTVIEW));
    if (!tv) return;
    char16_t text[kValueChars] = {};
    // The text is read back from the store rather than worked out from the fraction, so it shows
    // what was actually kept.
    s.value_text(text, kValueChars);
    tv->set_text(tv, text);
    if (redraw) qn_view_invalidate(d->scene_view, &tv->base);
}

// Serves both movement and release, so the final position is stored once more when the finger
// lifts. The dialog comes from the bar's user data.
void moved(qn_progress_bar* bar, float fraction) {
    qn_touch_dialog* d = bar ? static_cast<qn_touch_dialog*>(bar->base.user_data) : nullptr;
    const slider_def* s = def_of(d);
    if (!s) return;
    s->moved(fraction);
    write_value(d, *s, true);
}

void setup(qn_touch_dialog* d) {
    const slider_def* s = def_of(d);
    if (!s) return;
    write_value(d, *s, false);
    bind_back(d, s->base);
    auto* bar = reinterpret_cast<qn_progress_bar*>(find(d, (std::string(s->base) + "_pb").c_str(), QN_LAYOUT_KIND_PROGRESS_BAR));
    if (bar) {
        if (s->place_labels) s->place_labels(bar);
        // The range is set before the value, which is counted in its units: a balance of -3
        // becomes 7 out of 20. The change handlers are attached last, after the user data they
        // depend on, so placing the slider here does not go through them and rewrite the stored
        // value.
        bar->set_range(bar, s->maximum());
        bar->set_value(bar, float(s->position()));
        qn_view_invalidate(d->scene_view, &bar->base);
        bar->base.user_data = d;
        char16_t right[kLabelChars] = {};
        s->right(right, kLabelChars);
        bar->set_texts(bar, s->left, right);
        bar->on_change = moved;
        bar->on_release = moved;
    }
    // Runs even without a bar, so the default volume's switch still gets its handlers.
    if (s->finish) s->finish(d, bar);
}

}  // namespace

// The name given here must equal a base name in the slider table, because the shared set-up picks
// its row by it.
qn_touch_dialog* qn_settings_balance_dialog_show(void*, qn_activity* a) { return open_dialog("settings_balance", a, setup); }
qn_touch_dialog* qn_settings_max_vol_dialog_show(void*, qn_activity* a) { return open_dialog("settings_max_vol", a, setup); }
qn_touch_dialog* qn_settings_default_vol_dialog_show(void*, qn_activity* a) {
    return open_dialog("settings_default_vol", a, setup);
}
qn_touch_dialog* qn_settings_dsd_gain_dialog_show(void*, qn_activity* a) { return open_dialog("settings_dsd_gain", a, setup); }
