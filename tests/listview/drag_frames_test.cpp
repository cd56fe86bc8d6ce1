// Frames of a long list under quick drags, on an activity of the null host driven through the
// host's scripted input and the loop's turns on a fake clock: the rows follow the finger, and
// once a burst of drags and flings has come to rest the loop shows no further frame; a far fling
// while no page can be read goes on drawing and ends with every row on screen showing its song.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "musicdb/music_db.h"
#include "quarn/activity/activity.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/system_record.h"
#include "lists/listview/gestures.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/openers.h"
#include "lists/listview/operations.h"
#include "quarn/system/timer.h"
#include "quarn/widgets/imageview.h"
#include "quarn/widgets/textview.h"
#include "tests/listview/listview_fixture.h"
#include "tests/listview/scene_events.h"
#include "tests/support/stage.h"

using namespace listview_test;
namespace fs = std::filesystem;

namespace {

uint32_t g_now = 1000;
constexpr uint32_t kTickMs = 10;  // the window timer's period
std::set<uint32_t> g_due;         // fake times of the scripted input not delivered yet
int32_t g_presents = 0;
std::vector<uint32_t> g_front;  // the last frame presented

const fs::path& staged() {
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / ("qn_drag_frames_" + std::to_string(::getpid()));
        fs::remove_all(d);
        EXPECT_TRUE(qn_test::stage_data(d.string()));
        const fs::path theme = d / "res/MIREL/layout/theme1";
        std::ofstream(theme / "frames_main.json") << R"({"layout": {"name": "layout_main", "x": 0, "y": 0,
            "w": 360, "h": 480, "wmtview": "frames_empty.view", "layout": true}})";
        std::ofstream(theme / "frames_empty.view") << R"({"viewgroup": {"name": "vg_empty", "w": 360,
            "h": 480, "viewgroup": true}, "add_layout": true})";
        return d;
    }();
    return dir;
}

class DragFrames : public ListView {
protected:
    static void TearDownTestSuite() { fs::remove_all(staged()); }
    void SetUp() override {
        ListView::SetUp();
        const fs::path z = fs::path(std::getenv("QN_DATA_ROOT")) / "res/MIREL";
        const fs::path from = staged() / "res/MIREL";
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) {
            const fs::path to = z / e.path().lexically_relative(from);
            if (e.is_directory())
                fs::create_directories(to);
            else if (!fs::exists(to))
                fs::create_hard_link(e.path(), to);
        }
        sys_data_init();
        qn_activity_remove_listview_entry(fake_activity(), lv_.get());
        library(kRows);
        ::testing::internal::CaptureStdout();
        qn_imageview_register();
        qn_textview_register();
        sys_data_record()->words[7] = 0;
        sys_data_record()->words[2] = 2;
        g_now = 1000;
        qn_set_tick_source([] { return g_now; });
        qn_font_log_register();
        qn_font_ft2_register();
        qn_guimain_init_fonts();
        qn_null_host_clear();
        g_due.clear();
        qn_host_set_tick_period(kTickMs);
        qn_window_init(360, 480);
        wmt_init(0);
        system_.scene = wmt_scene_create("main_scene");
        a_ = std::make_unique<qn_activity>();
        a_->system = &system_;
        ASSERT_EQ(qn_activity_on_create(a_.get(), "z:\\layout\\theme1\\frames_main.json"), 0);
        static qn_listview_hooks list{};
        list = {};
        list.activity_layout = [](qn_activity* a) { return a->layout; };
        list.shows_lists = [](qn_activity*) { return 1; };
        qn_listview_set_hooks(&list);
        static qn_listview_touch_hooks touch{};
        touch = {};
        qn_listview_set_touch_hooks(&touch);
        static const qn_key_services keys = {.backlight_status = [] { return 1; }, .output_device = nullptr,
                                             .display_is_flipped = nullptr};
        qn_key_services_set(&keys);
        qn_timer_clear();
        qn_gui_queue_create();
        system_.context = qn_context_create();
        qn_system_set(&system_);
        g_presents = 0;
        qn_null_host_set_present_hook([](const uint32_t* front, int32_t w, int32_t h) {
            ++g_presents;
            g_front.assign(front, front + size_t(w) * size_t(h));
        });
    }
    void TearDown() override {
        qn_null_host_set_present_hook(nullptr);
        wmt_scene_scroll_abort(system_.scene);
        qn_listview_close_all(a_.get());
        qn_gui_queue_destroy();
        qn_system_set(nullptr);
        qn_context_free(system_.context);
        qn_activity_close_all_live(a_.get(), "test");
        qn_activity_destroy(a_.get());
        qn_timer_clear();
        wmt_scene_destroy(system_.scene);
        wmt_deinit(0);
        qn_window_done();
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
        const std::string log = ::testing::internal::GetCapturedStdout();
        if (HasFailure()) std::printf("%s", log.substr(log.size() > 4000 ? log.size() - 4000 : 0).c_str());
        qn_set_tick_source(nullptr);
        qn_key_services_set(nullptr);
        qn_listview_set_touch_hooks(nullptr);
        qn_listview_set_hooks(nullptr);
        qn_textview_unregister();
        qn_imageview_unregister();
        sys_data_deinit();
        ListView::TearDown();
    }
    // The fake clock moves on a millisecond at a time, with the list workers' hand-overs run
    // in between, as the message loop runs them. The loop turns when it has something to do: at
    // each tick of the window timer and when scripted input falls due. A turn in between would
    // only pause for the next tick, in real time, since the fake clock stands still meanwhile.
    void run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; ++t) {
            ++g_now;
            const bool input = !g_due.empty() && *g_due.begin() <= g_now;
            if (input) g_due.erase(g_due.begin());
            const bool tick = g_now % kTickMs == 0;
            // A tick takes its turn before the input due with it.
            for (int32_t turns = int32_t(tick) + int32_t(input); turns > 0; --turns) qn_activity_turn(a_.get());
            run_gui_calls();
        }
    }
    static void push_at(uint32_t tick, uint32_t message, int32_t x, int32_t y) {
        qn_null_host_push_at(tick, message, 0, pack(x, y));
        g_due.insert(tick);
    }
    // A quick drag scripted on the host from `start`: press, nine moves `step` px apart every
    // 16 ms, release. The time it ends.
    static uint32_t drag(uint32_t start, int32_t x, int32_t y, int32_t step, bool release = true) {
        push_at(start, QN_WM_LBUTTONDOWN, x, y);
        for (int32_t i = 1; i <= 9; ++i) push_at(start + 16 * i, QN_WM_MOUSEMOVE, x, y + step * i);
        if (release) push_at(start + 16 * 10, QN_WM_LBUTTONUP, x, y + step * 9);
        return start + 16 * 10;
    }
    static intptr_t pack(int32_t x, int32_t y) { return intptr_t(uint32_t(x) | (uint32_t(y) << 16)); }
    // Turns until the list's worker has brought in the page of every row on screen and the loop
    // shows no further frame; whether the rows came in.
    bool settle_rows(qn_listview* lv) {
        for (int32_t i = 0; i < 400; ++i) {
            settle_list(lv);
            const int32_t first = lv->view->scroll_y / lv->row_height;
            const int32_t last = (lv->view->scroll_y + lv->view->h - 1) / lv->row_height;
            bool in = true;
            for (int32_t row = first; row <= last && in; ++row)
                in = qn_listview_get_item(lv, &shown_, row) == 0;
            g_presents = 0;
            run(100);
            if (in && g_presents == 0) return true;
        }
        return false;
    }
    qn_media_record shown_{};

    static constexpr int32_t kRows = 10000;
    qn_system system_{};
    std::unique_ptr<qn_activity> a_;
};

TEST_F(DragFrames, ASlowDragMovesTheRowsByTheFingersDistance) {
    qn_listview* lv = qn_listview_create(a_.get(), "vg_listview_all", u"all");
    settle_list(lv);
    ASSERT_NE(lv, nullptr);
    ASSERT_NE(lv->view, nullptr);
    run(100);
    const int32_t before = lv->view->scroll_y;
    // Upwards by 9 x 20 px, the finger still down.
    const uint32_t end = drag(g_now + 10, 180, 400, -20, false);
    run(end - g_now + 100);
    // The first move only leaves the tap slop; every later one scrolls by the finger's step.
    EXPECT_GE(lv->view->scroll_y - before, 8 * 20);
    EXPECT_LE(lv->view->scroll_y - before, 9 * 20);
    qn_null_host_push(QN_WM_LBUTTONUP, 0, pack(180, 400 - 180));
    run(10);
}

TEST_F(DragFrames, QuickDragsAndFlingsComeToRestWithoutFurtherFrames) {
    qn_listview* lv = qn_listview_create(a_.get(), "vg_listview_all", u"all");
    settle_list(lv);
    ASSERT_NE(lv, nullptr);
    ASSERT_NE(lv->view, nullptr);
    run(100);
    const int32_t before = lv->view->scroll_y;
    // Seven quick upward drags, 40 ms apart, each ending in a fling.
    uint32_t t = g_now + 10;
    for (int32_t i = 0; i < 7; ++i) t = drag(t, 180, 420, -30) + 40;
    run(t - g_now);
    EXPECT_GT(lv->view->scroll_y - before, 7 * 8 * 30) << "the rows follow the fingers";
    // Whatever the flings do, they end within a few seconds.
    for (int32_t i = 0; i < 200 && !wmt_scene_scroll_finished(system_.scene); ++i) run(50);
    ASSERT_NE(wmt_scene_scroll_finished(system_.scene), 0);
    run(500);
    g_presents = 0;
    run(60 * 16);
    EXPECT_EQ(g_presents, 0) << "frames presented with nothing moving";
}

// Holds the database lock on a thread of its own until let go: the list's worker cannot read a
// page meanwhile, while the GUI thread, which never reads the database for a frame, goes on.
class database_held {
public:
    database_held()
        : thread_([this] {
              qn_music_db_lock();
              std::unique_lock<std::mutex> g(lock_);
              held_ = true;
              changed_.notify_all();
              changed_.wait(g, [this] { return let_go_; });
              qn_music_db_unlock();
          }) {
        std::unique_lock<std::mutex> g(lock_);
        changed_.wait(g, [this] { return held_; });
    }
    ~database_held() { let_go(); }
    void let_go() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> g(lock_);
            let_go_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool held_ = false, let_go_ = false;
    std::thread thread_;
};

// A fling far beyond the first page while no page can be read: the frames go on, drawing the
// rows whose page is not in empty; once the pages come in, every row on screen shows its own
// song, exactly as a fresh redraw of those rows draws it.
TEST_F(DragFrames, AFarFlingEndsWithEveryRowOnScreenShowingItsSong) {
    qn_listview* lv = qn_listview_create(a_.get(), "vg_listview_all", u"all");
    settle_list(lv);
    ASSERT_NE(lv, nullptr);
    ASSERT_NE(lv->view, nullptr);
    ASSERT_GT(lv->touch->page_size, 0);
    run(100);
    database_held held;
    // Quick upward drags, each ending in a fling, until the list is past its first page.
    const int32_t far = lv->touch->page_size * lv->row_height + 2 * lv->view->h;
    g_presents = 0;
    for (int32_t i = 0; i < 400 && lv->view->scroll_y < far; ++i) {
        const uint32_t end = drag(g_now + 10, 180, 460, -48) + 20;
        run(end - g_now);
    }
    ASSERT_GE(lv->view->scroll_y, far);
    for (int32_t i = 0; i < 200 && !wmt_scene_scroll_finished(system_.scene); ++i) run(50);
    ASSERT_NE(wmt_scene_scroll_finished(system_.scene), 0);
    run(100);
    EXPECT_GT(g_presents, 0);
    EXPECT_EQ(lv->touch->page_start, 0) << "a page was read while the database was held";
    held.let_go();
    ASSERT_TRUE(settle_rows(lv)) << "the pages of the rows on screen never came in";

    const int32_t first = lv->view->scroll_y / lv->row_height;
    const int32_t last = (lv->view->scroll_y + lv->view->h - 1) / lv->row_height;
    for (int32_t row = first; row <= last; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        qn_media_record r{};
        ASSERT_EQ(qn_listview_get_item(lv, &r, row), 0);
        EXPECT_EQ(r.id, id_at(row));
    }
    const std::vector<uint32_t> shown = g_front;
    ASSERT_FALSE(shown.empty());
    const wmt_rect rows{lv->view->scroll_x, lv->view->scroll_y, lv->view->w, lv->view->h};
    wmt_view_invalidate(lv->view, &rows, 0);
    g_presents = 0;
    run(100);
    ASSERT_GT(g_presents, 0);
    int32_t differing = 0;
    for (int32_t y = lv->view->y; y < lv->view->y + lv->view->h; ++y)
        for (int32_t x = 0; x < 360; ++x) differing += shown[size_t(y) * 360 + x] != g_front[size_t(y) * 360 + x];
    EXPECT_EQ(differing, 0) << "rows on screen were not drawn from their songs";
}

}  // namespace
