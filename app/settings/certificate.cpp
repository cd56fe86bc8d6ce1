// The certificate screens: a one-row list of the device's certification marks and, for the
// tapped row, a full-screen picture of the mark that is swiped away to the right.
#include <cstdio>
#include <cstring>

#include "app/settings/settings.h"
#include "app/settings/settings_private.h"
#include "app/topbar/topbar.h"
#include "musicdb/media_record.h"
#include "quarn/activity/activity.h"
#include "quarn/graphics/graphics.h"
#include "quarn/graphics/image_load.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/scroll.h"
#include "lists/listview/gestures.h"
#include "lists/listview/listview.h"
#include "lists/listview/registry.h"
#include "quarn/system/list.h"

struct qn_certificate_view {
    wmt_view* view;
    qn_screen_layout layout;
    qn_activity* activity;
    qn_topbar* topbar;
    qn_bitmap* picture;
};

namespace {

constexpr const char* kList = "vg_listview_certificate";
constexpr const char* kGroup = "vg_certificate_orlo";
constexpr const char* kLayouts[] = {"orlo_certificate.view"};
constexpr int32_t kSnapMs = 180;
// Theme picture of each row: row 0 is the Japanese mark.
constexpr int32_t kPictures[] = {144};

void destroy_live(void* instance) { qn_certificate_view_destroy(instance); }

bool sideways(qn_activity* a) { return a && a->drag_axis == 1; }

int32_t on_drag(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a || !event) return 1;
    int32_t dx = 0, dy = 0;
    qn_scroll_axis_lock(a, event, &dx, &dy, 0.55f);
    if (!sideways(a) && layer->x == 0) return 1;
    int32_t min = 0, max = 0;
    qn_scroll_get_range_x(a, layer, &min, &max);
    int32_t moved = 0;
    qn_scroll_clamp_x(layer, min, max, dx, &moved);
    const wmt_rect r = {moved, 0, 0, 0};
    wmt_view_set_geometry(layer, &r, 0, WMT_GEOM_X | WMT_GEOM_RELATIVE);
    qn_activity_refresh_topbars(a);
    return 1;
}

int32_t on_fling(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (sideways(a)) qn_scroll_snap2(layer, event, 1, 1, kSnapMs);
    return 1;
}

int32_t on_scroll_end(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!a) return 1;
    if (layer->screen && layer->scroll_y > layer->screen->h - layer->h) {
        const wmt_rect p = {layer->scroll_x, layer->screen->h - layer->h, 0, 0};
        wmt_view_set_scroll(layer, &p, WMT_GEOM_Y);
    }
    if (!sideways(a) && layer->x == 0) return 1;
    int32_t min = 0, max = 0;
    qn_scroll_get_range_x(a, layer, &min, &max);
    if (layer->x >= max && max > 0) {
        qn_activity_close_view(a, kGroup);
        return 1;
    }
    qn_scroll_snap2(layer, event, 391, 1, kSnapMs);
    return 1;
}

int32_t on_up(qn_view*, wmt_view*, wmt_event*) { return 1; }

}  // namespace

int32_t qn_certificate_load(qn_touch_listview* v, qn_list** slot, int32_t, int32_t* total) {
    static const char* const keys[] = {"japan_certificate"};
    return qn_settings_load_rows(v, slot, total, "sys_set.ini", keys, 1);
}

int32_t qn_certificate_click(qn_view* group, wmt_view* layer, wmt_event*) {
    qn_listview* lv = group && layer ? qn_listview_of_group(group, layer) : nullptr;
    if (!lv || !lv->touch || !qn_settings_scroll_finished(layer)) return 1;
    const int32_t row = lv->touch->selected_row;
    if (row < 0 || row >= lv->touch->row_count) return 1;
    qn_activity_close_view(lv->activity, kGroup);
    qn_certificate_view_create(lv->activity, "orlo_certificate", row);
    return 1;
}

void qn_certificate_listview_open(qn_activity* a) {
    if (a) qn_settings_open_titled_list(a, kList, u"certificate", "sys_set.ini", "certificate");
}

qn_certificate_view* qn_certificate_view_create(qn_activity* a, const char* layout_name, int32_t row) {
    if (!a || !a->layout || !layout_name) return nullptr;
    auto* c = static_cast<qn_certificate_view*>(qn_malloc(sizeof(qn_certificate_view)));
    if (!c) return nullptr;
    std::memset(c, 0, sizeof *c);
    c->activity = a;
    // A missing picture leaves the view without background.
    if (row >= 0 && row < int32_t(std::size(kPictures))) c->picture = qn_app_load_image(kPictures[row]);
    void* newest = qn_layout_last_node(a->layout, QN_LAYOUT_KIND_VIEWGROUP);
    if (qn_settings_find_layout(kLayouts, 1, layout_name, kGroup, &c->layout))
        qn_layout_add_file(a->layout, c->layout.path, nullptr);
    qn_view* root = qn_layout_find_view(a->layout, kGroup, QN_LAYOUT_KIND_VIEWGROUP);
    if (!root || qn_layout_last_node(a->layout, QN_LAYOUT_KIND_VIEWGROUP) == newest) {
        qn_bitmap_release(c->picture);
        qn_free(c);
        return nullptr;
    }
    c->view = qn_activity_create_view(a, destroy_live, c);
    if (!c->view) {
        qn_layout_remove_viewgroup(a->layout, kGroup);
        qn_bitmap_release(c->picture);
        qn_free(c);
        return nullptr;
    }
    if (c->picture) qn_view_set_background(root, c->picture);
    qn_activity_attach_view(a, c->view);
    qn_canvas_create(&a->canvases, c->view, 0, nullptr);
    qn_view_gestures& g = c->layout.handler.handlers;
    g.drag = on_drag;
    g.fling = on_fling;
    g.scroll_end = on_scroll_end;
    g.up = on_up;
    qn_activity_bind_handlers(a, &c->layout.handler, 1);
    c->topbar = qn_topbar_attach(a, "topbar", c->view);
    return c;
}

int32_t qn_certificate_view_destroy(void* record) {
    auto* c = static_cast<qn_certificate_view*>(record);
    if (!c) return -1;
    if (c->topbar) qn_topbar_detach(c->topbar);
    char name[QN_SETTINGS_NAME_BYTES] = "";
    if (c->view && c->view->name) std::snprintf(name, sizeof name, "%s", c->view->name);
    if (qn_view* root = c->activity && c->activity->layout && name[0]
                            ? qn_layout_find_view(c->activity->layout, name, QN_LAYOUT_KIND_VIEWGROUP)
                            : nullptr)
        qn_view_set_background(root, nullptr);
    qn_activity_take_down_layer(c->activity, name);
    qn_bitmap_release(c->picture);
    qn_free(c);
    return 0;
}
