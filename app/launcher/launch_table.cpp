// The launcher's eight icons: each lights while pressed, and its click starts the player again
// or opens a screen over the launcher. The Bluetooth and recorder icons wait until no scroll
// animation runs, and the recorder opens only once.
#include <cstdio>

#include "app/about/about.h"
#include "app/launcher/launcher_private.h"
#include "app/network/network.h"
#include "app/radio/radio.h"
#include "app/recorder/recorder.h"
#include "app/settings/settings.h"
#include "app/steps/steps.h"
#include "quarn/dialog/dialog.h"
#include "quarn/sysdata/sysdata.h"

namespace {

// Builds the table of icon names and gesture functions that the launcher page binds when it is
// created. The press and release handlers are shared by the rows and only switch an icon's focus
// picture, while each click handler finds its activity through the layer it is given. The table
// keeps no state, and its handlers return 1 even when a click is ignored.
constexpr int32_t kNoticeMs = 1000;

// Valid only for image views, whose base view must come first in the struct; bind these handlers
// to no other kind of view.
qn_imageview* image_of(qn_view* v) { return reinterpret_cast<qn_imageview*>(v); }

int32_t set_focus(qn_view* view, wmt_view* layer, int32_t focus) {
    image_of(view)->set_focus(image_of(view), focus);
    qn_view_invalidate(layer, view);
    return 1;
}

int32_t on_down(qn_view* view, wmt_view* layer, wmt_event*) { return set_focus(view, layer, 1); }
int32_t on_up(qn_view* view, wmt_view* layer, wmt_event*) { return set_focus(view, layer, 0); }

// An activity without a system or scene counts as not scrolling. The activity itself must not be
// null, so callers test it first.
bool scroll_runs(qn_activity* a) {
    return a->system && a->system->scene && !wmt_scene_scroll_finished(a->system->scene);
}

int32_t player(qn_view*, wmt_view*, wmt_event*) {
    // Set before the start, so that the activity coming up finds the mode already in the context.
    qn_context_set(QN_CONTEXT_START_MODE, "player");
    // With nothing open the player picks up the saved play position.
    if (!qn_topbar_src().player_open()) sys_data_set(SYS_DATA_BREAKPOINT_RESUME, 1);
    qn_activity_mng_start("qn_activity_main", "qn_activity_main");
    return 1;
}

int32_t fm(qn_view*, wmt_view* layer, wmt_event*) {
    qn_activity* a = qn_activity_of(layer);
    // An open radio screen is closed first, so a second click builds a new one instead of stacking
    // a layer of the same name.
    if (qn_activity_find_view(a, "vg_radio_orlo")) qn_activity_close_view(a, "vg_radio_orlo");
    qn_fm_radio_create(a, "orlo_radio");
    return 1;
}

int32_t step(qn_view*, wmt_view* layer, wmt_event*) {
    qn_activity* a = qn_activity_of(layer);
    if (qn_activity_find_view(a, "vg_step_orlo")) qn_activity_close_view(a, "vg_step_orlo");
    qn_step_create(a, "orlo_step");
    return 1;
}

int32_t sysset(qn_view*, wmt_view* layer, wmt_event*) {
    qn_sys_set_listview_open(qn_activity_of(layer));
    return 1;
}

int32_t about(qn_view*, wmt_view* layer, wmt_event*) {
    qn_about_dev_create(qn_activity_of(layer), "orlo_about_dev");
    return 1;
}

int32_t theme(qn_view*, wmt_view* layer, wmt_event*) {
    qn_touch_dialog_show("developing", qn_activity_of(layer), kNoticeMs, nullptr);
    return 1;
}

int32_t bluetooth(qn_view*, wmt_view* layer, wmt_event*) {
    qn_activity* a = qn_activity_of(layer);
    // A click during a scroll is dropped, not queued: the user has to tap again.
    if (a && !scroll_runs(a)) qn_bt_listview_create(a);
    return 1;
}

int32_t record(qn_view*, wmt_view* layer, wmt_event*) {
    qn_activity* a = qn_activity_of(layer);
    if (a && !scroll_runs(a) && !qn_activity_find_view(a, "vg_record_orlo"))
        qn_record_create(a, "orlo_record");
    return 1;
}

qn_view_handler row(const char* name, qn_view_gesture_fn click) {
    qn_view_handler h{};
    // A name longer than the buffer is cut and would no longer equal the icon's name.
    std::snprintf(h.name, sizeof h.name, "%s", name);
    h.handlers.click = click;
    h.handlers.down = on_down;
    h.handlers.up = on_up;
    return h;
}

// The rows are filled by calls to row() during static initialisation, so static initialisers in
// other files must not read them.
const qn_view_handler kTable[QN_LAUNCHER_ICONS] = {
    row("launcher_iv_player", player), row("launcher_iv_fm", fm),
    row("launcher_iv_step", step),     row("launcher_iv_sysset", sysset),
    row("launcher_iv_about", about),   row("launcher_iv_theme", theme),
    row("launcher_iv_bt", bluetooth),  row("launcher_iv_record", record),
};

}  // namespace

const qn_view_handler* qn_launcher_launch_table(void) { return kTable; }
