// The list worker: newest request served, init after a reset only, deferred action turns, the
// notices of failed inits (with heap-copied list names), loader binding and stopping.
#include "lists/listthread/listthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quarn/activity/activity.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/host/host.h"
#include "quarn/system/messager.h"
#include "quarn/widgets/view_base.h"
#include "tests/support/wait.h"

namespace {

std::mutex g_mu;
std::vector<std::string> g_loaded;  // view names of the requests loaded, in order
std::atomic<int32_t> g_inits{0};
std::atomic<int32_t> g_init_result{0};
std::atomic<int32_t> g_gate{0};  // loads and inits wait while it is 1
std::atomic<int32_t> g_in_load{0};
std::atomic<int32_t> g_last_start{-1}, g_last_count{-1};  // of the last request loaded

void wait_gate() {
    while (g_gate.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int32_t record_load(qn_list_thread*, qn_listblock_req* r) {
    g_in_load = 1;
    wait_gate();
    std::lock_guard<std::mutex> l(g_mu);
    g_loaded.push_back(r->view_name);
    g_last_start = r->start;
    g_last_count = r->count;
    g_in_load = 0;
    return 0;
}

int32_t other_load(qn_list_thread*, qn_listblock_req*) { return 0; }

int32_t counting_init(qn_list_thread* t, qn_listblock_req*) {
    ++g_inits;
    wait_gate();
    if (g_init_result.load() == -3) t->fetch_status = 404;
    return g_init_result.load();
}

const qn_listblock_loader kLoaders[] = {
    {"vg_listview_all", record_load},
    {"vg_listview_tidal_item", record_load},
    {"vg_listview_other", other_load},
    {nullptr, nullptr},
};

size_t loaded_count() {
    std::lock_guard<std::mutex> l(g_mu);
    return g_loaded.size();
}

template <typename Done>
bool eventually(Done done) {
    return qn_test::eventually(done, qn_test::kGuard, std::chrono::milliseconds(1));
}

qn_listblock_req request(const char* view, const char16_t* key = u"all",
                         const char* list = "vg_listview_all") {
    qn_listblock_req r{};
    std::strcpy(r.view_name, view);
    std::strcpy(r.list_name, list);
    std::u16string(key).copy(r.key, QN_LIST_KEY_CHARS - 1);
    r.count = 10;
    r.total = 100;
    r.init = counting_init;
    return r;
}

class ListThread : public ::testing::Test {
protected:
    void SetUp() override {
        qn_list_thread_set_loaders(kLoaders);
        g_loaded.clear();
        g_inits = 0;
        g_init_result = 0;
        g_gate = 0;
        qn_gui_queue_create();
    }
    void TearDown() override {
        g_gate = 0;
        if (t_) qn_list_thread_free(t_);
        drain();
        qn_gui_queue_destroy();
    }
    void start(const qn_listblock_req* first = nullptr) {
        ASSERT_EQ(qn_create_listblock_thread(&t_, nullptr, first, nullptr, "vg_listview_all"), 0);
    }
    // The messages posted so far, with their list names (freed here, as the handlers do).
    struct posted {
        int32_t code;
        std::string name;
        intptr_t second;
    };
    std::vector<posted> drain() {
        std::vector<posted> out;
        qn_gui_msg m{};
        while (qn_gui_queue() && qn_messager_read(qn_gui_queue(), &m, sizeof m) == 0 && m.code) {
            const char* name = qn_gui_msg_name(&m);
            out.push_back({m.code, name ? name : "", m.second});
            qn_gui_msg_release(&m);
            m = {};
        }
        return out;
    }
    qn_list_thread* t_ = nullptr;
};

TEST_F(ListThread, FirstRequestIsServedWithoutPostAndWithoutInit) {
    const qn_listblock_req first = request("first");
    start(&first);
    ASSERT_TRUE(eventually([] { return loaded_count() == 1; }));
    EXPECT_EQ(g_inits.load(), 0);
    EXPECT_EQ(t_->served, 1);
}

TEST_F(ListThread, QuickPostsServeOnlyTheNewest) {
    start();
    qn_view root{};
    qn_list_thread_reset(t_, &root, u"all");
    g_gate = 1;
    qn_listblock_req busy = request("busy");
    qn_list_thread_post(t_, &busy);
    // The worker now waits in the init of "busy" (outside the queue lock).
    ASSERT_TRUE(eventually([] { return g_inits.load() == 1; }));
    for (const char* v : {"a", "b", "c"}) {
        qn_listblock_req r = request(v);
        qn_list_thread_post(t_, &r);
    }
    g_gate = 0;
    ASSERT_TRUE(eventually([] {
        std::lock_guard<std::mutex> l(g_mu);
        return !g_loaded.empty() && g_loaded.back() == "c";
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard<std::mutex> l(g_mu);
    EXPECT_EQ(g_loaded, (std::vector<std::string>{"busy", "c"}));
    EXPECT_EQ(g_inits.load(), 1);
}

TEST_F(ListThread, ResetRunsOneInitThenSignalsServeAgainWithout) {
    start();
    qn_view root{};
    root.list_flag = 1;
    qn_list_thread_reset(t_, &root, u"tidal_home_tracks");
    EXPECT_EQ(qn_list_is_ready(&root), 0);  // no folder list of that key
    qn_listblock_req r = request("one", u"tidal_home_tracks", "vg_listview_tidal_item");
    qn_list_thread_post(t_, &r);
    ASSERT_TRUE(eventually([] { return loaded_count() == 1; }));
    // A deferred action with the request still queued: the action's turn loads it again.
    qn_list_thread_set_favourite_action(t_, QN_FAVOURITE_ADD, nullptr, nullptr);
    ASSERT_TRUE(eventually([] { return loaded_count() == 2; }));
    EXPECT_EQ(g_inits.load(), 1);
    EXPECT_EQ(qn_list_thread_request_value(t_, u"tidal_home_tracks"), 0);
    qn_list_thread_cancel(t_, u"nothing");
    EXPECT_EQ(qn_list_thread_request_value(t_, u"tidal_home_tracks"), 0);
    r.type = QN_LISTBLOCK_QUIET;
    qn_list_thread_post(t_, &r);
    ASSERT_TRUE(eventually([] { return loaded_count() == 3; }));
    EXPECT_EQ(qn_list_thread_request_value(t_, u"tidal_home_tracks"), 1);
    qn_list_thread_cancel(t_, u"tidal_home_tracks");
    // Nothing queued: an action waits for the next post.
    qn_list_thread_set_favourite_action(t_, QN_FAVOURITE_REMOVE, nullptr, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(loaded_count(), 3u);
    EXPECT_EQ(qn_list_thread_request_value(nullptr, u"x"), -1);
}

// A list opened, then drawn before its worker came to the first request: the first draw's look
// ahead (no init of its own) replaces the queued first request, and the reset's init still runs
// before the load; another list's request does not take it.
TEST_F(ListThread, ALookAheadBeforeTheFirstTurnKeepsTheResetsInit) {
    start();
    qn_view root{};
    struct {
        const char* what;
        const char16_t* ahead_key;
        int32_t inits;
    } const cases[] = {
        {"the same list", u"all", 1},
        {"another list", u"other", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_inits = 0;
        const size_t before = loaded_count();
        qn_activity_turn_begin();  // the worker is woken at the turn's end
        qn_list_thread_reset(t_, &root, u"all");
        qn_listblock_req first = request("first");
        ASSERT_EQ(qn_list_thread_try_post(t_, &first), 0);
        qn_listblock_req ahead = request("ahead", c.ahead_key);
        ahead.init = nullptr;
        ASSERT_EQ(qn_list_thread_try_post(t_, &ahead), 0);
        qn_activity_turn_end();
        ASSERT_TRUE(eventually([&] { return loaded_count() == before + 1; }));
        EXPECT_EQ(g_inits.load(), c.inits);
        std::lock_guard<std::mutex> l(g_mu);
        EXPECT_EQ(g_loaded.back(), "ahead");
    }
}

// The first request of a list and the canvases of its screen post one after the other: when no
// turn took the one before yet, the page loaded for a canvas covers its rows too (rows beside or
// around the canvas's, no more than the larger ask or two canvases); once a turn took it, or for
// rows far off (a fling's stale canvas), each is its own.
TEST_F(ListThread, ACanvasRequestTakesOnTheRowsOfTheUntakenOneBefore) {
    start();
    qn_view root{};
    qn_canvas top{}, below{};
    auto rows = [](const char* view, qn_canvas* canvas, int32_t start, int32_t count) {
        qn_listblock_req r = request(view);
        r.canvas = canvas;
        r.start = start;
        r.count = count;
        r.init = nullptr;
        return r;
    };
    struct {
        const char* what;
        qn_listblock_req before, canvas;
        int32_t start, count;
    } const cases[] = {
        {"two canvases", rows("top", &top, 0, 5), rows("below", &below, 5, 5), 0, 10},
        {"the first request, then a canvas", rows("first", nullptr, 0, 20),
         rows("below", &below, 5, 5), 0, 20},
        {"a canvas above the one before", rows("below", &below, 5, 5), rows("top", &top, 0, 5), 0,
         10},
        {"a canvas far below", rows("top", &top, 0, 5), rows("below", &below, 40, 5), 40, 5},
        {"two canvases after the rows of two", rows("top", &top, 0, 10),
         rows("below", &below, 10, 5), 10, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = loaded_count();
        qn_activity_turn_begin();
        ASSERT_EQ(qn_list_thread_try_post(t_, &c.before), 0);
        ASSERT_EQ(qn_list_thread_try_post(t_, &c.canvas), 0);
        qn_activity_turn_end();
        ASSERT_TRUE(eventually([&] { return loaded_count() == before + 1; }));
        EXPECT_EQ(g_last_start.load(), c.start);
        EXPECT_EQ(g_last_count.load(), c.count);
    }

    // Taken: the worker holds the first in its init (outside the queue lock) when the next comes.
    qn_list_thread_reset(t_, &root, u"all");
    g_gate = 1;
    qn_listblock_req first = rows("top", &top, 0, 5);
    first.init = counting_init;
    qn_list_thread_post(t_, &first);
    ASSERT_TRUE(eventually([] { return g_inits.load() == 1; }));
    const qn_listblock_req next = rows("below", &below, 5, 5);
    qn_list_thread_post(t_, &next);
    const size_t before = loaded_count();
    g_gate = 0;
    ASSERT_TRUE(eventually([&] { return loaded_count() == before + 2; }));
    EXPECT_EQ(g_last_start.load(), 5);
    EXPECT_EQ(g_last_count.load(), 5);
}

TEST_F(ListThread, FailedInitsPostTheirNotices) {
    struct row {
        int32_t result;
        int32_t type;
        int32_t code;  // 0: nothing posted
        intptr_t second;
    };
    const row rows[] = {
        {-5, QN_LISTBLOCK_ORDINARY, QN_MSG_NO_SONG, -1},
        {-3, QN_LISTBLOCK_ORDINARY, QN_MSG_LOAD_FAIL, 404},
        {-1, QN_LISTBLOCK_ORDINARY, 0, 0},
        {-5, QN_LISTBLOCK_QUIET, 0, 0},
    };
    start();
    for (const row& c : rows) {
        SCOPED_TRACE(c.result);
        g_init_result = c.result;
        const int32_t before = g_inits.load();
        qn_view root{};
        qn_list_thread_reset(t_, &root, u"k");
        qn_listblock_req r = request("x", u"k", "vg_listview_tidal_item##60");
        r.type = c.type;
        qn_list_thread_post(t_, &r);
        ASSERT_TRUE(eventually([&] { return g_inits.load() == before + 1; }));
        // A notice is posted after the init returns: waited for where one is due.
        std::vector<posted> got;
        if (c.code != 0) {
            EXPECT_TRUE(eventually([&] {
                for (const posted& p : drain()) got.push_back(p);
                return !got.empty();
            }));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        for (const posted& p : drain()) got.push_back(p);
        if (c.code == 0) {
            EXPECT_TRUE(got.empty());
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].code, c.code);
            EXPECT_EQ(got[0].name, "vg_listview_tidal_item##60");
            EXPECT_EQ(got[0].second, c.second);
        }
    }
    EXPECT_EQ(loaded_count(), 0u);  // a failed init skips the load
}

TEST_F(ListThread, BindsLoadersByTheNameBeforeItsSuffix) {
    qn_listblock_req r{};
    ASSERT_EQ(qn_list_thread_bind_loader(&r, "vg_listview_other##60"), 0);
    EXPECT_EQ(r.load, other_load);
    ASSERT_EQ(qn_list_thread_bind_loader(&r, "vg_listview_unknown"), 0);
    EXPECT_EQ(r.load, other_load);
    EXPECT_EQ(qn_list_thread_bind_loader(nullptr, "x"), -1);
    EXPECT_EQ(qn_list_thread_bind_loader(&r, nullptr), -1);
    qn_list_thread* none = nullptr;
    EXPECT_EQ(qn_create_listblock_thread(&none, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(qn_create_listblock_thread(nullptr, nullptr, nullptr, nullptr, ""), -1);
    EXPECT_EQ(qn_list_thread_free(nullptr), -1);
}

// A try post during a loop turn (a list's look ahead, in its draw) wakes the worker only at the
// turn's end, after the frame; a worker freed before that end is not woken at all.
TEST_F(ListThread, TryPostDuringATurnWakesTheWorkerAtItsEnd) {
    start();
    qn_activity_turn_begin();
    qn_listblock_req r = request("ahead");
    ASSERT_EQ(qn_list_thread_try_post(t_, &r), 0);
    // Not signalled: its signal is not set (taking it would answer 0), and nothing was loaded.
    EXPECT_NE(qn_mutex_lock(t_->work_signal, 0), 0);
    EXPECT_EQ(loaded_count(), 0u);
    qn_activity_turn_end();
    ASSERT_TRUE(eventually([] { return loaded_count() == 1; }));
    qn_activity_turn_begin();
    ASSERT_EQ(qn_list_thread_try_post(t_, &r), 0);
    ASSERT_EQ(qn_list_thread_free(t_), 0);
    t_ = nullptr;
    qn_activity_turn_end();  // would signal freed memory if the free left the wake behind
    // Outside a turn the worker is woken at once.
    start();
    ASSERT_EQ(qn_list_thread_try_post(t_, &r), 0);
    ASSERT_TRUE(eventually([] { return loaded_count() == 2; }));
}

TEST_F(ListThread, FreeEndsAWaitingWorkerAndWaitsForALoad) {
    start();
    EXPECT_EQ(qn_list_thread_free(t_), 0);  // waiting on its signal
    t_ = nullptr;
    start();
    g_gate = 1;
    qn_listblock_req r = request("slow");
    qn_list_thread_post(t_, &r);
    ASSERT_TRUE(eventually([] { return g_in_load.load() == 1; }));
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        g_gate = 0;
    });
    EXPECT_EQ(qn_list_thread_free(t_), 0);
    t_ = nullptr;
    EXPECT_EQ(loaded_count(), 1u);  // the load ended before the free returned
    opener.join();
}

// A script's settle takes the screen for at rest only when no worker has a page still to hand
// over: from the post (or the first request, or a try post whose wake waits for the turn's end)
// until the turn that serves it has ended, and nothing left over by a worker freed unserved.
TEST_F(ListThread, TheScreenIsBusyFromAPostUntilItsTurnIsServed) {
    ASSERT_EQ(qn_window_init(360, 480), 0);
    auto busy = [] { return qn_window_busy() != 0; };
    g_gate = 1;
    const qn_listblock_req first = request("first");
    start(&first);
    EXPECT_TRUE(busy());
    ASSERT_TRUE(eventually([] { return g_in_load.load() == 1; }));
    EXPECT_TRUE(busy()) << "the first request in its load";
    g_gate = 0;
    ASSERT_TRUE(eventually([] { return loaded_count() == 1; }));
    EXPECT_TRUE(eventually([&] { return !busy(); }));

    g_gate = 1;
    qn_listblock_req r = request("second");
    qn_list_thread_post(t_, &r);
    ASSERT_TRUE(eventually([] { return g_in_load.load() == 1; }));
    EXPECT_TRUE(busy()) << "a post in its load";
    g_gate = 0;
    ASSERT_TRUE(eventually([] { return loaded_count() == 2; }));
    EXPECT_TRUE(eventually([&] { return !busy(); }));

    qn_activity_turn_begin();
    ASSERT_EQ(qn_list_thread_try_post(t_, &r), 0);
    EXPECT_TRUE(busy()) << "a try post waiting for the turn's end";
    qn_activity_turn_end();
    ASSERT_TRUE(eventually([] { return loaded_count() == 3; }));
    EXPECT_TRUE(eventually([&] { return !busy(); }));

    qn_activity_turn_begin();
    ASSERT_EQ(qn_list_thread_try_post(t_, &r), 0);
    ASSERT_EQ(qn_list_thread_free(t_), 0);
    t_ = nullptr;
    qn_activity_turn_end();
    EXPECT_FALSE(busy()) << "a freed worker left its unserved post under way";
    qn_window_done();
}

// A look ahead asked while a load holds the worker's queue lock is neither waited for nor lost:
// the worker serves it after that load (the rows it asks would else stay blank until something
// drew the list again), and the screen is not at rest before it is served. A post made after
// it is still the one served last.
TEST_F(ListThread, ALookAheadAskedDuringALoadIsServedAfterIt) {
    ASSERT_EQ(qn_window_init(360, 480), 0);
    auto busy = [] { return qn_window_busy() != 0; };
    struct {
        const char* what;
        const char* newer;  // posted after the look ahead, before the load ends
        std::string last;   // the request served last
    } const cases[] = {
        {"alone", nullptr, "ahead"},
        {"then a newer post", "newer", "newer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> l(g_mu);
            g_loaded.clear();
        }
        g_gate = 1;
        const qn_listblock_req first = request("first");
        start(&first);
        ASSERT_TRUE(eventually([] { return g_in_load.load() == 1; }));
        qn_listblock_req ahead = request("ahead");
        ahead.start = 40;
        ahead.init = nullptr;
        EXPECT_EQ(qn_list_thread_try_post(t_, &ahead), 0) << "the look ahead was refused";
        if (c.newer) {
            // A plain post waits for the load: it comes from another thread, as the GUI
            // thread's would once the load let the lock go.
            std::thread poster([&] {
                qn_listblock_req r = request(c.newer);
                r.init = nullptr;
                qn_list_thread_post(t_, &r);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            g_gate = 0;
            poster.join();
        } else {
            g_gate = 0;
        }
        ASSERT_TRUE(eventually([&] {
            std::lock_guard<std::mutex> l(g_mu);
            return g_loaded.size() >= 2 && g_loaded.back() == c.last;
        })) << "the look ahead was lost";
        EXPECT_TRUE(eventually([&] { return !busy(); }));
        ASSERT_EQ(qn_list_thread_free(t_), 0);
        t_ = nullptr;
        std::lock_guard<std::mutex> l(g_mu);
        EXPECT_EQ(g_loaded.front(), "first");
        EXPECT_EQ(g_loaded.back(), c.last);
    }
    qn_window_done();
}

}  // namespace

namespace {

TEST(ListThreadHooks, TheActivityGetsItsOwnWorker) {
    qn_activity_hooks hooks{};
    qn_list_thread_fill_hooks(&hooks);
    ASSERT_NE(hooks.list_thread_create, nullptr);
    void* t = hooks.list_thread_create(nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(static_cast<qn_list_thread*>(t)->init_state, -1);
    hooks.list_thread_free(t);
}

}  // namespace
