// The hook table through which the toolkit reaches the activity above it.
#include <atomic>

#include "quarn/widgets/ui_frame.h"

namespace {

// Passes the toolkit's look-ups and the canvas-ready raise to the installed hook table, loading
// the atomic pointer once per call so that the null checks and the call see the same table even if
// another thread replaces it in between.
std::atomic<const qn_ui_hooks*> g_hooks{nullptr};

}  // namespace

void qn_ui_set_hooks(const qn_ui_hooks* hooks) { g_hooks.store(hooks); }

qn_ui_frame* qn_ui_current(void) {
    const qn_ui_hooks* h = g_hooks.load();
    return h && h->current ? h->current() : nullptr;
}

wmt_view* qn_ui_find_layer(qn_ui_frame* frame, const char* name) {
    const qn_ui_hooks* h = g_hooks.load();
    if (!frame || !name || !h || !h->find_layer) return nullptr;
    return h->find_layer(frame, name);
}

qn_view* qn_ui_find_element(qn_ui_frame* frame, const char* name, const char* kind) {
    const qn_ui_hooks* h = g_hooks.load();
    if (!frame || !name || !kind || !h || !h->find_element) return nullptr;
    return h->find_element(frame, name, kind);
}

void qn_ui_canvas_ready(wmt_view* layer, qn_canvas* canvas) {
    const qn_ui_hooks* h = g_hooks.load();
    // The frame comes from the layer, not from `current`, so the raise goes to the activity that
    // owns the layer.
    qn_ui_frame* frame = qn_ui_frame_of(layer);
    if (frame && h && h->canvas_ready) h->canvas_ready(frame, canvas);
}
