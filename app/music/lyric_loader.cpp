// The background lyric loader, thread "lrc_parser_thread": given a song's path it looks for the
// lyric file beside it (".lrc", then ".LRC"), makes the first one that loads the current lyric and
// calls the registered callback. A path asked for while a load runs waits as the newer request;
// when the load ends the newer one is loaded instead and the older result is not reported. Only
// the newest of several such paths is kept.
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "app/music/lyrics.h"
#include "quarn/host/host.h"

namespace {

constexpr const char* kTag = "lrc_parser_thread";
constexpr size_t kPathUnits = 260;

struct lrc_loader {
    std::mutex lock;  // guards everything below but the thread handle
    std::condition_variable wake;
    bool exit = false;
    bool pending = false;  // a request waits or is being loaded
    std::u16string request;
    bool has_newer = false;
    std::u16string newer;
    qn_lrc_loaded_fn callback = nullptr;
    void* argument = nullptr;
    std::thread thread;
};

// Start and stop are serialised; the loader itself is reached under its own lock.
std::mutex g_life;
lrc_loader g_loader;
bool g_running = false;

std::u16string bounded(const char16_t* path) {
    std::u16string s(path);
    if (s.size() > kPathUnits - 1) s.resize(kPathUnits - 1);
    return s;
}

// The path with its extension (from the last '.') replaced, or the extension added.
std::u16string with_extension(const std::u16string& path, const char16_t* ext) {
    const size_t dot = path.rfind(u'.');
    const size_t slash = path.find_last_of(u"\\/");
    const bool has_ext = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
    return (has_ext ? path.substr(0, dot) : path) + ext;
}

// Loads the lyric of the request; answers true when a newer path came meanwhile and must be
// loaded in its place, else ends the request (under the same lock as that check, so a path
// asked for at any moment is either the newer one or a new request, never lost).
bool find_and_load(lrc_loader& l) {
    std::u16string song;
    {
        std::lock_guard<std::mutex> hold(l.lock);
        song = l.request;
    }
    bool loaded = false;
    for (const char16_t* ext : {u".lrc", u".LRC"}) {
        const std::u16string path = with_extension(song, ext);
        if (qn_lrc_load(path.c_str(), QN_LRC_SOURCE_FILE, nullptr) == 0) {
            loaded = true;
            break;
        }
    }
    qn_lrc_loaded_fn callback = nullptr;
    void* argument = nullptr;
    {
        std::lock_guard<std::mutex> hold(l.lock);
        if (l.has_newer) {
            l.request = l.newer;
            l.newer.clear();
            l.has_newer = false;
            return true;
        }
        // Done: a path asked for from here on is a new request.
        l.pending = false;
        l.request.clear();
        callback = l.callback;
        argument = l.argument;
    }
    if (loaded && callback) callback(argument);
    return false;
}

void loader_main(lrc_loader* l) {
    qn_thread_set_name(kTag);
    std::unique_lock<std::mutex> hold(l->lock);
    for (;;) {
        l->wake.wait(hold, [l] { return l->exit || l->pending; });
        if (l->exit) break;
        hold.unlock();
        while (find_and_load(*l)) {
        }
        hold.lock();
    }
}

}  // namespace

int32_t lrc_parser_thread(void) {
    std::lock_guard<std::mutex> life(g_life);
    if (g_running) return -1;
    {
        std::lock_guard<std::mutex> hold(g_loader.lock);
        g_loader.exit = false;
        g_loader.pending = false;
        g_loader.has_newer = false;
        g_loader.request.clear();
        g_loader.newer.clear();
    }
    try {
        g_loader.thread = std::thread(loader_main, &g_loader);
    } catch (const std::system_error&) {
        qn_log_error(kTag, "create thread mutex error.\n");
        return -1;
    }
    g_running = true;
    return 0;
}

void qn_lrc_thread_request(const char16_t* path) {
    if (!path) return;
    std::lock_guard<std::mutex> hold(g_loader.lock);
    if (!g_loader.pending) {
        if (!path[0]) return;
        g_loader.request = bounded(path);
        g_loader.pending = true;
        g_loader.wake.notify_one();
    } else {
        g_loader.newer = bounded(path);
        g_loader.has_newer = true;
    }
}

void qn_lrc_thread_set_callback(qn_lrc_loaded_fn callback, void* argument) {
    std::lock_guard<std::mutex> hold(g_loader.lock);
    g_loader.callback = callback;
    g_loader.argument = argument;
}

void qn_lrc_thread_set_exit(int32_t flag) {
    std::lock_guard<std::mutex> hold(g_loader.lock);
    g_loader.exit = flag != 0;
    g_loader.wake.notify_one();
}

int32_t qn_lrc_thread_get_exit(void) {
    std::lock_guard<std::mutex> hold(g_loader.lock);
    return g_loader.exit ? 1 : 0;
}

void qn_lrc_thread_stop(void) {
    std::lock_guard<std::mutex> life(g_life);
    if (!g_running) return;
    qn_lrc_thread_set_exit(1);
    if (g_loader.thread.joinable()) g_loader.thread.join();
    qn_lrc_unload();
    {
        std::lock_guard<std::mutex> hold(g_loader.lock);
        g_loader.exit = false;
        g_loader.pending = false;
        g_loader.has_newer = false;
        g_loader.request.clear();
        g_loader.newer.clear();
    }
    g_running = false;
}
