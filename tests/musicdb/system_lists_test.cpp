// Favourites, history and recently added on a real database: the bounded updates, the delete
// keys, paths that hold LIKE wildcards, and a large folder added to the favourites.
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "music_db_fixture.h"

using namespace musicdb_test;

namespace {

class SystemLists : public MusicDb {
protected:
    void SetUp() override {
        MusicDb::SetUp();
        open();
        ASSERT_NE(db(), nullptr);
    }
    void TearDown() override {
        qn_system_list_set_hooks(nullptr);
        MusicDb::TearDown();
    }
    std::vector<std::string> names(const std::string& table) {
        std::vector<std::string> out;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db(), ("SELECT name FROM " + table + " ORDER BY rowid").c_str(), -1,
                           &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return out;
    }
    static std::u16string n16(int i) {
        const std::string s = "s" + std::to_string(i);
        return std::u16string(s.begin(), s.end());
    }
};

TEST_F(SystemLists, HistoryKeepsItsMaximumAndMovesAKnownSongToTheTop) {
    qn_media_record first = song(99, u"s0");
    ASSERT_EQ(qn_update_history_table(&first, 50), 0);
    EXPECT_EQ(value("SELECT id FROM HISTORY_TABLE"), 0);  // the first row of an empty table
    for (int i = 1; i < 50; ++i) {
        qn_media_record r = song(100 + i, n16(i));
        qn_update_history_table(&r, 50);
    }
    ASSERT_EQ(value("SELECT count(*) FROM HISTORY_TABLE"), 50);

    qn_media_record fresh = song(500, u"new");
    qn_update_history_table(&fresh, 50);
    std::vector<std::string> rows = names("HISTORY_TABLE");
    ASSERT_EQ(rows.size(), 50u);
    EXPECT_EQ(rows.front(), "s1");  // the oldest went
    EXPECT_EQ(rows.back(), "new");

    qn_media_record known = song(110, u"s10");
    qn_update_history_table(&known, 50);
    rows = names("HISTORY_TABLE");
    ASSERT_EQ(rows.size(), 50u);
    EXPECT_EQ(rows.front(), "s1");  // nothing more was trimmed
    EXPECT_EQ(rows.back(), "s10");
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "s10"), 1);

    EXPECT_EQ(qn_update_history_table(nullptr, 50), 1);
}

TEST_F(SystemLists, AnOverfullHistoryKeepsItsSize) {
    for (int i = 0; i < 60; ++i) {
        qn_media_record r = song(i, n16(i));
        qn_update_history_table(&r, 60);
    }
    qn_media_record fresh = song(500, u"new");
    qn_update_history_table(&fresh, 50);
    EXPECT_EQ(value("SELECT count(*) FROM HISTORY_TABLE"), 60);
    EXPECT_EQ(names("HISTORY_TABLE").front(), "s1");
}

TEST_F(SystemLists, RecentlyAddedLosesOnlyItsEarliestRow) {
    for (int i = 0; i < 512; ++i) {
        qn_media_record r = song(i, n16(i));
        qn_update_recent_table(&r, 512, i, i);
    }
    qn_media_record fresh = song(900, u"new");
    qn_update_recent_table(&fresh, 512, 0x100000007LL, 0x200000009LL);
    const std::vector<std::string> rows = names("RECENT_TABLE");
    ASSERT_EQ(rows.size(), 512u);
    EXPECT_EQ(rows.front(), "s1");
    EXPECT_EQ(value("SELECT ctime FROM RECENT_TABLE WHERE name LIKE 'new%'"), 7);
    EXPECT_EQ(value("SELECT mtime FROM RECENT_TABLE WHERE name LIKE 'new%'"), 9);
    EXPECT_EQ(qn_update_recent_table(nullptr, 512, 0, 0), 1);
}

TEST_F(SystemLists, DeleteKeys) {
    qn_media_record r = song(7, u"x");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_delete_music_db(u"history_offset", &r), 0);  // empty tables
    EXPECT_EQ(qn_delete_music_db(u"recent_offset", &r), 0);
    EXPECT_EQ(qn_delete_music_db(u"bookmark=", &r), 0);
    EXPECT_EQ(qn_delete_music_db(u"book", &r), 0);
    EXPECT_EQ(qn_delete_music_db(u"History", &r), 21);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("ret = 21"), std::string::npos) << log;
}

// A path holding '_' or '%' names its own rows only.
TEST_F(SystemLists, WildcardsInPathsAreLiteral) {
    for (const char16_t* name : {u"a_b", u"axb", u"a%b", u"aXYb"}) {
        qn_media_record r = song(1, name);
        qn_update_history_table(&r, 50);
        qn_update_recent_table(&r, 50, 1, 1);
        r.has_child_file = 0;
        qn_insert_record(11, nullptr, &r, 0);
    }
    for (const char16_t* name : {u"a_b", u"a%b"}) {
        qn_media_record r = song(1, name);
        for (const char16_t* key : {u"history", u"recent", u"collect"})
            EXPECT_EQ(qn_delete_music_db(key, &r), 0);
    }
    for (const char* table : {"HISTORY_TABLE", "RECENT_TABLE", "COLLECT_TABLE"}) {
        std::vector<std::string> rows = names(table);
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, (std::vector<std::string>{"aXYb", "axb"})) << table;
    }
}

int g_completed = 0;
int32_t complete(qn_media_record* r) {
    ++g_completed;
    copy16(r->genre, u"Completed");
    return 0;
}
std::vector<std::u16string> g_imported;
int32_t import_file(const char16_t* path, int32_t id) {
    g_imported.emplace_back(path);
    return id;
}

TEST_F(SystemLists, ListRowsIntoFavourites) {
    g_completed = 0;
    g_imported.clear();
    const qn_system_list_hooks hooks{complete, import_file};
    qn_system_list_set_hooks(&hooks);

    // A folder whose list holds 1,200 songs, two playlist files and a sub-folder.
    const std::u16string key = u"a:\\music\\big\\*";
    const int32_t n = create_list_table();
    ASSERT_GT(n, 0);
    for (int i = 0; i < 1203; ++i) {
        qn_media_record r = song(i, n16(i));
        if (i >= 1200) r.has_child_file = i == 1202 ? 3 : 4;
        qn_insert_list_table_records(n, &r);
    }
    ASSERT_EQ(qn_register_list(n, key.c_str(), 1203, 1200), 0);
    qn_media_record folder{};
    copy16(folder.path, key);
    folder.has_child_file = 3;
    folder.cue_id = -2;
    qn_add_list_to_collect(&folder);
    EXPECT_EQ(value("SELECT count(*) FROM COLLECT_TABLE"), 1200);
    EXPECT_EQ(value("SELECT count(*) FROM COLLECT_TABLE WHERE genre LIKE 'Completed%'"), 1200);
    EXPECT_EQ(g_completed, 1200);
    EXPECT_EQ(qn_get_table_id_by_path(key.c_str()), n);  // a list it had stays

    qn_media_record one = song(0, u"single");
    EXPECT_EQ(qn_add_list_to_collect(&one), 0);
    EXPECT_EQ(one.id, value("SELECT max(id) FROM COLLECT_TABLE"));
    EXPECT_EQ(qn_add_list_to_collect(&one), -1);  // already a favourite

    qn_media_record file = song(0, u"mix");
    copy16(file.path, u"a:\\mix.m3u");
    file.has_child_file = 4;
    qn_add_list_to_collect(&file);
    ASSERT_EQ(g_imported.size(), 1u);
    EXPECT_EQ(g_imported[0], u"a:\\mix.m3u");
}

}  // namespace
