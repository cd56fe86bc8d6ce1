// The render class `qn_render_gdi`. Its window thread owns a framebuffer pair; on this host the
// thread shows no window of its own (the host window is the only window) and only keeps the
// buffers and the open/close handshake.
#include <cstring>

#include "quarn/platform/platform.h"

namespace {

constexpr const char* kTag = "qn_render_gdi";

struct render_gdi {
    // Must stay the first member: the slot functions get a qn_render* and cast it straight to
    // render_gdi*.
    qn_render base;
    int32_t width;
    int32_t height;
    qn_render_surface surface;
    uint32_t* front;
    uint32_t* back;
    qn_mutex start_signal;
    // Held by the window thread while it runs, so getting it means the thread has finished.
    qn_mutex done_signal;
    volatile int32_t thread_running;
    volatile int32_t quit;
};

int32_t g_live = 0;

void window_thread(void* arg) {
    auto* self = static_cast<render_gdi*>(arg);
    // The cast comes first so the product is computed in size_t; 360x480 gives 691200 bytes for
    // each buffer.
    size_t bytes = size_t(self->width) * self->height * 4;
    self->front = static_cast<uint32_t*>(qn_malloc(bytes));
    self->back = static_cast<uint32_t*>(qn_malloc(bytes));
    self->thread_running = 1;
    // Taken before op_open is let go, so op_close cannot get the lock ahead of the thread and
    // return while the buffers are in use.
    qn_mutex_lock(self->done_signal, QN_WAIT_FOREVER);
    qn_mutex_unlock(self->start_signal);
    while (!__atomic_load_n(&self->quit, __ATOMIC_ACQUIRE)) qn_sleep(10);
    qn_log_debug(kTag, "WM_QUIT.\n");
    qn_free(self->front);
    qn_free(self->back);
    self->front = self->back = nullptr;
    self->thread_running = 0;
    // The last use of the object by this thread: once op_close gets the lock, the object may be
    // destroyed.
    qn_mutex_unlock(self->done_signal);
}

int32_t op_open(qn_render* base, int32_t width, int32_t height) {
    auto* self = reinterpret_cast<render_gdi*>(base);
    self->width = width;
    self->height = height;
    self->start_signal = qn_mutex_create(1);
    self->done_signal = qn_mutex_create(1);
    __atomic_store_n(&self->quit, 0, __ATOMIC_RELEASE);
    // The first lock takes the signal; the second, after the thread is created, blocks until
    // window_thread unlocks it, so the lock must allow release by a thread that did not take it.
    // If no thread starts, the second lock is skipped, as nobody would release it.
    qn_mutex_lock(self->start_signal, QN_WAIT_FOREVER);
    if (qn_thread_create(window_thread, self, nullptr, 0) != -1)
        qn_mutex_lock(self->start_signal, QN_WAIT_FOREVER);
    qn_mutex_unlock(self->start_signal);
    qn_mutex_destroy(self->start_signal);
    self->start_signal = nullptr;
    return 0;
}

int32_t op_close(qn_render* base) {
    auto* self = reinterpret_cast<render_gdi*>(base);
    qn_log_debug(kTag, "on_destroy.\n");
    __atomic_store_n(&self->quit, 1, __ATOMIC_RELEASE);
    // Null after a close, so a second close does not wait.
    if (self->done_signal) {
        qn_mutex_lock(self->done_signal, QN_WAIT_FOREVER);
        qn_mutex_unlock(self->done_signal);
        qn_mutex_destroy(self->done_signal);
        self->done_signal = nullptr;
    }
    return 0;
}

qn_render_surface* op_get_surface(qn_render* base) {
    auto* self = reinterpret_cast<render_gdi*>(base);
    // Rebuilt on each call, with the pitch in bytes: 360 pixels give 1440. The pixels are gone
    // once the thread ends.
    self->surface = {self->back, self->width, self->height, self->width * 4, 32, 0};
    return &self->surface;
}

void op_flush(qn_render* base) {
    auto* self = reinterpret_cast<render_gdi*>(base);
    // Both are null once the thread has ended, and a flush then copies nothing.
    if (self->front && self->back)
        std::memcpy(self->front, self->back, size_t(self->width) * self->height * 4);
}

void op_release_surface(qn_render*) {}

int32_t construct(void* object) {
    auto* self = static_cast<render_gdi*>(object);
    self->base.ops.open = op_open;
    self->base.ops.close = op_close;
    self->base.ops.get_surface = op_get_surface;
    self->base.ops.flush = op_flush;
    self->base.ops.release_surface = op_release_surface;
    qn_log_debug(kTag, "construct.\n");
    return 0;
}

int32_t destruct(void*) {
    qn_log_debug(kTag, "destruct.\n");
    return 0;
}

}  // namespace

const qn_class_desc qn_render_gdi_class = {
    .name = "qn_render_gdi",
    .parent = "qn_render",
    .kind = QN_CLASS_RENDER,
    .size = int32_t(sizeof(render_gdi)),
    .live = &g_live,
    .reserved = 0,
    .construct = construct,
    .destruct = destruct,
};

int32_t qn_render_gdi_register(void) { return qn_class_register(&qn_render_gdi_class); }

int32_t qn_render_gdi_unregister(void) {
    return qn_class_module_unregister(&qn_render_gdi_class, kTag);
}
