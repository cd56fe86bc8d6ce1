// Platform start and end, and the forwarding calls to the one render object (which the
// running system never makes: it draws through the host window).
#include "quarn/platform/platform.h"

namespace {

// Null until qn_render_init makes the object and again after qn_render_done. Every forwarding call
// tests both this and the slot it needs, so without either it does nothing or answers a fixed
// value.
qn_render* g_render = nullptr;
void* g_event_source = nullptr;

}  // namespace

int32_t qn_platform_init(void) {
    qn_log_debug("win32", "qn platform init.\n");
    // The class registry has to be up before the two classes register with it, and
    // qn_platform_done undoes the steps in reverse.
    qn_class_init();
    qn_render_gdi_register();
    qn_event_win32_register();
    return 0;
}

int32_t qn_platform_done(void) {
    qn_event_win32_unregister();
    qn_render_gdi_unregister();
    qn_class_done();
    qn_log_debug("win32", "qn platform done.\n");
    return 0;
}

void* qn_render_init(void) {
    g_render = static_cast<qn_render*>(qn_class_create_object(QN_CLASS_RENDER, nullptr));
    if (g_render && g_render->ops.open) g_render->ops.open(g_render, 360, 480);
    g_event_source = qn_class_create_object(QN_CLASS_EVENT_SOURCE, nullptr);
    return g_event_source;
}

void qn_render_done(void) {
    if (g_event_source) qn_class_destroy_object(g_event_source);
    g_event_source = nullptr;
    if (g_render) {
        // Close comes before destroy because the GDI class's close waits for its window thread,
        // which works on memory inside the object.
        if (g_render->ops.close) g_render->ops.close(g_render);
        qn_class_destroy_object(g_render);
    }
    g_render = nullptr;
}

qn_render_surface* qn_render_get_surface(void) {
    return g_render && g_render->ops.get_surface ? g_render->ops.get_surface(g_render) : nullptr;
}

void qn_render_release_surface(void) {
    if (g_render && g_render->ops.release_surface) g_render->ops.release_surface(g_render);
}

void qn_render_flush(void) {
    if (g_render && g_render->ops.flush) g_render->ops.flush(g_render);
}

// An absent slot answers -1 here but 0 in qn_render_op4.
int32_t qn_render_op3(void) {
    return g_render && g_render->ops.reserved3 ? g_render->ops.reserved3(g_render) : -1;
}

int32_t qn_render_op4(void) {
    return g_render && g_render->ops.reserved4 ? g_render->ops.reserved4(g_render) : 0;
}
