// The launcher page: its layout with the eight launch icons bound by name, the sideways page
// drag (the dots follow it) and the snap to a page when the finger flings, and the page's
// black status bar.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/launcher/launcher.h"
#include "app/launcher/launcher_private.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sysdata.h"

namespace {

// Builds and tears down the launcher page and turns finger movement into sideways scrolling of its
// layer. Creation loads the layout, finds the root view group and gives the scene view a destroy
// callback that leads back to qn_launcher_destroy with the same record. Drag and fling act only
// while the activity's drag_axis is 1, and the drag also decides which index dot is lit. The
// layout loader and the close helper serve the index dots as well.
constexpr const char* kTag = "qn_launcher";
constexpr const char* kRoot = "vg_launcher_orlo";
constexpr float kAxisRatio = 0.55f;
constexpr int32_t kSnapMs = 500;
constexpr uint32_t kBarBlack = 1;  // the view base fills background colour 1 as black

void destroy_live(void* instance) { qn_launcher_destroy(static_cast<qn_launcher*>(instance)); }

// The page has come to rest: the dots show the wallpaper where it stopped.
int32_t on_scroll_end(qn_view*, wmt_view* layer, wmt_event*) {
    qn_launcher_index_follow(qn_activity_of(layer));
    return 0;
}
int32_t answer_1(qn_view*, wmt_view*, wmt_event*) { return 1; }

qn_view_handler root_handlers() {
    qn_view_handler h{};
    std::snprintf(h.name, sizeof h.name, "%s", kRoot);
    h.handlers.drag = qn_launcher_on_drag;
    h.handlers.fling = qn_launcher_on_fling;
    h.handlers.scroll_end = on_scroll_end;
    h.handlers.up = answer_1;
    return h;
}

}  // namespace

// Null means the theme has no such file. A path alone does not prove that the layout is usable, so
// callers also look up their root view group. The path comes from strdup and must go back through
// std::free, not qn_free.
char* qn_launcher_layout(qn_activity* a, const char* name) {
    char file[QN_VIEW_NAME_SIZE];
    std::snprintf(file, sizeof file, "%s.view", name);
    char path[260];
    if (!sys_data_layout_path(path, file)) return nullptr;
    qn_layout_add_file(a->layout, path, nullptr);
    return strdup(path);
}

void qn_launcher_close(qn_activity* a, wmt_view* view, char* screen) {
    if (a && view) {
        char name[QN_VIEW_NAME_SIZE];
        // Copied because the view that owns the name is itself removed by the take-down.
        std::snprintf(name, sizeof name, "%s", view->name);
        qn_activity_take_down_layer(a, name);
    }
    std::free(screen);
}

qn_launcher* qn_launcher_create(qn_activity* a, const char* name) {
    if (!name) return nullptr;
    qn_log_debug(kTag, "qn_launcher_create %s\n", name);
    if (!a || !a->layout) return nullptr;
    auto* l = static_cast<qn_launcher*>(qn_malloc(sizeof(qn_launcher)));
    if (!l) return nullptr;
    // Zeroed so that the view and top bar read as null until they are set.
    std::memset(l, 0, sizeof *l);
    l->activity = a;
    l->screen = qn_launcher_layout(a, name);
    qn_view* group = qn_layout_find_view(a->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP);
    if (!l->screen || !group) {
        std::free(l->screen);
        qn_free(l);
        return nullptr;
    }
    if (qn_view* back = qn_viewgroup_find_child(group, "launcher_iv_back")) back->user_data = l;
    l->view = qn_activity_create_view(a, destroy_live, l);
    if (!l->view) {
        // There is no layer to take down yet, so the layout subtree is removed by hand. With it
        // goes the back image, whose user_data points to the record freed below.
        qn_layout_remove_viewgroup(a->layout, kRoot);
        std::free(l->screen);
        qn_free(l);
        return nullptr;
    }
    qn_activity_apply_font_offset(group, sys_data_font_offset());
    group->user_data = l;
    qn_activity_attach_view(a, l->view);
    // The index dots look this canvas up by name and copy their wallpaper from it.
    qn_canvas_create(&a->canvases, l->view, 0, nullptr);
    const qn_view_handler root = root_handlers();
    qn_activity_bind_handlers(a, &root, 1);
    qn_activity_bind_handlers(a, qn_launcher_launch_table(), QN_LAUNCHER_ICONS);
    l->topbar = qn_topbar_attach(a, "topbar", l->view);
    if (l->topbar) {
        qn_view* bg = qn_layout_find_view(a->layout, qn_topbar_get_bg_name(l->topbar),
                                          QN_LAYOUT_KIND_VIEWGROUP);
        qn_view_set_bg_color(bg, kBarBlack);
    }
    return l;
}

int32_t qn_launcher_destroy(qn_launcher* l) {
    if (!l) return -1;
    // The top bar is detached while the page's layer still exists; the record is freed last
    // because both calls read from it.
    qn_topbar_detach_if_live(l->activity, l->topbar);
    qn_launcher_close(l->activity, l->view, l->screen);
    qn_free(l);
    return 0;
}

int32_t qn_launcher_on_drag(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = qn_activity_of(layer);
    if (!a || !event) return 1;
    int32_t dx = 0, dy = 0;
    qn_scroll_axis_pick(a, event, &dx, &dy, kAxisRatio);
    if (a->drag_axis != 1) return 1;
    int32_t min = 0, max = 0;
    qn_scroll_get_range_x(a, layer, &min, &max);
    int32_t step = 0;
    // The sign is turned because the page scrolls against the finger: a dx of -30 asks for a step
    // of 30, which the clamp may shorten at the ends of the range.
    qn_scroll_clamp_sx(layer, min, max, -dx, &step);
    const wmt_rect move = {step, 0, 0, 0};
    wmt_view_set_geometry(layer, &move, 0, WMT_GEOM_SCROLL | WMT_GEOM_RELATIVE | WMT_GEOM_X);
    const int32_t x = layer->scroll_x;
    if (step != 0) qn_launcher_index_follow(a);
    // A drag that lands right on the first page (x = min) lights its dot too.
    if (step < 0 && x >= min && x < QN_LAUNCHER_DOT_SWITCH_X) qn_launcher_index_set(a, 0);
    // The switch point matches neither test, so at x = 180 the dots keep their page. A step of 15
    // from 170 gives 185 and lights page 1; a step of -15 from 190 gives 175 and lights page 0.
    if (step > 0 && x > QN_LAUNCHER_DOT_SWITCH_X) qn_launcher_index_set(a, 1);
    return 1;
}

int32_t qn_launcher_on_fling(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = qn_activity_of(layer);
    // Without the axis test an up or down fling would also snap the page sideways.
    if (a && a->drag_axis == 1) qn_scroll_fling_snap(layer, event, 0, 1, kSnapMs);
    return 1;
}
