// The host layer: what the rest of the system gets from the machine it runs on.
// OS services (heap, threads, auto-reset events, sleep, the 32-bit tick), the leveled log,
// the host window with its framebuffer pair and message pump, and the display glue that the
// graphics engine and the activity loop call. Two window backends exist: SDL2 for people, and
// the null host (in-memory framebuffer, scripted input) for tests, chosen by QN_HOST=null.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include <atomic>

// ---------------------------------------------------------------------------------------------
// Heap: the single allocation interface of the whole system.
void* qn_malloc(size_t size);
void qn_free(void* block);
void* qn_realloc(void* block, size_t size);

// ---------------------------------------------------------------------------------------------
// Threads. A handle is a signed 32-bit number; -1 means the thread was not started.
typedef void (*qn_thread_entry)(void* arg);
int32_t qn_thread_create(qn_thread_entry entry, void* arg, void* stack_top, int32_t priority);
int32_t qn_thread_create_ex(qn_thread_entry entry, void* arg, void* stack_top, int32_t priority,
                            int32_t flags);
[[noreturn]] void qn_thread_exit(int32_t code);
int32_t qn_thread_set_name(const char* name);

// Auto-reset events: created set they serve as locks, created reset as one-shot signals.
// They belong to no thread: any thread may release them.
typedef struct qn_event_object* qn_mutex;
#define QN_WAIT_FOREVER 0xFFFFFFFFu
qn_mutex qn_mutex_create(int32_t initial_state);
int32_t qn_mutex_lock(qn_mutex m, uint32_t timeout_ms);  // 0 taken, 1 time-out, -1 error
int32_t qn_mutex_unlock(qn_mutex m);
int32_t qn_mutex_destroy(qn_mutex m);
// Index (0 or 1) of the object that ended the wait, -2 on time-out, -1 on error.
int32_t qn_mutex_lock_any(qn_mutex a, qn_mutex b, int32_t wait_all, uint32_t timeout_ms);

int32_t qn_sleep(uint32_t ms);
uint32_t qn_get_tick_count(void);
uint32_t qn_get_tick_seconds(void);
uint64_t qn_get_cycles(void);
void qn_os_init(void);
void qn_os_done(void);
int32_t qn_os_step_hook(void);
int32_t qn_console_set_color(int32_t attribute);
int32_t qn_os_reserved_a(void);
int32_t qn_os_reserved_b(void);

// Tests replace the clock with their own; null restores the host clock.
typedef uint32_t (*qn_tick_source)(void);
void qn_set_tick_source(qn_tick_source source);
int32_t qn_tick_source_replaced(void);  // 1 while a test clock stands in

// ---------------------------------------------------------------------------------------------
// Log: one record per call, "(GUI:D)tag: text" and so on; no level filter.
int32_t qn_log_debug(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t qn_log_info(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t qn_log_warn(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t qn_log_error(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t qn_log_print(int32_t level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void qn_log_open(const char* stream_name);
void qn_log_close(void);

// ---------------------------------------------------------------------------------------------
// Clamping used by the scroll helpers: writes min(max(start + length, ...)) - start to *out.
void qn_clamp_span(int32_t start, int32_t low, int32_t high, int32_t length, int32_t* out);

// Debugging aids (not used by the system itself).
int32_t qn_hex_dump(uint32_t label, const void* bytes, int32_t count);
void qn_heap_dump(void);
void qn_stat_reset(void);
void qn_stat_start(int32_t slot);
void qn_stat_stop(int32_t slot);
uint32_t qn_stat_get(int32_t slot);
void qn_stat_report(void);
void qn_os_housekeeping_tick(void);

// ---------------------------------------------------------------------------------------------
// Module threads: the start/done/quit pattern every module that owns a thread follows.
struct qn_module_thread {
    int32_t handle = -1;
    std::atomic<int32_t> quit{0};
    qn_mutex start_signal = nullptr;
    qn_mutex done_signal = nullptr;
    void* stack = nullptr;  // the 16-byte stack block
    uintptr_t system_thread = 0;  // the running thread, to wait for its end; 0 when none
};
// Creator side: makes the signals and stack block (logging the set-up failures under `tag`),
// starts `entry` and waits until the thread raised its start signal. 0 or -1.
int32_t qn_module_thread_start(qn_module_thread* t, const char* tag, qn_thread_entry entry,
                               void* arg, int32_t priority);
// Thread side, first steps: names the thread, takes the done signal, raises the start signal.
void qn_module_thread_enter(qn_module_thread* t, const char* name);
// Thread side, last step: releases the done signal.
void qn_module_thread_leave(qn_module_thread* t);
// Stopper side: sets quit, waits for the done signal and then for the thread's end (a stop made
// by the thread itself lets it end on its own), releases everything, clears quit. When it
// returns the thread no longer runs.
void qn_module_thread_stop(qn_module_thread* t);
// Thread side, for a thread that nobody stops (it frees its own record): its end is waited for
// by no one.
void qn_module_thread_let_go(qn_module_thread* t);

// ---------------------------------------------------------------------------------------------
// Host window messages, numbered as the desktop window system numbers them.
enum : uint32_t {
    QN_WM_NULL = 0,
    QN_WM_DESTROY = 2,
    QN_WM_PAINT = 15,
    QN_WM_CLOSE = 16,
    QN_WM_QUIT = 18,
    QN_WM_KEYDOWN = 256,
    QN_WM_KEYUP = 257,
    QN_WM_TIMER = 275,
    QN_WM_MOUSEMOVE = 512,
    QN_WM_LBUTTONDOWN = 513,
    QN_WM_LBUTTONUP = 514,
    QN_WM_OTHER = 0x0400,  // a host event nobody handles
};

struct qn_host_msg {
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;  // mouse: x in the low 16 bits, y in the high 16 bits (client pixels)
    uint32_t time;    // on the clock of qn_get_tick_count
};

// The window procedure hands close and key messages to this hook (the event source installs it).
typedef int32_t (*qn_window_message_hook)(void* window, uint32_t message, uintptr_t wparam,
                                          intptr_t lparam);
void qn_window_set_message_hook(qn_window_message_hook hook);

int32_t qn_window_init(int32_t width, int32_t height);
void qn_window_done(void);
uint32_t qn_window_peek(qn_host_msg* msg);
uint32_t* qn_window_get_buffer(void);
int32_t qn_window_get_pitch(void);
void qn_window_flip(void);
const uint32_t* qn_window_get_front_buffer(void);  // what the window shows (tests, screenshots)
void* qn_window_handle(void);
void qn_window_client_size(int32_t* w, int32_t* h);
// The idle pause of the poll: up to `ms`, ended early when the window timer's next tick falls due.
void qn_window_idle_wait(uint32_t ms);
// The loop's idle advisor: given the ms until the window timer's next tick, it answers how long
// the loop may sleep (0: work waits now). Without one the pause ends at the next tick.
typedef uint32_t (*qn_window_idle_fn)(uint32_t until_tick);
void qn_window_set_idle_hook(qn_window_idle_fn hook);
// Nonzero while the screen is about to change without new input: a frame drawn but not yet
// shown, or the loop's advisor reporting work waiting (a region to redraw, a view to close, a
// message) or something in motion. A scripted session's "settle" waits for it to clear.
int32_t qn_window_busy(void);
// Work handed to another thread whose end changes the screen (a list's rows or covers being
// read): while any is under way the screen is not at rest either. The poster begins one before
// it wakes the worker; the worker ends, once its turn's result is posted to the GUI thread, as
// many as it took at the turn's start (and a worker that stops, those it never served).
void qn_window_work_begin(void);
void qn_window_work_end(int32_t count);
// Ends the idle pause early; any thread may call it (a message for the GUI thread was posted).
void qn_window_wake(void);
// The part of the screen that changes by itself while nothing else moves (the playing icon's
// animation); a scripted session's "settle" does not wait for it. w or h 0: none.
void qn_window_set_ambient_rect(int32_t x, int32_t y, int32_t w, int32_t h);

// The screen's backlight: while dark the window shows black (the back buffer is kept), and the
// change shows at the pump's next turn. Any thread may call it.
void qn_window_set_dark(int32_t dark);

// A message box with one OK button and no caption; logged on the null host.
void qn_host_message_box(const char* text);

// SIGINT and SIGTERM: set by the signal handler, taken once by whoever turns it into power-off.
// The program installs the handler first thing (the window's start installs it again), so a
// stop at any moment of the run becomes a request rather than the end of the process.
void qn_host_install_stop_signals(void);
int32_t qn_host_take_stop_request(void);
// 1 once a stop signal has come in this window's run, taken or not: the run is ending at the
// desktop's request, and the power-off ends the program whatever power source is plugged in.
int32_t qn_host_stop_requested(void);

// The pump's tick period in ms (default 10, QN_TICK_MS overrides).
void qn_host_set_tick_period(uint32_t ms);

// ---------------------------------------------------------------------------------------------
// Null host: scripted input and a fixed client size. Positions are client pixels.
int32_t qn_host_is_null(void);
void qn_null_host_set_client_size(int32_t w, int32_t h);
void qn_null_host_push(uint32_t message, uintptr_t wparam, intptr_t lparam);
void qn_null_host_push_mouse(uint32_t message, int32_t x, int32_t y);
void qn_null_host_clear(void);
// A message that waits in the script until the tick reaches `tick`; later messages wait behind it.
void qn_null_host_push_at(uint32_t tick, uint32_t message, uintptr_t wparam, intptr_t lparam);
// A key held from `start` for `duration` ms, with the keyboard's auto-repeat: key-down messages
// again from `repeat_delay` ms every `repeat_interval` ms (0: no auto-repeat), then the key-up.
void qn_null_host_hold_key(uint32_t virtual_key, uint32_t start, uint32_t duration,
                           uint32_t repeat_delay, uint32_t repeat_interval);
// Called with the front buffer at every present, so a test can capture each frame shown; null
// removes it.
typedef void (*qn_null_host_present_hook)(const uint32_t* front, int32_t width, int32_t height);
void qn_null_host_set_present_hook(qn_null_host_present_hook hook);

// ---------------------------------------------------------------------------------------------
// Display glue.
enum : int32_t { WMT_EV_NONE = 0, WMT_EV_TICK = 1, WMT_EV_TOUCH = 2, WMT_EV_TOUCH_END = 3 };

// The event record of the graphics layer: type, time, x, y, then three words of deltas or
// velocity. The scroll-end event names the scene's scroller; a pointer does not fit a 32-bit word
// on this build, so it travels in a field of its own (the record exists only in memory).
struct wmt_event {
    int32_t type;
    uint32_t time;
    int32_t x;
    int32_t y;
    int32_t v[3];
    void* scroller;
};

struct qn_blit_rect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    const void* pixels;
    intptr_t reserved0;
    int32_t stride;
    int32_t reserved1;
};

#define QN_GRAPHICS_REGION_SIZE 4194304

int32_t qn_display_poll_event(wmt_event* event);
// 1 when the event the last poll gave begins a touch (the button went down), else 0: a down
// and a move are both WMT_EV_TOUCH, and a release the window never had makes the next down
// look like a move of the touch before. GUI thread only.
int32_t qn_display_touch_began(void);
int32_t qn_display_flush(intptr_t display, int32_t count, const qn_blit_rect* rects);
int32_t qn_display_sync(intptr_t display, int32_t phase, int32_t a, int32_t b);
int32_t qn_display_get_metric(intptr_t display, int32_t kind);
int32_t qn_display_get_framebuffer(intptr_t display, int32_t flag, void** address,
                                   void** physical);
int32_t qn_display_is_flipped(void);
int32_t qn_display_set_rotation(int32_t degrees);
int32_t qn_display_query(void);
int32_t qn_event_init(int32_t value);
void qn_display_done(void);
void qn_event_done(void);
