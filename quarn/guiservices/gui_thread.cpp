// The GUI thread: the thread that opened the GUI queue is its one reader, and views, their
// dirty rectangles and the scene belong to it. Other threads post QN_MSG_GUI_CALL instead of
// touching a view. Test builds check the view calls: each call made elsewhere is logged once,
// with its name, and the program stops there, since such a race shows up only rarely as a crash.
// QN_GUI_THREAD_STRICT=0 in the environment keeps the log line and lets the program go on.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "quarn/guiservices/gui_msg.h"
#include "quarn/host/host.h"

namespace {

// Default-constructed id: no GUI thread (no queue open).
std::atomic<std::thread::id> g_gui_thread{};

}  // namespace

void qn_gui_thread_claim(void) { g_gui_thread.store(std::this_thread::get_id()); }

void qn_gui_thread_release(void) { g_gui_thread.store(std::thread::id{}); }

int32_t qn_on_gui_thread(void) {
    const std::thread::id gui = g_gui_thread.load();
    return gui == std::thread::id{} || gui == std::this_thread::get_id() ? 1 : 0;
}

void qn_gui_thread_check(const char* call) {
#ifdef QN_GUI_THREAD_CHECK
    if (qn_on_gui_thread()) return;
    static std::mutex lock;
    static std::set<std::string> reported;
    const std::string name = call ? call : "?";
    bool first = false;
    {
        std::lock_guard<std::mutex> hold(lock);
        first = reported.insert(name).second;
    }
    if (first) qn_log_error("guiservices\\gui_thread", "%s called off the GUI thread\n", name.c_str());
    const char* strict = std::getenv("QN_GUI_THREAD_STRICT");
    if (!strict || std::strcmp(strict, "0") != 0) std::abort();
#else
    (void)call;
#endif
}
