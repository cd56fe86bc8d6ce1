// Broadcasts delivered to the live view groups of the running activity: order within one pass,
// no current activity, live views without a view group, the limit of one pass, what a free
// finds pending, and a sender's text that changes after sending.
#include "quarn/broadcast/broadcast.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "tests/activity/activity_fixture.h"
#include "tests/support/wait.h"

namespace {

using namespace activity_test;

struct heard {
    std::string group;
    int32_t code;
    int32_t value;
    std::u16string text;  // u"<null>" and u"<state>" for the two markers
};

std::mutex g_lock;
std::vector<heard> g_heard;
std::atomic<int32_t> g_gate_entered{0};
std::atomic<int32_t> g_gate_open{1};

void on_broadcast(qn_view* group, wmt_view* layer, int32_t value, int32_t code,
                  const char16_t* text) {
    if (code == 7) {  // the gate: holds the pass until the test opens it
        g_gate_entered = 1;
        while (!g_gate_open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    std::u16string t = !text ? u"<null>" : text == QN_BROADCAST_STATE_ONLY ? u"<state>" : text;
    EXPECT_STREQ(group->name, layer->name);
    std::lock_guard<std::mutex> guard(g_lock);
    g_heard.push_back({group->name, code, value, t});
}

std::vector<heard> taken() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_heard;
}

using qn_test::eventually;

std::string group_file(const std::string& name) {
    return R"({"viewgroup": {"name": ")" + name +
           R"(", "type": "wmt_view", "wmtview_w": 10, "wmtview_h": 10, "w": 10, "h": 10,
             "viewgroup": true}, "add_layout": true})";
}

class Broadcasts : public ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        qn_broadcast_fill_hooks(&hooks);
        qn_activity_set_hooks(&hooks);
        g_heard.clear();
        g_gate_open = 1;
        ::testing::internal::CaptureStdout();
        qn_activity_mng_create();
        ::testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        qn_activity_mng_free();
        ::testing::internal::GetCapturedStdout();
        ActivityTest::TearDown();
    }
    // Runs `body` inside the running activity, then powers off.
    void run(std::function<void(qn_activity*)> body) {
        the_script().loop = [body](qn_activity* a) {
            body(a);
            qn_activity_mng_switch(nullptr);
        };
        qn_activity_mng_start("test", "qn_activity_main");
        ::testing::internal::CaptureStdout();
        qn_activity_mng_run(&system);
        ::testing::internal::GetCapturedStdout();
    }
    // A live view group of that name listening to broadcasts (run() keeps the log).
    void add_group(qn_activity* a, const std::string& name) {
        tree.write("layout/theme1/" + name + ".view", group_file(name));
        qn_layout_add_file(a->layout, ("z:\\layout\\theme1\\" + name + ".view").c_str(), nullptr);
        ASSERT_NE(qn_activity_create_view(a, nullptr, nullptr), nullptr);
        qn_view_set_on_broadcast(qn_layout_find_view(a->layout, name.c_str(), "viewgroup"),
                                 on_broadcast);
    }
    qn_activity_hooks hooks{};
};

TEST_F(Broadcasts, SendsArriveInOrderAtEveryLiveGroupWithTheirCopiedText) {
    run([&](qn_activity* a) {
        ASSERT_NE(a->broadcast, nullptr);
        add_group(a, "vg_first");
        add_group(a, "vg_second");
        add_group(a, "vg_gone");
        // A live view whose view group left the layout hears nothing.
        qn_layout_remove_viewgroup(a->layout, "vg_gone");
        qn_broadcast_send(QN_BROADCAST_PLAYER, nullptr, 0);
        qn_broadcast_send(QN_BROADCAST_TRACK, QN_BROADCAST_STATE_ONLY, 5);
        ASSERT_TRUE(eventually([] { return taken().size() == 4; }));
    });
    const std::vector<heard> h = taken();
    ASSERT_EQ(h.size(), 4u);
    const struct {
        const char* group;
        int32_t code, value;
        const char16_t* text;
    } expected[] = {{"vg_first", 0, 0, u"<null>"},
                    {"vg_second", 0, 0, u"<null>"},
                    {"vg_first", 1, 5, u"<state>"},
                    {"vg_second", 1, 5, u"<state>"}};
    for (size_t i = 0; i < h.size(); ++i) {
        EXPECT_EQ(h[i].group, expected[i].group) << i;
        EXPECT_EQ(h[i].code, expected[i].code) << i;
        EXPECT_EQ(h[i].value, expected[i].value) << i;
        EXPECT_EQ(h[i].text, expected[i].text) << i;
    }
}

TEST_F(Broadcasts, ATextChangedAfterSendingArrivesAsSent) {
    run([&](qn_activity* a) {
        add_group(a, "vg_now_playing");
        g_gate_open = 0;
        g_gate_entered = 0;
        qn_broadcast_send(7, nullptr, 0);
        ASSERT_TRUE(eventually([] { return g_gate_entered.load() == 1; }));
        // The pass is held: this send waits for the queue, and the track text changes meanwhile.
        char16_t track[QN_BROADCAST_TEXT_UNITS + 40];
        std::u16string long_title(QN_BROADCAST_TEXT_UNITS + 20, u'x');
        std::copy(long_title.begin(), long_title.end(), track);
        track[long_title.size()] = 0;
        std::u16string title = u"Track one";
        std::copy(title.begin(), title.end(), track);
        std::atomic<int32_t> sent{0};
        std::thread sender([&] {
            qn_broadcast_send(QN_BROADCAST_TRACK, track, 0);
            sent = 1;
        });
        auto* b = static_cast<qn_broadcast*>(a->broadcast);
        EXPECT_TRUE(eventually([b] { return b->waiting_senders.load() == 1; }));
        std::u16string other = u"Track two";
        std::copy(other.begin(), other.end(), track);
        g_gate_open = 1;
        sender.join();
        ASSERT_TRUE(eventually([] { return taken().size() == 1; }));
    });
    const std::vector<heard> h = taken();
    ASSERT_EQ(h.size(), 1u);
    // Cut to the message's room: 259 units.
    std::u16string want = u"Track one" + std::u16string(QN_BROADCAST_TEXT_UNITS - 1 - 9, u'x');
    EXPECT_EQ(h[0].text, want);
}

TEST_F(Broadcasts, OnePassReachesTheOldest128Groups) {
    run([&](qn_activity* a) {
        for (int i = 0; i < 130; ++i) add_group(a, "vg_g" + std::to_string(i));
        qn_broadcast_send(QN_BROADCAST_BT_SOURCE, nullptr, 0);
        ASSERT_TRUE(eventually([] { return taken().size() >= 128; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    const std::vector<heard> h = taken();
    ASSERT_EQ(h.size(), 128u);
    EXPECT_EQ(h.front().group, "vg_g0");
    EXPECT_EQ(h.back().group, "vg_g127");
}

TEST_F(Broadcasts, FreeDeliversWhatIsPendingAndNoActivityLosesTheSend) {
    qn_broadcast_send(QN_BROADCAST_PLAYER, nullptr, 0);  // nobody current: lost, no harm
    run([&](qn_activity* a) {
        add_group(a, "vg_list");
        auto* b = static_cast<qn_broadcast*>(a->broadcast);
        // Two messages queued without waking the thread, as if sent just before the free.
        qn_mutex_lock(b->queue_lock, QN_WAIT_FOREVER);
        for (int32_t value : {1, 2}) {
            qn_broadcast_msg m{};
            m.used = 1;
            m.code = QN_BROADCAST_BT_STATE;
            m.value = value;
            qn_list_append(b->queue, &m);
        }
        qn_mutex_unlock(b->queue_lock);
        EXPECT_TRUE(taken().empty());
        EXPECT_EQ(qn_broadcast_free(b), 0);
        a->broadcast = nullptr;
        const std::vector<heard> h = taken();
        ASSERT_EQ(h.size(), 2u);
        EXPECT_EQ(h[0].value, 1);
        EXPECT_EQ(h[1].value, 2);
        qn_broadcast_send(QN_BROADCAST_PLAYER, nullptr, 0);  // no queue any more: nothing
    });
    EXPECT_EQ(taken().size(), 2u);
}

}  // namespace
