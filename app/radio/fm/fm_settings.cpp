// The FM radio's settings page: the automatic search (the page closes, the receiver scans the
// band under the scan dialog, and the stations found replace the saved ones) and the seek
// sensitivity switch (0 or 1), under a settings title bar; the page scrolls up and down and is
// swiped away sideways.
#include <cstdio>
#include <cstring>
#include <new>

#include "app/bluetooth/bluetooth.h"
#include "app/radio/fm/fm_private.h"
#include "app/settings/settings.h"
#include "quarn/activity/activity.h"
#include "quarn/activity/activity_record.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/layout/layout.h"
#include "quarn/layout/scroll.h"
#include "lists/listview/listview.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/system/list.h"
#include "quarn/widgets/imageview.h"

// The page's record, owned through its layer: destroy_live is the layer's destroy function and
// frees it. Handlers reach it through the root group's user_data.
struct qn_fm_settings {
    qn_activity* activity;
    wmt_view* view;
    qn_screen_desc screen;
    qn_set_sub_back* title_bar;
};

namespace {

using namespace qn_fm;

constexpr const char* kFile = "orlo_radio_settings.view";
constexpr const char* kPage = "vg_radio_settings_orlo";
constexpr const char* kSensitivityImage = "radio_settings_iv_sensitivity";
constexpr float kAxisRatio = 0.55f;
constexpr int32_t kSnapFraction = 391;
constexpr int32_t kSnapMs = 180;
// Room for the title without its terminator; the buffer is declared one unit larger.
constexpr int32_t kTitleUnits = 64;

qn_fm_settings* page_of(qn_view* view) { return static_cast<qn_fm_settings*>(owner_of(view, kPage)); }

// Without a scene nothing counts as moving. Row taps and press highlights are refused while this
// is true.
bool scrolling(qn_activity* a) { return a && a->scene && !wmt_scene_scroll_finished(a->scene); }

// Returns early when the state is unchanged, so a stream of move events redraws the row once at
// most. Without a layer the flag still changes but no redraw is asked for.
void mark(qn_view* view, wmt_view* layer, uint8_t pressed) {
    if (!view || view->highlight == pressed) return;
    view->highlight = pressed;
    if (layer) qn_view_invalidate(layer, qn_view_mark_dirty(view));
}

int32_t on_row_down(qn_view* view, wmt_view* layer, wmt_event*) {
    qn_fm_settings* p = page_of(view);
    if (p && !scrolling(p->activity)) mark(view, layer, 1);
    return 1;
}

// Has no scrolling check, unlike on_row_down: a highlight must be removable even after the page
// has begun to move.
int32_t on_row_release(qn_view* view, wmt_view* layer, wmt_event*) {
    mark(view, layer, 0);
    return 1;
}

int32_t on_search(qn_view* view, wmt_view*, wmt_event*) {
    // The page record may be freed by the time this returns, so nothing here may use it
    // afterwards. A null page is handled by the callee.
    qn_fm_settings_search(page_of(view));
    return 1;
}

int32_t on_sensitivity(qn_view* view, wmt_view*, wmt_event*) {
    qn_fm_settings_toggle_sensitivity(page_of(view));
    return 1;
}

// The value, 0 or 1, is used directly as the index of the image to select. During creation the
// layer does not exist yet, so the first call selects without redrawing.
void show_sensitivity(qn_fm_settings* p, int32_t value) {
    auto* iv = reinterpret_cast<qn_imageview*>(find(p->activity, kSensitivityImage, QN_LAYOUT_KIND_IMAGEVIEW));
    if (!iv) return;
    iv->select(iv, value);
    if (p->view) qn_view_invalidate(p->view, qn_view_mark_dirty(&iv->base));
}

// ---- Page gestures --------------------------------------------------------------------------

void move_title(qn_fm_settings* p, int32_t dx) {
    const wmt_rect move = {dx, 0, 0, 0};
    qn_set_sub_back_set_geometry(p->activity, &move, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X);
}

// The axis is picked first and then rules the gesture: 2 scrolls the page up and down, 1 moves it
// sideways. The title bar is not moved with the layer, so it is shifted separately.
int32_t on_drag(qn_view* group, wmt_view* layer, wmt_event* e) {
    qn_fm_settings* p = page_of(group);
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!p || !a || !e || !qn_scroll_is_free(layer)) return 1;
    int32_t dx = e->x, dy = e->y;
    qn_scroll_axis_pick(a, e, &dx, &dy, kAxisRatio);
    if (a->drag_axis == 2) {
        // Vertical scrolling is allowed only with the page at its resting place, not while it is
        // partly swiped aside.
        if (layer->x == 0) qn_scroll_drag_y_elastic(layer, group, dy, 0);
        return 1;
    }
    if (a->drag_axis != 1) return 1;
    int32_t min = 0, max = 0;
    qn_scroll_get_range_x(a, layer, &min, &max);
    int32_t applied = 0;
    qn_scroll_clamp_x(layer, min, max, dx, &applied);
    // Nothing left to move after the clamp. Otherwise layer and title both move by the clamped
    // distance, not by the raw `dx`, so they stay aligned at the ends of the range.
    if (applied == 0) return 1;
    const wmt_rect move = {applied, 0, 0, 0};
    wmt_view_set_geometry(layer, &move, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X);
    move_title(p, applied);
    qn_activity_refresh_topbars(a);
    return 1;
}

// A sideways fling snaps the page, a vertical one beyond the scroll range snaps it back, and one
// inside the range runs on at reduced speed.
int32_t on_fling(qn_view* group, wmt_view* layer, wmt_event* e) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!page_of(group) || !a || !e || !qn_scroll_is_free(layer)) return 1;
    if (a->drag_axis == 1) {
        qn_scroll_snap2(layer, e, kSnapFraction, 1, kSnapMs);
        return 1;
    }
    int32_t min = 0, max = 0;
    qn_scroll_get_range_y(a, layer, &min, &max);
    if (layer->scroll_y < min || layer->scroll_y > max) {
        qn_scroll_snap2(layer, e, kSnapFraction, 2, kSnapMs);
        return 1;
    }
    // Works on a copy, so the caller's event keeps its speed. The floats are moved as bytes,
    // whatever type the event declares for them; a vertical speed of 600 becomes 100 and the
    // horizontal one is dropped.
    wmt_event slow = *e;
    float velocity[2];
    std::memcpy(velocity, &slow.v[0], sizeof velocity);
    velocity[0] = 0.0f;
    velocity[1] /= 6.0f;
    std::memcpy(&slow.v[0], velocity, sizeof velocity);
    qn_scroll_fling(nullptr, layer, &slow, kSnapMs);
    return 1;
}

// Settles the page once a movement ends: a vertical position past the end is pulled back to it,
// and a sideways one either closes the page or snaps again.
int32_t on_scroll_end(qn_view* group, wmt_view* layer, wmt_event* e) {
    qn_fm_settings* p = page_of(group);
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (!p || !a || !e) return 1;
    int32_t min = 0, max = 0;
    qn_scroll_get_range_y(a, layer, &min, &max);
    if (layer->scroll_y > max) layer->scroll_y = max;
    if (a->drag_axis != 1) return 1;
    qn_scroll_get_range_x(a, layer, &min, &max);
    // The test for a positive `max` matters: with a range of 0 to 0, a page resting at x = 0 would
    // count as swiped away and close.
    if (max > 0 && layer->x >= max) {
        // This closes the page and frees `p`, hence the immediate return.
        qn_set_sub_back_destroy(p->title_bar);
        return 1;
    }
    qn_scroll_snap2(layer, e, kSnapFraction, 1, kSnapMs);
    return 1;
}

int32_t ignore(qn_view*, wmt_view*, wmt_event*) { return 1; }

void destroy_live(void* instance) { qn_fm_settings_destroy(instance); }

// Binds the page gestures to the root group and the taps to the two rows, all of which find the
// record through page_of.
void bind_rows(qn_fm_settings* p) {
    p->screen.handler.handlers.drag = on_drag;
    p->screen.handler.handlers.fling = on_fling;
    p->screen.handler.handlers.scroll_end = on_scroll_end;
    p->screen.handler.handlers.up = ignore;
    std::snprintf(p->screen.handler.name, sizeof p->screen.handler.name, "%s", kPage);
    qn_activity_bind_handlers(p->activity, &p->screen.handler, 1);
    const struct {
        const char* name;
        qn_view_gesture_fn click;
    } rows[] = {{"radio_settings_vg_search", on_search}, {"radio_settings_vg_sensitivity", on_sensitivity}};
    for (const auto& r : rows) {
        qn_view_handler h{};
        std::snprintf(h.name, sizeof h.name, "%s", r.name);
        h.handlers.click = r.click;
        h.handlers.down = on_row_down;
        // Moving clears the highlight just as lifting does, so a drag that begins on a row does
        // not leave it looking pressed.
        h.handlers.up = h.handlers.move = on_row_release;
        qn_activity_bind_handlers(p->activity, &h, 1);
    }
}

}  // namespace

// Until the layer exists, each failure frees the record here; from then on the layer holds it, and
// it is freed by qn_fm_settings_destroy.
void* qn_fm_settings_create(qn_activity* a, const char* name) {
    if (!a || !a->layout || !name || std::strncmp(kFile, name, std::strlen(name)) != 0) return nullptr;
    auto* p = new (std::nothrow) qn_fm_settings{};
    if (!p) return nullptr;
    p->activity = a;
    if (!sys_data_layout_path(p->screen.path, kFile)) {
        delete p;
        return nullptr;
    }
    qn_layout_add_file(a->layout, p->screen.path, nullptr);
    qn_view* root = qn_layout_find_view(a->layout, kPage, QN_LAYOUT_KIND_VIEWGROUP);
    if (!root) {
        delete p;
        return nullptr;
    }
    show_sensitivity(p, int32_t(sys_data_get(SYS_DATA_FM_SENSITIVITY)));
    p->view = qn_activity_create_view(a, destroy_live, p);
    // The group was already added to the layout, so it is removed along with the record.
    if (!p->view) {
        qn_layout_remove_viewgroup(a->layout, kPage);
        delete p;
        return nullptr;
    }
    qn_activity_apply_font_offset(root, sys_data_font_offset());
    root->user_data = p;
    qn_activity_attach_view(a, p->view);
    qn_canvas_create(&a->canvases, p->view, 0, nullptr);
    // Zeroed, so the title is an empty, terminated string if the lookup writes nothing.
    char16_t title[kTitleUnits + 1] = {};
    qn_get_text_from_ini("vsef.ini", "set", title, kTitleUnits);
    // Tied to the page by its name and kept in the record, because both the swipe and the search
    // close the page through this bar.
    p->title_bar = qn_set_sub_back_create(a, "orlo_set_sub_back", title, 0, kPage);
    bind_rows(p);
    qn_activity_request_render_all();
    return p;
}

// Copies the layer's name first, since the view that holds it is what gets taken down. A page
// without a layer passes an empty name.
int32_t qn_fm_settings_destroy(void* page) {
    auto* p = static_cast<qn_fm_settings*>(page);
    if (!p) return -1;
    char name[QN_VIEW_NAME_SIZE] = "";
    if (p->view && p->view->name) std::snprintf(name, sizeof name, "%s", p->view->name);
    qn_activity_take_down_layer(p->activity, name);
    delete p;
    return 0;
}

// Needs the open radio screen, whose list collects the stations found; without it, or while the
// page is still moving, the tap is ignored.
void qn_fm_settings_search(qn_fm_settings* p) {
    qn_fm_radio* radio = qn_fm_radio_current();
    if (!p || !radio || scrolling(p->activity)) return;
    qn_activity* a = p->activity;
    // Activity and z-order are read now, because after the next call neither the page nor its
    // record can be asked.
    const int32_t zorder = qn_activity_view_zorder(a, kPage);
    // Closing the title bar closes the page (and frees `p`).
    qn_set_sub_back_destroy(p->title_bar);
    // Emptied before the scan begins, so stations of an earlier search do not mix with the new
    // ones.
    qn_list_clear(qn_fm_found_list(radio));
    system_if_fm_scan_all();
    qn_bt_scan_dialog_open(a, zorder, qn_fm_search_done);
}

// The scan is stopped even if the radio screen has closed meanwhile. The list is then rebuilt and
// row 0 tuned; if no list can be made, the frequency stays as it was.
int32_t qn_fm_search_done(void) {
    system_if_fm_scan_stop();
    qn_fm_radio* radio = qn_fm_radio_current();
    if (!radio) return 0;
    if (qn_listview* lv = qn_fm_list_create(radio->activity)) qn_fm_tune_row(lv, 0);
    return 0;
}

void qn_fm_settings_toggle_sensitivity(qn_fm_settings* p) {
    if (!p || scrolling(p->activity)) return;
    // Flips the switch: 0 gives 1, and 1 gives 2 % 2 = 0. The result is stored, and
    // qn_fm_radio_start reads that setting each time it powers the receiver up.
    const int32_t value = (int32_t(sys_data_get(SYS_DATA_FM_SENSITIVITY)) + 1) % 2;
    sys_data_set(SYS_DATA_FM_SENSITIVITY, value);
    show_sensitivity(p, value);
}
