// Touch dialogs on a test activity: every table row opens from the committed layouts and closes;
// ids and z-orders; time-outs, periods and reopening on a scripted clock; closing all when a
// page opens; scripted touches through the null host against the modal rules; no thread left
// behind; a dialog whose work outlived its layer handed to no other opener; and the close of
// every dialog still listed at the end.
#include "quarn/dialog/dialog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "tests/activity/activity_fixture.h"
#include "tests/support/thread_count.h"
#include "tests/support/wait.h"

namespace {

using namespace activity_test;

std::atomic<uint32_t> g_now{0};
uint32_t fake_clock() { return g_now.load(); }

using qn_test::thread_count;

using qn_test::eventually;

// Several dialog-thread turns on the real clock.
void a_few_turns() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }

std::vector<std::string> g_calls;
int32_t note(qn_view* view, wmt_view*, wmt_event* e) {
    g_calls.push_back(std::string(view->name) + ":" + std::to_string(e->type));
    return 0;
}

// Runs f with the log kept off the test output.
template <typename F>
auto quiet(F f) {
    ::testing::internal::CaptureStdout();
    if constexpr (std::is_void_v<decltype(f())>) {
        f();
        ::testing::internal::GetCapturedStdout();
    } else {
        auto r = f();
        ::testing::internal::GetCapturedStdout();
        return r;
    }
}

// Long work on a dialog's thread, as a bulk removal does it: it runs until the test releases it
// or power-off asks the work to stop; the close callback counts and frees the job.
struct long_work {
    std::atomic<bool> started{false}, release{false};
    std::atomic<int32_t> closes{0};
};
long_work g_work;
void working_period(qn_touch_dialog* d, void*) {
    g_work.started = true;
    while (!g_work.release.load() && !qn_touch_dialog_work_stopped()) qn_touch_dialog_work_pause(5);
    qn_touch_dialog_close_wait(d);
}
void working_close(qn_touch_dialog*, void* job) {
    delete static_cast<int32_t*>(job);
    ++g_work.closes;
}

class Dialogs : public ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        std::filesystem::copy(layout_test::source_dir() + "/data/res/MIREL/layout/theme1/dialog",
                              tree.path("res/MIREL/layout/theme1/dialog"));
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        qn_dialog_fill_hooks(&hooks);
        qn_activity_set_hooks(&hooks);
        g_calls.clear();
        a = make_activity();
    }
    void TearDown() override {
        qn_set_tick_source(nullptr);
        g_work.release = true;
        quiet([] { qn_touch_dialog_list_destroy(); });
        free_activity(a);
        ActivityTest::TearDown();
    }
    qn_touch_dialog* open(const char* name, int32_t timeout = 0,
                          const qn_touch_dialog_callbacks* callbacks = nullptr) {
        return quiet([&] { return qn_touch_dialog_show_ex(name, 0, a, timeout, callbacks); });
    }
    void turns(int n = 1) {
        quiet([&] {
            for (int i = 0; i < n; ++i) qn_activity_turn(a);
        });
    }
    bool on_screen(wmt_view* v) const {
        for (wmt_list* n = a->screen->views; n; n = n->next) {
            if (n->item == v) return true;
        }
        return false;
    }
    // Opens the fixture page "vg_touch" with a handler on its root.
    wmt_view* open_page() {
        return quiet([&] {
            qn_layout_add_file(a->layout, "z:\\layout\\theme1\\touch.view", nullptr);
            wmt_view* page = qn_activity_create_view(a, nullptr, nullptr);
            qn_activity_attach_view(a, page);
            qn_view_handler h{};
            std::snprintf(h.name, sizeof h.name, "vg_touch");
            h.handlers.click = h.handlers.down = h.handlers.up = note;
            qn_activity_bind_handlers(a, &h, 1);
            return page;
        });
    }
    // A "loading" dialog whose work outlives its layer, at work, its layer taken by the screen's
    // rebuild (the screen's views closed, as an activity's end closes them).
    qn_touch_dialog* working_without_layer() {
        g_work.started = g_work.release = false;
        g_work.closes = 0;
        qn_touch_dialog_callbacks callbacks{};
        callbacks.on_period = working_period;
        callbacks.on_close = working_close;
        callbacks.close_data = new int32_t(1);
        qn_touch_dialog* d = open("loading", 0, &callbacks);
        if (!d) return nullptr;
        qn_touch_dialog_control(d, QN_DIALOG_CTRL_OUTLIVE_LAYER);
        EXPECT_TRUE(eventually([] { return g_work.started.load(); }));
        quiet([&] { qn_activity_close_view(a, "vg_dialog_loading"); });
        EXPECT_EQ(qn_touch_dialog_layer_gone(d), 1);
        return d;
    }
    qn_activity_hooks hooks{};
    qn_activity* a = nullptr;
};

TEST_F(Dialogs, EveryRowOpensItsRootAsALayerAndClosesByName) {
    for (int32_t row = 0; row < QN_DIALOG_TABLE_ROWS; ++row) {
        const char* name = qn_dialog_table_name(row);
        SCOPED_TRACE(name);
        qn_touch_dialog* d = open(name);
        ASSERT_NE(d, nullptr) << "no layout or no root";
        const std::string root = std::string("vg_dialog_") + name;
        ASSERT_NE(d->scene_view, nullptr);
        EXPECT_EQ(d->scene_view->name, root);
        EXPECT_EQ(d->id, 1000);
        EXPECT_EQ(d->scene_view->z, 1000);
        EXPECT_EQ(qn_activity_find_view(a, root.c_str()), d->scene_view);
        EXPECT_TRUE(on_screen(d->scene_view));
        EXPECT_EQ(qn_view_get_user_data(d->root), d);
        wmt_view* layer = d->scene_view;
        quiet([&] { qn_activity_close_view(a, root.c_str()); });
        EXPECT_EQ(qn_touch_dialog_count(nullptr), 0);
        EXPECT_EQ(qn_activity_find_view(a, root.c_str()), nullptr);
        EXPECT_FALSE(on_screen(layer));
        EXPECT_EQ(qn_layout_find_view(a->layout, root.c_str(), QN_LAYOUT_KIND_VIEWGROUP), nullptr);
    }
    EXPECT_EQ(qn_dialog_table_name(QN_DIALOG_TABLE_ROWS), nullptr);
}

TEST_F(Dialogs, LookupBuildsThePathOfTheCurrentThemeAndTheRootHandlers) {
    struct {
        const char* name;
        int32_t theme;
        int32_t answer;
        const char* path;
        bool tap_close;
    } const cases[] = {
        {"power_low", 0, 0, "z:\\layout\\theme1\\dialog\\power_low.dlg", true},
        {"power_low_off", 0, 0, "z:\\layout\\theme1\\dialog\\power_low_off.dlg", false},
        {"settings_language", 2, 0, "z:\\layout\\theme3\\dialog\\settings_language.dlg", false},
        {"power", 0, -1, "", false},  // a prefix of a name is not that name
        {"nowhere", 0, -1, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tree.set_theme(c.theme);
        qn_screen_desc desc{};
        ASSERT_EQ(qn_dialog_table_lookup(c.name, &desc), c.answer);
        if (c.answer != 0) continue;
        EXPECT_STREQ(desc.path, c.path);
        EXPECT_EQ(std::string(desc.handler.name), std::string("vg_dialog_") + c.name);
        EXPECT_EQ(desc.handler.handlers.click == qn_touch_dialog_tap_close, c.tap_close);
    }
    // The volume overlay's owner brings its handlers.
    qn_view_gestures volume{};
    volume.drag = note;
    EXPECT_EQ(qn_dialog_table_register_handlers("volume", &volume), 0);
    EXPECT_EQ(qn_dialog_table_register_handlers("nowhere", &volume), -1);
    qn_screen_desc desc{};
    ASSERT_EQ(qn_dialog_table_lookup("volume", &desc), 0);
    EXPECT_EQ(desc.handler.handlers.drag, note);
    EXPECT_EQ(qn_dialog_table_register_handlers("volume", nullptr), 0);
}

TEST_F(Dialogs, BadNamesAndLayoutsOpenNothingAndLeaveNothing) {
    tree.write("layout/theme1/dialog/adb.dlg",
               R"({"viewgroup": {"name": "vg_other", "type": "wmt_view", "wmtview_w": 100,
                   "wmtview_h": 100, "w": 100, "h": 100, "viewgroup": true}, "add_layout": true})");
    std::filesystem::remove(tree.path("res/MIREL/layout/theme1/dialog/qrcode.dlg"));
    void* last = qn_layout_last_node(a->layout, QN_LAYOUT_KIND_VIEWGROUP);
    for (const char* name : {"adb", "qrcode", "nowhere", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(name ? name : "null");
        EXPECT_EQ(open(name), nullptr);
        EXPECT_EQ(qn_touch_dialog_count(nullptr), 0);
        EXPECT_EQ(qn_layout_last_node(a->layout, QN_LAYOUT_KIND_VIEWGROUP), last);
        EXPECT_EQ(qn_layout_find_view(a->layout, "vg_other", QN_LAYOUT_KIND_VIEWGROUP), nullptr);
    }
    EXPECT_EQ(quiet([&] { return qn_touch_dialog_show("no_tf", nullptr, 0, nullptr); }), nullptr);
    qn_touch_dialog* out = nullptr;
    EXPECT_EQ(qn_touch_dialog_find(nullptr, &out), 0);
    EXPECT_EQ(qn_touch_dialog_find("no_tf", nullptr), 0);
    EXPECT_EQ(qn_touch_dialog_control(nullptr, QN_DIALOG_CTRL_CLOSE, 0), -1);
    EXPECT_EQ(qn_touch_dialog_close(nullptr), -1);
}

TEST_F(Dialogs, IdsCountOpenDialogsAndShowAboveKeepsAMinimum) {
    qn_touch_dialog* first = open("no_tf");
    qn_touch_dialog* second = open("tf_insert");
    qn_touch_dialog* third = open("tf_remove");
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->id, 1000);
    EXPECT_EQ(second->id, 1001);
    EXPECT_EQ(third->id, 1002);
    EXPECT_EQ(third->scene_view->z, 1002);
    quiet([] { qn_touch_dialog_remove("no_tf"); });
    qn_touch_dialog* again = open("no_song");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->id, 1002);  // ids repeat once a dialog has gone
    quiet([] {
        qn_touch_dialog_remove("no_song");
        qn_touch_dialog_remove("tf_remove");
    });
    ASSERT_EQ(qn_touch_dialog_count(nullptr), 1);
    open("developing");  // two open
    struct {
        const char* name;
        int32_t minimum;
        int32_t id;
    } const cases[] = {{"playfail", 1005, 1006}, {"add_fail", 1001, 1003}};
    for (const auto& c : cases) {
        qn_touch_dialog* d =
            quiet([&] { return qn_touch_dialog_show_above(c.name, 0, a, 0, nullptr, c.minimum); });
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->id, c.id) << c.name;
    }
    // With two open and a minimum of 1001, the id 1002 is kept.
    quiet([] {
        qn_touch_dialog_remove("add_fail");
        qn_touch_dialog_remove("playfail");
    });
    qn_touch_dialog* kept =
        quiet([&] { return qn_touch_dialog_show_above("add_fail", 0, a, 0, nullptr, 1001); });
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->id, 1002);
}

struct calls {
    std::atomic<int32_t> created{0}, closed{0}, periods{0};
    std::atomic<uint32_t> last_period{0};
    void* create_data = nullptr;
    void* close_data = nullptr;
};
calls g_seen;
void on_create(qn_touch_dialog*, void* data) { g_seen.created++, g_seen.create_data = data; }
void on_close(qn_touch_dialog*, void* data) { g_seen.closed++, g_seen.close_data = data; }
void on_period(qn_touch_dialog*, void*) {
    g_seen.periods++;
    g_seen.last_period = g_now.load();
}

TEST_F(Dialogs, TimeOutsReopeningAndRestarts) {
    qn_set_tick_source(fake_clock);
    g_now = 10000;
    qn_touch_dialog* d = open("power_low", 1000);
    ASSERT_NE(d, nullptr);
    g_now = 10500;
    EXPECT_EQ(open("power_low", 5000), d);  // the open one, its time-out untouched
    g_now = 10999;
    a_few_turns();
    EXPECT_EQ(d->finished.load(), 0);
    g_now = 11000;
    ASSERT_TRUE(eventually([&] { return d->finished.load() != 0; }));
    EXPECT_EQ(qn_touch_dialog_count(nullptr), 1);  // still shown until the next turn
    turns();
    EXPECT_EQ(qn_touch_dialog_count(nullptr), 0);
    EXPECT_EQ(qn_activity_find_view(a, "vg_dialog_power_low"), nullptr);

    // The time-out op starts the time again.
    d = open("power_low", 1000);
    g_now = 11500;
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_TIMEOUT, 2000);
    g_now = 13499;
    a_few_turns();
    EXPECT_EQ(d->finished.load(), 0);
    g_now = 13500;
    ASSERT_TRUE(eventually([&] { return d->finished.load() != 0; }));
    turns();

    // A time-out of 0 stays.
    d = open("power_low", 0);
    g_now = 13500 + 3600000;
    a_few_turns();
    EXPECT_EQ(d->finished.load(), 0);
    qn_touch_dialog_close_wait(d);
    ASSERT_TRUE(eventually([&] { return d->finished.load() != 0; }));
    turns();
    EXPECT_EQ(qn_touch_dialog_count(nullptr), 0);
}

TEST_F(Dialogs, PeriodsAndCallbacksWithTheirData) {
    qn_set_tick_source(fake_clock);
    g_now = 0;
    g_seen.created = g_seen.closed = g_seen.periods = 0;
    int create_word = 1, close_word = 2;
    const qn_touch_dialog_callbacks callbacks = {on_create,    on_close, on_period,
                                                 &create_word, nullptr,  &close_word};
    qn_touch_dialog* d = open("music_update", 0, &callbacks);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(g_seen.created.load(), 1);
    EXPECT_EQ(g_seen.create_data, &create_word);
    g_now = 400;  // due only when more than the period has passed
    a_few_turns();
    EXPECT_EQ(g_seen.periods.load(), 0);
    g_now = 401;
    ASSERT_TRUE(eventually([] { return g_seen.periods.load() == 1; }));
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_PERIOD, 1000);
    g_now = 1401;
    a_few_turns();
    EXPECT_EQ(g_seen.periods.load(), 1);
    g_now = 1402;
    ASSERT_TRUE(eventually([] { return g_seen.periods.load() == 2; }));
    EXPECT_EQ(g_seen.last_period.load(), 1402u);

    quiet([] { qn_touch_dialog_remove("music_update"); });
    EXPECT_EQ(g_seen.closed.load(), 1);
    EXPECT_EQ(g_seen.close_data, &close_word);

    // The plain opener hands the data words on too (its callers' notices fill their texts
    // from the create data).
    g_seen.create_data = nullptr;
    d = quiet([&] { return qn_touch_dialog_show("music_update", a, 0, &callbacks); });
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(g_seen.create_data, &create_word);
    EXPECT_EQ(d->close_data, &close_word);
}

// A period callback that works long pauses between its steps: a short pause runs its time, a long
// one ends as soon as power-off stops the work (through the activity's hook, before the screens
// close the dialog and wait for its thread).
struct pauses {
    std::atomic<int32_t> short_answer{-1}, long_answer{-1};
    std::atomic<bool> waiting{false};
};
pauses g_pauses;
void pausing_period(qn_touch_dialog*, void*) {
    if (g_pauses.waiting.load()) return;
    g_pauses.short_answer = qn_touch_dialog_work_pause(20);
    g_pauses.waiting = true;
    g_pauses.long_answer = qn_touch_dialog_work_pause(uint32_t(2 * qn_test::kGuard.count()));
}

TEST_F(Dialogs, APauseOfItsPeriodEndsWhenPowerOffStopsTheWork) {
    g_pauses.short_answer = g_pauses.long_answer = -1;
    g_pauses.waiting = false;
    const qn_touch_dialog_callbacks callbacks = {nullptr, nullptr, pausing_period,
                                                 nullptr, nullptr, nullptr};
    qn_touch_dialog* d = open("loading", 0, &callbacks);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(eventually([] { return g_pauses.waiting.load(); }));
    EXPECT_EQ(qn_touch_dialog_work_stopped(), 0);
    ASSERT_NE(hooks.stop_dialog_work, nullptr);
    hooks.stop_dialog_work();
    EXPECT_EQ(qn_touch_dialog_work_stopped(), 1);
    EXPECT_TRUE(eventually([] { return g_pauses.long_answer.load() != -1; }))
        << "the pause held on";
    EXPECT_EQ(g_pauses.short_answer.load(), 0);
    EXPECT_EQ(g_pauses.long_answer.load(), 1);
    // The activity's end asks its dialogs to close, then waits for their threads.
    qn_touch_dialog_close_wait(d);
    EXPECT_TRUE(eventually([&] { return d->finished.load() != 0; }));
    quiet([&] { qn_activity_close_all_live(a, "test"); });
    EXPECT_EQ(qn_touch_dialog_count(nullptr), 0);
}

TEST_F(Dialogs, ShowTextWritesTheFirstTextView) {
    qn_touch_dialog* d = quiet(
        [&] { return qn_touch_dialog_show_text("notice", a, u"Saved to the list", 0, nullptr); });
    ASSERT_NE(d, nullptr);
    auto* first = *static_cast<qn_view**>(qn_list_get(d->root->children, 0));
    ASSERT_STREQ(first->head.name, "qn_textview");
    auto* tv = reinterpret_cast<qn_textview*>(first);
    EXPECT_EQ(std::u16string(tv->text), u"Saved to the list");
}

TEST_F(Dialogs, OpeningAPageClosesDialogsButTheSparedOnes) {
    for (const char* name : {"volume", "loading", "repeat_name_op", "bookmark_menu", "no_tf"}) {
        ASSERT_NE(open(name), nullptr) << name;
    }
    open_page();
    ASSERT_TRUE(eventually([&] {
        turns();
        return qn_touch_dialog_count(nullptr) == 3;
    }));
    qn_touch_dialog* out = nullptr;
    for (const char* kept : {"loading", "repeat_name_op", "bookmark_menu"}) {
        EXPECT_EQ(qn_touch_dialog_find(kept, &out), 1) << kept;
    }
    EXPECT_EQ(qn_touch_dialog_find("volume", &out), 0);
    EXPECT_EQ(qn_activity_find_view(a, "vg_dialog_volume"), nullptr);
}

TEST_F(Dialogs, TouchesOutsideTheNewestDialog) {
    wmt_view* page = open_page();
    ASSERT_NE(page, nullptr);
    auto tap = [&](int32_t x, int32_t y) {
        qn_null_host_push_mouse(QN_WM_LBUTTONDOWN, x, y);
        qn_null_host_push_mouse(QN_WM_LBUTTONUP, x, y);
        turns(4);
    };
    // What reached the page apart from touch ups (which pass the modal rules).
    auto reached = [] {
        const std::string up = ":" + std::to_string(WMT_EV_ACTION_UP);
        return std::count_if(g_calls.begin(), g_calls.end(), [&](const std::string& c) {
            return c.size() < up.size() || c.compare(c.size() - up.size(), up.size(), up) != 0;
        });
    };
    // A finger already down on the page when a dialog opens: its touch up still passes.
    wmt_event e{};
    e.x = 180;
    e.y = 40;
    e.type = WMT_EV_ACTION_DOWN;
    quiet([&] { qn_activity_on_touch(page, &e); });
    qn_touch_dialog* d = open("no_tf");
    ASSERT_NE(d, nullptr);
    g_calls.clear();
    e.type = WMT_EV_ACTION_UP;
    quiet([&] { qn_activity_on_touch(page, &e); });
    EXPECT_EQ(g_calls, std::vector<std::string>{"vg_touch:" + std::to_string(WMT_EV_ACTION_UP)});
    g_calls.clear();

    // A keep-open dialog stays, and the page hears nothing of the tap.
    qn_touch_dialog_control(d, QN_DIALOG_CTRL_KEEP_OPEN, 0);
    tap(180, 40);
    a_few_turns();
    turns();
    EXPECT_EQ(qn_touch_dialog_count(nullptr), 1);
    EXPECT_EQ(d->finished.load(), 0);
    EXPECT_EQ(reached(), 0);

    // A click outside closes the newest dialog only, and reaches nothing else.
    qn_touch_dialog* newest = open("tf_insert");
    ASSERT_NE(newest, nullptr);
    tap(180, 40);
    ASSERT_TRUE(eventually([&] {
        turns();
        return qn_touch_dialog_count(nullptr) == 1;
    }));
    qn_touch_dialog* out = nullptr;
    EXPECT_EQ(qn_touch_dialog_find("no_tf", &out), 1);
    EXPECT_EQ(reached(), 0);

    // A tap on the notice itself closes it, keep-open or not; then the page is reached again.
    tap(180, 240);
    ASSERT_TRUE(eventually([&] {
        turns();
        return qn_touch_dialog_count(nullptr) == 0;
    }));
    EXPECT_EQ(reached(), 0);
    tap(180, 40);
    EXPECT_GT(reached(), 0);
}

TEST_F(Dialogs, FiftyTimedOutDialogsLeaveNoThread) {
    const qn_test::thread_set before = qn_test::settled_threads();
    qn_set_tick_source(fake_clock);
    g_now = 0;
    for (int32_t row = 0; row < 50; ++row) {
        ASSERT_NE(open(qn_dialog_table_name(row), 1000), nullptr) << row;
    }
    EXPECT_GE(thread_count(), int32_t(before.size()) + 50);
    g_now = 1000;
    ASSERT_TRUE(eventually([&] {
        turns();
        return qn_touch_dialog_count(nullptr) == 0;
    }));
    EXPECT_TRUE(qn_test::no_more_threads(before));
}

// While a dialog's work outlives its layer, its name belongs to whoever opens it next: that
// opener gets a dialog of its own, on screen, and never the working record, which the loop frees
// once the work ends while the opener may still hold its dialog and close it from another thread
// (as now playing's removal closes its loading dialog).
TEST_F(Dialogs, ADialogWhoseLayerWentIsNobodysToTake) {
    qn_touch_dialog* working = working_without_layer();
    ASSERT_NE(working, nullptr);
    qn_touch_dialog* found = nullptr;
    ASSERT_EQ(qn_touch_dialog_find("loading", &found), 0);
    EXPECT_EQ(qn_touch_dialog_remove("loading"), -1);
    qn_touch_dialog* next = open("loading");
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next, working) << "the dialog that lost its layer was handed out again";
    EXPECT_NE(next->scene_view, nullptr);
    EXPECT_EQ(qn_touch_dialog_find("loading", &found), 1);
    EXPECT_EQ(found, next);
    // The work ends and the loop frees its record; the other dialog is still there to close.
    g_work.release = true;
    ASSERT_TRUE(eventually([&] {
        turns();
        return g_work.closes.load() == 1;
    }));
    EXPECT_EQ(qn_touch_dialog_count(nullptr), 1);
    std::thread([next] { qn_touch_dialog_control(next, QN_DIALOG_CTRL_CLOSE); }).join();
    ASSERT_TRUE(eventually([&] {
        turns();
        return qn_touch_dialog_count(nullptr) == 0;
    }));
}

// Power-off with work that outlived its layer and no loop turn left to reap it (the sleep
// countdown's power-off, the charger's screen after it): ending the dialogs stops the work at
// its next step, waits for its thread and runs its close, as for every dialog still listed, at
// the end of the screens and when the list itself goes.
TEST_F(Dialogs, EveryDialogStillListedGetsItsCloseAtTheEnd) {
    struct row {
        const char* what;
        void (*end)();
    } const rows[] = {
        {"the list destroyed", [] { qn_touch_dialog_list_destroy(); }},
        {"the dialogs ended", [] { qn_touch_dialog_end_all(); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        qn_touch_dialog* working = working_without_layer();
        ASSERT_NE(working, nullptr);
        // A notice on screen as well, whose close counts too.
        qn_touch_dialog_callbacks callbacks{};
        callbacks.on_close = working_close;
        callbacks.close_data = new int32_t(2);
        ASSERT_NE(open("no_tf", 0, &callbacks), nullptr);
        quiet(r.end);
        EXPECT_EQ(g_work.closes.load(), 2);
        EXPECT_EQ(qn_touch_dialog_count(nullptr), 0);
        EXPECT_EQ(qn_activity_find_view(a, "vg_dialog_no_tf"), nullptr);
    }
    // Ended at power-off, the list still takes dialogs (the charger's screen may open some).
    g_work.started = false;
    const qn_touch_dialog_callbacks callbacks = {nullptr, nullptr, working_period,
                                                 nullptr, nullptr, nullptr};
    ASSERT_NE(open("loading", 0, &callbacks), nullptr);
    EXPECT_TRUE(eventually([] { return g_work.started.load(); }));
}

}  // namespace
