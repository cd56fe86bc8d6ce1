// The connected Bluetooth device list: replacing by MAC and connection type, removal, and the
// sink and source lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quarn/guiservices/guiservices.h"

namespace {

// Exercises the global list of connected devices through small records built here. Updates are
// keyed by MAC together with the connection type passed in, whereas removal and the contains check
// look at the MAC alone and the sink and source lookups at the used profiles. The fixture opens
// and closes the list around each test, and a last test without the fixture calls the same
// functions while no list exists.
bluetooth_device device(const char* mac, const char* type, std::initializer_list<const char*> p) {
    bluetooth_device d;
    std::memset(&d, 0, sizeof(d));
    std::strcpy(d.mac, mac);
    std::strcpy(d.name, mac);
    std::strcpy(d.connect_type, type);
    for (const char* profile : p) std::strcpy(d.profiles[d.profile_count++], profile);
    return d;
}

// Opening the list per test means each one starts with no entries.
class BtList : public ::testing::Test {
protected:
    void SetUp() override { bluetooth_list_init(); }
    void TearDown() override { bluetooth_list_deinit(); }
};

// An update answers 0 when it adds an entry and 1 when it replaces one.
TEST_F(BtList, SameMacAndTypeIsReplacedAndMovesLast) {
    bluetooth_device head = device("aa:01", "AudioSink", {"AudioSink", "HID"});
    bluetooth_device phone = device("bb:02", "AudioSource", {"AudioSource"});
    EXPECT_EQ(bluetooth_list_update(&head, head.connect_type), 0);
    EXPECT_EQ(bluetooth_list_update(&phone, phone.connect_type), 0);
    // Changes only the local record; the list shows "playing" once the next update has replaced
    // the stored entry.
    std::strcpy(head.state, "playing");
    EXPECT_EQ(bluetooth_list_update(&head, head.connect_type), 1);
    EXPECT_EQ(bluetooth_list_count(), 2);
    // The replaced item is now last: the phone comes first in list order.
    EXPECT_STREQ(bluetooth_find_same_profile(&phone)->mac, "bb:02");
    // Both listed devices share a profile with this one: the head has HID, the phone AudioSource.
    // HID comes first here, yet the phone is found, so list order decides and not the order of the
    // wanted profiles.
    bluetooth_device any = device("zz", "", {"HID", "AudioSource"});
    EXPECT_STREQ(bluetooth_find_same_profile(&any)->mac, "bb:02");
    EXPECT_STREQ(bluetooth_get_sink_device()->state, "playing");

    bluetooth_device as_hid = head;
    std::strcpy(as_hid.connect_type, "HID");
    EXPECT_EQ(bluetooth_list_update(&as_hid, as_hid.connect_type), 0);  // another type: both stay
    EXPECT_EQ(bluetooth_list_count(), 3);
    // A null record is answered with 0 and adds nothing.
    EXPECT_EQ(bluetooth_list_update(nullptr, "HID"), 0);
    EXPECT_EQ(bluetooth_list_count(), 3);
}

TEST_F(BtList, RemoveLogsAndAnswersWhetherItWasThere) {
    bluetooth_device a = device("aa:01", "AudioSink", {"AudioSink"});
    bluetooth_list_update(&a, a.connect_type);
    // The stored entry has type AudioSink and the type passed is HID, so nothing matches and a
    // second entry with the same MAC is added.
    bluetooth_list_update(&a, "HID");  // the same record again (its own type stays AudioSink)
    testing::internal::CaptureStdout();
    EXPECT_EQ(bluetooth_list_remove("aa:01"), 1);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("bluetoothparse: remove mac = aa:01"), std::string::npos) << log;
    EXPECT_EQ(bluetooth_list_contains("aa:01"), 1);  // only the first entry went
    // One call removes one entry, so two entries take two calls and the third answers 0.
    EXPECT_EQ(bluetooth_list_remove("aa:01"), 1);
    EXPECT_EQ(bluetooth_list_remove("aa:01"), 0);
    EXPECT_EQ(bluetooth_list_remove(nullptr), 0);
    EXPECT_EQ(bluetooth_list_count(), 0);
}

TEST_F(BtList, SinkAndSourceLookups) {
    EXPECT_EQ(bluetooth_get_sink_device(), nullptr);
    EXPECT_EQ(bluetooth_get_source_device(), nullptr);
    // Its connection type is HID but its profile list is empty; the lookup compares profiles, so
    // it does not even match itself.
    bluetooth_device none = device("cc:03", "HID", {});
    bluetooth_list_update(&none, none.connect_type);
    EXPECT_EQ(bluetooth_find_same_profile(&none), nullptr);  // no profile offers nothing
    bluetooth_device head = device("aa:01", "AudioSink", {"HID", "AudioSink"});
    bluetooth_device phone = device("bb:02", "AudioSource", {"AudioSource"});
    // The phone goes in before the head, so the sink lookup has to pass over entries that do not
    // fit.
    bluetooth_list_update(&phone, phone.connect_type);
    bluetooth_list_update(&head, head.connect_type);
    ASSERT_NE(bluetooth_get_sink_device(), nullptr);
    EXPECT_STREQ(bluetooth_get_sink_device()->mac, "aa:01");
    EXPECT_STREQ(bluetooth_get_source_device()->mac, "bb:02");
    // A profile beyond the used slots does not count.
    bluetooth_device hidden = device("dd:04", "HID", {"HID"});
    // Writes the slot without raising profile_count, which stays at 1, so the text lies outside
    // the used range.
    std::strcpy(hidden.profiles[1], "AudioSink");
    // The head added above is a real sink and would be found if it stayed in the list.
    bluetooth_list_clear();
    bluetooth_list_update(&hidden, hidden.connect_type);
    EXPECT_EQ(bluetooth_get_sink_device(), nullptr);
}

// Uses TEST instead of the fixture so that bluetooth_list_init is not called: each operation must
// cope with an absent list.
TEST(BtListAbsent, EveryOperationAnswersNothing) {
    bluetooth_device a = device("aa:01", "AudioSink", {"AudioSink"});
    EXPECT_EQ(bluetooth_list_update(&a, a.connect_type), 0);
    EXPECT_EQ(bluetooth_list_count(), 0);
    EXPECT_EQ(bluetooth_list_contains("aa:01"), 0);
    EXPECT_EQ(bluetooth_list_remove("aa:01"), 0);
    EXPECT_EQ(bluetooth_get_sink_device(), nullptr);
    bluetooth_list_clear();
}

}  // namespace
