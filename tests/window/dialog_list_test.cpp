// The dialog list: ids from 100, initialisation that leaves nothing behind when it fails,
// time-outs on the shared timer 12 at the gcd of the time-outs, the Back key, closing by id and
// all at once, and the clean-up step.
#include <gtest/gtest.h>

#include <string>

#include "quarn/input/input.h"
#include "quarn/window/window.h"

namespace {

// The fake clock. Only tick() moves it and it is not reset between tests, so a test may rely on
// elapsed time but not on the value itself.
uint32_t g_now = 5000;
uint32_t fake_tick() { return g_now; }

// Gives each test an empty dialog list and one owner whose window list the dialogs share. Dialogs
// still open at the end of a test are closed in TearDown.
class DialogList : public ::testing::Test {
protected:
    void SetUp() override {
        qn_set_tick_source(fake_tick);
        qn_timer_clear();
        qn_viewgroup_register();
        qn_window_dialog_register();
        ASSERT_EQ(qn_dialog_list_create(), 0);
        owner.windows = qn_list_create_default(10, int32_t(sizeof(qn_window*)));
    }
    void TearDown() override {
        // Closing takes the windows out of owner.windows and the dialogs out of the dialog list,
        // so it has to come before both are destroyed.
        qn_dialog_close_all();
        qn_dialog_list_destroy();
        qn_list_destroy(owner.windows);
        qn_timer_clear();
        qn_set_tick_source(nullptr);
    }

    // Creates a dialog object and initialises it at 10, 20 with size 200 by 100. The pointer is
    // good until the dialog is closed or cleaned up, so tests that go on after that save the id
    // first.
    qn_window_dialog* open(int32_t timeout = 0) {
        auto* d = static_cast<qn_window_dialog*>(
            qn_class_create_object(QN_CLASS_VIEW, "qn_window_dialog"));
        const qn_dialog_init_args args = {d, &owner, 10, 20, 200, 100};
        EXPECT_EQ(qn_dialog_init(&args), 0);
        if (timeout) qn_dialog_set_timeout(d, timeout);
        return d;
    }
    // One due run of the software timers.
    void tick(uint32_t ms) {
        g_now += ms;
        qn_timer_tick();
    }
    int32_t windows() { return qn_list_get_count(owner.windows); }

    qn_dialog_owner owner{};
};

std::string captured_log(const std::function<void()>& action) {
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

// Kept first in the file: the id counter is process-wide.
TEST_F(DialogList, IdsCountFrom100) {
    qn_window_dialog* a = open();
    qn_window_dialog* b = open();
    EXPECT_EQ(a->id, 100);
    EXPECT_EQ(b->id, 101);
    EXPECT_EQ(qn_dialog_exists(100), 1);
    EXPECT_EQ(qn_dialog_exists(102), 0);
}

TEST_F(DialogList, AnInitialisedDialogHasAWindowWithAViewGroupRoot) {
    qn_window_dialog* d = open();
    ASSERT_NE(d->window, nullptr);
    EXPECT_EQ(d->window->kind, QN_WINDOW_TOP);
    EXPECT_EQ(d->window->x, 10);
    EXPECT_EQ(d->window->height, 100);
    ASSERT_NE(d->root, nullptr);
    EXPECT_EQ(d->window->root, d->root);
    EXPECT_STREQ(d->root->head.name, "qn_viewgroup");
    // The back pointer lets code that holds just the root view reach its dialog.
    EXPECT_EQ(qn_view_get_user_data(d->root), d);
    EXPECT_EQ(d->close, qn_dialog_mark_ended);
    EXPECT_EQ(d->owner, &owner);
    EXPECT_EQ(windows(), 1);
    // The list stores the pointers themselves as elements, so qn_list_get returns the address of
    // one.
    EXPECT_EQ(*static_cast<qn_window**>(qn_list_get(owner.windows, 0)), d->window);
}

TEST_F(DialogList, FailedInitialisationsLeaveNothingBehind) {
    EXPECT_NE(captured_log([] {
                  EXPECT_EQ(qn_dialog_init(nullptr), -1);
              }).find("qn_dialog_init param error failed"),
              std::string::npos);

    auto* d =
        static_cast<qn_window_dialog*>(qn_class_create_object(QN_CLASS_VIEW, "qn_window_dialog"));
    qn_dialog_owner no_list{};
    qn_dialog_init_args args = {d, &no_list, 0, 0, 10, 10};
    EXPECT_EQ(qn_dialog_init(&args), -1);
    args.owner = nullptr;
    EXPECT_EQ(qn_dialog_init(&args), -1);
    EXPECT_EQ(d->window, nullptr);

    // Without the dialog list the window and the root are undone again.
    qn_dialog_list_destroy();
    args.owner = &owner;
    const std::string log = captured_log([&] { EXPECT_EQ(qn_dialog_init(&args), -1); });
    EXPECT_NE(log.find("add dialog to dialog list fail"), std::string::npos);
    EXPECT_EQ(windows(), 0);
    EXPECT_EQ(d->window, nullptr);
    EXPECT_EQ(d->root, nullptr);
    EXPECT_EQ(qn_class_destroy_object(d), 0);
    EXPECT_EQ(qn_viewgroup_unregister(), 0);  // no view group is left alive
    qn_viewgroup_register();
    ASSERT_EQ(qn_dialog_list_create(), 0);
    EXPECT_EQ(qn_dialog_list_create(), 0);  // a second call keeps the list
}

TEST_F(DialogList, TimeOutsTickAtTheirGreatestCommonDivisor) {
    // The greatest common divisor of 3000 and 2000 is 1000, so the shared timer runs each 1000 ms
    // and counts for both dialogs: fast ends at the second run and slow at the third.
    qn_window_dialog* slow = open(3000);
    qn_window_dialog* fast = open(2000);
    EXPECT_EQ(qn_timer_exists(QN_DIALOG_TIMER), 1);
    // Saved now, because qn_dialog_step removes ended dialogs and their pointers must not be read
    // after it.
    const int32_t slow_id = slow->id, fast_id = fast->id;

    tick(1000);
    EXPECT_EQ(fast->elapsed, 1000);
    EXPECT_EQ(slow->ended + fast->ended, 0);
    tick(1000);
    EXPECT_EQ(fast->ended, 1);  // two ticks of 1000 ms
    EXPECT_EQ(slow->ended, 0);
    EXPECT_EQ(qn_dialog_exists(fast_id), 1);  // only marked until the clean-up step
    EXPECT_EQ(qn_dialog_step(), 1);
    EXPECT_EQ(qn_dialog_exists(fast_id), 0);
    EXPECT_EQ(windows(), 1);
    EXPECT_EQ(qn_timer_exists(QN_DIALOG_TIMER), 1);  // the slow one still counts

    // fast, which brought the divisor down to 1000, is gone, yet one more run of 1000 ms must
    // still end slow.
    tick(1000);
    EXPECT_EQ(slow->ended, 1);  // three ticks
    EXPECT_EQ(qn_dialog_step(), 1);
    EXPECT_EQ(qn_dialog_exists(slow_id), 0);
    EXPECT_EQ(qn_timer_exists(QN_DIALOG_TIMER), 0);
    EXPECT_EQ(windows(), 0);
    EXPECT_EQ(qn_dialog_step(), 0);  // nothing left to do
}

TEST_F(DialogList, ATimeOutOfZeroRunsNoTimer) {
    qn_window_dialog* d = open();
    qn_dialog_set_timeout(d, 0);
    EXPECT_EQ(qn_timer_exists(QN_DIALOG_TIMER), 0);
    qn_dialog_set_timeout(d, 500);
    EXPECT_EQ(qn_timer_exists(QN_DIALOG_TIMER), 1);
    // Zero withdraws the time-out; as no other dialog has one, the timer stops too.
    qn_dialog_set_timeout(d, 0);
    EXPECT_EQ(qn_timer_exists(QN_DIALOG_TIMER), 0);
}

TEST_F(DialogList, BackKeyReleaseCloses) {
    qn_window_dialog* d = open();
    // The cases run in order on one dialog and ended is not reset in between, so the closing one
    // has to come last. Only the release of Back ends the dialog; its press and long press, and
    // the release of another key, don't.
    struct {
        int32_t code;
        int32_t key;
        int32_t ends;
    } const cases[] = {
        {QN_MSG_KEY_DOWN, QN_KEY_BACK, 0},
        {QN_MSG_KEY_UP, QN_KEY_PLAY, 0},
        {QN_MSG_KEY_LONG, QN_KEY_BACK, 0},
        {QN_MSG_KEY_UP, QN_KEY_BACK, 1},
    };
    for (const auto& c : cases) {
        const qn_key_event ev = {0, c.code, c.key};
        // The handler returns 0 for the closing key as well, so ended is the sign to look at.
        EXPECT_EQ(d->root->on_key(d->root, &ev), 0);
        EXPECT_EQ(d->ended, c.ends) << c.code << " " << c.key;
    }
    const int32_t id = d->id;
    EXPECT_EQ(qn_dialog_step(), 1);
    EXPECT_EQ(qn_dialog_exists(id), 0);
}

TEST_F(DialogList, CloseByIdAndAll) {
    qn_window_dialog* a = open();
    qn_window_dialog* b = open();
    qn_window_dialog* c = open();
    const int32_t ia = a->id, ib = b->id, ic = c->id;
    // The return value doesn't say whether a dialog was closed: ia is closed with 0, and 9999
    // matches nothing yet gives 1. qn_dialog_exists answers that question.
    EXPECT_EQ(qn_dialog_close(ib), 1);  // a stood before the match
    EXPECT_EQ(qn_dialog_exists(ib), 0);
    EXPECT_EQ(qn_dialog_close(ia), 0);    // the first in the list
    EXPECT_EQ(qn_dialog_close(9999), 1);  // no match, c is listed
    EXPECT_EQ(qn_dialog_exists(ic), 1);
    // Id 0 closes whatever is left. It can't clash with a real id, as those start at 100.
    EXPECT_EQ(qn_dialog_close(0), 1);
    EXPECT_EQ(qn_dialog_exists(ic), 0);
    EXPECT_EQ(windows(), 0);
    EXPECT_EQ(qn_dialog_close(0), 0);  // nothing left

    open(1000);
    open();
    EXPECT_EQ(qn_timer_exists(QN_DIALOG_TIMER), 1);
    qn_dialog_close_all();
    EXPECT_EQ(qn_timer_exists(QN_DIALOG_TIMER), 0);
    EXPECT_EQ(windows(), 0);
    EXPECT_EQ(qn_window_dialog_unregister(), 0);  // every dialog was freed
    qn_window_dialog_register();
}

TEST_F(DialogList, AttentionIsReportedOnce) {
    qn_window_dialog* a = open();
    qn_window_dialog* b = open();
    b->attention = 1;
    // No dialog has ended, so this 1 comes from the flag alone, and the step clears it.
    EXPECT_EQ(qn_dialog_step(), 1);
    EXPECT_EQ(b->attention, 0);
    EXPECT_EQ(qn_dialog_step(), 0);
    EXPECT_EQ(a->attention, 0);
}

TEST_F(DialogList, DeinitAndSetViewCheckTheirArguments) {
    std::string log = captured_log([] { EXPECT_EQ(qn_dialog_deinit(nullptr), -1); });
    EXPECT_NE(log.find("destory dialog param error."), std::string::npos);

    qn_window_dialog* d = open();
    qn_view other{};
    qn_dialog_set_view(d, &other);
    EXPECT_EQ(d->window->root, &other);
    log = captured_log([&] { qn_dialog_set_view(d, nullptr); });
    EXPECT_NE(log.find("set view param error"), std::string::npos);

    EXPECT_EQ(qn_dialog_deinit(d), 0);
    EXPECT_EQ(windows(), 0);
    log = captured_log([&] {
        // The window went with the first deinit, but the object d itself still exists, so a second
        // call gets -2 and set_view reaches its check for a missing window.
        EXPECT_EQ(qn_dialog_deinit(d), -2);
        qn_dialog_set_view(d, &other);
    });
    EXPECT_NE(log.find("set view window is empty"), std::string::npos);
}

}  // namespace
