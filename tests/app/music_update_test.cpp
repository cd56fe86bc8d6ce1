// The library update with a fake scan that counts and honours the break, on a test activity
// with the real "music_update" dialog and a scripted clock for the dialog's periods: cancel,
// the end texts and the restart in player mode, stop while idle and while running, a book
// update, reopening, and the count templates. Reference pictures of the dialog counting and
// done.
#include "app/music_update/music_update.h"

#include <atomic>

#include "quarn/widgets/imageview.h"
#include "tests/app/message_fixture.h"

namespace {

using namespace message_test;

std::atomic<uint32_t> g_now{1000};
uint32_t fake_clock() { return g_now.load(); }

// The fake scan: counts up to `hold` and waits there until the break query says stop.
struct fake_scan {
    std::atomic<int32_t> progress{0};
    std::atomic<int32_t> hold{128};
    std::atomic<int32_t> prepared{0}, runs{0}, book_runs{0}, releases{0};
    int32_t (*should_break)(int32_t) = nullptr;
    int32_t mode_bits = 0;
};

fake_scan& scan() {
    static fake_scan s;
    return s;
}

int32_t count_until_break() {
    while (!scan().should_break(0)) {
        if (scan().progress < scan().hold) ++scan().progress;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return 0;
}

const qn_music_update_scan kFakeScan = {
    .prepare =
        [](qn_list*, qn_scan_callbacks callbacks, const qn_scan_param* param) {
            ++scan().prepared;
            scan().should_break = callbacks.should_break;
            scan().mode_bits = param->mode_bits;
            return int32_t(0);
        },
    .run =
        [] {
            ++scan().runs;
            return count_until_break();
        },
    .book_run =
        [] {
            ++scan().book_runs;
            return count_until_break();
        },
    .release =
        [] {
            ++scan().releases;
            return int32_t(0);
        },
    .progress = [] { return scan().progress.load(); },
    .is_storing = [] { return int32_t(0); },
};

std::vector<int32_t> g_answers;

class MusicUpdate : public MessageTest {
protected:
    void SetUp() override {
        MessageTest::SetUp();
        qn_set_tick_source(fake_clock);
        g_now = 1000;
        scan().progress = 0;
        scan().hold = 128;
        scan().prepared = scan().runs = scan().book_runs = scan().releases = 0;
        qn_music_update_set_scan(&kFakeScan);
        g_answers.clear();
        hooks.answer_name_conflict = [](int32_t answer) { g_answers.push_back(answer); };
        qn_context_set(QN_CONTEXT_START_MODE, "launcher");
    }
    void TearDown() override {
        scan().hold = 0;
        qn_music_update_stop();
        close("music_update");  // its close finishes the update
        reap();
        MessageTest::TearDown();
        qn_music_update_set_scan(nullptr);
        qn_set_tick_source(nullptr);
    }
    qn_touch_dialog* open(int32_t mode) {
        ::testing::internal::CaptureStdout();
        qn_touch_dialog* d = qn_music_update_dialog_show(nullptr, activity, mode);
        ::testing::internal::GetCapturedStdout();
        return d;
    }
    static int32_t frame(qn_touch_dialog* d) {
        return reinterpret_cast<qn_music_update_dialog_state*>(d->user)->frame;
    }
    // One period of the dialog's thread on the scripted clock, to its end: the turned frame is
    // counted before its picture is chosen, so the wait is for the icon showing it.
    void period(qn_touch_dialog* d) {
        const int32_t before = frame(d);
        auto* icon = reinterpret_cast<qn_imageview*>(
            qn_layout_find_view(activity->layout, "iv_update_icon", QN_LAYOUT_KIND_IMAGEVIEW));
        redraw_asked(d);  // an earlier request is drawn first
        g_now += QN_MUSIC_UPDATE_PERIOD_MS + 1;
        ASSERT_TRUE(eventually([&] {
            const int32_t now = frame(d);
            return now != before && (!icon || icon->get_state(icon) == now);
        }));
        // The callback asks for its redraw last; the activity loop's reap turn draws it.
        ASSERT_TRUE(eventually([&] { return d->redraw.load() != 0; }));
        redraw_asked(d);
    }
    // The period that finds the update done: the spinner gives way to the finished mark; with
    // `one_more`, a period later it still stands and the icon has not turned (this moves the
    // clock on towards the dialog's close).
    void finish(qn_touch_dialog* d, bool one_more = false) {
        qn_view* done =
            qn_layout_find_view(activity->layout, "iv_update_done", QN_LAYOUT_KIND_IMAGEVIEW);
        ASSERT_NE(done, nullptr);
        redraw_asked(d);
        g_now += QN_MUSIC_UPDATE_PERIOD_MS + 1;
        ASSERT_TRUE(eventually([&] { return done->hidden == 0; }));
        ASSERT_TRUE(eventually([&] { return d->redraw.load() != 0; }));
        redraw_asked(d);
        if (!one_more) return;
        const int32_t rested = frame(d);
        g_now += QN_MUSIC_UPDATE_PERIOD_MS + 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(frame(d), rested) << "the spinner turns on after the end";
        EXPECT_EQ(done->hidden, 0);
    }
    // What the activity loop's reap turn does for a dialog that asked for a redraw.
    static void redraw_asked(qn_touch_dialog* d) {
        if (!d->redraw.load()) return;
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_reap();
        ::testing::internal::GetCapturedStdout();
    }
    std::string start_mode() {
        char mode[QN_CONTEXT_START_MODE_BYTES] = {};
        qn_context_get(QN_CONTEXT_START_MODE, mode, int32_t(sizeof mode));
        return mode;
    }
    void click_cancel() {
        qn_view* cancel =
            qn_layout_find_view(activity->layout, "vg_update_cancel", QN_LAYOUT_KIND_VIEWGROUP);
        ASSERT_NE(cancel, nullptr);
        wmt_event click{};
        click.type = WMT_EV_GESTURE_CLICK;
        cancel->on_touch(nullptr, cancel, &click);
    }
    // Lets the activity loop free the ended dialog (its on_close runs).
    static void reap() {
        ::testing::internal::CaptureStdout();
        for (int i = 0; i < 20; ++i) qn_touch_dialog_reap();
        ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(MusicUpdate, CancelEndsTheScanAndTheDialogRestartsPlayerMode) {
    show_backdrop();
    qn_touch_dialog* d = open(QN_MUSIC_UPDATE_MUSIC);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->keep_open, 1);
    EXPECT_EQ(d->period, QN_MUSIC_UPDATE_PERIOD_MS);
    EXPECT_EQ(activity->pull.enabled, 0) << "no pull menu while the update shows";
    EXPECT_EQ(scan().mode_bits, 1);
    ASSERT_TRUE(eventually([] { return scan().progress.load() == 128; }));
    EXPECT_EQ(qn_music_update_is_done(), 0);
    period(d);
    EXPECT_EQ(text("tv_music_update_count"), "128");
    EXPECT_EQ(text("update_tv_cancel"), "Cancel");
    EXPECT_EQ(frame(d), 1);
    EXPECT_TRUE(screen_matches("music_update_counting"));

    click_cancel();
    ASSERT_TRUE(eventually([] { return qn_music_update_is_done() == 1; }));
    EXPECT_EQ(dialog("music_update"), d) << "a cancel during the scan waits for its end";
    finish(d);
    EXPECT_EQ(text("tv_music_update"), "Update finished");
    EXPECT_EQ(text("tv_music_update_count"), "128 songs in the library");
    EXPECT_EQ(text("update_tv_cancel"), "Done") << "a finished update has nothing to cancel";
    EXPECT_EQ(d->timeout, QN_MUSIC_UPDATE_DONE_MS);
    EXPECT_TRUE(screen_matches("music_update_done"));

    g_now += QN_MUSIC_UPDATE_DONE_MS - 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(d->finished.load());
    g_now += 2;
    ASSERT_TRUE(eventually([&] { return d->finished.load() != 0; }));
    reap();
    EXPECT_EQ(dialog("music_update"), nullptr);
    EXPECT_EQ(scan().releases, 1);
    EXPECT_EQ(activity->pull.enabled, 1);
    EXPECT_EQ(start_mode(), "player");
    EXPECT_EQ(qn_music_update_get_break(), 1);
    qn_guimain_free_fonts();
}

TEST_F(MusicUpdate, StopWhileIdleOnlyAnswersThePlaylistQuestionAndWhileRunningWaits) {
    qn_music_update_stop();
    EXPECT_EQ(g_answers, std::vector<int32_t>{4});
    EXPECT_EQ(qn_music_update_get_stop(), 0);

    qn_touch_dialog* d = open(QN_MUSIC_UPDATE_MUSIC);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(eventually([] { return scan().progress.load() > 0; }));
    qn_music_update_stop();
    EXPECT_EQ(qn_music_update_is_done(), 1) << "the stop returns after the thread ended";
    EXPECT_EQ(qn_music_update_get_stop(), 1);
    close("music_update");
    EXPECT_EQ(start_mode(), "launcher") << "a stopped update does not restart the activity";
    EXPECT_EQ(scan().releases, 1);
}

TEST_F(MusicUpdate, BookUpdateCountsBooksAndNeverRestarts) {
    scan().hold = 3;
    qn_touch_dialog* d = open(QN_MUSIC_UPDATE_BOOKS);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(text("tv_music_update"), "Updating the library…");
    ASSERT_TRUE(eventually([] { return scan().progress.load() == 3; }));
    EXPECT_EQ(scan().book_runs, 1);
    EXPECT_EQ(scan().runs, 0);
    // A second request while it shows returns the open dialog and starts nothing.
    EXPECT_EQ(open(QN_MUSIC_UPDATE_BOOKS), d);
    EXPECT_EQ(scan().prepared, 1);
    // A tap on cancel when the scan has already ended closes at once.
    click_cancel();
    ASSERT_TRUE(eventually([] { return qn_music_update_is_done() == 1; }));
    finish(d, true);
    EXPECT_EQ(text("tv_music_update_count"), "3 books added");
    click_cancel();
    ASSERT_TRUE(eventually([&] { return d->finished.load() != 0; }));
    reap();
    EXPECT_EQ(start_mode(), "launcher");
}

TEST(MusicUpdateCount, TemplatesTakeTheNumberAtTheirFirstZero) {
    struct row {
        const char16_t* text;
        int32_t number;
        const char* expected;
    } const rows[] = {
        {u"0 songs in the library", 1234, "1234 songs in the library"},
        {u"Added: 0 (0 left)", 7, "Added: 7 (0 left)"},
        {u"No digit here", 42, "42"},
        {u"", -5, "-5"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.expected);
        char16_t out[QN_MUSIC_UPDATE_COUNT_CHARS + 1];
        qn_music_update_fill_count(r.text, out, r.number);
        EXPECT_EQ(narrow(out), r.expected);
    }
    const std::u16string long_text = std::u16string(70, u'x') + u"0";
    char16_t out[QN_MUSIC_UPDATE_COUNT_CHARS + 1];
    qn_music_update_fill_count(long_text.c_str(), out, 9);
    EXPECT_EQ(narrow(out), std::string(63, 'x'));
}

}  // namespace
