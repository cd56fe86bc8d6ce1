// Favourites, history and recently added on a real database: the bounded updates, the delete
// keys, paths that hold LIKE wildcards, a large folder added to the favourites, and library songs
// copied into the favourites and a playlist as the library holds them.
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "music_db_fixture.h"
#include "music_library_fixture.h"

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

// As the player completes a record from its file: its own quality class and codec kind.
int32_t complete_from_file(qn_media_record* r) {
    ++g_completed;
    copy16(r->genre, u"Completed");
    r->quality = 1;
    r->format = 14;
    return 0;
}

// A song the library holds goes into the favourites and a playlist as the library's row, by
// every road a list row takes (the row alone, or its folder): a reading of its file would class
// its quality and format by other tables. A song the library lacks is completed from its file.
TEST_F(SystemLists, LibrarySongsGoIntoListsAsTheLibraryHoldsThem) {
    const qn_system_list_hooks hooks{complete_from_file, import_file};
    qn_system_list_set_hooks(&hooks);
    // The library's rows: a plain song and a CUE track, with the scan's format facts.
    qn_media_record plain = song(1, u"Opus Song", u"Library Artist", u"Library Album");
    copy16(plain.genre, u"Folk");
    plain.format = 0x945;
    plain.sample_rate = 48000;
    plain.bit = 16;
    plain.channel = 2;
    plain.end_time = 300;
    plain.year = 2021;
    qn_media_record track = song(2, u"Live", u"Library Artist");
    track.has_child_file = 1;
    track.cue_id = 1;
    track.begin_time = 1000;
    track.end_time = 2000;
    track.format = 0x674F;
    track.sample_rate = 44100;
    write_song(db(), "MEDIA_TABLE", plain, 5, 6);
    write_song(db(), "MEDIA_TABLE", track, 5, 6);
    // The card's folder as its list shows it: names from the files, no format facts.
    const std::u16string key = u"a:\\music\\*";
    const int32_t n = create_list_table();
    ASSERT_GT(n, 0);
    qn_media_record rows[] = {song(0, u"Opus Song"), song(0, u"Live"), song(0, u"Elsewhere")};
    copy16(rows[0].name, u"opus song");
    rows[1].has_child_file = 1;
    rows[1].cue_id = 1;
    for (qn_media_record& r : rows) qn_insert_list_table_records(n, &r);
    ASSERT_EQ(qn_register_list(n, key.c_str(), 3, 3), 0);
    qn_media_record folder{};
    copy16(folder.path, key);
    folder.has_child_file = 3;
    folder.cue_id = -2;
    const std::u16string playlist = u"a:\\playlist\\Mix.m3u";
    qn_media_record made{};
    copy16(made.path, playlist);
    copy16(made.name, u"Mix");
    made.id = 1;
    ASSERT_EQ(qn_insert_record(18, nullptr, &made, 0), 0);

    auto as_listed = [](const char16_t* key, const qn_media_record& r) {
        qn_media_record found{};
        copy16(found.path, r.path);
        found.cue_id = r.cue_id;
        qn_select_record_by_path(key, &found);
        return found;
    };
    const struct {
        const char* what;
        const char16_t* target;
        const char* table;
        bool whole_folder;  // the song the library lacks goes in too
        std::function<void()> add;
    } roads[] = {
        {"each row into the favourites", u"collect", "COLLECT_TABLE", false,
         [&] {
             for (qn_media_record r : {rows[0], rows[1]}) qn_add_list_to_collect(&r);
         }},
        {"the folder into the favourites", u"collect", "COLLECT_TABLE", true,
         [&] {
             qn_media_record f = folder;
             qn_add_list_to_collect(&f);
         }},
        {"the folder into a playlist", playlist.c_str(), "m3u_1", true,
         [&] { qn_insert_into_m3u_table(&folder, playlist.c_str()); }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.what);
        sqlite3_exec(db(), (std::string("DELETE FROM ") + road.table).c_str(), nullptr, nullptr,
                     nullptr);
        road.add();
        for (const qn_media_record& r : {plain, track})
            EXPECT_EQ(song_facts(as_listed(road.target, r)), song_facts(as_listed(u"all", r)));
        if (road.whole_folder) {
            EXPECT_EQ(std::u16string(as_listed(road.target, rows[2]).genre), u"Completed");
        }
    }
}

}  // namespace
