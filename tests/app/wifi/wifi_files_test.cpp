// The readers of the saved-network list and the scan result: fields cut to their widths, "\x"
// escapes decoded with a bound, lines too long for the line buffer dropped whole, the merge of
// access points by name and the saved networks that no scan named.
#include "app/wifi/wifi_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quarn/device/device.h"
#include "quarn/system/list.h"

namespace {

// Both heads go in front of the rows in the helpers below. The tests that give one good line
// expect a count of 1, so a head must not turn into a row.
constexpr const char* kSavedHead = "network id / ssid / bssid / flags\n";
constexpr const char* kScanHead = "bssid / frequency / signal level / flags / ssid\n";

// Owns one list for its lifetime and frees it in the destructor. The tests keep it as a local and
// do not copy it, since a copy would destroy the same list twice. Calling saved() and then scan()
// on one object feeds both parsers the same list, which is how the merge is tested.
struct rows {
    qn_list* list = qn_list_create(16, sizeof(qn_wifi_network), 64);
    ~rows() { qn_list_destroy(list); }
    int32_t count() { return qn_list_get_count(list); }
    // The cast relies on the element size given to qn_list_create. The index is not checked here,
    // so the tests assert the count first.
    const qn_wifi_network& at(int32_t i) {
        return *static_cast<const qn_wifi_network*>(qn_list_get(list, i));
    }
    // Copies the names out in list order, so one comparison checks the count, the order and the
    // text.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < count(); ++i) out.push_back(at(i).ssid);
        return out;
    }
    void saved(const std::string& lines) {
        const std::string text = kSavedHead + lines;
        wifi_parse_network_text(text.data(), text.size(), list);
    }
    void scan(const std::string& lines) {
        const std::string text = kScanHead + lines;
        wifi_parse_scan_text(text.data(), text.size(), list);
    }
};

TEST(WifiFiles, SavedNetworkLines) {
    struct row {
        const char* what;
        std::string line;
        const char* ssid;  // null: no row
        int32_t id;
    };
    // 400 bytes are more than the 259 a row keeps of a name.
    const std::string long_name(400, 'n');
    const row table[] = {
        {"plain", "3\tHomeNet\tany\t[CURRENT]\n", "HomeNet", 3},
        {"id read up to its first non-digit", "12abc\tCafe\tany\t[DISABLED]\n", "Cafe", 12},
        {"name only, no address or flags", "4\tBare\n", "Bare", 4},
        {"no tab at all", "4\n", nullptr, 0},
        {"empty name", "5\t\tany\t[DISABLED]\n", nullptr, 0},
        {"single blank name", "6\t \tany\t[DISABLED]\n", nullptr, 0},
        {"escaped name", "7\tCaf\\xc3\\xA9\tany\t[DISABLED]\n", "Caf\xc3\xa9", 7},
        {"CRLF line end", "8\tCrlf\tany\t[DISABLED]\r\n", "Crlf", 8},
        {"name longer than the row", "9\t" + long_name + "\tany\t[DISABLED]\n", nullptr, 9},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        // A fresh list for each table row, so no id or count carries over from the one before.
        rows l;
        l.saved(r.line);
        // A null name has two meanings here, told apart by the id. With id 0 the line must give no
        // row; with id 9 it is the overlong name, which gives a row whose text is checked against
        // long_name at the end of the loop.
        if (!r.ssid && r.id == 0) {
            EXPECT_EQ(l.count(), 0);
            continue;
        }
        ASSERT_EQ(l.count(), 1);
        EXPECT_EQ(l.at(0).id, r.id);
        EXPECT_EQ(l.at(0).bssid[0], '\0') << "no address until a scan names it";
        if (r.ssid)
            EXPECT_STREQ(l.at(0).ssid, r.ssid);
        else
            EXPECT_EQ(std::string(l.at(0).ssid), long_name.substr(0, 259));
    }
}

TEST(WifiFiles, ScanLinesAreCutToTheirFields) {
    struct row {
        const char* what;
        std::string line;
        const char* ssid;  // null: no row
        const char* bssid;
        const char* signal;
        // As the table shows, 0 stands for open and for WEP alone, 1 for WPA2 with PSK and 2 for
        // WPA2 with EAP.
        int32_t security;
    };
    const std::string long_address(100, 'a');
    // 40 digits, of which the row is expected to keep 15.
    const std::string long_signal(40, '9');
    const row table[] = {
        {"open", "aa:01\t2412\t-45\t[ESS]\tOpen\n", "Open", "aa:01", "-45", 0},
        {"WEP alone counts as open", "aa:02\t2412\t-45\t[WEP][ESS]\tOld\n", "Old", "aa:02", "-45",
         0},
        {"WPA2 with a pass phrase", "aa:03\t2412\t-45\t[WPA2-PSK-CCMP][ESS]\tHome\n", "Home",
         "aa:03", "-45", 1},
        {"WPA2 with EAP", "aa:04\t2412\t-45\t[WPA2-EAP-CCMP][ESS]\tWork\n", "Work", "aa:04", "-45",
         2},
        {"name keeps its tabs", "aa:05\t2412\t-45\t[ESS]\tA\tB\n", "A\tB", "aa:05", "-45", 0},
        {"long address and signal cut", long_address + "\t2412\t" + long_signal + "\t[ESS]\tLong\n",
         "Long", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "999999999999999", 0},
        {"missing name", "aa:06\t2412\t-45\t[ESS]\n", nullptr, nullptr, nullptr, 0},
        {"missing tabs", "aa:07\t2412\t-45\n", nullptr, nullptr, nullptr, 0},
        {"broken escapes copied", "aa:08\t2412\t-45\t[ESS]\tx\\xZZ\\x4\n", "x\\xZZ\\x4", "aa:08",
         "-45", 0},
        {"escape at the very end", "aa:09\t2412\t-45\t[ESS]\tend\\x", "end\\x", "aa:09", "-45", 0},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        rows l;
        // The last table row has no newline and stops inside an escape, so the parser has to take
        // the end of the text as the end of the line and copy the unfinished "\x" as it is.
        l.scan(r.line);
        if (!r.ssid) {
            EXPECT_EQ(l.count(), 0);
            continue;
        }
        ASSERT_EQ(l.count(), 1);
        EXPECT_STREQ(l.at(0).ssid, r.ssid);
        EXPECT_STREQ(l.at(0).bssid, r.bssid);
        EXPECT_STREQ(l.at(0).signal, r.signal);
        EXPECT_EQ(l.at(0).security, r.security);
    }
}

TEST(WifiFiles, EscapedNamesDecodeWithinTheRow) {
    // 100 escapes and 200 plain bytes fit the line but not the row: it keeps 259 bytes.
    std::string name;
    // Each escape is four bytes in the file and one in the row. The name is 100 * 4 + 200 = 600
    // bytes as written and 300 once decoded, of which 100 A and 159 B remain. Cutting before
    // decoding would keep 64 escapes and a piece of the next.
    for (int i = 0; i < 100; ++i) name += "\\x41";
    name += std::string(200, 'B');
    rows l;
    l.scan("aa:01\t2412\t-45\t[ESS]\t" + name + "\n");
    ASSERT_EQ(l.count(), 1);
    EXPECT_EQ(std::string(l.at(0).ssid), std::string(100, 'A') + std::string(159, 'B'));
}

TEST(WifiFiles, LinesLongerThanTheBufferAreSkippedWhole) {
    // A 2 KB line whose tail looks like a row of its own.
    std::string filler(1200, 'f');
    // A complete scan row, so a parser that cut the long line into buffer-sized pieces could
    // report "Tail" as a network.
    const std::string tail = "bb:01\t2412\t-40\t[ESS]\tTail\n";
    rows scanned;
    // No newline stands between the g's and the tail: the first line ends only after "Tail". The
    // short line after it proves that reading resumes at the right place.
    scanned.scan("aa:01\t2412\t-45\t[ESS]\t" + filler + std::string(800, 'g') + tail +
                 "aa:02\t2412\t-50\t[ESS]\tNext\n");
    EXPECT_EQ(scanned.names(), std::vector<std::string>{"Next"});

    rows saved;
    saved.saved("1\t" + filler + std::string(800, 'g') +
                "2\tTail\tany\t[DISABLED]\n3\tNext\tany\t[DISABLED]\n");
    EXPECT_EQ(saved.names(), std::vector<std::string>{"Next"});

    // The longest line that still fits is read.
    rows fits;
    const std::string head = "aa:03\t2412\t-45\t[ESS]\t";
    // Head and name make QN_WIFI_LINE_BYTES - 2 bytes, and the newline brings the line to one byte
    // less than the buffer.
    const std::string name(QN_WIFI_LINE_BYTES - 2 - head.size(), 'x');
    fits.scan(head + name + "\n");
    EXPECT_EQ(fits.count(), 1);
}

TEST(WifiFiles, ScanMergesByNameAndHidesSavedNetworksOutOfRange) {
    rows l;
    l.saved(
        "0\tHome\tany\t[CURRENT]\n1\tAway\tany\t[DISABLED]\n2\tCaf\\xc3\\xa9\tany\t[DISABLED]\n");
    ASSERT_EQ(l.count(), 3);
    // The strongest "Home" (-50) stands between two weaker ones, so neither keeping the first nor
    // keeping the last would pass. "Street" gets stronger from -60 to -40 and changes from open to
    // EAP on the way. The name with escapes is in upper-case hex here and lower-case in the saved
    // list, and must still match after decoding.
    l.scan(
        "aa:01\t2412\t-70\t[WPA2-PSK-CCMP]\tHome\n"
        "aa:02\t2412\t-50\t[WPA2-PSK-CCMP]\tHome\n"
        "aa:03\t2412\t-80\t[WPA2-PSK-CCMP]\tHome\n"
        "bb:01\t2412\t-60\t[ESS]\tStreet\n"
        "cc:01\t2412\t-65\t[ESS]\tCaf\\xC3\\xA9\n"
        "bb:02\t2412\t-40\t[WPA2-EAP-CCMP]\tStreet\n");
    // "Away" was saved but no scan named it; "Home" is one row with the strongest access point.
    EXPECT_EQ(l.names(), (std::vector<std::string>{"Home", "Caf\xc3\xa9", "Street"}));
    EXPECT_STREQ(l.at(0).bssid, "aa:02");
    EXPECT_STREQ(l.at(0).signal, "-50");
    // The merge fills in the address and signal but keeps the id from the saved list.
    EXPECT_EQ(l.at(0).id, 0);
    EXPECT_STREQ(l.at(1).bssid, "cc:01");
    EXPECT_EQ(l.at(1).id, 2) << "escaped names match across the two files";
    EXPECT_STREQ(l.at(2).bssid, "bb:02");
    EXPECT_EQ(l.at(2).security, 2) << "the stronger access point brings its security";
}

TEST(WifiFiles, MissingFilesAndNullLists) {
    rows l;
    wifi_parse_network_list("..\\..\\data\\result\\no_such_saved.txt", l.list);
    EXPECT_EQ(l.count(), 0);
    l.saved("0\tHome\tany\t[CURRENT]\n");
    // The list holds "Home" at this point. A scan file that cannot be opened must still drop the
    // saved rows that no scan named.
    wifi_parse_scan_list("..\\..\\data\\result\\no_such_scan.txt", l.list);
    EXPECT_EQ(l.count(), 0) << "without a scan no saved network shows";

    ::testing::internal::CaptureStdout();
    wifi_parse_network_list("x", nullptr);
    wifi_parse_scan_list("x", nullptr);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("list is null"), std::string::npos) << log;
}

}  // namespace
