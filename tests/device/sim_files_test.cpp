// The simulation-file parsers on in-memory text: current, duplicate, missing and oversized
// lines of the saved-network list, the connection status and the paired-device list. Run under
// AddressSanitizer, the oversized cases also prove that no field is written past its buffer.
#include "quarn/device/sim_files.h"

#include <gtest/gtest.h>

#include <string>

#include "quarn/system/system.h"

namespace {

using qn_device_sim::text_line_reader;

// Feeds saved-network, connection-status and paired-device text from memory to the parsers in
// qn_device_sim and checks their answers. Each text is wrapped in a text_line_reader, which moves
// forward as a parser reads, so every further parser call gets a fresh one. The two larger tables
// run as parameterized tests with named cases; the smaller ones loop inside a single test. kHeader
// opens the saved-network texts that are not empty, and its line does not count as a network.
const std::string kHeader = "network id / ssid / bssid / flags\n";

std::string repeat(char c, size_t n) { return std::string(n, c); }

TEST(TextLineReader, ReadsLikeFgetsWithA260ByteBuffer) {
    std::string text = "ab\n" + repeat('x', 300) + "\nlast";
    text_line_reader in(text.c_str());
    char line[qn_device_sim::kLineBuffer];
    ASSERT_NE(in.gets(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "ab\n");
    ASSERT_NE(in.gets(line, sizeof line), nullptr);
    // One byte of the 260 goes to the terminator, so 300 characters arrive as 259 and then 41 with
    // the line end. A piece without a line end is therefore either part of a long line or the last
    // line of the text.
    EXPECT_EQ(std::string(line), repeat('x', 259));
    ASSERT_NE(in.gets(line, sizeof line), nullptr);
    EXPECT_EQ(std::string(line), repeat('x', 41) + "\n");
    ASSERT_NE(in.gets(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "last");
    EXPECT_EQ(in.gets(line, sizeof line), nullptr);
}

struct saved_case {
    const char* name;
    std::string text;
    int32_t current_id;
    int32_t history_empty;
};

// GoogleTest finds this overload by argument type and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const saved_case& c, std::ostream* os) { *os << c.name; }

class SavedNetworks : public ::testing::TestWithParam<saved_case> {};

TEST_P(SavedNetworks, CurrentIdAndHistory) {
    const saved_case& c = GetParam();
    text_line_reader a(c.text.c_str());
    // The answer is the id of the first line whose flags word is the marker, or -1 when there is
    // none.
    EXPECT_EQ(qn_device_sim::wifi_current_id(a), c.current_id);
    text_line_reader b(c.text.c_str());
    // The history is empty when no line follows the header. A line that does not parse whole still
    // counts, so the oversized cases expect -1 as the id but 0 here.
    EXPECT_EQ(qn_device_sim::wifi_history_empty(b), c.history_empty);
}

// In PieceOfLongLine the text up to the flags is 21 characters, and 238 spaces fill it to exactly
// 259, so the next read begins at the 7. HugeIdKeptInRange has an id too large for int32_t, which
// ends at INT32_MAX instead of wrapping. CrLfLines shows that the carriage return does not become
// part of the flags word.
INSTANTIATE_TEST_SUITE_P(
    Lists, SavedNetworks,
    ::testing::Values(
        saved_case{"Empty", "", -1, 1}, saved_case{"HeaderOnly", kHeader, -1, 1},
        saved_case{"OneCurrent", kHeader + "3\thome\t00:11:22:33:44:55\t[CURRENT]\n", 3, 0},
        saved_case{"NoneCurrent", kHeader + "3\thome\t00:11:22:33:44:55\t[DISABLED]\n", -1, 0},
        saved_case{"FirstOfTwoCurrent",
                   kHeader + "0\ta\tany\t[DISABLED]\n4\tb\tany\t[CURRENT]\n9\tc\tany\t[CURRENT]\n",
                   4, 0},
        // The flags word must equal the marker: a longer word is not it.
        saved_case{"MarkerInsideLongerWord", kHeader + "5\ta\tany\t[CURRENT][TEMP]\n", -1, 0},
        // Oversized fields are cut at their widths; the line then no longer parses whole.
        saved_case{"OversizedSsid", kHeader + "6\t" + repeat('s', 200) + "\tany\t[CURRENT]\n", -1,
                   0},
        saved_case{"OversizedId", kHeader + repeat('7', 60) + "\tnet\tany\t[CURRENT]\n", -1, 0},
        saved_case{"OversizedFlags", kHeader + "8\tnet\tany\t" + repeat('F', 100) + "\n", -1, 0},
        // A line over 259 characters arrives in pieces, each piece parsed as a line of its own:
        // here the tail of the long line looks like a network in use.
        saved_case{"PieceOfLongLine",
                   kHeader + "1\tlong\tany\t[DISABLED]" + repeat(' ', 259 - 21) +
                       "7\tnet\tany\t[CURRENT]\n",
                   7, 0},
        saved_case{"HugeIdKeptInRange", kHeader + "99999999999\tnet\tany\t[CURRENT]\n", INT32_MAX,
                   0},
        saved_case{"CrLfLines", kHeader + "2\tnet\tany\t[CURRENT]\r\n", 2, 0}),
    [](const ::testing::TestParamInfo<saved_case>& info) { return info.param.name; });

// Case matters, and a shorter name such as "hom" does not match. Of the two lines named "home" the
// first wins with id 2, although the second is the one in use. The name with a space shows that
// fields end at tabs, and its line is found even with an empty flags field.
TEST(SavedNetworks, IdBySsidIsExactAndTakesTheFirst) {
    std::string text = kHeader + "1\tHome\tany\t[DISABLED]\n" + "2\thome\tany\t[DISABLED]\n" +
                       "3\thome\tany\t[CURRENT]\n" + "4\tcafe wifi\tany\t\n";
    struct {
        const char* ssid;
        int32_t id;
    } cases[] = {{"home", 2}, {"Home", 1}, {"HOME", -1}, {"cafe wifi", 4}, {"", -1}, {"hom", -1}};
    for (const auto& c : cases) {
        text_line_reader in(text.c_str());
        EXPECT_EQ(qn_device_sim::wifi_id_by_ssid(in, c.ssid), c.id) << c.ssid;
    }
    // A null name is answered with -1, like a name that is not in the list.
    text_line_reader in(text.c_str());
    EXPECT_EQ(qn_device_sim::wifi_id_by_ssid(in, nullptr), -1);
}

TEST(SavedNetworks, ListSavedAppendsOneRecordPerLineWithOnlyTheId) {
    std::string text = kHeader + "12\tone\tany\t[CURRENT]\n" + "5\ttwo\tany\t\n";
    qn_list* list = qn_list_create(4, sizeof(qn_wifi_network), 4);
    ASSERT_NE(list, nullptr);
    text_line_reader in(text.c_str());
    qn_device_sim::wifi_list_saved(in, list);
    ASSERT_EQ(qn_list_get_count(list), 2);
    auto* first = static_cast<qn_wifi_network*>(qn_list_get(list, 0));
    auto* second = static_cast<qn_wifi_network*>(qn_list_get(list, 1));
    EXPECT_EQ(first->id, 12);
    // The line holds "one" and "any", but the record carries just the id; both texts stay empty.
    EXPECT_STREQ(first->ssid, "");
    EXPECT_STREQ(first->bssid, "");
    EXPECT_EQ(second->id, 5);
    qn_list_destroy(list);
}

struct status_case {
    const char* name;
    std::string text;
    const char* ssid;
    int32_t id;
    int32_t connected;
};

void PrintTo(const status_case& c, std::ostream* os) { *os << c.name; }

class ConnectionStatus : public ::testing::TestWithParam<status_case> {};

TEST_P(ConnectionStatus, NamesThisNetwork) {
    const status_case& c = GetParam();
    text_line_reader in(c.text.c_str());
    EXPECT_EQ(qn_device_sim::wifi_status_matches(in, c.ssid, c.id), c.connected);
}

// Two filler lines, so that what a case appends starts on the third line. The parser goes by
// position: the ssid must be on line three and the id on line four.
const std::string kStatusHead = "bssid=00:11:22:33:44:55\nfreq=2437\n";

// SsidOnWrongLine and IdOnWrongLine hold the right values one or two lines away from their places
// and still give 0. In IdDigitsCutAtEleven the twelve digits 000000000042 lose their last one,
// leaving 4, which is why the case asks for id 4 and expects a match.
INSTANTIATE_TEST_SUITE_P(
    Files, ConnectionStatus,
    ::testing::Values(
        status_case{"Match", kStatusHead + "ssid=home\nid=3\n", "home", 3, 1},
        status_case{"OtherSsid", kStatusHead + "ssid=home\nid=3\n", "cafe", 3, 0},
        status_case{"SsidIsAPrefix", kStatusHead + "ssid=home2\nid=3\n", "home", 3, 0},
        status_case{"OtherId", kStatusHead + "ssid=home\nid=4\n", "home", 3, 0},
        status_case{"NoFourthLine", kStatusHead + "ssid=home\n", "home", 3, 0},
        status_case{"OnlyTwoLines", kStatusHead, "home", 3, 0},
        status_case{"SsidOnWrongLine", "ssid=home\nfreq=1\nmode=station\nid=3\n", "home", 3, 0},
        status_case{"IdOnWrongLine", kStatusHead + "ssid=home\nmode=station\nid=3\n", "home", 3, 0},
        status_case{"LastLineWithoutLineEnd", kStatusHead + "ssid=home\nid=13", "home", 13, 1},
        status_case{"CrLf", "a\r\nb\r\nssid=home\r\nid=3\r\n", "home", 3, 1},
        status_case{"IdDigitsCutAtEleven", kStatusHead + "ssid=n\nid=000000000042\n", "n", 4, 1},
        status_case{"EmptyThirdLine", kStatusHead + "\nid=3\n", "home", 3, 0}),
    [](const ::testing::TestParamInfo<status_case>& info) { return info.param.name; });

// This list has no header line: the first device sits on line one, so that line must be searched
// too. The third address differs from the second in its last digit alone, which shows that the
// whole address is compared.
TEST(PairedDevices, MacFoundOnAnyLineTheFirstIncluded) {
    const std::string text =
        "{\"DEVICE\":[{\"MAC\":\"AA:BB:CC:00:11:22\",\"Name\":\"Phones\",\"UUIDs\":[]},\n"
        "{\"MAC\":\"12:34:56:78:9A:BC\",\"Name\":\"Speaker\",\"UUIDs\":[]}]}\n";
    struct {
        const char* mac;
        int32_t paired;
    } cases[] = {{"AA:BB:CC:00:11:22", 1}, {"12:34:56:78:9A:BC", 1}, {"12:34:56:78:9A:BD", 0}};
    for (const auto& c : cases) {
        text_line_reader in(text.c_str());
        EXPECT_EQ(qn_device_sim::bt_list_holds(in, c.mac), c.paired) << c.mac;
    }
}

// Emptiness goes by the number of lines, not by the devices in them: "{\n}\n" names no device, yet
// its second line makes the answer 0.
TEST(PairedDevices, AOneLineFileCountsAsEmpty) {
    struct {
        std::string text;
        int32_t empty;
    } cases[] = {{"", 1}, {"{\"DEVICE\":[]}\n", 1}, {"{\"DEVICE\":[]}", 1}, {"{\n}\n", 0}};
    for (const auto& c : cases) {
        text_line_reader in(c.text.c_str());
        EXPECT_EQ(qn_device_sim::bt_list_empty(in), c.empty) << c.text;
    }
}

}  // namespace
