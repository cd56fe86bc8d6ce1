// The recording engine for tests: a table that stands in for the library, answering every call
// plainly, keeping the event callback so a test can inject events, and the last render
// argument. With qn_audio_set_recorder every forwarding call is also logged as one line.
#include <mutex>
#include <type_traits>
#include <vector>

#include "audio/audio_private.h"
#include "audio/recorder.h"

namespace {

// Engine calls arrive through the installed table and test calls through the qn_audio_recorder_
// functions, and both meet in these variables under one lock. The record_ functions store what the
// player passed or reply with what a test has set. Installing resets the render answer and the
// meta items, so a test sets them after it.
std::mutex g_lock;  // guards the fields below
sa_notify_fn g_notify = nullptr;
void* g_context = nullptr;
sa_render_arg g_last_render{};
int32_t g_render_answer = 0;
// Install does not reset this, so instance numbers keep rising from test to test.
int32_t g_next_inst = 1;
std::vector<qn_audio_recorder_meta> g_meta;
bool g_meta_set = false;
int32_t g_meta_track = 0;

template <class F>
struct plain;
template <class R, class... A>
struct plain<R(A...)> {
    static R answer(A...) {
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

int32_t record_render(const char*, const char16_t*, sa_render_arg* arg) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (arg) {
        // Numbered before the copy below, so the last render carries the inst the caller got. With
        // a nonzero answer inst stays as passed, yet the request is still recorded.
        if (g_render_answer == 0) arg->inst = g_next_inst++;
        g_last_render = *arg;
    }
    return g_render_answer;
}

int32_t record_control(int32_t code, intptr_t value, void* pointer) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (code == SA_CTRL_NOTIFY) {
        // The function arrives as an integer; 0 leaves no callback, and inject then answers -1.
        g_notify = reinterpret_cast<sa_notify_fn>(value);
        g_context = pointer;
    }
    return 0;
}

intptr_t record_meta_start(const char*, const char16_t*, uint32_t) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_meta_track = 0;
    return g_meta_set ? 1 : 0;
}

int32_t record_meta_select_track(intptr_t, int32_t, int32_t track) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_meta_track = track;
    return 0;
}

const sa_meta_item* record_meta_get(intptr_t meta, int32_t key, int32_t variant) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!meta) return nullptr;
    // The first match wins: after an entry with track -1, one with track 2 for the same key and
    // variant is never reached. The pointer returned leads into g_meta and holds until the next
    // set_meta or install.
    for (const qn_audio_recorder_meta& m : g_meta)
        if (m.key == key && (m.variant == -1 || m.variant == variant) &&
            (m.track == -1 || m.track == g_meta_track))
            return &m.item;
    return nullptr;
}

sa_entry_table make_table() {
    sa_entry_table table{};
// Fills the entries with plain answers; the recording functions are assigned after it, or it would
// overwrite them.
#define SA_PLAIN(name, ret, params) table.name = &plain<ret params>::answer;
    SA_ENTRY_POINTS(SA_PLAIN)
#undef SA_PLAIN
    table.sa_render = record_render;
    table.sa_control = record_control;
    table.sa_meta_start = record_meta_start;
    table.sa_meta_select_track = record_meta_select_track;
    table.sa_meta_get = record_meta_get;
    return table;
}

const sa_entry_table g_table = make_table();

}  // namespace

void qn_audio_recorder_install(void) {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_notify = nullptr;
        g_context = nullptr;
        g_last_render = {};
        g_render_answer = 0;
        g_meta.clear();
        g_meta_set = false;
    }
    sa_library_install(&g_table);
}

void qn_audio_recorder_remove(void) { sa_library_install(nullptr); }

void qn_audio_recorder_set_render_answer(int32_t answer) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_render_answer = answer;
}

sa_render_arg qn_audio_recorder_last_render(void) {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_last_render;
}

int32_t qn_audio_recorder_inject(int32_t code, int32_t value, void* pointer) {
    sa_notify_fn notify;
    void* context;
    {
        // Copied out so that the callback runs unlocked: if it calls a recorded entry, that entry
        // takes this same non-recursive mutex and would deadlock.
        std::lock_guard<std::mutex> hold(g_lock);
        notify = g_notify;
        context = g_context;
    }
    return notify ? notify(context, code, value, pointer) : -1;
}

void qn_audio_recorder_set_meta(const qn_audio_recorder_meta* items, int32_t count) {
    std::lock_guard<std::mutex> hold(g_lock);
    // Null items give an empty list and no handle; a non-null pointer with count 0 gives a handle
    // whose lookups find nothing.
    g_meta.assign(items, items + (items && count > 0 ? count : 0));
    g_meta_set = items != nullptr;
}
