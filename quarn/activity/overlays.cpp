// The layers laid over the pages, each with its kind: the modal rules (a tap beside a popup),
// the Back key and the tab bar all read this one table, so a popup or a text entry page acts the
// same in the three. The layers are the application's: it registers them at start-up, with the
// bars the framework treats apart, and the framework knows no name it was not given.
#include <atomic>
#include <cstdio>
#include <span>

#include "quarn/activity/activity_private.h"

using namespace qn_activity_impl;

namespace {

std::atomic<const qn_activity_layers*> g_layers{nullptr};

// The registered rows; none before the registration.
std::span<const qn_overlay> overlays() {
    const qn_activity_layers& t = app_layers();
    if (!t.overlays || t.overlay_count <= 0) return {};
    return {t.overlays, size_t(t.overlay_count)};
}

}  // namespace

void qn_activity_set_layers(const qn_activity_layers* layers) { g_layers.store(layers); }

const qn_activity_layers& qn_activity_impl::app_layers() {
    static constexpr qn_activity_layers kNone{};
    const qn_activity_layers* layers = g_layers.load();
    return layers ? *layers : kNone;
}

int32_t qn_overlay_kind_of(const char* layer_name) {
    for (const qn_overlay& row : overlays())
        if (same(row.layer, layer_name)) return row.kind;
    return QN_OVERLAY_NONE;
}

const char* qn_overlay_name(int32_t row) {
    const std::span<const qn_overlay> rows = overlays();
    return row >= 0 && row < int32_t(rows.size()) ? rows[size_t(row)].layer : nullptr;
}

int32_t qn_activity_close_popup(qn_activity* activity, const char* name) {
    const int32_t kind = qn_overlay_kind_of(name);
    if (!activity || (kind != QN_OVERLAY_POPUP && kind != QN_OVERLAY_LIST_POPUP)) return 0;
    // A copy: closing frees the layer and its name.
    char copy[QN_VIEW_NAME_SIZE];
    std::snprintf(copy, sizeof copy, "%s", name);
    if (kind == QN_OVERLAY_POPUP) {
        qn_activity_close_view(activity, copy);
    } else if (hooks().close_list_view) {
        // Its list goes with its layer.
        hooks().close_list_view(activity, copy);
    }
    return 1;
}

void qn_activity_close_text_entries(qn_activity* activity) {
    if (!activity) return;
    // The keyboard first: it edits a text of the page under it.
    for (const int32_t kind : {QN_OVERLAY_KEYBOARD, QN_OVERLAY_TEXT_ENTRY})
        for (const qn_overlay& row : overlays())
            if (row.kind == kind) qn_activity_close_view(activity, row.layer);
}
