// The system message thread with event texts written into its mailbox, as the device's event
// source would: slot results and time-outs on a fake clock, the row callbacks, the mount lines,
// the Bluetooth status lines and the share details.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/smb/smb.h"
#include "app/system/message_thread_private.h"
#include "quarn/guiservices/bluetooth_files.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/host/host.h"
#include "quarn/system/list.h"
#include "tests/app/mailbox_writer.h"
#include "tests/guiservices/data_root.h"
#include "tests/support/wait.h"

namespace {

using message_thread_test::post_event;

// The thread under test reads its time here through fake_tick, so a time-out comes when a test
// adds to this value and not by waiting. The tests write while that thread reads, which is why
// this and the call counters are atomic. The value keeps growing from test to test, so rely on
// differences. The MessageThreadLife tests do not install it and run on the real clock.
std::atomic<uint32_t> g_tick{100000};
uint32_t fake_tick() { return g_tick.load(); }

std::atomic<int32_t> g_calls[QN_PENDING_ROWS];
int32_t count_call(void* data, void*) {
    // The data pointer is no address: it carries the row number that register_all_rows put in,
    // which picks the counter.
    ++g_calls[reinterpret_cast<intptr_t>(data)];
    return 0;
}

// Also sets the counters back to zero, so tests call it again between cases to count afresh.
void register_all_rows() {
    for (int32_t row = 0; row < QN_PENDING_ROWS; ++row) {
        g_calls[row] = 0;
        qn_message_thread_set_callback(count_call, reinterpret_cast<void*>(intptr_t(row)), nullptr,
                                       row);
    }
}

std::vector<qn_gui_msg> drain() {
    std::vector<qn_gui_msg> out;
    qn_gui_msg m{};
    while (qn_messager_read(qn_gui_queue(), &m, sizeof m) == 0) out.push_back(m);
    return out;
}

using qn_test::eventually;

// Returns once the thread has checked its time-outs after the call: two texts it ignores, the
// second taken only on the turn after the one that handled the first and then checked.
void a_full_turn() {
    post_event("-");
    post_event("-");
}

class MessageThread : public ::testing::Test {
protected:
    // The clock and the queue are in place before the thread starts, since it uses both. The final
    // drain drops whatever was posted during the start, so a test sees its own messages alone.
    void SetUp() override {
        qn_set_tick_source(fake_tick);
        qn_gui_queue_create();
        qn_message_thread_init();
        register_all_rows();
        drain();
    }
    void TearDown() override {
        // The thread is stopped first, because it could still post to the queue or read the fake
        // clock while those are taken away.
        EXPECT_EQ(qn_message_thread_done(), 0);
        qn_gui_queue_destroy();
        qn_set_tick_source(nullptr);
    }
    static int32_t state(int32_t slot) {
        // Packs two flags into one number: bit 0 is pending, bit 1 is done. So 1 is waiting, 2 is
        // finished, 3 is started again after finishing, and 0 is neither, as after a failure.
        return qn_message_thread_req_state(0, slot) | qn_message_thread_req_state(1, slot) << 1;
    }
};

TEST_F(MessageThread, SlotNeverAnsweredCompletesAfter2000msAndCallsOnce) {
    qn_message_thread_req_begin(0);
    // Begun at tick 100000, the slot is still pending at 102000 and completes at 102001: the limit
    // has to be exceeded, not just reached.
    g_tick += 2000;
    a_full_turn();
    EXPECT_EQ(state(0), 1) << "exactly 2000 ms is not yet over";
    g_tick += 1;
    // The thread notices the new time on a turn of its own, so the result has to be awaited; the
    // full turn after it gives a second, wrong callback the chance to show.
    ASSERT_TRUE(eventually([] { return state(0) == 2 && g_calls[10] > 0; }));
    a_full_turn();
    EXPECT_EQ(g_calls[10], 1);

    qn_message_thread_req_begin(0);
    EXPECT_EQ(state(0), 3) << "a slot started again reads done and pending";
}

struct result_case {
    const char* what;
    std::vector<int32_t> pending;  // slots marked before the text
    const char* text;
    std::vector<std::pair<int32_t, int32_t>> states;  // slot, expected state afterwards
    int32_t row;                                      // callback row expected once, or -1
};

TEST_F(MessageThread, ResultRowsSetSlotsAndCallTheirRow) {
    // In "wifi off", slots 0, 5 and 10 go back to 0 while slot 11 stays at 1, so the clearing must
    // spare it. In "bt off", slot 12 becomes done without having been pending, yet a scan result
    // for an idle slot changes nothing and calls nobody. The lower-case text matches no row, so
    // slot 3 keeps waiting.
    const result_case cases[] = {
        {"connect failed", {3}, "WIFI:CONNECT:FAIL", {{3, 0}}, 13},
        {"scan not pending", {}, "WIFI:SCAN:OK", {{2, 0}}, -1},
        {"wifi off clears all", {0, 5, 10, 11}, "WIFI:OFF", {{0, 0}, {5, 0}, {10, 0}, {11, 1}}, 11},
        {"bt off",
         {11, 13, 20, 24},
         "BT:OFF:OK",
         {{12, 2}, {11, 0}, {13, 0}, {20, 0}, {24, 0}},
         22},
        {"status ends connect", {3}, "WIFI:STATUS:SCANNING", {{3, 2}}, 18},
        {"share list ok", {19}, "SMB:LIST:OK", {{19, 2}}, 35},
        {"last matching row wins", {17}, "BT:DISCONNECT:OK", {{17, 2}}, 27},
        {"no keyword", {3}, "wifi:connect:OK", {{3, 1}}, -1},
    };
    for (const result_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one running thread, so states left by the one before would show up in
        // this one.
        for (int32_t s = 0; s < QN_PENDING_SLOTS; ++s) qn_message_thread_req_clear(s);
        register_all_rows();
        for (int32_t s : c.pending) qn_message_thread_req_begin(s);
        post_event(c.text);
        // No waiting is needed: post_event returns after the text was handled, and the fake clock
        // stands still, so no time-out can interfere.
        for (auto [slot, want] : c.states) EXPECT_EQ(state(slot), want) << "slot " << slot;
        // Checks every row and not just the expected one, so an extra callback fails too. A row of
        // -1 equals no index and thus demands zero calls everywhere.
        for (int32_t row = 0; row < QN_PENDING_ROWS; ++row)
            EXPECT_EQ(g_calls[row], row == c.row ? 1 : 0) << "row " << row;
    }
    // The failed connect is over: no time-out completes it later.
    qn_message_thread_req_clear(3);
    register_all_rows();
    post_event("WIFI:CONNECT:FAIL");
    // Well beyond the 2000 ms of the first test. The single call counted below comes from the text
    // itself; a late time-out would raise it to 2.
    g_tick += 5000;
    a_full_turn();
    EXPECT_EQ(state(3), 0);
    EXPECT_EQ(g_calls[13], 1);
}

TEST_F(MessageThread, MountLinesPostTheMountResult) {
    struct {
        const char* text;
        bool posts;
        // Used as a yes or no: the check compares whether both are non-zero, so the exact error
        // value is left open.
        intptr_t second_nonzero;
    } cases[] = {
        {"MOUNT:MOUNT:OK:/mnt/sd_0", true, 0},   {"MOUNT:MOUNT:ok:/mnt/sd_0", true, 0},
        {"MOUNT:MOUNT:FAIL:/mnt/sd_0", true, 1}, {"MOUNT:MOUNT:OK", false, 0},
        {"MOUNT:UMOUNT:OK:/mnt/sd_0", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        post_event(c.text);
        // Emptying the queue in each round keeps one case's message from being counted in the
        // next. The cases show that OK counts in either letter case, and that a result without a
        // path or an unmount posts nothing.
        const auto msgs = drain();
        if (!c.posts) {
            EXPECT_TRUE(msgs.empty());
            continue;
        }
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_EQ(msgs[0].code, QN_MSG_SDCARD_MOUNT);
        EXPECT_EQ(msgs[0].second != 0, c.second_nonzero != 0);
    }
}

TEST_F(MessageThread, BluetoothStatusLinesPostOnlyChanges) {
    // The device list is global and may hold entries from earlier tests; the first line must meet
    // an unknown device to count as a change.
    bluetooth_list_clear();
    post_event("BT:CHANGE 11:22:33:44:55:66 AudioSink connected");
    auto msgs = drain();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].code, QN_MSG_BT_AUDIOSINK);
    EXPECT_EQ(msgs[0].first, 1);
    EXPECT_EQ(g_calls[29], 1);

    post_event("BT:CHANGE 11:22:33:44:55:66 AudioSink connected");
    EXPECT_TRUE(drain().empty()) << "the same device again posts nothing";
    EXPECT_EQ(bluetooth_list_count(), 1);

    // A line about an AudioSource must not post the AudioSink message, even for an address not
    // seen before.
    post_event("BT:CHANGE aa:bb:cc:dd:ee:ff AudioSource playing");
    EXPECT_TRUE(drain().empty());

    post_event("BT:CHANGE 11:22:33:44:55:66 AudioSink disconnected");
    msgs = drain();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].code, QN_MSG_BT_AUDIOSINK);
    EXPECT_EQ(msgs[0].first, 0);
    post_event("BT:CHANGE 11:22:33:44:55:66 AudioSink disconnected");
    EXPECT_TRUE(drain().empty()) << "a device not in the list posts nothing";
}

TEST_F(MessageThread, PairFileThatIsNotJsonLeavesThePlaceholdersTwice) {
    qn_test::temp_data_root root;
    root.write("result/bt_list.txt", "paired: none");
    bluetooth_hooks hooks{};
    // Routes the pairs that freshen_pair_list reads into the message thread's own list. The hooks
    // struct is local, so it is unhooked right after the call, before it goes out of scope.
    hooks.replace_pairs = qn_message_thread_replace_pairs;
    bluetooth_set_hooks(&hooks);
    ::testing::internal::CaptureStdout();
    freshen_pair_list();
    ::testing::internal::GetCapturedStdout();
    bluetooth_set_hooks(nullptr);
    std::vector<std::string> macs;
    qn_list* pairs = qn_message_thread_bt_device();
    for (int32_t i = 0; i < qn_list_get_count(pairs); ++i)
        macs.push_back(static_cast<const bluetooth_device*>(qn_list_get(pairs, i))->mac);
    // The placeholders replace the pair list, then land in it again as the file's reading.
    EXPECT_EQ(macs, (std::vector<std::string>{"bt1", "bt2", "bt3", "bt1", "bt2", "bt3"}));
    bluetooth_device copy{};
    // Returns 1 and fills the copy when the name is found, 0 otherwise; the second placeholder
    // comes with two profiles.
    EXPECT_EQ(qn_message_thread_copy_paired("bt2", &copy), 1);
    EXPECT_EQ(copy.profile_count, 2);
    EXPECT_EQ(qn_message_thread_copy_paired("nobody", &copy), 0);
}

TEST_F(MessageThread, ShareDetailsSaveTheLoginWithoutLoggingItsSecrets) {
    qn_test::temp_data_root root;
    smb_list_init();
    ::testing::internal::CaptureStdout();
    // The part after info= splits at the bars into address, user and password. The address has 18
    // characters and is stored as its first 15, so the lookup below has to use the cut form.
    post_event("SMB:GET_SHARE:OK:info=nas-in-the-hallway|guest|s3cr3t");
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(state(20), 2);
    EXPECT_NE(log.find("SMB_GET_SHARE_MSG"), std::string::npos);
    smb_login ip{}, saved{};
    std::snprintf(ip.ip, sizeof ip.ip, "nas-in-the-hall");  // the address is cut to 15 characters
    ASSERT_EQ(smb_list_find_login(&ip, &saved), 1);
    EXPECT_STREQ(saved.user, "guest");
    EXPECT_STREQ(saved.password, "s3cr3t");
    // A 4-byte count followed by one login of 800 bytes, the same layout the next test writes by
    // hand.
    EXPECT_EQ(root.read("result/samba_password").size(), 804u);
    // Neither the user nor the password may show up in the log, though the message itself must be
    // logged.
    EXPECT_EQ(log.find("guest"), std::string::npos);
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(g_calls[36], 1);

    // Carries full details, but a failed request must leave the slot at 0 and save no login.
    post_event("SMB:GET_SHARE:FAIL:info=192.168.1.5|guest|pw");
    EXPECT_EQ(state(20), 0);
    std::snprintf(ip.ip, sizeof ip.ip, "192.168.1.5");
    EXPECT_EQ(smb_list_has_login(&ip), 0);
    smb_list_done();
}

TEST_F(MessageThread, WifiStatusConnectedAndLost) {
    qn_test::temp_data_root root;
    smb_list_init();
    smb_login saved{};
    std::snprintf(saved.ip, sizeof saved.ip, "10.0.0.7");
    // The count that opens the saved file: one login record follows it.
    const int32_t one = 1;
    root.write("result/samba_password", std::string(reinterpret_cast<const char*>(&one), 4) +
                                            std::string(reinterpret_cast<const char*>(&saved), 800));
    ::testing::internal::CaptureStdout();
    post_event("WIFI:STATUS:COMPLETED");
    std::string log = ::testing::internal::GetCapturedStdout();
    auto msgs = drain();
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs[0].code, QN_MSG_WIFI_CONNECTED);
    EXPECT_NE(log.find("radio list update: no update service set"), std::string::npos)
        << "the station-list request, with no service configured";
    EXPECT_NE(log.find("system_if_smb_get_share ip = 10.0.0.7"), std::string::npos)
        << "the saved share logins are replayed";

    post_event("WIFI:STATUS:DISCONNECTED");
    msgs = drain();
    // Exactly two messages, with AirPlay switched off before the loss of the connection is
    // announced.
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].code, QN_MSG_AIRPLAY_TURN_OFF);
    EXPECT_EQ(msgs[1].code, QN_MSG_WIFI_DISCONNECTED);
    smb_list_done();
}

// On the real clock the thread sleeps between events: a marked slot still runs out on time
// (the mark wakes it to take the deadline), and a text is still handled as it is written.
TEST(MessageThreadLife, SleepsUntilADeadlineOrAText) {
    qn_gui_queue_create();
    qn_message_thread_init();
    register_all_rows();
    drain();
    // With no slot pending there is no deadline, so the thread sleeps until it is woken.
    EXPECT_EQ(qn_message_thread_next_timeout(), QN_WAIT_FOREVER) << "nothing pending";
    qn_message_thread_req_begin(0);
    const uint32_t left = qn_message_thread_next_timeout();
    // 2000 ms are not yet over and 2001 are, so the wait is at most 2001; the lower bound allows
    // about 100 ms between marking the slot and asking.
    EXPECT_GT(left, 1900u);
    EXPECT_LE(left, 2001u);
    ASSERT_TRUE(eventually([] { return qn_message_thread_req_state(1, 0) == 1; }))
        << "the slot never ran out";
    EXPECT_TRUE(eventually([] { return g_calls[10].load() == 1; }));
    post_event("WIFI:STATUS:DISCONNECTED");  // returns once the thread took and handled it
    drain();
    EXPECT_EQ(qn_message_thread_done(), 0);
    qn_gui_queue_destroy();
}

TEST(MessageThreadLife, StopsPromptlyAndStartsAgain) {
    // Each round sends no text, so stopping has to work on a thread that may be asleep without a
    // deadline. The mailbox exists just between init and done; a pointer to it must not be kept
    // beyond that.
    for (int i = 0; i < 20; ++i) {
        qn_message_thread_init();
        ASSERT_NE(qn_message_thread_mailbox(), nullptr);
        EXPECT_EQ(qn_message_thread_done(), 0);
        EXPECT_EQ(qn_message_thread_mailbox(), nullptr);
    }
}

}  // namespace
