// Wi-Fi and network services on the host: signal bars at their thresholds, the saved-network
// and status answers read through the file layer (present, missing, oversized), the whole-file
// result read, and the secrets that never reach a log line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "data_tree.h"
#include "quarn/device/device.h"
#include "quarn/system/system.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// The memset leaves every field but ssid and id zero, so a test that passes this record can match
// on those two alone. snprintf cuts an overlong name to the array's size and still terminates it.
qn_wifi_network network(const char* ssid, int32_t id) {
    qn_wifi_network n;
    std::memset(&n, 0, sizeof n);
    std::snprintf(n.ssid, sizeof n.ssid, "%s", ssid);
    n.id = id;
    return n;
}

// The cases sit on both sides of each edge: below -90 gives 0 bars, -90 to -71 gives 1, -70 to -61
// gives 2, and -60 upward gives 3. Text after the number is ignored, so "-75 dBm" counts as -75,
// and a null string gives 0.
TEST(WifiSignal, BarsAtTheThresholds) {
    struct {
        const char* dbm;
        int32_t bars;
    } cases[] = {{"-91", 0}, {"-90", 1}, {"-71", 1},  {"-70", 2},     {"-61", 2},  {"-60", 3},
                 {"0", 3},   {"-45", 3}, {"-200", 0}, {"-75 dBm", 1}, {nullptr, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(system_if_wifi_signal_level(c.dbm), c.bars) << (c.dbm ? c.dbm : "null");
    }
}

TEST(WifiFiles, SavedNetworksThroughTheFileLayer) {
    device_test::DataTree tree;
    qn_wifi_network home = network("home", 0);

    // Missing list: no current network, no saved one, history empty.
    EXPECT_EQ(system_if_wifi_get_current_id(), -1);
    EXPECT_EQ(system_if_wifi_get_id_by_ssid(&home), -1);
    EXPECT_EQ(system_if_wifi_history_if_empty(), 1);

    // A file holding just the header row must answer like a missing one: the header is neither a
    // network nor a history entry.
    tree.write("result/wifi_network.txt", "network id / ssid / bssid / flags\n");
    EXPECT_EQ(system_if_wifi_get_current_id(), -1);
    EXPECT_EQ(system_if_wifi_history_if_empty(), 1);

    // Far longer than the other rows and flagged [CURRENT] ahead of row 2, yet the current id
    // expected below is 2, so neither piece of this line may be taken as the current network.
    const std::string long_line = "1\t" + std::string(400, 'x') + "\t[CURRENT]\n";
    tree.write("result/wifi_network.txt",
               "network id / ssid / bssid / flags\n"
               "0\tcafe\t11:22:33:44:55:66\t[DISABLED]\n" +
                   long_line +
                   "2\thome\t00:11:22:33:44:55\t[CURRENT]\n"
                   "3\thome\t00:11:22:33:44:56\t[CURRENT]\n");
    // Rows 2 and 3 both carry [CURRENT]; the first one in file order wins.
    EXPECT_EQ(system_if_wifi_get_current_id(), 2);
    // home was built with id 0, so the answer 2 shows that the search goes by name and ignores the
    // id passed in. Of the two "home" rows the earlier is returned.
    EXPECT_EQ(system_if_wifi_get_id_by_ssid(&home), 2);
    EXPECT_EQ(system_if_wifi_history_if_empty(), 0);
    EXPECT_EQ(system_if_wifi_get_id_by_ssid(nullptr), -1);

    // The test owns this list and must destroy it. Row 0, the two pieces of the long line, and
    // rows 2 and 3 make the five entries; the header is not counted.
    qn_list* list = qn_list_create(8, sizeof(qn_wifi_network), 8);
    system_if_wifi_list_saved(list);
    // The 400-character line arrives as two pieces of it, each counting as a line.
    EXPECT_EQ(qn_list_get_count(list), 5);
    qn_list_destroy(list);
}

TEST(WifiFiles, StatusThroughTheFileLayer) {
    device_test::DataTree tree;
    qn_wifi_network home = network("home", 2);
    EXPECT_EQ(system_if_wifi_get_status(&home), 0);  // missing file

    // The bssid line comes first on purpose for the parser: a bare search for "ssid=" would stop
    // inside "bssid=" and compare the wrong value.
    tree.write("result/wifi_status.txt",
               "bssid=00:11:22:33:44:55\nfreq=2437\nssid=home\nid=2\nmode=station\n");
    EXPECT_EQ(system_if_wifi_get_status(&home), 1);
    // Name and id must both match the status file: here the name is right and the id wrong, and
    // next the other way round.
    qn_wifi_network other_id = network("home", 3);
    EXPECT_EQ(system_if_wifi_get_status(&other_id), 0);
    qn_wifi_network other_name = network("cafe", 2);
    EXPECT_EQ(system_if_wifi_get_status(&other_name), 0);
    EXPECT_EQ(system_if_wifi_get_status(nullptr), 0);
}

TEST(WifiFiles, ResultFileIsReadWhole) {
    device_test::DataTree tree;
    char buffer[64];
    // The filler makes a stray write visible when the file is missing.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(system_if_wifi_read_result(buffer), 0);  // missing: buffer untouched
    EXPECT_EQ(buffer[0], '#');

    tree.write("sys/result/wifi_result.txt", "OK\nscan done\n");
    std::memset(buffer, 0, sizeof buffer);
    // The result is the byte count without a terminator: "OK" and its newline are 3, "scan done"
    // and its newline 10. Zeroing the buffer beforehand ends the string whether or not the read
    // does.
    EXPECT_EQ(system_if_wifi_read_result(buffer), 13);
    EXPECT_STREQ(buffer, "OK\nscan done\n");
}

// The sample answer files committed for the running program tell one consistent story: the
// current saved network is the one the status file reports, and the headphones are paired.
TEST(WifiFiles, CommittedSamplesAgree) {
    const char* source = std::getenv("QN_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "QN_SOURCE_DIR not set";
    // From here on the checks are EXPECT, not ASSERT, so a failure still reaches the unsetenv at
    // the end. The skip above returns before anything is set.
    setenv("QN_DATA_ROOT", (std::string(source) + "/data").c_str(), 1);
    int32_t current = system_if_wifi_get_current_id();
    EXPECT_GE(current, 0);
    // The id comes from the saved list rather than a constant, so the samples may be renumbered as
    // long as the list and status files change together.
    qn_wifi_network home = network("HomeNet", current);
    EXPECT_EQ(system_if_wifi_get_id_by_ssid(&home), current);
    EXPECT_EQ(system_if_wifi_get_status(&home), 1);
    EXPECT_EQ(system_if_bluetooth_if_paired("4C:87:5D:2A:16:E3"), 1);
    EXPECT_EQ(system_if_bluetooth_pair_if_empty(), 0);
    char result[1024] = {};
    EXPECT_GT(system_if_wifi_read_result(result), 0);
    // The tab and newline around the name demand a whole last column, so a longer name containing
    // it would not pass.
    EXPECT_NE(std::strstr(result, "\tHomeNet\n"), nullptr);
    unsetenv("QN_DATA_ROOT");
}

TEST(WifiLog, PassPhraseNeverReachesTheLog) {
    CaptureStdout();
    EXPECT_EQ(system_if_wifi_connect_ssid("cafe", "hunter2-secret"), 0);
    std::string out = GetCapturedStdout();
    // Comparing the entire output also catches an extra line, and the three stars stay the same
    // whatever the length of the pass phrase.
    EXPECT_EQ(out,
              "(GUI:D)system_if: system_if_wifi_connect_ssid\n"
              "system_if:ssid = cafe  psk = ***\n");
    EXPECT_EQ(out.find("hunter2"), std::string::npos);
}

// One capture spans both calls, so the order of the lines is checked too.
TEST(NetworkLog, SharePasswordsNeverReachTheLog) {
    CaptureStdout();
    system_if_smb_get_share("192.168.1.20", "guest", "pa55word");
    system_if_smb_mount("192.168.1.20", "guest", "pa55word", "Orlo_MIREL", "");
    std::string out = GetCapturedStdout();
    EXPECT_EQ(out,
              "(GUI:D)system_if: system_if_smb_get_share ip = 192.168.1.20 user = guest "
              "password = ***\n"
              "(GUI:D)system_if: system_if_smb_mount ip = 192.168.1.20 user = guest "
              "password = ***\n");
}

TEST(Network, FixedIdentity) {
    char text[32];
    system_if_get_hostname(text);
    EXPECT_STREQ(text, "Orlo_MIREL");
    system_if_get_wifi_mac(text);
    EXPECT_STREQ(text, "94:A1:A2:8A:C5:E0");
    EXPECT_EQ(system_if_get_ip(text), 0);
    EXPECT_STREQ(text, "127.0.0.1");
    char16_t dns[32];
    system_if_get_dns(dns);
    // Wrapped in a u16string so that the characters are compared, not the array's address.
    EXPECT_EQ(std::u16string(dns), u"127.0.0.1");
    EXPECT_EQ(system_if_check_dns("8.8.8.8"), 0);
    EXPECT_EQ(system_if_wifi_connect_status(), 1);
    EXPECT_EQ(system_if_get_net_signal(), 1);
    EXPECT_EQ(system_if_net_ready(), 1);
}

TEST(Network, AirplayPrintsItsLines) {
    CaptureStdout();
    system_if_airplay_init();
    system_if_airplay_turn_on();
    system_if_airplay_turn_off();
    EXPECT_EQ(GetCapturedStdout(),
              "--------------airplay-server-init---------\n"
              "--------------airplay---on-------\n"
              "--------------airplay-off---------\n");
}

}  // namespace
