// Dialog buttons bound by name: the dialog button pattern (touch down highlights, touch up or a
// move removes the highlight, a click acts) with the action of each bound view kept here, so
// owners bind plain functions. GUI thread only; a view bound again takes its new action.
#include <utility>
#include <vector>

#include "quarn/dialog/dialog.h"
#include "quarn/layout/layout.h"

namespace {

std::vector<std::pair<const qn_view*, qn_touch_dialog_action>> g_actions;

int32_t on_button(wmt_view* layer, qn_view* view, wmt_event* event) {
    auto* d = view ? static_cast<qn_touch_dialog*>(view->user_data) : nullptr;
    if (!qn_touch_dialog_row_press(layer, view, event) || !d) return 1;
    for (const auto& [bound, act] : g_actions)
        if (bound == view) {
            if (act) act(d);
            break;
        }
    return 1;
}

}  // namespace

qn_view* qn_touch_dialog_bind_button(qn_touch_dialog* d, const char* name, const char* kind,
                                     qn_touch_dialog_action action) {
    qn_activity* a = d ? d->activity : nullptr;
    qn_view* view = a && a->layout && name ? qn_layout_find_view(a->layout, name, kind) : nullptr;
    if (!view) return nullptr;
    qn_view_set_user_data(view, d);
    qn_view_set_on_touch(view, on_button);
    for (auto& entry : g_actions)
        if (entry.first == view) {
            entry.second = action;
            return view;
        }
    g_actions.emplace_back(view, action);
    return view;
}
