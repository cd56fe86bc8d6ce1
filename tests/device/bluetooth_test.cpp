// Bluetooth on the host: the simulated connect and disconnect with their list updates and GUI
// messages, the pairing answers from "bt_list.txt", the device name from "z:\bt_name" and the
// fixed identity answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data_tree.h"
#include "quarn/device/device.h"
#include "quarn/guiservices/guiservices.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// The log test and the device file below spell this address out again, so all three must change
// together.
constexpr const char* kMac = "AA:BB:CC:00:11:22";

// Gives each test an empty device list and a fresh GUI queue, because connecting touches both: it
// adds a list entry and posts a message. TearDown destroys the queue before it resets the message
// slots.
class BluetoothLink : public ::testing::Test {
protected:
    void SetUp() override {
        qn_message_thread_reset_slots();
        bluetooth_list_init();
        ASSERT_NE(qn_gui_queue_create(), nullptr);
    }
    void TearDown() override {
        qn_gui_queue_destroy();
        bluetooth_list_deinit();
        qn_message_thread_reset_slots();
    }
    // Reads until the queue has nothing more to give. Messages are taken out, so a second call
    // returns only what was posted since the first.
    static std::vector<qn_gui_msg> drain() {
        std::vector<qn_gui_msg> out;
        qn_gui_msg m;
        while (qn_messager_read(qn_gui_queue(), &m, sizeof m) == 0) out.push_back(m);
        return out;
    }
};

// The list is keyed by address, so a repeated connect finds the existing entry and adds neither a
// device nor a second profile. The message is posted each time, even when nothing changed.
TEST_F(BluetoothLink, ConnectingTwiceKeepsOneSinkEntryAndPostsTwice) {
    EXPECT_EQ(system_if_bluetooth_connect(kMac), 0);
    EXPECT_EQ(system_if_bluetooth_connect(kMac), 0);
    EXPECT_EQ(bluetooth_list_count(), 1);
    bluetooth_device* sink = bluetooth_get_sink_device();
    ASSERT_NE(sink, nullptr);
    EXPECT_STREQ(sink->mac, kMac);
    EXPECT_STREQ(sink->profiles[0], "AudioSink");
    EXPECT_EQ(sink->profile_count, 1);
    EXPECT_STREQ(sink->state, "connected");
    EXPECT_STREQ(sink->connect_type, "AudioSink");
    // A connect is given only the address, so the name stays empty.
    EXPECT_STREQ(sink->name, "");

    std::vector<qn_gui_msg> posted = drain();
    ASSERT_EQ(posted.size(), 2u);
    for (const qn_gui_msg& m : posted) {
        EXPECT_EQ(m.code, QN_MSG_BT_AUDIOSINK);
        // The first value carries the link state: 1 after a connect, 0 after a disconnect.
        EXPECT_EQ(m.first, 1);
        EXPECT_EQ(m.second, 0);
    }
}

TEST_F(BluetoothLink, DisconnectRemovesTheDeviceAndPostsOff) {
    system_if_bluetooth_connect(kMac);
    // A second device shows that a disconnect removes the one named and does not clear the list.
    system_if_bluetooth_connect("12:34:56:78:9A:BC");
    // Throws away the two connect messages, so the count below covers the disconnect alone.
    drain();
    EXPECT_EQ(system_if_bluetooth_disconnect(kMac), 0);
    EXPECT_EQ(bluetooth_list_contains(kMac), 0);
    EXPECT_EQ(bluetooth_list_count(), 1);
    std::vector<qn_gui_msg> posted = drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].code, QN_MSG_BT_AUDIOSINK);
    EXPECT_EQ(posted[0].first, 0);
}

TEST_F(BluetoothLink, AnOverlongMacIsCutToItsField) {
    std::string mac(100, 'M');
    system_if_bluetooth_connect(mac.c_str());
    ASSERT_EQ(bluetooth_list_count(), 1);
    // Of the 100 characters 31 are kept, and the device is still added and found as the sink.
    EXPECT_EQ(std::string(bluetooth_get_sink_device()->mac), mac.substr(0, 31));
}

// Runs without the fixture, since these calls are checked only by what they print. The last line
// carries no "(GUI:D)system_if: " tag, unlike the other two.
TEST(Bluetooth, LogLinesNameTheOperationAndTheMac) {
    CaptureStdout();
    system_if_bluetooth_unpair(kMac);
    system_if_bluetooth_set_ble_cfg(1);
    system_if_bluetooth_test_switch(3);
    EXPECT_EQ(GetCapturedStdout(),
              "(GUI:D)system_if: system_if_bluetooth_unpair mac = AA:BB:CC:00:11:22\n"
              "(GUI:D)system_if: system_if_bluetooth_set_ble_cfg enable = 1\n"
              "system_if_bluetooth_test_switch = 3\n");
}

TEST(Bluetooth, PairedAnswersFollowTheDeviceFile) {
    device_test::DataTree tree;
    // Missing file: nobody is paired and the list is empty.
    EXPECT_EQ(system_if_bluetooth_if_paired(kMac), 0);
    EXPECT_EQ(system_if_bluetooth_pair_if_empty(), 1);

    // A file with an empty DEVICE array must answer just as a missing file does.
    tree.write("result/bt_list.txt", "{\"DEVICE\":[]}\n");
    EXPECT_EQ(system_if_bluetooth_if_paired(kMac), 0);
    EXPECT_EQ(system_if_bluetooth_pair_if_empty(), 1);

    tree.write("result/bt_list.txt",
               "{\"DEVICE\":[\n"
               "{\"MAC\":\"AA:BB:CC:00:11:22\",\"Name\":\"Phones\",\"UUIDs\":[\"AudioSink\"]}\n"
               "]}\n");
    EXPECT_EQ(system_if_bluetooth_if_paired(kMac), 1);
    // Differs from the listed address only in the last digit, so a match on a part of it would
    // fail.
    EXPECT_EQ(system_if_bluetooth_if_paired("AA:BB:CC:00:11:23"), 0);
    EXPECT_EQ(system_if_bluetooth_pair_if_empty(), 0);
}

// "Orlo MIREL Player " is 5 + 6 + 7 = 18 bytes, so the cut falls right after the space, which is
// kept, and "Deluxe" is lost. A shorter file is returned whole.
TEST(Bluetooth, NameIsAtMostTheFirst18BytesOfItsFile) {
    device_test::DataTree tree;
    char name[32];
    std::memset(name, 0, sizeof name);
    system_if_get_bt_name(name);  // missing file: the buffer stays as it was
    EXPECT_STREQ(name, "");

    tree.write("res/MIREL/bt_name", "Orlo MIREL Player Deluxe\n");
    std::memset(name, 0, sizeof name);
    system_if_get_bt_name(name);
    EXPECT_STREQ(name, "Orlo MIREL Player ");

    tree.write("res/MIREL/bt_name", "Orlo");
    // Cleared again so that the end of the longer name read before cannot show behind "Orlo".
    std::memset(name, 0, sizeof name);
    system_if_get_bt_name(name);
    EXPECT_STREQ(name, "Orlo");
}

TEST(Bluetooth, FixedAnswers) {
    char mac[32] = {};
    EXPECT_EQ(system_if_get_bt_mac(mac), 0);
    EXPECT_STREQ(mac, "12:12:12:62:62:00");
    // A null buffer is accepted and gets the same answer as a real one.
    EXPECT_EQ(system_if_get_bt_mac(nullptr), 0);
    EXPECT_EQ(system_if_get_bt_codec(), 2);
    EXPECT_STREQ(system_if_bt_zel_state(), "Connect");
    EXPECT_EQ(system_if_bt_zel_rate(), 44100);
    EXPECT_EQ(system_if_bt_sink_rate(), 44100);
    // The role call hands back its second argument and accepts a null first one.
    EXPECT_EQ(system_if_bt_set_role(nullptr, 1), 1);
    EXPECT_EQ(system_if_bt_set_role(nullptr, 0), 0);
}

}  // namespace
