// The font size dialog: three choices, each stored at once so the settings row shows it. Done
// with a size other than the one the dialog opened with restarts the main activity, which lays
// every text out again; any other close (a tap beside, Back) puts that size back, as the theme
// and colour pickers leave their choice unapplied.
#include <cstring>
#include <iterator>
#include <new>

#include "app/settings_dialogs/frame.h"
#include "quarn/sysdata/sysdata.h"

namespace {

using namespace qn_set_dialog;

constexpr const char* kName = "settings_font_size";

struct choice {
    const char* group;
    const char* mark;
};

constexpr choice kChoices[] = {
    {"settings_font_size_vg_small", "settings_font_size_iv_small_select"},
    {"settings_font_size_vg_middle", "settings_font_size_iv_middle_select"},
    {"settings_font_size_vg_big", "settings_font_size_iv_big_select"},
};
constexpr int32_t kChoiceCount = int32_t(std::size(kChoices));

struct font_state {
    int32_t opened_with;
    int32_t done;  // closed by its Done area
};

void free_state(void* s) { delete static_cast<font_state*>(s); }

void show_marks(qn_touch_dialog* d, bool draw) {
    for (const choice& c : kChoices) select(d, c.mark, 0, draw);
    const int32_t size = get(SYS_DATA_FONT_SIZE);
    if (size >= 0 && size < kChoiceCount) select(d, kChoices[size].mark, 1, draw);
}

int32_t on_choice(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (!button_clicked(layer, view, event)) return 1;
    qn_touch_dialog* d = dialog_of(view);
    for (int32_t i = 0; i < kChoiceCount; ++i) {
        if (std::strcmp(view->name, kChoices[i].group) != 0) continue;
        sys_data_set(SYS_DATA_FONT_SIZE, i);
        show_marks(d, true);
        refresh_attribute(d, "sys_settings_tv_font_size_attr");
    }
    return 1;
}

int32_t on_done(wmt_view* layer, qn_view* view, wmt_event* event) {
    if (button_clicked(layer, view, event)) close_with(dialog_of(view), &font_state::done);
    return 1;
}

void on_create(qn_touch_dialog* d, void*) {
    show_marks(d, false);
    for (const choice& c : kChoices) bind(d, c.group, QN_LAYOUT_KIND_VIEWGROUP, on_choice);
    bind_back(d, kName, on_done);
}

void on_close(qn_touch_dialog* d, void*) {
    auto* s = state_of<font_state>(d);
    const bool changed = s && get(SYS_DATA_FONT_SIZE) != s->opened_with;
    if (changed && !s->done) {
        sys_data_set(SYS_DATA_FONT_SIZE, s->opened_with);
        refresh_attribute(d, "sys_settings_tv_font_size_attr");
    }
    const bool restart = changed && s->done;
    free_state(s);
    d->user = 0;
    if (restart) qn_activity_mng_go_player();
}

}  // namespace

qn_touch_dialog* qn_settings_font_size_dialog_show(void*, qn_activity* activity) {
    auto* s = new (std::nothrow) font_state{get(SYS_DATA_FONT_SIZE), 0};
    if (!s) return nullptr;
    return open(kName, activity, s, free_state, on_create, on_close);
}
