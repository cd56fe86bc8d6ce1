// The lists without a library table of their own: the user agreement by language, the current
// song list behind the player's offsets, the language choices and the recently-added list while
// the folder scanner is busy.
#include <filesystem>
#include <fstream>
#include <string>

#include "quarn/guiservices/sys_data.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/gestures.h"
#include "lists/listview/small_lists.h"
#include "quarn/sysdata/sysdata.h"

#include "tests/listview/listview_fixture.h"

namespace {

using listview_test::ListView;

// State shared between the tests and the service callbacks. The callbacks go into plain service
// tables and capture nothing, so they reach their data through the global instance below. The
// starting values are ones no test expects from a real call: posted at -1 means nothing was
// posted, and set_key at "unset" can be told apart from a key that was set to empty.
struct fakes {
    char16_t key[260] = u"all";
    int32_t offsets[2] = {0, 0};
    int32_t posted = -1, busy = 0, closed = 0, restarts = 0, scanning = 0;
    std::u16string set_key = u"unset";
};
fakes g;

// Turns each UTF-16 unit of 0x80 or above into one '?', so the result suits ASCII names and trace
// output. Rows with Chinese text are compared as u16string instead, since different characters
// would look equal here.
std::string narrow(const char16_t* s) {
    std::string out;
    for (; *s; ++s) out += *s < 0x80 ? char(*s) : '?';
    return out;
}

class SmallLists : public ListView {
protected:
    void SetUp() override {
        ListView::SetUp();
        sys_data_init();
        // Assigned afresh for each test, so counters and keys from the test before don't leak in.
        // The callbacks read g when they are called, so values a test sets later still reach them.
        g = fakes{};
        // Static, so the table's address stays valid after SetUp returns; the tests call into the
        // lists only then.
        static const qn_listview_row_services rows = [] {
            qn_listview_row_services r{};
            r.player_list = [](char16_t* key, int32_t offsets[2], qn_media_record*) {
                // Copies the whole array, 260 units or 520 bytes, not just up to the terminator,
                // so the caller's buffer must be at least that large.
                if (key) std::memcpy(key, g.key, sizeof g.key);
                if (offsets) std::memcpy(offsets, g.offsets, sizeof g.offsets);
            };
            return r;
        }();
        qn_listview_set_row_services(&rows);
        // Message 13 records its value as the posted row. Any other message records -2, which
        // fails a check on the row instead of passing unnoticed.
        static const qn_small_list_services small = {
            .player_post = [](int32_t message, intptr_t value) { g.posted = message == 13 ? int32_t(value) : -2; },
            .player_set_busy = [](int32_t busy) { g.busy = busy; },
            .player_close = [] { ++g.closed; },
            .player_set_list_key = [](const char16_t* key) { g.set_key = key; },
            .go_player = []() -> int32_t { return ++g.restarts, 0; },
            .qrcode_show = nullptr,
        };
        qn_listview_set_small_list_services(&small);
        static const qn_list_thread_services scanner = {
            .explorer_scan_is_busy = [] { return g.scanning; },
        };
        qn_list_thread_set_services(&scanner);
    }
    void TearDown() override {
        qn_list_thread_set_services(nullptr);
        qn_listview_set_small_list_services(nullptr);
        qn_listview_set_row_services(nullptr);
        sys_data_deinit();
        ListView::TearDown();
    }
    void write(const std::string& relative, const std::string& text) {
        // QN_DATA_ROOT must be set before this runs. The file is written in binary mode so that
        // the "\r\n" in the agreement text reaches the loader unchanged.
        const std::filesystem::path p = std::filesystem::path(std::getenv("QN_DATA_ROOT")) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    std::string row_name(int32_t n) {
        auto* r = static_cast<qn_media_record*>(qn_list_get(lv_->page_list, n));
        return r ? narrow(r->name) : "<none>";
    }
};

TEST_F(SmallLists, UserAgreementByLanguage) {
    int32_t total = 0;
    // Neither file: the list stays empty.
    EXPECT_EQ(qn_eula_load(lv_->touch, &lv_->page_list, 48, &total), -1);

    const std::string long_line(200, 'x');
    const std::string exact(127, 'y');
    // Covers both line ends and a last line without one. The expected rows are "Agreement" without
    // its carriage return, 127 and 73 x's from the 200, the 127 y's, and "last": five in all.
    write("res/MIREL/eula/en", "Agreement\r\n" + long_line + "\n" + exact + "\nlast");
    std::string wide_line;  // 50 three-byte characters: 150 bytes
    for (int i = 0; i < 50; ++i) wide_line += "\xE4\xB8\xAD";
    // The newline at the end must not add an empty row: one title row and two rows of wide text
    // make the three expected below.
    write("res/MIREL/eula/sc", "sc agreement\n" + wide_line + "\n");
    struct row {
        int32_t language;
        const char* first;
    };
    // Only the en and sc files exist here, and codes 17 and 2 are expected to show the English
    // text. The same page list serves all four loads, so "sc agreement" at row 0 also shows that a
    // load replaces the earlier rows.
    const row rows[] = {{5, "Agreement"}, {0, "sc agreement"}, {17, "Agreement"}, {2, "Agreement"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.language);
        sys_data_set(SYS_DATA_LANGUAGE, r.language);
        ASSERT_EQ(sys_data_get(SYS_DATA_LANGUAGE), r.language);
        const int32_t n = qn_eula_load(lv_->touch, &lv_->page_list, 48, &total);
        EXPECT_EQ(row_name(0), r.first);
        EXPECT_EQ(total, n);
        EXPECT_EQ(lv_->touch->row_count, n);
        EXPECT_EQ(lv_->touch->fixed_height, 1);
        if (r.language == 0) {
            // Rows break between characters: 42 of them (126 bytes), then the other 8.
            ASSERT_EQ(n, 3);
            auto* row1 = static_cast<qn_media_record*>(qn_list_get(lv_->page_list, 1));
            auto* row2 = static_cast<qn_media_record*>(qn_list_get(lv_->page_list, 2));
            EXPECT_EQ(std::u16string(row1->name), std::u16string(42, u'\u4E2D'));
            EXPECT_EQ(std::u16string(row2->name), std::u16string(8, u'\u4E2D'));
            continue;
        }
        // 200 bytes go on as a second row; a line of exactly 127 bytes makes one row.
        ASSERT_EQ(n, 5);
        EXPECT_EQ(row_name(1), std::string(127, 'x'));
        EXPECT_EQ(row_name(2), std::string(73, 'x'));
        EXPECT_EQ(row_name(3), exact);
        EXPECT_EQ(row_name(4), "last");
    }
    // These check the path alone: code 22 gives its ti path although the test wrote no such file.
    EXPECT_STREQ(qn_eula_file(5), "z:\\eula\\en");
    EXPECT_STREQ(qn_eula_file(22), "z:\\eula\\ti");
}

TEST_F(SmallLists, CurrentSongsStartAfterBothOffsets) {
    library(40);
    g.offsets[0] = 3;  // sub-folders
    g.offsets[1] = 2;  // playlists
    int32_t total = 0;
    EXPECT_EQ(qn_cur_songlist_load(lv_->touch, &lv_->page_list, 16, &total), 35);
    EXPECT_EQ(total, 35);
    EXPECT_EQ(lv_->touch->row_count, 35);
    // Of 40 songs, 3 + 2 are skipped, leaving 35 as the total and row count, while the page holds
    // only the 16 rows asked for. The first of them is therefore the song at index 5.
    EXPECT_EQ(qn_list_get_count(lv_->page_list), 16);
    EXPECT_EQ(first_id(), id_at(5));

    // The recordings list playing: the rows are those of the open recordings list.
    std::memcpy(g.key, u"a:\\record_operation\\*", sizeof u"a:\\record_operation\\*");
    g.offsets[0] = g.offsets[1] = 0;
    qn_listview records{};
    std::strcpy(records.name, "vg_listview_record_operation");
    copy_key(records.key, u"a:\\record_operation\\*");
    records.activity = listview_test::fake_activity();
    ASSERT_EQ(qn_listview_page_state_create(&records), 0);
    qn_media_record rec{};
    for (const char16_t* name : {u"rec1", u"rec2"}) {
        // Ten bytes are the four characters and the terminator, two bytes each. A longer name
        // needs a larger count.
        std::memcpy(rec.name, name, 10);
        qn_list_append(records.page_list, &rec);
    }
    qn_activity_add_listview(listview_test::fake_activity(), &records);
    // The count the table gives (none) is corrected to the rows taken.
    EXPECT_EQ(qn_cur_songlist_load(lv_->touch, &lv_->page_list, 16, &total), 2);
    EXPECT_EQ(row_name(1), "rec2");
    // The activity was given the address of a local object, so the entry is taken out before its
    // page state is freed and before it goes out of scope.
    qn_activity_remove_listview_entry(listview_test::fake_activity(), &records);
    qn_listview_page_state_free(&records);

    // A tap plays the touched row; a streaming list shows the player busy first.
    EXPECT_EQ(qn_cur_songlist_play(lv_.get(), 7), 1);
    EXPECT_EQ(g.posted, 7);
    EXPECT_EQ(g.busy, 0);
    std::memcpy(g.key, u"tidal_home_tracks", sizeof u"tidal_home_tracks");
    qn_cur_songlist_play(lv_.get(), 2);
    EXPECT_EQ(g.posted, 2);
    EXPECT_EQ(g.busy, 1);
}

TEST_F(SmallLists, LanguageChoices) {
    int32_t total = 0;
    EXPECT_EQ(qn_language_load(lv_->touch, &lv_->page_list, 48, &total), 12);
    EXPECT_EQ(lv_->touch->row_count, 12);

    // First run: choosing ends it and restarts in player mode.
    sys_data_set(SYS_DATA_FIRST_RUN, 1);
    EXPECT_EQ(qn_language_first_run_choose(2), 1);
    // The row number is stored as the language code, so row 2 gives code 2.
    EXPECT_EQ(sys_data_get(SYS_DATA_FIRST_RUN), 0);
    EXPECT_EQ(sys_data_get(SYS_DATA_LANGUAGE), 2);
    EXPECT_EQ(g.restarts, 1);
    EXPECT_EQ(qn_language_first_run_choose(12), 0);

    // System settings: the same language changes nothing.
    EXPECT_EQ(qn_sys_set_language_choose(2), 0);
    // With 12 rows the last valid choice is 11, so 12 was refused above. The language must still
    // be 2 after that for the choice of 2 to count as no change and leave the restart count at 1.
    EXPECT_EQ(g.restarts, 1);

    struct row {
        const char16_t* playing;
        int32_t to_row;  // 0: code 0, 1: code 1
        int32_t closes;
    };
    const row rows[] = {
        {u"tidal_home_tracks", 0, 1},  // Tidal is not offered in code 0
        {u"tidal_home_tracks", 1, 0},
        {u"net_radio/Europe", 1, 1},  // radio lists close for any change
        {u"all", 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(narrow(r.playing));
        // Back to 2 before each case, so that rows 0 and 1 are both a change. Without this the
        // third case would choose 1 while 1 was already set by the second, and nothing would
        // happen.
        sys_data_set(SYS_DATA_LANGUAGE, 2);
        g.closed = 0;
        g.set_key = u"unset";
        // The copy below leaves out the terminator, so the buffer has to be zeroed first.
        // Otherwise "all" copied over "net_radio/Europe" would read "all_radio/Europe".
        std::memset(g.key, 0, sizeof g.key);
        std::memcpy(g.key, r.playing, std::char_traits<char16_t>::length(r.playing) * 2);
        // Restarts add up over the cases, so each one is checked against the count just before it.
        const int32_t before = g.restarts;
        EXPECT_EQ(qn_sys_set_language_choose(r.to_row), 1);
        EXPECT_EQ(sys_data_get(SYS_DATA_LANGUAGE), r.to_row);
        EXPECT_EQ(g.restarts, before + 1);
        EXPECT_EQ(g.closed, r.closes);
        // Closing the player must also empty its list key; when the player stays open, the key
        // setter must not be called at all.
        EXPECT_EQ(g.set_key, r.closes ? u"" : u"unset");
    }
}

TEST_F(SmallLists, RecentlyAddedWaitsForTheScanner) {
    library(30);
    copy_key(lv_->touch->key, u"recent");
    int32_t total = -1;
    g.scanning = 1;
    // The result is 2 both during and after the scan, so it is not a row count; that comes back
    // through total, which starts at -1 to show that the load wrote the 0.
    EXPECT_EQ(qn_recent_add_load(lv_->touch, &lv_->page_list, 16, &total), 2);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(lv_->touch->row_count, QN_RECENT_ADD_PROVISIONAL_ROWS);
    EXPECT_EQ(qn_list_get_count(lv_->page_list), 0);
    EXPECT_EQ(root_.tag, 1);

    // The scanner wrote 12 songs meanwhile.
    g.scanning = 0;
    ASSERT_EQ(sqlite3_exec(db(), "INSERT INTO RECENT_TABLE SELECT * FROM MEDIA_TABLE WHERE id <= 12",
                           nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db());
    const int32_t count = qn_get_table_record_count(u"recent");
    // Stops here unless exactly 12 rows were copied, since the checks below rely on it. Twelve
    // also fit in the page of 16, so the page list must hold every one of them.
    ASSERT_EQ(count, 12);
    EXPECT_EQ(qn_recent_add_load(lv_->touch, &lv_->page_list, 16, &total), 2);
    EXPECT_EQ(total, count);
    EXPECT_EQ(lv_->touch->row_count, count ? count : QN_RECENT_ADD_PROVISIONAL_ROWS);
    EXPECT_EQ(qn_list_get_count(lv_->page_list), count);
    EXPECT_EQ(qn_recent_add_load(nullptr, &lv_->page_list, 16, &total), -1);
}

}  // namespace
