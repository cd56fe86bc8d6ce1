// The gestures of a page that scrolls under the status bar: the bar follows a drag, a fling
// runs on, and a release past the end of the range closes the page. The page's layer carries
// the root view group's name, so the handlers need no record of their own.
#include <cstdio>

#include "app/topbar/topbar.h"
#include "quarn/activity/activity_record.h"
#include "quarn/layout/scroll.h"

namespace {

int32_t on_drag(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (qn_scroll_page_drag(a, layer, event, nullptr)) qn_topbar_update(a);
    return 1;
}

int32_t on_fling(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_scroll_page_fling(layer ? qn_activity_of(layer) : nullptr, layer, event);
    return 1;
}

int32_t on_scroll_end(qn_view*, wmt_view* layer, wmt_event* event) {
    qn_activity* a = layer ? qn_activity_of(layer) : nullptr;
    if (qn_scroll_page_release(a, layer, event) && layer->name) qn_activity_schedule_close(a, layer->name);
    return 1;
}

int32_t handled(qn_view*, wmt_view*, wmt_event*) { return 1; }

}  // namespace

void qn_topbar_bind_scroll_page(qn_activity* a, qn_view_handler* root, const char* root_name,
                                const qn_topbar_page_click* clicks, int32_t count) {
    if (!a || !root || !root_name) return;
    std::snprintf(root->name, sizeof root->name, "%s", root_name);
    root->handlers.drag = on_drag;
    root->handlers.fling = on_fling;
    root->handlers.scroll_end = on_scroll_end;
    root->handlers.up = handled;
    qn_activity_bind_handlers(a, root, 1);
    for (int32_t i = 0; clicks && i < count; ++i) {
        qn_view_handler h{};
        std::snprintf(h.name, sizeof h.name, "%s", clicks[i].view);
        h.handlers.click = clicks[i].click;
        qn_activity_bind_handlers(a, &h, 1);
    }
}

int32_t qn_topbar_page_back(qn_view*, wmt_view* layer, wmt_event*) {
    if (layer && layer->name) qn_activity_schedule_close(qn_activity_of(layer), layer->name);
    return 1;
}
