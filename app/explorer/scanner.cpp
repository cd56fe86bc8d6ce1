// The folder scanner of drive "a:": one thread, started at system start-up, that walks the card
// for audio files created or modified since a chosen time and adds them to the recently-added
// list. A check (made when the user opens that list) requests a walk when the card's free space
// moved by 0.5 MB or more since the last look.
//
//   state 0 idle --check, space moved--> 1 requested --walk--> 2 walked --check--> 1 ...
//
// A request that comes while the library update runs stays pending: the thread polls until the
// update is done and walks then, so state 1 always has a walk ahead of it and the recently-added
// list (whose loader waits while the state is 1) never waits for ever.
//
// Threads: `lock` guards the state, the request flag and the since-time; the state is atomic
// because the list workers read it without the lock. The walk runs on the scanner thread only.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "app/explorer/explorer.h"
#include "app/explorer/explorer_private.h"
#include "app/music/music.h"
#include "musicdb/musicdb.h"
#include "quarn/guiservices/music_update_state.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "quarn/sysdata/sysdata.h"

struct qn_explorer_scan {
    std::thread thread;
    std::atomic<int32_t> quit{0};
    std::mutex lock;
    std::condition_variable request_signal;
    bool requested = false;
    std::atomic<int32_t> state{0};
    std::u16string root;
    char16_t path[268] = {};  // the root, then the file being examined
    char16_t name[268] = {};
    int32_t depth = 0;
    std::atomic<int64_t> since{0};
    int64_t ctime = 0;
    int64_t mtime = 0;
};

namespace {

constexpr const char* kTag = "qn_explore";
constexpr int32_t kRecentLimit = 512;
constexpr int32_t kMaxDepth = 10;  // the root is depth 1: nine levels are walked
constexpr int32_t kPathUnits = 259;
constexpr int64_t kDay = 86400;

std::atomic<qn_explorer_scan*> g_system_scanner{nullptr};
std::atomic<int32_t> g_start_delay_ms{1000};

float default_free_mb() {
    qn_storage_info_refresh();
    float free_mb = 0;
    qn_storage_get_capacity_by_kind(&free_mb, "a", 1);
    return free_mb;
}
int64_t default_now() { return int64_t(std::time(nullptr)); }

std::atomic<float (*)()> g_free_mb{default_free_mb};
std::atomic<int64_t (*)()> g_now{default_now};

void copy_cut(char16_t* to, const std::u16string& from, size_t units) {
    const size_t n = std::min(from.size(), units);
    std::copy_n(from.data(), n, to);
    to[n] = 0;
}

// A walk is served only while no library update runs; a request waits out the update.
void scanner_main(qn_explorer_scan* s) {
    std::unique_lock<std::mutex> hold(s->lock);
    for (;;) {
        if (!s->requested)
            s->request_signal.wait(hold, [&] { return s->requested || s->quit.load(); });
        if (s->quit) break;
        if (!qn_music_update_is_done()) {
            s->request_signal.wait_for(hold, std::chrono::milliseconds(500),
                                       [&] { return s->quit.load() != 0; });
            continue;
        }
        s->requested = false;
        if (s->state == 0) continue;
        s->state = 1;
        hold.unlock();
        std::u16string root = s->root;
        scan_music_in_folder(root.c_str(), s);
        hold.lock();
        // A check made during the walk may already have asked for another one.
        if (!s->requested) s->state = 2;
    }
}

}  // namespace

void qn_explorer_scan_set_test_hooks(float (*free_mb)(), int64_t (*now)(), int32_t start_delay_ms) {
    g_free_mb = free_mb ? free_mb : default_free_mb;
    g_now = now ? now : default_now;
    g_start_delay_ms = start_delay_ms < 0 ? 1000 : start_delay_ms;
}

qn_explorer_scan* qn_explorer_scan_create(const char16_t* root) {
    if (!root) return nullptr;
    auto* s = new (std::nothrow) qn_explorer_scan;
    if (!s) return nullptr;
    s->root.assign(root, std::min<size_t>(std::char_traits<char16_t>::length(root), 260));
    copy_cut(s->path, s->root, kPathUnits);
    // The thread waits a moment before its first request can be served, so start-up is not
    // slowed by a walk of the card.
    std::mutex started_lock;
    std::condition_variable started_signal;
    bool started = false;
    s->thread = std::thread([s, &started_lock, &started_signal, &started] {
        qn_thread_set_name("qn_explore");
        {
            std::lock_guard<std::mutex> g(started_lock);
            started = true;
        }
        started_signal.notify_one();
        std::unique_lock<std::mutex> hold(s->lock);
        s->request_signal.wait_for(hold, std::chrono::milliseconds(g_start_delay_ms.load()),
                                   [&] { return s->quit.load() != 0; });
        hold.unlock();
        scanner_main(s);
    });
    std::unique_lock<std::mutex> wait(started_lock);
    started_signal.wait(wait, [&] { return started; });
    g_system_scanner = s;
    return s;
}

int32_t qn_explorer_scan_destroy(qn_explorer_scan* s) {
    if (!s) return -1;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        s->quit = 1;
    }
    s->request_signal.notify_all();
    if (s->thread.joinable()) s->thread.join();
    qn_explorer_scan* expected = s;
    g_system_scanner.compare_exchange_strong(expected, nullptr);
    delete s;
    return 0;
}

void qn_explorer_scan_check(qn_explorer_scan* s) {
    if (!s || s->state == 1) return;
    std::unique_lock<std::mutex> hold(s->lock);
    float free_mb = g_free_mb.load()();
    const float* stored = reinterpret_cast<const float*>(sys_data_get(SYS_DATA_STORAGE_USED));
    const float last = stored ? *stored : 0.0f;
    const bool due = free_mb - last >= 0.5f || last - free_mb >= 0.5f;
    sys_data_set(SYS_DATA_STORAGE_USED, reinterpret_cast<intptr_t>(&free_mb));
    if (!due) return;
    int64_t ctime = 0, mtime = 0;
    qn_get_recent_times(0, &ctime, &mtime);
    int64_t since;
    if (ctime != 0 || mtime != 0) {
        since = std::max(ctime, mtime) - kDay;
    } else {
        since = g_now.load()() - 3 * kDay;
        if (since <= 0) return;
    }
    s->since = since;
    s->state = 1;
    s->requested = true;
    hold.unlock();
    s->request_signal.notify_all();
}

int32_t qn_explorer_scan_is_busy(void) {
    qn_explorer_scan* s = g_system_scanner;
    return s ? s->state.load() : 0;
}

int32_t qn_explorer_scan_state(const qn_explorer_scan* s) { return s ? s->state.load() : 0; }
int64_t qn_explorer_scan_since(const qn_explorer_scan* s) { return s ? s->since.load() : 0; }
void qn_explorer_scan_set_since(qn_explorer_scan* s, int64_t since) {
    if (s) s->since = since;
}

int32_t qn_explorer_scan_wait_idle(const qn_explorer_scan* s, int32_t timeout_ms) {
    if (!s) return -1;
    for (int32_t waited = 0; s->state == 1; waited += 5) {
        if (waited >= timeout_ms) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

namespace {

bool is_walked_folder(const char16_t* name) {
    const std::u16string_view n(name);
    if (n == u"." || n == u"..") return false;
    // ".cache" is a program's hidden folder; "..data" is an ordinary (if odd) name.
    if (n.starts_with(u".") && !n.starts_with(u"..")) return false;
    return n != u"System Volume Information";
}

void print_time(const char* label, int64_t seconds) {
    const std::time_t t = std::time_t(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32] = {};
    asctime_r(&local, text);
    std::printf("%s:%s", label, text);
}

void take_file(const std::u16string& folder, const qf_find& f, qn_explorer_scan* s) {
    copy_cut(s->path, folder + u"\\" + f.name, kPathUnits);
    copy_cut(s->name, f.name, kPathUnits);
    qn_app_print_wide(s->path, __LINE__, kTag);
    print_time("create time", s->ctime);
    print_time("modify time", s->mtime);
    std::fflush(stdout);
    qn_explorer_add_recent(s->path, s->ctime, s->mtime);
}

}  // namespace

int32_t scan_music_in_folder(const char16_t* folder, qn_explorer_scan* s) {
    if (!folder || !s) return 0;
    if (s->depth + 1 >= kMaxDepth) return 0;
    ++s->depth;
    const std::u16string dir(folder);
    const std::u16string pattern = dir + u"\\*";
    qf_find f{};
    if (qffindfirst(pattern.c_str(), &f, QF_FIND_TIMES) != 0) {
        --s->depth;
        return 0;
    }
    const int64_t since = s->since;
    do {
        s->ctime = f.time_create;
        s->mtime = f.time_write;
        if (s->quit) {
            qffindclose(&f);
            --s->depth;
            return -1;
        }
        const bool recent = f.time_create >= since || f.time_write >= since;
        if (f.attrib & QF_ATTR_SYSTEM) continue;
        // This host marks every dot name hidden; for folders the name rules below decide.
        if (f.attrib & QF_ATTR_DIRECTORY) {
            if (!recent || !is_walked_folder(f.name)) continue;
            std::u16string child = dir + u"\\" + f.name;
            if (child.size() > kPathUnits) child.resize(kPathUnits);
            if (scan_music_in_folder(child.c_str(), s) < 0) {
                qffindclose(&f);
                --s->depth;
                return -1;
            }
        } else if (!(f.attrib & QF_ATTR_HIDDEN) && f.name[0] != u'.' && recent &&
                   qn_explorer_is_scan_extension(f.name)) {
            take_file(dir, f, s);
        }
    } while (qffindnext(&f) == 0);
    qffindclose(&f);
    --s->depth;
    return 0;
}
