// The Bluetooth device files: what each kind of file yields in the target list (missing, not
// JSON, elements without a name, a MAC or profiles, duplicates, too many profiles, member names
// in other letter cases), the placeholders reaching the pair list, and the sends that go only
// to a connected device and hand the device layer a copy, never an item of the list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quarn/guiservices/guiservices.h"
#include "quarn/system/list.h"
#include "tests/guiservices/data_root.h"

namespace {

// Drives the file parsers and the send functions against a temporary data root, with hooks that
// record calls instead of acting on them. The parsing tests write a file or pass text, parse into
// a list and compare the flattened items, along with the MACs handed to replace_pairs. The send
// test fills the connected-device list and then checks which device each send reached. Lambdas
// without captures can only reach globals, so the recorders live at file scope and must be cleared
// before a test or table case relies on them.
constexpr const char* kFile = "..\\..\\data\\result\\bt_scan.txt";

// Lets unique_ptr release the list through its own destroy function, so a test that leaves early
// on a failed ASSERT still frees it.
struct list_deleter {
    void operator()(qn_list* l) const { qn_list_destroy(l); }
};
using list_ptr = std::unique_ptr<qn_list, list_deleter>;

// The item size must be that of the whole record, because rows() casts each item back to
// bluetooth_device.
list_ptr make_list() { return list_ptr(qn_list_create(8, sizeof(bluetooth_device), 8)); }

// Zeroing the record first leaves state, connect_type and unused profile slots as empty strings.
// The copies are unbounded, so callers must pass texts that fit their fields.
bluetooth_device device(const char* mac, std::initializer_list<const char*> profiles = {"AudioSink"}) {
    bluetooth_device d;
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.mac, mac);
    std::strcpy(d.name, mac);
    // profile_count serves as the write index: {"HID", "AudioSource"} fills slots 0 and 1 and
    // leaves the count at 2.
    for (const char* p : profiles) std::strcpy(d.profiles[d.profile_count++], p);
    return d;
}

// "mac:name:profile count" per item.
std::vector<std::string> rows(qn_list* list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < qn_list_get_count(list); ++i) {
        auto* d = static_cast<const bluetooth_device*>(qn_list_get(list, i));
        out.push_back(std::string(d->mac) + ":" + d->name + ":" + std::to_string(d->profile_count));
    }
    return out;
}

std::vector<std::string> g_pairs;  // what the pair-list hook was handed

// Installs only the replace_pairs hook. The data root is a member, so each test gets its own
// directory.
class BtFiles : public ::testing::Test {
protected:
    void SetUp() override {
        g_pairs.clear();
        bluetooth_hooks h{};
        // Keeps copies of the MAC texts, so the later comparison does not depend on how long the
        // handed array lives. Clearing first means only the last call counts.
        h.replace_pairs = [](const bluetooth_device* d, int32_t n) {
            g_pairs.clear();
            for (int32_t i = 0; i < n; ++i) g_pairs.push_back(d[i].mac);
        };
        bluetooth_set_hooks(&h);
    }
    void TearDown() override { bluetooth_set_hooks(nullptr); }
    qn_test::temp_data_root root;
};

// Every case answers 0, so success has to be read from the list and the pairs. A missing file adds
// nothing, while text that is not JSON yields three placeholders: the plain call adds bt1 to bt3
// and hands them to the pair list, the unique call adds bt4 to bt6 and leaves the pairs alone.
TEST_F(BtFiles, WhatEachFileGivesTheList) {
    // Twelve profiles in one element check the upper bound: the expected row keeps the device with
    // a count of 10.
    const std::string twelve =
        R"({"DEVICE":[{"MAC":"m1","Name":"Many","UUIDs":["p1","p2","p3","p4","p5","p6","p7","p8","p9","p10","p11","p12"]}]})";
    const struct {
        const char* what;
        const char* file;  // null: no file
        int32_t unique;
        std::vector<std::string> rows;  // after "old:Old:1", which the list held before
        std::vector<std::string> pairs;
    } cases[] = {
        {"missing file", nullptr, 0, {}, {}},
        {"not json", "DEVICE: none", 0, {"bt1:bt1:2", "bt2:bt2:2", "bt3:bt3:2"}, {"bt1", "bt2", "bt3"}},
        {"not json, unique", "{\"DEVICE\":[", 1, {"bt4:bt4:2", "bt5:bt5:2", "bt6:bt6:2"}, {}},
        {"empty file", "", 0, {"bt1:bt1:2", "bt2:bt2:2", "bt3:bt3:2"}, {"bt1", "bt2", "bt3"}},
        {"skips", R"({"DEVICE":[{"MAC":"a1","UUIDs":["AudioSink"]},{"MAC":"a2","Name":"Two"},
                     {"Name":"No mac"},{"MAC":7,"Name":"Number mac"},{"MAC":"a3","Name":null}]})",
         0, {"a2:Two:0"}, {}},
        {"letter case of members", R"({"device":[{"mac":"c1","NAME":"Case","uuids":["HID"]}]})", 0,
         {"c1:Case:1"}, {}},
        {"twice in the file, unique", R"({"DEVICE":[{"MAC":"d1","Name":"One"},{"MAC":"d1","Name":"Again"},
                     {"MAC":"old","Name":"Listed"}]})",
         1, {"d1:One:0"}, {}},
        {"twice in the file, plain", R"({"DEVICE":[{"MAC":"d1","Name":"One"},{"MAC":"d1","Name":"Again"}]})", 0,
         {"d1:One:0", "d1:Again:0"}, {}},
        {"twelve profiles", twelve.c_str(), 0, {"m1:Many:10"}, {}},
        {"no device array", R"({"DEVICE":{"MAC":"x"}})", 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_pairs.clear();
        // Without this the missing-file case could read what another case left behind.
        std::filesystem::remove(root.path("result/bt_scan.txt"));
        // The empty-file case has a non-null pointer, so a file of zero bytes is written. That
        // must give placeholders, unlike no file at all.
        if (c.file) root.write("result/bt_scan.txt", c.file);
        list_ptr list = make_list();
        // This item shows that parsing appends without clearing. Its MAC is also the one the
        // unique case repeats as "Listed", which must be dropped because the target list already
        // has it.
        bluetooth_device old = device("old");
        std::strcpy(old.name, "Old");
        qn_list_append(list.get(), &old);
        ::testing::internal::CaptureStdout();
        // The relative path with backslashes has to resolve to result/bt_scan.txt under the
        // temporary root.
        EXPECT_EQ(c.unique ? bluetooth_parse_devices_unique(kFile, list.get()) : bluetooth_parse_devices(kFile, list.get()), 0);
        ::testing::internal::GetCapturedStdout();
        std::vector<std::string> expected{"old:Old:1"};
        expected.insert(expected.end(), c.rows.begin(), c.rows.end());
        EXPECT_EQ(rows(list.get()), expected);
        EXPECT_EQ(g_pairs, c.pairs);
    }
}

// Each field keeps at most its size minus one bytes, leaving the last for the terminating zero.
TEST_F(BtFiles, LongTextsAreCutToTheirFields) {
    const std::string name(400, 'n'), mac(50, 'm'), profile(40, 'p');
    const std::string text = R"({"DEVICE":[{"MAC":")" + mac + R"(","Name":")" + name + R"(","UUIDs":[")" + profile +
                             R"("]}]})";
    list_ptr list = make_list();
    ASSERT_EQ(bluetooth_parse_device_text(text.c_str(), list.get(), 0), 0);
    ASSERT_EQ(qn_list_get_count(list.get()), 1);
    auto* d = static_cast<const bluetooth_device*>(qn_list_get(list.get(), 0));
    EXPECT_EQ(std::string(d->name), name.substr(0, BLUETOOTH_NAME_BYTES - 1));
    EXPECT_EQ(std::string(d->mac), mac.substr(0, BLUETOOTH_TEXT_BYTES - 1));
    EXPECT_EQ(std::string(d->profiles[0]), profile.substr(0, BLUETOOTH_TEXT_BYTES - 1));
    // The JSON supplies neither state nor connect type, so the parser must leave both empty.
    EXPECT_EQ(d->state[0], 0);
    EXPECT_EQ(d->connect_type[0], 0);
}

// The device layer as the sends reach it: what it was handed, and whether the record it got
// still belongs to the list.
std::vector<std::string> g_sent;
// Only the address is compared and it is never dereferenced, since the record behind it may be
// gone once the send returns.
const bluetooth_device* g_handed = nullptr;

TEST_F(BtFiles, SendsGoToTheirDeviceAsACopy) {
    bluetooth_hooks h{};
    h.send_key = [](const bluetooth_device* d, const char* key) {
        g_handed = d;
        g_sent.push_back(std::string(d->mac) + " " + key);
        // A value other than 0 lets the test tell the hook's answer, passed through, from the 0
        // given when no device is connected.
        return 7;
    };
    h.send_audio_status = [](const bluetooth_device* d, const char* s) {
        g_sent.push_back(std::string(d->mac) + " " + s);
        return 0;
    };
    h.send_audio_position = [](const bluetooth_device* d, int32_t ms) {
        g_sent.push_back(std::string(d->mac) + " " + std::to_string(ms));
        return 0;
    };
    h.send_mediainfo = [](const bluetooth_device* d, const char16_t*, const char16_t*, const char16_t*,
                          const char16_t*, int32_t ms) {
        g_sent.push_back(std::string(d->mac) + " info " + std::to_string(ms));
        return 0;
    };
    // Replaces the fixture's hooks, so replace_pairs is null for the rest of this test.
    bluetooth_set_hooks(&h);
    g_sent.clear();
    bluetooth_list_init();
    // Neither device connected: nothing is called.
    EXPECT_EQ(bluetooth_sink_send_key("volumeup"), 0);
    EXPECT_EQ(bluetooth_source_send_key("play"), 0);
    EXPECT_EQ(bluetooth_sink_send_status("playing"), 0);
    EXPECT_TRUE(g_sent.empty());

    // The phone has AudioSource in its second slot, so finding the source takes more than a look
    // at the first profile.
    bluetooth_device head = device("head", {"AudioSink"}), phone = device("phone", {"HID", "AudioSource"});
    bluetooth_list_update(&head, "AudioSink");
    bluetooth_list_update(&phone, "AudioSource");
    EXPECT_EQ(bluetooth_sink_send_key("volumeup"), 7);
    // The send must hand over a different address than the list's item, because a pointer into the
    // list could go stale once the lock is released.
    EXPECT_EQ(g_handed == bluetooth_get_sink_device(), false) << "the list's own item left the lock";
    EXPECT_EQ(bluetooth_source_send_key("pause"), 7);
    bluetooth_sink_send_status("paused");
    bluetooth_sink_send_position(1500);
    bluetooth_sink_send_mediainfo(u"t", u"a", u"b", u"g", 9000);
    EXPECT_EQ(g_sent, (std::vector<std::string>{"head volumeup", "phone pause", "head paused", "head 1500",
                                                "head info 9000"}));
    bluetooth_device copy{};
    // The head has only AudioSink and shares nothing with the phone's profiles, so the match can
    // only be the phone's own entry.
    EXPECT_EQ(bluetooth_copy_same_profile(&phone, &copy), 1);
    EXPECT_STREQ(copy.mac, "phone");
    EXPECT_EQ(bluetooth_copy_device("nobody", &copy), 0);
    // The fixture does not manage the connected list, so the test closes what it opened.
    bluetooth_list_deinit();
}

}  // namespace
