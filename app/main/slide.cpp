// The horizontal sliding of the library screens: the list views, the now-playing plane, the list
// page overlays, the module tab bar with its label bar and search view, and the settings side
// menu move together by one relative x offset; drags stay inside the dragged group's range and
// a fling either coasts (slow) or snaps to a page. Over the side menu a slow release leaves the
// pane where it is and a fast one snaps it to the nearer side.
#include <cmath>

#include "app/labels/labels.h"
#include "app/main/main_activity.h"
#include "app/playing_plane/playing_plane.h"
#include "app/tidal_search/tidal_search.h"
#include "app/settings/settings.h"
#include "app/tabbar/tabbar.h"
#include "app/topbar/topbar.h"
#include "quarn/graphics/gesture.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/layout_records.h"
#include "quarn/layout/scroll.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"

namespace {

constexpr uint32_t kRelativeX = WMT_GEOM_RELATIVE | WMT_GEOM_X;
constexpr int32_t kBarsSlide = 4;     // the module bars slide with this list view
constexpr int32_t kTwoPages = 10;     // this list view snaps between two positions
constexpr float kCoastBelow = 200.0f;  // slower flings coast inside the range
constexpr int32_t kSnapMs = 180;

qn_activity* activity_of(wmt_view* view) {
    return static_cast<qn_activity*>(qn_ui_frame_of(view));
}

// The now-playing plane rests one page right of the pane (off screen beside the lists at home,
// in view with the pane a page to the left). Each step places it there from the pane's own x
// instead of moving it by the step: a plane that another road has put elsewhere meanwhile (a
// settings page that closes puts it where it rests beside the lists at home, wherever the pane
// stands) comes back beside the pane at the next step, and no run of steps leaves it between
// its places. The pane is the tab bar where the bars slide, else the list on top; without
// either the plane moves by the step.
void place_plane(qn_activity* a, qn_listview* current, bool bars_slide, const wmt_rect& move) {
    wmt_view* plane = qn_activity_find_view(a, "vg_playing_plane_orlo");
    if (!plane) return;
    wmt_view* pane = bars_slide ? qn_activity_find_view(a, "vg_module_label_orlo") : nullptr;
    if (!pane && current) pane = current->view;
    if (!pane) {
        qn_playing_plane_move(a, &move, 0, kRelativeX);
        return;
    }
    const wmt_rect beside = {pane->x + plane->w, 0, 0, 0};
    qn_playing_plane_move(a, &beside, 0, WMT_GEOM_X);
}

}  // namespace

int32_t qn_activity_main_slide(qn_activity* a, const wmt_rect* offset) {
    if (!a || !offset) return 0;
    const wmt_rect move = {offset->x, 0, 0, 0};
    qn_listview_move_all(a, &move, 0, kRelativeX);
    qn_list_overlays_set_geometry(a, &move, 0, kRelativeX);
    qn_listview* current = nullptr;
    qn_activity_current_listview(a, &current);
    const bool bars_slide = !current || qn_listview_has_feature(current, kBarsSlide);
    if (bars_slide) {
        qn_module_label_move(a, &move, 0, kRelativeX);
        qn_tidal_search_event(a, &move, 0, kRelativeX);
        qn_label_move(a, &move, 0, kRelativeX);
    }
    place_plane(a, current, bars_slide, move);
    qn_settings_set_geometry(a, 1);
    return 1;
}

int32_t qn_module_label_set_offset(qn_activity* a, int32_t dx) {
    const wmt_rect move = {dx, 0, 0, 0};
    qn_activity_main_slide(a, &move);
    if (a) qn_topbar_update(a);
    return 0;
}

void qn_activity_main_show_playing_plane(qn_activity_main* a) {
    if (!a) return;
    qn_log_debug("qn_activity_main", "show playing plane\n");
    if (!a->layout) return;
    auto* group = static_cast<qn_layout_viewgroup_node*>(
        qn_layout_find_node(a->layout, "vg_playing_plane_orlo", "viewgroup"));
    if (!group) return;
    qn_module_label_set_offset(a, -group->scroll_max_x);
}

int32_t qn_module_label_on_scroll(qn_view*, wmt_view* view, wmt_event* event) {
    if (!view || !event) return -1;
    qn_activity* a = activity_of(view);
    if (!a) return -1;
    qn_scroll_get_range_x(a, view, &a->scroll_min_x, &a->scroll_max_x);
    int32_t min = a->scroll_min_x, max = a->scroll_max_x;
    qn_scroll_overscroll(nullptr, view, event->x, &min, &max);
    // A drag that took the pane from over the side menu ends at home, not past it.
    if (a->touch_ref_x > 0 && min < 0) min = 0;
    int32_t dx = 0;
    qn_scroll_clamp_x(view, min, max, event->x, &dx);
    qn_module_label_set_offset(a, dx);
    return 0;
}

int32_t qn_module_label_on_fling(qn_view*, wmt_view* view, wmt_event* event) {
    if (!view || !event) return 0;
    const wmt_fling_params fling = {event->time, 0, 0, 0, 0, 0, 0, wmt_event_float(event->v[0]),
                                    wmt_event_float(event->v[1])};
    qn_activity_main_fling(activity_of(view), view, event, &fling);
    return 0;
}

void qn_activity_main_fling(qn_activity* a, wmt_view* view, const wmt_event* event,
                            const wmt_fling_params* fling) {
    if (!a || !view || !event || !fling) return;
    // The pane let go over the side menu: slower than 200 px/s it stays where the finger left
    // it, faster it snaps to the nearer side, the menu's or home.
    if (view->x > 0 && qn_settings_side_menu_shown(a)) {
        if (std::fabs(fling->vx) < kCoastBelow) return;
        int32_t min = 0, max = 0;
        qn_scroll_get_range_x(a, view, &min, &max);
        const int32_t target = view->x * 2 < max ? 0 : max;
        if (target != view->x)
            wmt_scene_scroll_start(a->scene, view, event->time, target - view->x, 0, kSnapMs);
        return;
    }
    if (std::fabs(fling->vx) < kCoastBelow) {
        int32_t min = 0, max = 0;
        qn_scroll_get_range_x(a, view, &min, &max);
        const wmt_fling_params coast = {event->time, view->x, view->y, min,      max,
                                        view->y,     view->y, fling->vx, fling->vy};
        wmt_scene_fling(a->scene, view, &coast);
        return;
    }
    qn_listview* current = nullptr;
    qn_activity_current_listview(a, &current);
    if (qn_listview_has_feature(current, kTwoPages))
        qn_scroll_snap2(view, event, 1, 1, kSnapMs);
    else
        qn_scroll_snap3(view, event, 1, 1, 0, kSnapMs);
}
