// The four slider dialogs: backlight time, brightness, power-save time and sleep time. One
// design: a slider whose fraction f stores trunc(max × f) + offset at every move (so the
// settings file is rewritten while the finger drags), a value text, two end labels and, for the
// timers, a switch that decides whether the slider may move. The sleep dialog also shows the
// time left before the player sleeps, refreshed every second by a GUI timer whose id is the
// dialog.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/settings_dialogs/frame.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"

namespace {

using namespace qn_set_dialog;

struct slider_def {
    const char* base;
    uint32_t item;
    int32_t max;
    int32_t offset;
    const char* format;
    const char16_t* left;
    const char16_t* right;
    int32_t switch_item;  // -1: no switch
    const char* attribute;
    bool themed_labels;  // end labels placed by hand outside theme 0
    const char* remain;  // the time-left text, or null
};

constexpr slider_def kSliders[] = {
    {"settings_bkl_time", SYS_DATA_BACKLIGHT_TIME, 110, 10, "%d", u"10(s)", u"120",
     SYS_DATA_BACKLIGHT_TIMER, "sys_settings_tv_bkl_time_attr", false, nullptr},
    {"settings_brightness", SYS_DATA_BRIGHTNESS, 99, 1, "%d%%", u"1%", u"100%", -1,
     "sys_settings_tv_brightness_attr", true, nullptr},
    {"settings_powersave_time", SYS_DATA_POWERSAVE_TIME, 9, 1, "%d", u"1(min)", u"10",
     SYS_DATA_POWERSAVE, "sys_settings_tv_powersave_time_attr", true, nullptr},
    {"settings_sleep_time", SYS_DATA_SLEEP_TIME, 115, 5, "%d", u"5(min)", u"120", SYS_DATA_SLEEP_TIMER,
     "sys_settings_tv_sleep_time_attr", true, "settings_sleep_time_tv_remain_time"},
};

constexpr uint32_t kRemainTickMs = 1000;

constexpr int32_t kLabelW = 60, kLabelH = 30, kLabelSize = 16, kRightLabelInset = 80;

struct slider_state {
    const slider_def* def;
};

void free_state(void* s) { delete static_cast<slider_state*>(s); }

struct names {
    char bar[QN_VIEW_NAME_SIZE], value[QN_VIEW_NAME_SIZE], type_image[QN_VIEW_NAME_SIZE],
        type_text[QN_VIEW_NAME_SIZE];
    explicit names(const char* base) {
        std::snprintf(bar, sizeof bar, "%s_pb", base);
        std::snprintf(value, sizeof value, "%s_tv_val", base);
        std::snprintf(type_image, sizeof type_image, "%s_iv_type", base);
        std::snprintf(type_text, sizeof type_text, "%s_tv_type", base);
    }
};

const slider_def* def_of(qn_touch_dialog* d) {
    slider_state* s = state_of<slider_state>(d);
    return s ? s->def : nullptr;
}

// The layout's pictures of the slider: the enabled progress and top pictures are the first
// focus picture and the third picture, the disabled ones the third and fourth focus pictures.
void show_switch(qn_touch_dialog* d, const slider_def& def, bool draw) {
    if (def.switch_item < 0) return;
    const names n(def.base);
    const bool on = get(uint32_t(def.switch_item)) == 1;
    if (qn_progress_bar* bar = slider(d, n.bar)) {
        bar->touch_enabled = on ? 1 : 0;
        qn_activity* a = activity_of(d);
        auto* node = static_cast<qn_layout_progress_node*>(
            a && a->layout ? qn_layout_find_node(a->layout, n.bar, QN_LAYOUT_KIND_PROGRESS_BAR) : nullptr);
        if (node) {
            qn_bitmap** images = node->images;
            qn_bitmap** focus = node->images + QN_LAYOUT_IMAGES;
            bar->progress_image = on ? focus[0] : focus[2];
            bar->overlay_image = on ? images[2] : focus[3];
        }
        if (draw) redraw(d, &bar->base);
    }
    select(d, n.type_image, on ? 0 : 1, draw);
}

// The time left while the sleep timer runs: hours only from one hour on; empty when it is off.
void show_remaining(qn_touch_dialog* d, const slider_def& def, bool draw) {
    if (!def.remain) return;
    qn_textview* tv = text(d, def.remain);
    if (!tv) return;
    char digits[32] = {};
    if (get(SYS_DATA_SLEEP_TIMER) == 1) {
        int32_t left = 0;
        system_lister_get(SYSTEM_LISTER_SLEEP_LEFT, &left);
        left = std::max(left, 0);
        if (left >= 3600)
            std::snprintf(digits, sizeof digits, "%02d:%02d:%02d", left / 3600, left % 3600 / 60, left % 60);
        else
            std::snprintf(digits, sizeof digits, "%02d:%02d", left / 60, left % 60);
    }
    char16_t wide[32] = {};
    qn_utf8_to_utf16(digits, wide, 32);
    tv->set_text(tv, wide);
    if (draw) redraw(d, &tv->base);
}

intptr_t timer_id(qn_touch_dialog* d) { return reinterpret_cast<intptr_t>(d); }

// GUI thread, every second while the dialog is open.
void remaining_tick(intptr_t, void* data) {
    auto* d = static_cast<qn_touch_dialog*>(data);
    const slider_def* def = def_of(d);
    if (def && get(SYS_DATA_SLEEP_TIMER) == 1) show_remaining(d, *def, true);
}

void on_slide(qn_progress_bar* bar, float fraction) {
    qn_touch_dialog* d = bar ? dialog_of(&bar->base) : nullptr;
    const slider_def* def = def_of(d);
    if (!def) return;
    // Single precision, truncated: the ends are reached only at f = 0 and f = 1.
    const auto value = int32_t(float(def->max) * fraction) + def->offset;
    sys_data_set(def->item, value);
    set_number(d, names(def->base).value, def->format, value);
    show_remaining(d, *def, true);
    refresh_attribute(d, def->attribute);
}

int32_t on_switch(wmt_view*, qn_view* view, wmt_event* event) {
    if (!event || event->type != WMT_EV_GESTURE_CLICK) return 1;
    qn_touch_dialog* d = dialog_of(view);
    const slider_def* def = def_of(d);
    if (!def || def->switch_item < 0) return 1;
    const auto item = uint32_t(def->switch_item);
    sys_data_set(item, get(item) == 1 ? 0 : 1);
    show_switch(d, *def, true);
    refresh_attribute(d, def->attribute);
    show_remaining(d, *def, true);
    return 1;
}

void place_labels(qn_progress_bar* bar) {
    if (sys_data_get(SYS_DATA_THEME) == 0) return;
    const int32_t w = bar->base.rect.w, h = bar->base.rect.h;
    const int32_t picture_w = bar->progress_image ? bar->progress_image->width : 0;
    const int32_t y = h * 4 / 5;
    bar->left_rect = {std::max(0, (w - picture_w) / 2), y, kLabelW, kLabelH};
    bar->right_rect = {std::max(0, w - kRightLabelInset), y, kLabelW, kLabelH};
    bar->label_size = kLabelSize;
}

void on_create(qn_touch_dialog* d, void* data) {
    auto* s = static_cast<slider_state*>(data);
    if (!s) return;
    const slider_def& def = *s->def;
    const names n(def.base);
    const int32_t value = get(def.item);
    set_number(d, n.value, def.format, value, false);
    show_remaining(d, def, false);
    bind_back(d, def.base);
    if (qn_progress_bar* bar = slider(d, n.bar)) {
        qn_view_set_user_data(&bar->base, d);
        if (def.themed_labels) place_labels(bar);
        bar->set_range(bar, float(def.max));
        bar->set_value(bar, float(std::clamp(value - def.offset, 0, def.max)));
        bar->set_texts(bar, def.left, def.right);
        bar->on_change = on_slide;
        bar->on_release = on_slide;
    }
    if (def.switch_item >= 0) {
        bind(d, n.type_image, QN_LAYOUT_KIND_IMAGEVIEW, on_switch);
        bind(d, n.type_text, QN_LAYOUT_KIND_TEXTVIEW, on_switch);
    }
    show_switch(d, def, false);
}

void on_close(qn_touch_dialog* d, void* data) {
    const slider_def* def = def_of(d);
    if (def && def->remain) qn_timer_kill(timer_id(d));
    reload_list(d, data);
    free_state(reinterpret_cast<void*>(d->user));
    d->user = 0;
}

qn_touch_dialog* show(const slider_def& def, qn_activity* activity) {
    auto* s = new (std::nothrow) slider_state{&def};
    if (!s) return nullptr;
    qn_touch_dialog* open_one = nullptr;
    const bool was_open = qn_touch_dialog_find(def.base, &open_one) == 1;
    qn_touch_dialog* d = open(def.base, activity, s, free_state, on_create, on_close);
    if (d && !was_open && def.remain) qn_timer_set(timer_id(d), kRemainTickMs, remaining_tick, d);
    return d;
}

}  // namespace

qn_touch_dialog* qn_settings_bkl_time_dialog_show(void*, qn_activity* activity) {
    return show(kSliders[0], activity);
}

qn_touch_dialog* qn_settings_brightness_dialog_show(void*, qn_activity* activity) {
    return show(kSliders[1], activity);
}

qn_touch_dialog* qn_settings_powersave_time_dialog_show(void*, qn_activity* activity) {
    return show(kSliders[2], activity);
}

qn_touch_dialog* qn_settings_sleep_time_dialog_show(void*, qn_activity* activity) {
    return show(kSliders[3], activity);
}
