// Window records: a rectangle, a lock that keeps the window alive while another thread writes
// to it, the root view and, for top-level windows, a message queue of their own.
#include <cstring>

#include "quarn/window/window.h"

namespace {

constexpr const char* kTag = "qn_window";

int32_t lock_window(qn_window* w) { return qn_mutex_lock(w->mutex, QN_WAIT_FOREVER); }
int32_t unlock_window(qn_window* w) { return qn_mutex_unlock(w->mutex); }

}  // namespace

qn_window* qn_window_new(int32_t child_flag, int32_t x, int32_t y, int32_t width, int32_t height,
                         qn_view* root) {
    auto* w = static_cast<qn_window*>(qn_malloc(sizeof(qn_window)));
    if (!w) {
        qn_log_error(kTag, "malloc the window memory failed\n");
        return nullptr;
    }
    std::memset(w, 0, sizeof *w);
    if (child_flag == 0) {
        w->kind = QN_WINDOW_TOP;
        w->queue = qn_messager_open(QN_WINDOW_QUEUE_SLOTS);
        if (!w->queue) {
            qn_free(w);
            return nullptr;
        }
    } else {
        w->kind = QN_WINDOW_CHILD;
    }
    w->x = x;
    w->y = y;
    w->width = width;
    w->height = height;
    w->root = root;
    w->child_flag = child_flag;
    w->mutex = qn_mutex_create(1);
    if (!w->mutex) {
        qn_messager_close(w->queue);
        qn_free(w);
        return nullptr;
    }
    w->lock = lock_window;
    w->unlock = unlock_window;
    return w;
}

int32_t qn_window_free(qn_window* window) {
    if (!window) return 0;
    qn_messager_close(window->queue);
    // Taking the lock once waits for a writer that still holds it.
    window->lock(window);
    window->unlock(window);
    qn_mutex_destroy(window->mutex);
    qn_free(window);
    return 0;
}
