// The pending-operation slots each device operation marks, the operations that mark nothing,
// the two conditional marks, and the completion two seconds later through each slot's own
// result callback (on a fake clock).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "quarn/device/device.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/host/host.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

uint32_t g_now = 1000;
uint32_t fake_clock() { return g_now; }

class Pending : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 1000;
        qn_set_tick_source(fake_clock);
        qn_message_thread_reset_slots();
    }
    void TearDown() override { qn_set_tick_source(nullptr); }

    static std::vector<int32_t> pending_slots() {
        std::vector<int32_t> slots;
        for (int32_t s = 0; s < QN_PENDING_SLOTS; ++s) {
            if (qn_message_thread_req_state(0, s) == 1) slots.push_back(s);
        }
        return slots;
    }
};

struct mark_case {
    const char* name;
    std::function<void()> operation;
    std::vector<int32_t> slots;
};

TEST_F(Pending, EachOperationMarksItsSlot) {
    const char* mac = "AA:BB:CC:00:11:22";
    const mark_case cases[] = {
        {"wifi_turn_on", [] { system_if_wifi_turn_on(); }, {0}},
        {"wifi_turn_off", [] { system_if_wifi_turn_off(); }, {1}},
        {"wifi_scan", [] { system_if_wifi_scan(); }, {2}},
        {"wifi_connect", [] { system_if_wifi_connect(4); }, {3}},
        {"wifi_disconnect", [] { system_if_wifi_disconnect(4); }, {6}},
        {"bluetooth_turn_on", [] { system_if_bluetooth_turn_on(); }, {11}},
        {"bluetooth_turn_off", [] { system_if_bluetooth_turn_off(); }, {12}},
        {"scan_bluetooth", [] { system_if_scan_bluetooth(); }, {13}},
        {"bluetooth_connect", [=] { system_if_bluetooth_connect(mac); }, {14}},
        {"bluetooth_pair", [=] { system_if_bluetooth_pair(mac); }, {15}},
        {"bluetooth_unpair", [=] { system_if_bluetooth_unpair(mac); }, {16}},
        {"bluetooth_disconnect", [=] { system_if_bluetooth_disconnect(mac); }, {17}},
        {"bluetooth_pair_status", [] { system_if_bluetooth_pair_status(); }, {18}},
        // The share scan's screen holds its dialog until the scan reports: on the host the slot
        // completes by its time-out.
        {"smb_list", [] { system_if_smb_list(); }, {19}},
        // Provisioning, connecting by name, forgetting, the MAC address, the share requests and
        // DLNA answer at once on the host: their slots stay free.
        {"wifi_connect_ssid", [] { system_if_wifi_connect_ssid("cafe", "secret"); }, {}},
        {"wifi_remove_network_id", [] { system_if_wifi_remove_network_id(2); }, {}},
        {"airkiss_start", [] { system_if_airkiss_start(); }, {}},
        {"get_dev_wifi_mac", [] { system_if_get_dev_wifi_mac(); }, {}},
        {"wifi_status", [] { system_if_wifi_status(); }, {}},
        {"smb_mount", [] { system_if_smb_mount("10.0.0.2", "u", "p", "h", ""); }, {}},
        {"dlna_turn_on", [] { system_if_dlna_turn_on(); }, {}},
        {"pair_status_imm", [] { system_if_bluetooth_pair_status_imm(); }, {}},
    };
    for (const mark_case& c : cases) {
        qn_message_thread_reset_slots();
        c.operation();
        EXPECT_EQ(pending_slots(), c.slots) << c.name;
    }
}

TEST_F(Pending, WifiScanAnswersTheTickOfItsMark) {
    g_now = 123456;
    EXPECT_EQ(system_if_wifi_scan(), 123456u);
}

TEST_F(Pending, SecondBluetoothScanWithinTwoSecondsDoesNothing) {
    CaptureStdout();
    EXPECT_EQ(system_if_scan_bluetooth(), 0);
    g_now += 1500;
    EXPECT_EQ(system_if_scan_bluetooth(), 0);
    EXPECT_EQ(GetCapturedStdout(), "(GUI:D)system_if: system_if_scan_bluetooth\n");
    // The slot keeps the first call's start: it completes 2000 ms after that one.
    g_now += 501;
    qn_message_thread_check_timeouts();
    EXPECT_EQ(qn_message_thread_req_state(1, 13), 1);
    // Once done, a new scan starts again.
    CaptureStdout();
    system_if_scan_bluetooth();
    EXPECT_EQ(GetCapturedStdout(), "(GUI:D)system_if: system_if_scan_bluetooth\n");
    EXPECT_EQ(qn_message_thread_req_state(0, 13), 1);
}

TEST_F(Pending, PairWhileAConnectIsPendingDoesNothing) {
    qn_message_thread_req_begin(14);
    CaptureStdout();
    EXPECT_EQ(system_if_bluetooth_pair("AA:BB:CC:00:11:22"), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(pending_slots(), std::vector<int32_t>{14});
}

int32_t g_calls[QN_PENDING_ROWS];
int32_t count_call(void* data, void* /*buffer*/) {
    ++g_calls[reinterpret_cast<intptr_t>(data)];
    return 0;
}

TEST_F(Pending, MarkedOperationsCompleteThroughTheirOwnCallbacks) {
    for (int32_t& n : g_calls) n = 0;
    const int32_t on_row = qn_message_thread_slot_row(0);
    const int32_t scan_row = qn_message_thread_slot_row(2);
    qn_message_thread_set_callback(count_call, reinterpret_cast<void*>(intptr_t(on_row)), nullptr,
                                   on_row);
    qn_message_thread_set_callback(count_call, reinterpret_cast<void*>(intptr_t(scan_row)), nullptr,
                                   scan_row);
    system_if_wifi_turn_on();
    g_now += 100;
    system_if_wifi_scan();
    system_if_bluetooth_turn_on();  // no callback registered: completes all the same

    g_now += 1900;  // Wi-Fi on has waited exactly 2000 ms: not yet more than that
    qn_message_thread_check_timeouts();
    EXPECT_EQ(g_calls[on_row], 0);
    g_now += 1;
    qn_message_thread_check_timeouts();
    EXPECT_EQ(g_calls[on_row], 1);
    EXPECT_EQ(g_calls[scan_row], 0);
    g_now += 100;
    qn_message_thread_check_timeouts();
    EXPECT_EQ(g_calls[on_row], 1);
    EXPECT_EQ(g_calls[scan_row], 1);
    for (int32_t slot : {0, 2, 11}) {
        EXPECT_EQ(qn_message_thread_req_state(0, slot), 0) << slot;
        EXPECT_EQ(qn_message_thread_req_state(1, slot), 1) << slot;
    }
    qn_message_thread_reset_slots();
}

}  // namespace
