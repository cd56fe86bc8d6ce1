// What a radio list makes of its data key and its name: the table it reads, the row type, the
// list key a station plays under and the list id the player steps by; the loads on a temporary
// catalogue, where a key naming no region table reads nothing.
#include <gtest/gtest.h>

#include <string>

#include "app/radio/lists/radio_lists.h"
#include "app/radio/radio.h"
#include "musicdb/media_record.h"
#include "lists/listview/listview.h"
#include "lists/listview/radio_row.h"
#include "quarn/system/list.h"
#include "tests/guiservices/data_root.h"

namespace {

std::string narrow(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) out += char(*text);
    return out;
}

TEST(RadioKeys, TablesAndRowTypes) {
    const struct {
        const char16_t* key;
        const char* table;
        int32_t type;
    } rows[] = {
        {u"list_radio_center", "d_center", QN_RADIO_ROW_STATION},
        {u"list_radio_collect", "collect", QN_RADIO_ROW_STATION},
        {u"list_radio_province", "", QN_RADIO_ROW_PROVINCE},
        {u"list_radio_self", "", QN_RADIO_ROW_OWN},
        {u"list_radio_self/My stations", "My stations", QN_RADIO_ROW_OWN},
        {u"net_radio/d_beijing/2/北京", "d_beijing", QN_RADIO_ROW_STATION},
        {u"net_radio/d_beijing", "d_beijing", QN_RADIO_ROW_STATION},
        {u"net_radio", "", QN_RADIO_ROW_STATION},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(narrow(r.key));
        char table[80] = "unchanged";
        qn_radio_listview_table(r.key, table, sizeof table);
        EXPECT_STREQ(table, r.table);
        EXPECT_EQ(qn_radio_listview_row_type(r.key), r.type);
    }
    // At most 64 characters of a table name are taken.
    char table[80];
    const std::u16string long_key = u"net_radio/" + std::u16string(100, u'x') + u"/1/y";
    qn_radio_listview_table(long_key.c_str(), table, sizeof table);
    EXPECT_EQ(std::string(table), std::string(64, 'x'));
}

TEST(RadioKeys, PlayKeysAndListIds) {
    const struct {
        const char* name;
        const char* key;
        int32_t list_id;  // -7: left as it was
    } rows[] = {
        {"vg_listview_radio_item##0", "net_radio##0", 0},
        {"vg_listview_radio_item##1", "net_radio##1", 1},
        {"vg_listview_radio_item##2", "net_radio##2", 2},
        {"vg_listview_radio_item##9", "net_radio##9", -7},
        {"vg_listview_radio_item", "net_radio", -7},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        char16_t key[260];
        qn_radio_play_key(r.name, key, 260);
        EXPECT_EQ(narrow(key), r.key);
        int32_t id = -7;
        qn_radio_listview_list_id(r.name, &id);
        EXPECT_EQ(id, r.list_id);
    }
}

TEST(RadioKeys, AStationPlaysWithItsIdsAndAddress) {
    radio_station s{};
    s.id = 4;
    s.province_id = 7;
    std::snprintf(s.name, sizeof s.name, "%s", "Test Beijing 1");
    std::snprintf(s.url_1, sizeof s.url_1, "%s", "http://bj1.radio.invalid/stream");
    qn_media_record r{};
    r.year = 99;  // every other field is cleared
    qn_radio_station_record(&s, 2, &r);
    EXPECT_EQ(narrow(r.name), "Test Beijing 1");
    EXPECT_EQ(narrow(r.path), "http://bj1.radio.invalid/stream");
    EXPECT_EQ(r.id, 4);
    EXPECT_EQ(r.ck_id, 4);
    EXPECT_EQ(r.dis_id, 7);
    EXPECT_EQ(r.end_time, -1);
    EXPECT_EQ(r.cue_id, -1);
    EXPECT_EQ(r.list_id, 2);
    EXPECT_EQ(r.year, 0);
}

class RadioLoads : public ::testing::Test {
protected:
    void SetUp() override {
        tree.write("res/MIREL/province.txt",
                   "Central cnr d_center\nInternational cri d_center\nBeijing bj d_beijing\n"
                   "Shanghai sh d_shanghai\n");
        tree.write("res/MIREL/radio.txt", "cnr,Centre One,http://c1.radio.invalid/\n"
                                           "bj,Beijing One,http://b1.radio.invalid/\n"
                                           "bj,Beijing Two,http://b2.radio.invalid/\n");
        tree.write("sys/radio.txt", "Mine,http://m.radio.invalid/\nNot a station,ftp://x/\n");
        ASSERT_EQ(qn_radio_create_table(QN_RADIO_DB), 0);
    }
    // Loads a list of the key: the names of its rows, or "failed".
    std::string load(const char16_t* key) {
        qn_listview lv{};
        std::char_traits<char16_t>::copy(lv.key, key, std::char_traits<char16_t>::length(key) + 1);
        qn_list* list = nullptr;
        int32_t count = -1;
        if (qn_radio_listview_load(&lv, &list, &count) != 0) return "failed";
        std::string names;
        for (int32_t i = 0; i < count; ++i) {
            const void* item = qn_list_get(list, i);
            const int32_t type = qn_radio_listview_row_type(key);
            names += names.empty() ? "" : ",";
            if (type == QN_RADIO_ROW_PROVINCE) names += static_cast<const radio_province*>(item)->name;
            else if (type == QN_RADIO_ROW_OWN) names += narrow(static_cast<const qn_media_record*>(item)->name);
            else names += static_cast<const radio_station*>(item)->name;
        }
        qn_list_destroy(list);
        return names;
    }
    qn_test::temp_data_root tree;
};

TEST_F(RadioLoads, EachKeyReadsItsRows) {
    const struct {
        const char16_t* key;
        const char* names;
    } rows[] = {
        {u"list_radio_center", "Centre One"},
        {u"list_radio_province", "Beijing,Shanghai"},  // never the centre
        {u"net_radio/d_beijing/2/Beijing", "Beijing One,Beijing Two"},
        {u"net_radio/d_shanghai/3/Shanghai", ""},
        {u"list_radio_collect", ""},
        // Both own stations are read, though only one would be counted as a station.
        {u"list_radio_self/Mine", "Mine,Not a station"},
        // A key naming no region table reads nothing: the name never reaches SQL.
        {u"net_radio/d_beijing\" UNION SELECT * FROM province --/2/x", ""},
        {u"net_radio/sqlite_master/2/x", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(narrow(r.key));
        EXPECT_EQ(load(r.key), r.names);
    }
}

}  // namespace
