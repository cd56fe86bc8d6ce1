// The station catalogue on a temporary data tree: station and province lines to rows, the
// start-up build and the rebuild, favourites matched by name, and table names that never come
// from outside.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/radio/radio.h"
#include "musicdb/media_record.h"
#include "quarn/system/list.h"
#include "tests/guiservices/data_root.h"

namespace {

// This path is handed unchanged to the catalogue calls, and the first test checks that it ends up
// as res/radio.db under the temporary root.
constexpr const char* kDb = "..\\..\\data\\res\\radio.db";

// Runs of blanks count as one separator and a fourth word is ignored. The empty line and the line
// with a leading blank add no province and use up no number, so Central is 0, Beijing 1 and
// Shanghai 2. The tests below depend on those ids.
const std::string kProvinces =
    "Central  x  d_center\n"
    "Beijing x d_beijing\n"
    " Leading x d_tianjing\n"
    "\n"
    "Shanghai   x d_shanghai fourth\n";

// One line of 11009 bytes. It stands just before the Shanghai line in the list, so a reader that
// took the rest of an overlong line for a new one would upset the Beijing or Shanghai counts.
std::string long_line() {
    return "bj,Long," + std::string(11000, 'a') + "\n";
}

// The order of lines matters, because ids are counted along a run of lines for one region. The cl
// and zz lines end the central run, and the Beijing lines after them start again at 0. Moving a
// line changes the ids the tests expect.
std::string stations() {
    std::string cut_name;
    for (int i = 0; i < 150; ++i) cut_name += "\xC3\xA9";  // 300 bytes of two-byte characters
    // The byte-order mark is a literal of its own because b is a hexadecimal digit: written
    // together, the last escape would swallow the b of "bj".
    return "\xEF\xBB\xBF" "bj,Marked,http://b.invalid/m\n"
           "cnr,Central One,http://c.invalid/1\r\n"
           "cri,Central Two,http://c.invalid/2\n"
           "cl,Favourite,http://x.invalid/\n"
           "zz,Unknown,http://x.invalid/\n"
           "bj, Spaced name ,http://b.invalid/0\n"
           "bj,No address,\n"
           "bj,,http://b.invalid/noname\n"
           "\n"
           "bj," + cut_name + ",http://b.invalid/1\n" + long_line() +
           "sh,Shanghai,http://s.invalid/0,f4,f5,f6,f7,f8,f9\n";
}

// Copies the rows out so that they outlive the list. A failed select is recorded as a test failure
// but does not stop the caller, which then sees whatever rows arrived, usually an empty vector.
// The 0 asks for stations, so the list's elements must have the size of radio_station.
std::vector<radio_station> rows(const char* table) {
    qn_list* list = qn_list_create_default(8, sizeof(radio_station));
    EXPECT_EQ(qn_radio_select(kDb, table, 0, list, ""), 0);
    std::vector<radio_station> out;
    // The loop has no count to go by: it ends when the list returns null for the first index past
    // the last row.
    for (int32_t i = 0; auto* s = static_cast<radio_station*>(qn_list_get(list, i)); ++i)
        out.push_back(*s);
    qn_list_destroy(list);
    return out;
}

// Same walk as rows(), but the 1 asks for provinces and the elements are radio_province. Each row
// becomes one string, such as "1 Beijing d_beijing", so a test can compare id, name and table
// together.
std::vector<std::string> provinces() {
    qn_list* list = qn_list_create_default(8, sizeof(radio_province));
    EXPECT_EQ(qn_radio_select(kDb, "province", 1, list, ""), 0);
    std::vector<std::string> out;
    for (int32_t i = 0; auto* p = static_cast<radio_province*>(qn_list_get(list, i)); ++i)
        out.push_back(std::to_string(p->id) + " " + p->name + " " + p->tb_name);
    qn_list_destroy(list);
    return out;
}

// Fields not set here stay zero, the id included. A test that inserts several favourites for one
// province must therefore give each its own id. The copy into the name is unbounded, so pass short
// names only.
radio_station station(int32_t province, const char* name) {
    radio_station s{};
    s.province_id = province;
    std::strcpy(s.name, name);
    std::strcpy(s.url_1, "http://f.invalid/");
    return s;
}

// A new data tree and a new catalogue for each test, so no test sees rows that another one
// inserted.
class RadioTable : public ::testing::Test {
protected:
    // Both lists have to be on disk before the catalogue is created, since the build reads them.
    // If the build fails, the assertion keeps the test body from running.
    void SetUp() override {
        root.write("res/MIREL/province.txt", kProvinces);
        root.write("res/MIREL/radio.txt", stations());
        ASSERT_EQ(qn_radio_create_table(kDb), 0);
    }
    qn_test::temp_data_root root;
};

TEST_F(RadioTable, StationLinesBecomeRowsNumberedPerRegion) {
    ASSERT_TRUE(std::filesystem::exists(root.path("res/radio.db")));
    const auto center = rows("d_center");
    ASSERT_EQ(center.size(), 2u);
    EXPECT_EQ(center[0].id, 0);
    EXPECT_EQ(center[1].id, 1) << "cnr then cri are one run of d_center";
    EXPECT_STREQ(center[1].name, "Central Two");
    EXPECT_STREQ(center[0].url_1, "http://c.invalid/1") << "carriage return dropped";
    EXPECT_EQ(center[0].province_id, 0);

    const auto beijing = rows("d_beijing");
    ASSERT_EQ(beijing.size(), 3u) << "marked, nameless and address-less lines skipped";
    EXPECT_EQ(beijing[0].id, 0) << "ids restart after the cl and unknown lines";
    // The blank after the comma is dropped and the one at the end of the name is kept.
    EXPECT_STREQ(beijing[0].name, "Spaced name ");
    EXPECT_EQ(beijing[1].id, 1);
    // The 300-byte name is cut to 63 characters of two bytes each, 126 bytes, so no half character
    // is left at the end.
    EXPECT_EQ(std::strlen(beijing[1].name), 126u) << "cut at a whole character";
    EXPECT_STREQ(beijing[2].name, "Long");
    EXPECT_EQ(std::strlen(beijing[2].url_1), 259u) << "a field keeps at most 259 bytes";
    EXPECT_EQ(beijing[2].province_id, 1);

    const auto shanghai = rows("d_shanghai");
    ASSERT_EQ(shanghai.size(), 1u);
    EXPECT_EQ(shanghai[0].province_id, 2) << "the line with a leading blank added no province";
    EXPECT_EQ(qn_radio_count_table(kDb, "collect"), 0);
    // Its only province line was skipped, yet the count is 0 and not an error. A name that is no
    // table of the catalogue gives -1, as the hostile names below show.
    EXPECT_EQ(qn_radio_count_table(kDb, "d_tianjing"), 0);

    qn_list* list = qn_list_create_default(8, sizeof(radio_province));
    // Beginning with "province" is not enough: the table name has to match as a whole.
    EXPECT_EQ(qn_radio_select(kDb, "province_is_not_a_region", 1, list, ""), -1);
    qn_list_destroy(list);
}

TEST_F(RadioTable, ReadsStationsById) {
    radio_station s{};
    // The station id comes first and the province id second, so 1, 0 is the second row of
    // d_center. Success is 0 here, while qn_radio_get_station_at answers 1.
    EXPECT_EQ(qn_radio_get_station(kDb, 1, 0, &s), 0);
    EXPECT_STREQ(s.name, "Central Two");
    EXPECT_EQ(s.url_2[0], 0);
    sqlite3* db = qn_radio_db_open(kDb);
    ASSERT_NE(db, nullptr);
    const radio_station copy = station(0, "Copy");
    EXPECT_EQ(qn_radio_insert_station(db, "collect", &copy), 0);
    qn_radio_db_close(db);
    radio_station at{};
    EXPECT_EQ(qn_radio_get_station_at(kDb, "collect", 0, &at), 1);
    EXPECT_STREQ(at.name, "Copy");
    radio_station beyond{};
    // An index past the end is no error: the answer is still 1 and the record has an empty name. A
    // caller has to look at the name to know whether there was a row.
    EXPECT_EQ(qn_radio_get_station_at(kDb, "collect", 5, &beyond), 1);
    EXPECT_EQ(beyond.name[0], 0);
    EXPECT_EQ(beyond.url_1[0], 0);
}

TEST_F(RadioTable, StartUpNeverRebuildsAndRebuildKeepsFavourites) {
    root.write("res/MIREL/radio.txt", "sh,New,http://s.invalid/new\n");
    // The database already exists, so the build refuses with -1 and the changed list is not read.
    // The three Beijing rows from SetUp remain.
    EXPECT_EQ(qn_radio_create_table(kDb), -1);
    EXPECT_EQ(qn_radio_count_table(kDb, "d_beijing"), 3);

    sqlite3* db = qn_radio_db_open(kDb);
    const radio_station copy = station(0, "Copy");
    ASSERT_EQ(qn_radio_insert_station(db, "collect", &copy), 0);
    qn_radio_db_close(db);
    // A rebuild replaces the stations and does not merge them. The new list has one Shanghai line,
    // so Beijing and the centre end up empty while the favourite in collect survives.
    EXPECT_EQ(qn_radio_rebuild(kDb, "z:\\radio.txt"), 0);
    EXPECT_EQ(qn_radio_count_table(kDb, "d_beijing"), 0);
    EXPECT_EQ(qn_radio_count_table(kDb, "d_center"), 0);
    EXPECT_EQ(qn_radio_count_table(kDb, "d_shanghai"), 1);
    EXPECT_EQ(qn_radio_count_table(kDb, "collect"), 1);

    // A rebuild with either list missing leaves the catalogue as it was.
    EXPECT_EQ(qn_radio_rebuild(kDb, "z:\\missing.txt"), -1);
    // The station list is present this time and the province list is gone, the other half of the
    // condition.
    std::filesystem::remove(root.path("res/MIREL/province.txt"));
    EXPECT_EQ(qn_radio_rebuild(kDb, "z:\\radio.txt"), -1);
    EXPECT_EQ(qn_radio_count_table(kDb, "d_shanghai"), 1);
    EXPECT_EQ(provinces().size(), 2u);
}

TEST_F(RadioTable, ProvinceListLeavesOutTheCentre) {
    // Central keeps id 0 in the catalogue but is not returned, so the listed ids start at 1.
    EXPECT_EQ(provinces(), (std::vector<std::string>{"1 Beijing d_beijing", "2 Shanghai d_shanghai"}));
    qn_list* list = qn_list_create_default(8, sizeof(radio_station));
    EXPECT_EQ(qn_radio_select(kDb, "province", 0, list, ""), -1) << "provinces are read as provinces";
    qn_list_destroy(list);
}

TEST_F(RadioTable, FavouritesMatchTheNameItself) {
    sqlite3* db = qn_radio_db_open(kDb);
    ASSERT_NE(db, nullptr);
    int32_t id = 0;
    for (const char* name : {"50AB FM", "Jazz\\Blues", "Rock 100"}) {
        radio_station s = station(3, name);
        s.id = id++;  // favourites are keyed by id and province
        ASSERT_EQ(qn_radio_insert_station(db, "collect", &s), 0);
    }
    // Read as an SQL pattern, "50%_FM" would match "50AB FM", with the percent sign taking "AB"
    // and the underscore the blank, and "Jazz\_lues" would match "Jazz\Blues". Both must count 0.
    // Letter case is ignored, and the province has to agree as well: the same name under province
    // 4 is not found.
    struct {
        const char* name;
        int32_t province;
        int32_t count;
    } cases[] = {{"50%_FM", 3, 0},     {"50ab fm", 3, 1},    {"50AB FM", 4, 0},
                 {"Jazz\\Blues", 3, 1}, {"Jazz\\_lues", 3, 0}, {"%", 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const radio_station s = station(c.province, c.name);
        EXPECT_EQ(qn_radio_count_stations(db, "collect", &s), c.count);
    }
    const radio_station any = station(3, "%"), rock = station(3, "rock 100");
    // Deleting something that matches no row still returns 0, so the result does not tell whether
    // a favourite was removed. Only the count does.
    EXPECT_EQ(qn_radio_delete_station(db, "collect", &any), 0);
    EXPECT_EQ(qn_radio_count_table(kDb, "collect"), 3) << "a pattern deletes nothing";
    EXPECT_EQ(qn_radio_delete_station(db, "collect", &rock), 0);
    EXPECT_EQ(qn_radio_count_table(kDb, "collect"), 2);
    qn_radio_db_close(db);
}

TEST_F(RadioTable, HostileTableNamesNeverReachSql) {
    // The quote would close a quoted identifier and the semicolon would start a second statement
    // if the name were pasted into SQL.
    const char* hostile = "collect\"; drop table province; --";
    sqlite3* db = qn_radio_db_open(kDb);
    const radio_station x = station(0, "x");
    EXPECT_EQ(qn_radio_insert_station(db, hostile, &x), -1);
    EXPECT_EQ(qn_radio_count_stations(db, hostile, &x), -1);
    EXPECT_EQ(qn_radio_delete_station(db, hostile, &x), -1);
    qn_radio_db_close(db);
    EXPECT_EQ(qn_radio_count_table(kDb, hostile), -1);
    radio_station out{};
    EXPECT_EQ(qn_radio_get_station_at(kDb, hostile, 0, &out), -1);
    qn_list* list = qn_list_create_default(8, sizeof(radio_station));
    EXPECT_EQ(qn_radio_select(kDb, hostile, 0, list, ""), -1);
    // The table is valid here and the last argument carries the second statement. That is refused
    // too, and the list stays empty after both attempts.
    EXPECT_EQ(qn_radio_select(kDb, "d_center", 0, list, "; drop table collect"), -1);
    EXPECT_EQ(qn_list_get_count(list), 0);
    qn_list_destroy(list);

    // A province file that names a table of its own: its stations are never read through it.
    root.write("res/MIREL/province.txt", "Evil x collect\";drop\ttable\tcollect;--\n");
    // The rebuild itself succeeds despite the odd table name. Reading a station of that province
    // then gives 0 with an empty name, and collect still answers with a count, not with -1.
    EXPECT_EQ(qn_radio_rebuild(kDb, "z:\\radio.txt"), 0);
    EXPECT_EQ(qn_radio_get_station(kDb, 0, 0, &out), 0);
    EXPECT_EQ(out.name[0], 0);
    EXPECT_EQ(qn_radio_count_table(kDb, "collect"), 0) << "the table is still there";
}

TEST_F(RadioTable, ReadWaitsForARebuild) {
    sqlite3* writer = qn_radio_db_open(kDb);
    // With a rollback journal, an exclusive transaction shuts out readers on other connections. A
    // select that did not wait would fail at once with SQLITE_BUSY, and rows() would report it.
    ASSERT_EQ(sqlite3_exec(writer, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(writer, "commit", nullptr, nullptr, nullptr);
    });
    EXPECT_EQ(rows("d_center").size(), 2u);
    // The thread still uses the writer's connection, so it has to finish before the connection is
    // closed.
    release.join();
    qn_radio_db_close(writer);
}

TEST(RadioUserList, OwnStationsCountedOnlyWithH) {
    qn_test::temp_data_root root;
    root.write("sys/radio.txt",
               "\xEF\xBB\xBFOne,http://o.invalid/1\n"
               "Two,rtsp://o.invalid/2\n"
               "No address,\n"
               ",http://o.invalid/nameless\n"
               "Three , http://o.invalid/3\r\n");
    qn_list* list = qn_list_create_default(8, sizeof(qn_media_record));
    // Of the five lines, the one without an address and the one without a name are skipped. The
    // rtsp station is listed here but is not in the count below: 3 rows against a count of 2, so
    // the count is no measure of the list's length.
    ASSERT_EQ(qn_radio_read_user_list("a:\\radio.txt", list), 0);
    ASSERT_EQ(qn_list_get_count(list), 3);
    const char16_t* names[] = {u"One", u"Two", u"Three "};
    for (int32_t i = 0; i < 3; ++i) {
        const auto* r = static_cast<qn_media_record*>(qn_list_get(list, i));
        EXPECT_EQ(std::u16string(r->name), names[i]);
        // Ids number the stations kept, not the lines: "Three " is on the fifth line and has id 2.
        EXPECT_EQ(r->id, i);
        EXPECT_EQ(r->ck_id, i);
        EXPECT_EQ(r->list_id, 3);
        EXPECT_EQ(r->dis_id, 62);
        EXPECT_EQ(r->cue_id, -1);
        EXPECT_EQ(r->end_time, -1);
    }
    EXPECT_EQ(std::u16string(static_cast<qn_media_record*>(qn_list_get(list, 2))->path),
              u"http://o.invalid/3");
    qn_list_destroy(list);
    EXPECT_EQ(qn_radio_count_user_list("a:\\radio.txt"), 2);
    // A missing file counts as no stations, while reading the same file is an error.
    EXPECT_EQ(qn_radio_count_user_list("a:\\none.txt"), 0);
    qn_list* empty = qn_list_create_default(8, sizeof(qn_media_record));
    EXPECT_EQ(qn_radio_read_user_list("a:\\none.txt", empty), -1);
    qn_list_destroy(empty);
}

}  // namespace

namespace {

// Without QN_SOURCE_DIR the path is taken from two levels above the working directory. A file that
// cannot be opened gives an empty string, which shows up later as a failed build or a wrong count.
std::string source_file(const char* relative) {
    const char* source = std::getenv("QN_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(source ? source : "../..") / relative,
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The shipped lists: every region of the code table, and invented stations that never resolve.
TEST(RadioShippedLists, BuildTheCatalogue) {
    qn_test::temp_data_root root;
    root.write("res/MIREL/province.txt", source_file("data/res/MIREL/province.txt"));
    root.write("res/MIREL/radio.txt", source_file("data/res/MIREL/radio.txt"));
    ASSERT_EQ(qn_radio_create_table(kDb), 0);
    EXPECT_EQ(provinces().size(), 31u) << "33 regions, the two central ones not listed";
    const auto center = rows("d_center");
    ASSERT_EQ(center.size(), 4u);
    EXPECT_EQ(center[3].id, 3);
    for (const radio_station& s : center)
        EXPECT_EQ(std::string(s.url_1).rfind("http://127.0.0.1:", 0), 0u) << s.url_1;
}

}  // namespace
