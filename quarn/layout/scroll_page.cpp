// A page swiped aside: it follows a sideways drag within its horizontal range, a sideways fling
// turns it to the next position, and when the finger lifts it either rests at the far end (the
// owner closes it) or snaps to the nearer of its positions.
#include "quarn/layout/scroll.h"
#include "quarn/widgets/ui_frame.h"

namespace {

constexpr float kAxisRatio = 0.55f;
constexpr int32_t kSnapMs = 180;
constexpr int32_t kReleaseFraction = 391;

bool sideways(const qn_ui_frame* a, const wmt_view* layer) { return a->drag_axis == 1 || layer->x != 0; }

}  // namespace

int32_t qn_scroll_page_drag(qn_ui_frame* a, wmt_view* layer, const wmt_event* event, int32_t* dy) {
    if (!a || !layer || !event) return 0;
    int32_t dx = 0, vertical = 0;
    qn_scroll_axis_pick(a, event, &dx, &vertical, kAxisRatio);
    if (dy) *dy = vertical;
    if (!sideways(a, layer)) return 0;
    int32_t min = 0, max = 0, step = 0;
    qn_scroll_get_range_x(a, layer, &min, &max);
    qn_scroll_clamp_x(layer, min, max, dx, &step);
    const wmt_rect move = {step, 0, 0, 0};
    wmt_view_set_geometry(layer, &move, 0, WMT_GEOM_RELATIVE | WMT_GEOM_X);
    return 1;
}

void qn_scroll_page_fling(qn_ui_frame* a, wmt_view* layer, const wmt_event* event) {
    if (a && layer && event && sideways(a, layer)) qn_scroll_snap2(layer, event, 1, 1, kSnapMs);
}

int32_t qn_scroll_page_release(qn_ui_frame* a, wmt_view* layer, const wmt_event* event) {
    if (!a || !layer || !event || !sideways(a, layer)) return 0;
    int32_t min = 0, max = 0;
    qn_scroll_get_range_x(a, layer, &min, &max);
    if ((max > 0 && layer->x >= max) || (min < 0 && layer->x <= min)) return 1;
    qn_scroll_snap2(layer, event, kReleaseFraction, 1, kSnapMs);
    return 0;
}
