// The choice dialogs: play mode, break-point play, DSD output, ReplayGain and digital filter.
// An option's value is its position; a tap stores it at once and moves the selection mark, and
// the dialog stays open until its back area closes it. The digital filter also scrolls the
// text of the chosen filter.
#include <string>

#include "app/music/music.h"
#include "app/play_settings/play_settings_private.h"
#include "app/settings/settings.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"

namespace {

using namespace qn_play_set;

constexpr int32_t kMaxOptions = 8;
constexpr uint32_t kStaticText = QN_TEXT_STATIC | QN_TEXT_LEFT | QN_TEXT_VCENTER;  // 133
constexpr uint32_t kRollingText = QN_TEXT_ROLL | QN_TEXT_LEFT | QN_TEXT_VCENTER;   // 134

struct choice_def {
    const char* base;
    uint32_t item;
    const char* words[kMaxOptions];
    int32_t count;
    bool option_texts;       // each option has a text "<base>_tv_<word>"
    void (*after)(void);     // after a choice is stored; or null
};

void apply_replaygain() { svc().player_post(QN_MUSIC_PLAYER_MSG_REPLAYGAIN, 0); }

const choice_def kChoices[] = {
    {"settings_play_mode", SYS_DATA_PLAY_MODE, {"order", "single", "random", "loop"}, 4, false, nullptr},
    {"settings_break_play", SYS_DATA_BREAKPOINT_PLAY, {"off", "track", "position"}, 3, false, nullptr},
    {"settings_dsd_output", SYS_DATA_DSD_OUTPUT, {"d2p", "dop", "native"}, 3, false, nullptr},
    {"settings_replaygain", SYS_DATA_REPLAYGAIN, {"off", "track", "album"}, 3, false, apply_replaygain},
    {"settings_digital_filter",
     SYS_DATA_DIGITAL_FILTER,
     {"sharp", "slow", "mp_sharp", "mp_slow", "apodizing_sharp", "apodizing_slow", "corrected_mp_sharp",
      "brick_wall"},
     8,
     true,
     nullptr},
};

const choice_def* def_of(qn_touch_dialog* d) {
    for (const choice_def& c : kChoices)
        if (d && d->name && std::string(d->name) == c.base) return &c;
    return nullptr;
}

std::string element(const choice_def& c, const char* part, int32_t option, const char* tail = "") {
    return std::string(c.base) + part + c.words[option] + tail;
}

// Shows the stored value: its mark in state 1 (the text of a filter rolling), all others 0.
void mark(qn_touch_dialog* d, const choice_def& c, bool redraw) {
    const int32_t value = get(c.item);
    for (int32_t i = 0; i < c.count; ++i) {
        auto* iv = reinterpret_cast<qn_imageview*>(
            find(d, element(c, "_iv_", i, "_select").c_str(), QN_LAYOUT_KIND_IMAGEVIEW));
        if (iv) {
            iv->select(iv, value == i ? 1 : 0);
            if (redraw) qn_view_invalidate(d->scene_view, &iv->base);
        }
        if (!c.option_texts) continue;
        if (auto* tv = reinterpret_cast<qn_textview*>(find(d, element(c, "_tv_", i).c_str(), QN_LAYOUT_KIND_TEXTVIEW)))
            tv->set_type(tv, value == i ? kRollingText : kStaticText);
    }
    if (redraw && c.option_texts) {
        const std::string root = std::string("vg_dialog_") + c.base;
        if (qn_view* group = find(d, root.c_str(), QN_LAYOUT_KIND_VIEWGROUP)) qn_view_invalidate(d->scene_view, group);
    }
}

int32_t option_touch(qn_view* view, wmt_view* layer, wmt_event* event) {
    qn_touch_dialog* d = dialog_of(view);
    const choice_def* c = def_of(d);
    if (!c || !pressed(view, layer, event)) return 1;
    for (int32_t i = 0; i < c->count; ++i) {
        if (element(*c, "_vg_", i) != view->name) continue;
        sys_data_set(c->item, i);
        if (c->after) c->after();
        mark(d, *c, true);
        break;
    }
    return 1;
}

void setup(qn_touch_dialog* d) {
    const choice_def* c = def_of(d);
    if (!c) return;
    mark(d, *c, false);
    for (int32_t i = 0; i < c->count; ++i)
        bind(d, element(*c, "_vg_", i).c_str(), QN_LAYOUT_KIND_VIEWGROUP, option_touch);
    bind_back(d, c->base);
}

}  // namespace

qn_touch_dialog* qn_settings_play_mode_dialog_show(void*, qn_activity* a) { return open_dialog("settings_play_mode", a, setup); }
qn_touch_dialog* qn_settings_break_play_dialog_show(void*, qn_activity* a) {
    return open_dialog("settings_break_play", a, setup);
}
qn_touch_dialog* qn_settings_dsd_output_dialog_show(void*, qn_activity* a) {
    return open_dialog("settings_dsd_output", a, setup);
}
qn_touch_dialog* qn_settings_replaygain_dialog_show(void*, qn_activity* a) {
    return open_dialog("settings_replaygain", a, setup);
}
qn_touch_dialog* qn_settings_digital_filter_dialog_show(void*, qn_activity* a) {
    return open_dialog("settings_digital_filter", a, setup);
}
