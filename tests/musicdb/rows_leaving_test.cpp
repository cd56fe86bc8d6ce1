// Every public removal tells the rows-leaving hooks once, with the list the rows leave (none:
// the library and every list), before its rows go (they are still there) and after; a
// removal made inside another tells nothing more, and the history's own move of a played song
// to its top tells nothing.
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "music_db_fixture.h"

using namespace musicdb_test;

namespace {

std::vector<std::string> g_told;

std::string narrow(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) out += char(*text);
    return out;
}

// What a hook heard: "<leaving|left> <path> <key or *> (<rows>)", the rows of the table the
// rows leave (the library's for every list) as they stand then.
void tell(const char* what, const qn_media_record* song, const char16_t* key) {
    const std::string list = key ? narrow(key) : std::string("*");
    const std::string table = list == "collect"   ? "COLLECT_TABLE"
                              : list == "history" ? "HISTORY_TABLE"
                                                  : "MEDIA_TABLE";
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(qn_get_music_db_connection(), ("SELECT count(*) FROM " + table).c_str(), -1,
                       &count, nullptr);
    const int rows = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
    sqlite3_finalize(count);
    g_told.push_back(std::string(what) + " " + narrow(song->path) + " " + list + " (" +
                     std::to_string(rows) + ")");
}

constexpr qn_rows_leaving_hooks kHooks = {
    [](const qn_media_record* s, const char16_t* k) { tell("leaving", s, k); },
    [](const qn_media_record* s, const char16_t* k) { tell("left", s, k); },
};

class RowsLeaving : public MusicDb {
protected:
    void SetUp() override {
        MusicDb::SetUp();
        open();
        ASSERT_NE(db(), nullptr);
        std::string sql = "BEGIN;";
        for (const char* name : {"one", "two"}) {
            const std::string path = "'a:\\music\\" + std::string(name) + ".flac'||char(0)";
            for (const char* table : {"MEDIA_TABLE", "COLLECT_TABLE", "HISTORY_TABLE"})
                sql += std::string("INSERT INTO ") + table + "(id,path,name,cue_id) VALUES(1," +
                       path + "," + path + ",-1);";
        }
        ASSERT_EQ(sqlite3_exec(db(), (sql + "COMMIT;").c_str(), nullptr, nullptr, nullptr),
                  SQLITE_OK);
        g_told.clear();
        qn_rows_leaving_set_hooks(&kHooks);
    }
    void TearDown() override {
        qn_rows_leaving_set_hooks(nullptr);
        MusicDb::TearDown();
    }
};

TEST_F(RowsLeaving, EachRemovalIsToldOnceAroundItsRows) {
    const qn_media_record one = song(1, u"one");
    const qn_media_record two = song(2, u"two");
    struct row {
        const char* what;
        std::function<void()> removal;
        std::vector<std::string> told;
    } const rows[] = {
        {"a song leaves the library and every list",
         [&] { qn_music_db_remove_song(&one, nullptr, u"all"); },
         {"leaving a:\\music\\one.flac * (2)", "left a:\\music\\one.flac * (1)"}},
        {"a favourite", [&] { qn_delete_music_db(u"collect", &two); },
         {"leaving a:\\music\\two.flac collect (1)", "left a:\\music\\two.flac collect (0)"}},
        {"a history row", [&] { qn_delete_music_db(u"history", &two); },
         {"leaving a:\\music\\two.flac history (1)", "left a:\\music\\two.flac history (0)"}},
        {"a folder of the card",
         [] { qn_music_db_remove_path(u"a:\\music\\sub\\%", nullptr, u"a:\\music\\*"); },
         {"leaving a:\\music\\sub\\ * (1)", "left a:\\music\\sub\\ * (1)"}},
        {"a played song moves to the history's top", [&] { qn_update_history_table(&two, 50); },
         {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        g_told.clear();
        r.removal();
        EXPECT_EQ(g_told, r.told);
    }
}

}  // namespace
