// Ticks name songs in every list that ticks them: each list filled as a person fills it (songs
// played into the history, found by an update into the recently added songs, favourites added,
// removed and added again), every row's song has a key no other row of the list shares, one tap
// ticks one song, the bar counts it, and the operation takes that song alone. "Select all" takes
// the songs the list held at the press: a song that comes later is not ticked nor taken.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lists/listview/gestures.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/song_dialogs_private.h"
#include "lists/listview/song_ops.h"
#include "lists/listview/ticked_rows.h"
#include "musicdb/list_tables.h"
#include "musicdb/system_lists.h"
#include "tests/listview/row_ops_fixture.h"
#include "tests/listview/tick_rows.h"

namespace {

using key = std::pair<std::u16string, int32_t>;

// A list view as far as ticks need it (no rows on screen, no worker), its list table made as
// its loader makes it when the list is one.
struct bare_list {
    qn_listview lv{};
    bare_list(const char* name, const char16_t* key) {
        std::snprintf(lv.name, sizeof lv.name, "%s", name);
        std::u16string_view(key).copy(lv.key, 259);
        lv.multi_select = lv.multi_select_mode = 1;
        qn_media_record r{};
        const int32_t kind = qn_listview_drill_down_kind(name, key, &r);
        if (kind >= 0) {
            std::u16string_view(key).copy(r.path, 259);
            qn_insert_record(kind, nullptr, &r, 0);
        } else if (std::u16string_view(key).starts_with(u"a:\\")) {
            qn_media_record work{};
            qn_folder_list_req request{};
            request.path = lv.key;
            request.counts = &lv.folder;
            request.record = &work;
            EXPECT_EQ(qn_get_folder_list_id(&request), 0);
        }
    }
};

class TickKeys : public row_ops_test::RowOps {
protected:
    // A fresh library of n songs in place of the fixture's.
    void library_of(int32_t n) {
        ASSERT_EQ(sqlite3_exec(db(),
                               "DELETE FROM MEDIA_TABLE; DELETE FROM CTIME_TABLE; "
                               "DELETE FROM MTIME_TABLE; DELETE FROM COUNT_TABLE",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        musicdb_test::build_library(db(), n);
        ASSERT_EQ(count(u"all"), n);
    }
    // The keys of every row of a list, in list order.
    static std::vector<key> keys_of(const char16_t* list) {
        std::vector<key> out;
        for (int32_t i = 0; i < count(list); ++i) {
            const qn_media_record r = row_at(list, i);
            out.emplace_back(r.path, r.cue_id);
        }
        return out;
    }
    static std::vector<key> taken(qn_listview* lv) {
        std::vector<key> out;
        qn_ticked_rows* t = qn_listview_take_ticked(lv);
        EXPECT_NE(t, nullptr);
        if (!t) return out;
        for (const qn_ticked_song& s : t->songs) out.emplace_back(s.key.path, s.key.cue_id);
        qn_ticked_rows_free(t);
        return out;
    }
    // The history and the recently added songs as playing and a library update fill them, and
    // favourites added, one removed and added again.
    void fill_song_lists() {
        for (int32_t i : {3, 1, 4, 1, 5, 9, 2, 6}) {
            const qn_media_record song = row_at(u"all", i);
            ASSERT_EQ(qn_update_history_table(&song, 50), 0);
        }
        for (int32_t i = 0; i < 6; ++i) {
            const qn_media_record song = row_at(u"all", i);
            ASSERT_EQ(qn_update_recent_table(&song, 50, 1000 + i, 2000 + i), 0);
        }
        for (int32_t i : {0, 2, 4, 6}) {
            qn_media_record song = row_at(u"all", i);
            qn_add_list_to_collect(&song);
        }
        const qn_media_record left = row_at(u"all", 6);
        ASSERT_EQ(qn_delete_music_db(u"collect", &left), 0);
        for (int32_t i : {8, 6}) {
            qn_media_record song = row_at(u"all", i);
            qn_add_list_to_collect(&song);
        }
    }
};

TEST_F(TickKeys, OneTapTicksOneSongInEveryList) {
    musicdb_test::write_song_files(12);
    fill_song_lists();
    const struct {
        const char* name;
        const char16_t* key;
    } lists[] = {
        {"vg_listview_all", u"all"},
        {"vg_listview_collect", u"collect"},
        {"vg_listview_history", u"history"},
        {"vg_listview_recent_add", u"recent"},
        {"vg_listview_songs_of_an_album", u"album\\Album"},
        {"vg_listview_songs_of_artist_all", u"artist\\Artist"},
        {"vg_listview_songs_of_format", u"format\\flac"},
        {"vg_listview_explorer", u"a:\\music\\*"},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        bare_list list(l.name, l.key);
        qn_listview* lv = &list.lv;
        const std::vector<key> rows = keys_of(l.key);
        ASSERT_GE(rows.size(), 4u);
        EXPECT_EQ(std::set<key>(rows.begin(), rows.end()).size(), rows.size())
            << "two rows share a key";
        tick_rows::tick(lv, {1});
        EXPECT_EQ(qn_listview_ticked_count(lv), 1) << "the bar counts one";
        EXPECT_EQ(taken(lv), std::vector<key>{rows[1]});
        // A second tap on the same row unticks it; another row's tap ticks that row alone.
        tick_rows::tick(lv, {1, 3});
        EXPECT_EQ(taken(lv), std::vector<key>{rows[3]});
    }
}

// The history trims its oldest row once full, and a song played again moves to its top: every
// row keeps a key of its own, and a tick held across it names the same song.
TEST_F(TickKeys, ATickOutlivesTheHistoryMovingUnderIt) {
    library_of(60);
    for (int32_t i = 0; i < 50; ++i) {
        const qn_media_record song = row_at(u"all", i);
        ASSERT_EQ(qn_update_history_table(&song, 50), 0);
    }
    bare_list list("vg_listview_history", u"history");
    qn_listview* lv = &list.lv;
    tick_rows::tick(lv, {10});
    const key ticked = keys_of(u"history")[10];
    for (int32_t i : {50, 51, 3}) {
        const qn_media_record song = row_at(u"all", i);
        ASSERT_EQ(qn_update_history_table(&song, 50), 0);
    }
    const std::vector<key> rows = keys_of(u"history");
    EXPECT_EQ(std::set<key>(rows.begin(), rows.end()).size(), rows.size());
    EXPECT_EQ(taken(lv), std::vector<key>{ticked});
}

// A library update gives songs new ids (an id is a place in the update's walk): a tick held
// across it still names the song the person ticked, not the one that now has its id.
TEST_F(TickKeys, ATickOutlivesTheLibrarysNewIds) {
    bare_list list("vg_listview_all", u"all");
    qn_listview* lv = &list.lv;
    tick_rows::tick(lv, {3});
    const key ticked = keys_of(u"all")[3];
    ASSERT_EQ(sqlite3_exec(db(), "UPDATE MEDIA_TABLE SET id = id % 12 + 1", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    EXPECT_EQ(taken(lv), std::vector<key>{ticked});
}

// "Select all" on four favourites, then six more favourited (an addition still running): the
// bar still counts four, the new ones are drawn unticked, and the four alone are taken.
TEST_F(TickKeys, SelectAllTakesTheSongsTheListHeldAtThePress) {
    for (int32_t i = 0; i < 4; ++i) {
        qn_media_record song = row_at(u"all", i);
        qn_add_list_to_collect(&song);
    }
    bare_list list("vg_listview_collect", u"collect");
    qn_listview* lv = &list.lv;
    qn_listview_select_all(lv, 1);
    const std::vector<key> seen = keys_of(u"collect");
    EXPECT_EQ(qn_listview_ticked_count(lv), 4);
    for (int32_t i = 4; i < 10; ++i) {
        qn_media_record song = row_at(u"all", i);
        qn_add_list_to_collect(&song);
    }
    ASSERT_EQ(count(u"collect"), 10);
    EXPECT_EQ(qn_listview_ticked_count(lv), 4);
    const qn_media_record later = row_at(u"collect", 7);
    EXPECT_EQ(qn_listview_song_ticked(lv, &later), 0) << "a song that came later is unticked";
    EXPECT_EQ(taken(lv), seen);
    // Ticked by a tap, the song that came later is taken with them.
    qn_listview_toggle_tick(lv, &later);
    EXPECT_EQ(qn_listview_ticked_count(lv), 5);
    EXPECT_EQ(taken(lv).size(), 5u);
}

// One song shown on two rows (a table that let it in twice): a tick on it cannot say which row
// the person meant, so neither is taken, and the log says so.
TEST_F(TickKeys, AKeyOnTwoRowsTakesNeither) {
    for (int32_t i : {0, 1, 2}) {
        qn_media_record song = row_at(u"all", i);
        qn_add_list_to_collect(&song);
    }
    const qn_media_record twice = row_at(u"collect", 1);
    ASSERT_EQ(sqlite3_exec(db(),
                           "CREATE TEMP TABLE twice AS SELECT * FROM COLLECT_TABLE WHERE rowid = 2;"
                           "UPDATE twice SET id = id + 100;"
                           "INSERT INTO COLLECT_TABLE SELECT * FROM twice; DROP TABLE twice",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    bare_list list("vg_listview_collect", u"collect");
    qn_listview* lv = &list.lv;
    qn_listview_toggle_tick(lv, &twice);
    tick_rows::tick(lv, {0});
    ::testing::internal::CaptureStdout();
    const std::vector<key> got = taken(lv);
    const std::string log = ::testing::internal::GetCapturedStdout();
    const qn_media_record first = row_at(u"collect", 0);
    EXPECT_EQ(got, std::vector<key>{key(first.path, first.cue_id)});
    EXPECT_NE(log.find("stand on more than one row"), std::string::npos) << log;
}

// The operation's thread reads the records a stretch at a time: songs far apart, songs that
// moved since the confirm (rows above them went), and a song that left the list.
TEST_F(TickKeys, TheOperationReadsTheTickedSongsWhereverTheyStandNow) {
    library_of(700);
    bare_list list("vg_listview_all", u"all");
    qn_listview* lv = &list.lv;
    tick_rows::tick(lv, {5, 6, 300, 301, 650, 699});
    qn_ticked_rows* t = qn_listview_take_ticked(lv);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->songs.size(), 6u);
    // After the confirm another job takes rows above them, and the song at 301 itself.
    for (int32_t i : {301, 200, 100, 0}) {
        const qn_media_record gone = row_at(u"all", i);
        ASSERT_EQ(qn_music_db_remove_song(&gone, nullptr, u"all"), 0);
    }
    std::vector<key> read;
    std::vector<qn_ticked_row> stretch;
    for (qn_ticked_rows_next(t, 0, &stretch); !stretch.empty(); qn_ticked_rows_next(t, 0, &stretch))
        for (const qn_ticked_row& r : stretch) read.emplace_back(r.record.path, r.record.cue_id);
    std::vector<key> wanted;
    for (const qn_ticked_song& s : t->songs)
        if (s.position != 301) wanted.emplace_back(s.key.path, s.key.cue_id);
    EXPECT_EQ(read, wanted);
    qn_ticked_rows_free(t);
}

}  // namespace

namespace {

// A list that is no table (the recordings: its rows are the files its page holds): select all
// ticks each of its rows, and one tap one of them.
TEST_F(TickKeys, AListOfFilesTicksItsRowsByTheirPaths) {
    bare_list list("vg_listview_record_operation", u"a:\\record_operation\\*");
    qn_listview* lv = &list.lv;
    ASSERT_EQ(qn_listview_page_state_create(lv), 0);
    for (const char16_t* path : {u"a:\\record_operation\\c.wav", u"a:\\record_operation\\b.wav",
                                 u"a:\\record_operation\\a.wav"}) {
        const qn_media_record r = row_ops_test::record(path, 0);
        qn_list_append(lv->page_list, &r);
    }
    qn_listview_select_all(lv, 1);
    EXPECT_EQ(qn_listview_ticked_count(lv), 3);
    qn_listview_select_all(lv, 0);
    const qn_media_record second = row_ops_test::record(u"a:\\record_operation\\b.wav", 0);
    qn_listview_toggle_tick(lv, &second);
    EXPECT_EQ(qn_listview_ticked_count(lv), 1);
    for (int32_t i = 0; i < 3; ++i) {
        const auto* r = static_cast<const qn_media_record*>(qn_list_get(lv->page_list, i));
        EXPECT_EQ(qn_listview_song_ticked(lv, r), i == 1 ? 1 : 0) << i;
    }
    qn_listview_page_state_free(lv);
}

}  // namespace
