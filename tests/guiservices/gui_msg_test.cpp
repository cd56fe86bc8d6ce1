// The GUI queue and the posting helpers: capacity, what each helper posts, and posting while
// the queue is closed under the posters.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "quarn/guiservices/guiservices.h"

namespace {

// Checks the GUI message queue by posting through each helper and reading back what arrived. Ticks
// come from g_now through a replaced clock, so stamped messages can be compared exactly. The
// fixture creates the queue before each test and destroys it afterwards; drain empties it in
// between, so one step's messages do not count in the next. Further tests cover closing the queue
// under running posters, the ownership of copied names and the check for calls off the GUI thread.
uint32_t g_now = 0;
uint32_t fake_clock() { return g_now; }

class GuiQueue : public ::testing::Test {
protected:
    void SetUp() override {
        qn_set_tick_source(fake_clock);
        // A value other than 0 keeps a stamped message distinguishable from a code-only one, whose
        // tick is 0.
        g_now = 5000;
        ASSERT_NE(qn_gui_queue_create(), nullptr);
    }
    void TearDown() override {
        // One test has already destroyed the queue when this runs, so destroying must also work
        // when there is none.
        qn_gui_queue_destroy();
        qn_set_tick_source(nullptr);
    }

    // Every queued message, oldest first.
    static std::vector<qn_gui_msg> drain() {
        // Reading removes a message and answers 0; the first other answer means the queue is empty
        // and ends the loop.
        std::vector<qn_gui_msg> out;
        qn_gui_msg m;
        while (qn_messager_read(qn_gui_queue(), &m, sizeof(m)) == 0) out.push_back(m);
        return out;
    }
};

// The post after 127 messages is refused. Reading one message frees exactly one place, so the next
// post succeeds and the one after it fails again.
TEST_F(GuiQueue, HoldsAtMost127Messages) {
    for (int i = 0; i < 127; ++i) EXPECT_EQ(qn_gui_post_message(QN_MSG_RENDER_ALL), 0) << i;
    EXPECT_EQ(qn_gui_post_message(QN_MSG_RENDER_ALL), -1);
    qn_gui_msg m;
    ASSERT_EQ(qn_messager_read(qn_gui_queue(), &m, sizeof(m)), 0);
    EXPECT_EQ(qn_gui_post_message(QN_MSG_POWER_OFF), 0);
    EXPECT_EQ(qn_gui_post_message(QN_MSG_POWER_OFF), -1);
    EXPECT_EQ(drain().size(), 127u);
}

// Code 0 is refused by both helpers and queues nothing, which is why only two messages are found
// at the end.
TEST_F(GuiQueue, CodeOnlyMessagesCarryTickZeroAndArgumentsTheTickOfPosting) {
    EXPECT_EQ(qn_gui_post_message(0), -1);
    EXPECT_EQ(qn_gui_post_message_ex(0, 1, 2), -1);
    qn_gui_post_message(QN_MSG_MAX_COUNT);
    // Close to the top of the 32-bit range, so a tick stored in a narrower or altered form would
    // not compare equal.
    g_now = 0xFFFFFFF0u;
    int marker = 0;
    // Posts the address of a local as the first argument and a negative number as the second, to
    // show that neither pointer width nor sign is lost.
    qn_gui_post_message_ex(QN_MSG_LIST_REFRESH, reinterpret_cast<intptr_t>(&marker), -7);
    std::vector<qn_gui_msg> got = drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, 0);
    EXPECT_EQ(got[0].code, QN_MSG_MAX_COUNT);
    EXPECT_EQ(got[0].first, 0);
    EXPECT_EQ(got[0].second, 0);
    EXPECT_EQ(got[0].tick, 0u);
    EXPECT_EQ(got[1].code, QN_MSG_LIST_REFRESH);
    EXPECT_EQ(got[1].first, reinterpret_cast<intptr_t>(&marker));  // pointers survive whole
    EXPECT_EQ(got[1].second, -7);
    EXPECT_EQ(got[1].tick, 0xFFFFFFF0u);
}

// The expected codes are not uniform: state -1 posts an error for jack 2 but nothing for jack 0,
// and for USB state 0 means inserted while 1 and 2 both mean removed.
TEST_F(GuiQueue, PostingTables) {
    struct row {
        const char* what;
        // One common signature lets all helpers share the table; the lambdas for OTG, card and USB
        // ignore the second number.
        int32_t (*post)(int32_t, int32_t);
        int32_t a, b;
        int32_t code;  // 0: nothing posted
        // True for helpers that pass on their two arguments, here 11 and 22, and stamp the tick.
        // The others must leave all three at 0.
        bool stamped;
    };
    auto state = [](int32_t k, int32_t s) { return qn_gui_post_state_message(k, s); };
    auto otg = [](int32_t s, int32_t) { return qn_gui_otg_message(s, 11, 22); };
    auto sd = [](int32_t s, int32_t) { return qn_gui_sdcard_message(s, 11, 22); };
    auto usb = [](int32_t s, int32_t) { return qn_gui_usb_message(s); };
    const row rows[] = {
        {"jack0 in", state, 0, 1, QN_MSG_JACK0_INSERT, false},
        {"jack0 out", state, 0, 0, QN_MSG_JACK0_REMOVE, false},
        {"jack0 error", state, 0, -1, 0, false},
        {"jack1 in", state, 1, 1, QN_MSG_JACK1_INSERT, false},
        {"jack1 out", state, 1, 0, QN_MSG_JACK1_REMOVE, false},
        {"jack2 in", state, 2, 1, QN_MSG_JACK2_INSERT, false},
        {"jack2 out", state, 2, 0, QN_MSG_JACK2_REMOVE, false},
        {"jack2 error", state, 2, -1, QN_MSG_JACK2_ERROR, false},
        {"jack3 in", state, 3, 1, QN_MSG_JACK3_INSERT, false},
        {"jack3 out", state, 3, 0, QN_MSG_JACK3_REMOVE, false},
        {"jack3 state 2", state, 3, 2, 0, false},
        {"kind 4", state, 4, 1, 0, false},
        {"kind -1", state, -1, 1, 0, false},
        {"otg in", otg, 1, 0, QN_MSG_OTG_INSERT, true},
        {"otg out", otg, 0, 0, QN_MSG_OTG_REMOVE, true},
        {"otg 2", otg, 2, 0, 0, false},
        {"card in", sd, 1, 0, QN_MSG_TF_INSERT, true},
        {"card out", sd, 0, 0, QN_MSG_TF_REMOVE, true},
        {"card mounted", sd, 2, 0, QN_MSG_SDCARD_MOUNT, true},
        {"card 3", sd, 3, 0, 0, false},
        {"usb to computer", usb, 0, 0, QN_MSG_USB_INSERT, false},
        {"usb 1", usb, 1, 0, QN_MSG_USB_REMOVE, false},
        {"usb 2", usb, 2, 0, QN_MSG_USB_REMOVE, false},
        {"usb 5", usb, 5, 0, 0, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        r.post(r.a, r.b);
        // Emptying the queue after every row also proves that the row posted no more than one
        // message.
        std::vector<qn_gui_msg> got = drain();
        if (r.code == 0) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].code, r.code);
        EXPECT_EQ(got[0].first, r.stamped ? 11 : 0);
        EXPECT_EQ(got[0].second, r.stamped ? 22 : 0);
        EXPECT_EQ(got[0].tick, r.stamped ? g_now : 0u);
    }
}

// A state outside the known ones is logged and posts nothing for OTG and card.
TEST_F(GuiQueue, BadStatesAreLoggedAndEveryUsbStateIsKept) {
    testing::internal::CaptureStdout();
    qn_gui_otg_message(7, 0, 0);
    qn_gui_sdcard_message(-1, 0, 0);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("qn_guimain: qn_gui_otg_message state error"), std::string::npos) << log;
    EXPECT_NE(log.find("qn_guimain: qn_gui_sdcard_message state error"), std::string::npos);

    // State 5 posts no message but is still remembered, so the single message counted at the end
    // comes from state 0.
    qn_gui_usb_message(5);
    EXPECT_EQ(qn_gui_usb_state(), 5);
    qn_gui_usb_message(0);
    EXPECT_EQ(qn_gui_usb_state(), 0);
    EXPECT_EQ(drain().size(), 1u);
}

// Posts one message of each form and leaves both unread, so that destroying the queue has held
// messages to release. Later posts must answer -1 instead of touching the destroyed queue.
TEST_F(GuiQueue, PostingWithoutQueueIsSilentAndClosingFreesHeldMessages) {
    qn_gui_post_message(QN_MSG_RENDER_ALL);
    qn_gui_post_message_ex(QN_MSG_LOAD_FAIL, 1, 2);
    qn_gui_queue_destroy();  // the sanitizer's leak check sees whether both copies were freed
    EXPECT_EQ(qn_gui_queue(), nullptr);
    EXPECT_EQ(qn_gui_post_message(QN_MSG_RENDER_ALL), -1);
    EXPECT_EQ(qn_gui_post_message_ex(QN_MSG_RENDER_ALL, 1, 2), -1);
}

// Posters on other threads may still run while the GUI shuts down; closing the queue under
// them must neither crash nor lose track of a message.
TEST_F(GuiQueue, ClosingWhilePostersRun) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        // The answer is ignored because a post may rightly fail, either on a full queue or between
        // destroy and create.
        posters.emplace_back([&stop] {
            while (!stop.load()) qn_gui_post_message_ex(QN_MSG_SONG_COUNT, 1, 2);
        });
    }
    // Fifty rounds of closing and reopening give the four posters many chances to be in the middle
    // of a post.
    for (int round = 0; round < 50; ++round) {
        drain();
        qn_gui_queue_destroy();
        ASSERT_NE(qn_gui_queue_create(), nullptr);
    }
    stop = true;
    // The threads hold a reference to stop and still use the queue, so they must end before the
    // test returns and the fixture destroys it.
    for (auto& p : posters) p.join();
}

}  // namespace

namespace {

// A list name travels as the message's own copy: the poster's buffer may change or vanish
// before the GUI thread reads it, and the type marks which argument is the copy.
TEST_F(GuiQueue, ListNamesTravelAsOwnedCopiesInTheNamedArgument) {
    // Holds 299 characters and a terminator, more than a message keeps: the name read back has
    // 259.
    char name[300];
    std::memset(name, 'n', sizeof name - 1);
    name[sizeof name - 1] = 0;
    // The marker says which argument holds the name, and the number takes the other one: 404 lands
    // in second here, while 4 lands in first in the next call.
    EXPECT_EQ(qn_post_list_message(QN_MSG_LOAD_FAIL, QN_GUI_MSG_NAME_FIRST, name, 404), 0);
    EXPECT_EQ(qn_post_list_message(QN_MSG_LIST_REFRESH, QN_GUI_MSG_NAME_SECOND, "vg_b", 4), 0);
    // A marker of 3 and a null name are both refused, so only two messages are in the queue.
    EXPECT_EQ(qn_post_list_message(QN_MSG_LIST_REFRESH, 3, "vg_c", 4), -1);
    EXPECT_EQ(qn_post_list_message(QN_MSG_LIST_REFRESH, QN_GUI_MSG_NAME_FIRST, nullptr, 4), -1);
    // Changing the buffer after posting shows that the message does not point into it: the first
    // letter read back is still n.
    name[0] = 'X';  // the poster reuses its buffer
    std::vector<qn_gui_msg> got = drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, QN_GUI_MSG_NAME_FIRST);
    EXPECT_EQ(got[0].second, 404);
    EXPECT_EQ(std::string(qn_gui_msg_name(&got[0])), std::string(259, 'n'));
    EXPECT_EQ(got[1].first, 4);
    EXPECT_STREQ(qn_gui_msg_name(&got[1]), "vg_b");
    // Goes by reference, because releasing resets the message itself to plain. The integer
    // argument survives this, as the 4 checked afterwards shows.
    for (qn_gui_msg& m : got) {
        qn_gui_msg_release(&m);
        EXPECT_EQ(m.type, QN_GUI_MSG_PLAIN);
        EXPECT_EQ(qn_gui_msg_name(&m), nullptr);
    }
    EXPECT_EQ(got[1].first, 4);
    // A plain message's integer argument is never taken for a name, and copies left in the
    // queue at close are freed (the leak checker watches the teardown).
    qn_gui_post_message_ex(QN_MSG_LIST_REFRESH, 77, 0);
    qn_post_list_message(QN_MSG_NO_SONG, QN_GUI_MSG_NAME_FIRST, "left", -1);
    qn_gui_msg plain{};
    // Takes only the older, plain message, so the one named "left" is still queued when the
    // fixture closes the queue.
    ASSERT_EQ(qn_messager_read(qn_gui_queue(), &plain, sizeof plain), 0);
    EXPECT_EQ(qn_gui_msg_name(&plain), nullptr);
}

// Test builds stop at a view call made on another thread; QN_GUI_THREAD_STRICT=0 only logs it,
// once per call name. The GUI thread itself is never stopped.
TEST_F(GuiQueue, AViewCallOffTheGuiThreadStopsTheProgramUnlessTurnedOff) {
    // Joins before returning, so the check has finished and its log line is written when the next
    // statement runs.
    const auto elsewhere = [](const char* call) { std::thread([call] { qn_gui_thread_check(call); }).join(); };
    // This style runs the death test in a freshly started process instead of a bare fork, which
    // suits a statement that starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child process, so the variable it unsets stays as it was in this
    // one.
    EXPECT_DEATH(
        {
            unsetenv("QN_GUI_THREAD_STRICT");
            elsewhere("wmt_view_invalidate");
        },
        "");
    setenv("QN_GUI_THREAD_STRICT", "0", 1);
    ::testing::internal::CaptureStdout();
    // Made on the test's own thread, which counts as the GUI thread here, so this name must not
    // appear in the log.
    qn_gui_thread_check("wmt_view_destroy");
    elsewhere("wmt_view_set_scroll");
    // Repeats the name on another new thread: the log must still mention it once, so the memory of
    // logged names is not kept per thread.
    elsewhere("wmt_view_set_scroll");
    const std::string log = ::testing::internal::GetCapturedStdout();
    // The environment belongs to the whole process, so the setting would otherwise carry over into
    // later tests.
    unsetenv("QN_GUI_THREAD_STRICT");
    EXPECT_EQ(log.find("wmt_view_destroy"), std::string::npos);
    const size_t first = log.find("wmt_view_set_scroll called off the GUI thread");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("wmt_view_set_scroll", first + 1), std::string::npos);
}

}  // namespace
