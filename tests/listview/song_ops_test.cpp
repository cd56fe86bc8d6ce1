// The song operations over a list view on a small library: the selection of multi-select mode,
// what the remove confirmation shows per list and row, the radio favourites' player position,
// the loading dialog's bulk additions (rows read from the database at their positions, the
// favourites' "nothing added"), additions to a playlist that vanished, the playlist lists'
// fixed rows, and a streaming list refreshed in place after its last row went.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lists/listview/gestures.h"
#include "lists/listview/song_dialogs.h"
#include "lists/listview/song_dialogs_private.h"
#include "musicdb/list_tables.h"
#include "musicdb/music_db_read.h"
#include "quarn/guiservices/context.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/system_record.h"
#include "quarn/sysdata/sysdata.h"
#include "tests/listview/listview_fixture.h"
#include "tests/listview/tick_rows.h"

namespace {

using listview_test::ListView;

struct fakes {
    std::vector<int32_t> added_ids;  // records handed to the playlist insert
    int32_t songs = 0;               // the fake playlist's song count
    int32_t add_answer = 0;
    bool grows = true;               // an addition makes the count grow
    int32_t notified = 0;
    int32_t playlists = 0;           // rows the playlist loader appends
    int32_t songs_read = 0;          // songs the playlist's song reader puts in the page
};
fakes g;

class SongOps : public ListView {
protected:
    void SetUp() override {
        ListView::SetUp();
        sys_data_init();
        g = fakes{};
        static const qn_song_op_services s = [] {
            qn_song_op_services f{};
            f.m3u_add_song_quiet = [](qn_media_record* r, const char16_t*) -> int32_t {
                g.added_ids.push_back(r->id);
                ++g.songs;
                return 0;
            };
            f.m3u_add_song = [](qn_media_record*, const char16_t*) -> int32_t {
                if (g.add_answer == 0 && g.grows) ++g.songs;
                return g.add_answer;
            };
            f.m3u_song_count = [](const char16_t*) { return g.songs; };
            f.m3u_notify_change = [](const char16_t*, int32_t) { ++g.notified; };
            f.m3u_load_songs = [](const char16_t*, qn_list* page) -> int32_t {
                for (int32_t i = 0; i < g.songs_read; ++i) {
                    qn_media_record r{};
                    r.id = i + 1;
                    qn_list_append(page, &r);
                }
                return g.songs;
            };
            f.m3u_load_all = [](qn_list* page) -> int32_t {
                for (int32_t i = 0; i < g.playlists; ++i) {
                    qn_media_record r{};
                    std::memcpy(r.path, u"a:\\playlist\\p.m3u", 36);
                    qn_list_append(page, &r);
                }
                return 0;
            };
            return f;
        }();
        qn_song_op_set_services(&s);
        system_.context = qn_context_create();
        qn_system_set(&system_);
    }
    void TearDown() override {
        qn_system_set(nullptr);
        qn_context_free(system_.context);
        qn_song_op_set_services(nullptr);
        sys_data_deinit();
        ListView::TearDown();
    }
    // Only the songs at these positions ticked, in a list of `count` rows.
    void select(std::initializer_list<int32_t> rows, int32_t count) {
        lv_->row_total = count;
        qn_listview_select_all_quiet(lv_.get(), 0);
        tick_rows::tick(lv_.get(), rows);
    }
    int32_t selected() { return qn_listview_ticked_count(lv_.get()); }
    qn_system system_{};
};

TEST_F(SongOps, SelectAllTwiceSelectsEveryRowThenNoneAndLeavingClearsEveryFlag) {
    library(6);
    select({}, 6);
    EXPECT_EQ(qn_listview_has_selection(lv_.get()), 0);
    qn_listview_select_all(lv_.get(), 1);
    EXPECT_EQ(selected(), 6);
    EXPECT_EQ(qn_listview_has_selection(lv_.get()), 1);
    qn_listview_select_all(lv_.get(), 0);
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(qn_listview_has_selection(nullptr), 0);

    select({1, 4}, 6);
    lv_->multi_select_mode = 1;
    qn_context_set(QN_CONTEXT_MULTI_SELECT, static_cast<void*>(lv_.get()));
    qn_listview_leave_multi_select(lv_.get(), nullptr);
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(lv_->multi_select_mode, 0);
    void* multi = lv_.get();
    qn_context_get(QN_CONTEXT_MULTI_SELECT, &multi);
    EXPECT_EQ(multi, nullptr);
}

TEST_F(SongOps, TheConfirmationShowsWhatTheListAndRowAllow) {
    struct row {
        const char* what;
        const char* list;
        const char16_t* key;
        int32_t has_child_file, cue_id;
        qn_remove_confirm_plan want;
    };
    const row rows[] = {
        {"a song of all songs keeps the box", "vg_listview_all", u"all", 0, -1, {}},
        {"a folder always deletes", "vg_listview_explorer##3", u"a:\\Music\\*", 3, -2, {.delete_file = 1}},
        {"the explorer starts with the box ticked", "vg_listview_explorer##3", u"a:\\Music\\*",
         0, -1, {.delete_file = 1, .box_checked = 1}},
        {"a CUE track in the favourites: list only", "vg_listview_collect", u"collect", 0, 2,
         {.hide_warning = 1, .hide_box = 1, .show_db_sure = 1}},
        {"a CUE track in all songs: list only", "vg_listview_all", u"all", 1, 0,
         {.hide_warning = 1, .hide_box = 1, .show_db_sure = 1}},
        {"a playlist's song asks its own question, its file kept unless ticked",
         "vg_listview_m3ulist", u"a:\\playlist\\p.m3u", 0, -1,
         {.hide_warning = 1, .show_db_sure = 1, .sure_file = "m3u.ini",
          .sure_key = "msg_remove_ask"}},
        {"a playlist itself deletes no song's file: no box", "vg_listview_m3u", u"m3u", 4, -1,
         {.hide_warning = 1, .hide_box = 1, .show_db_sure = 1, .sure_file = "listview_menu.ini",
          .sure_key = "rm_list", .sure_question = 1}},
        {"a radio favourite", "vg_listview_radio_item##2", u"list_radio_collect", 0, -1,
         {.hide_warning = 1, .hide_box = 1, .show_sure = 1, .sure_file = "radio.ini", .sure_key = "rm_broadcast",
          .sure_question = 1}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        qn_media_record rec{};
        rec.has_child_file = r.has_child_file;
        rec.cue_id = r.cue_id;
        const qn_remove_confirm_plan p = qn_remove_confirm_plan_for(r.list, r.key, &rec);
        EXPECT_EQ(p.delete_file, r.want.delete_file);
        EXPECT_EQ(p.box_checked, r.want.box_checked);
        EXPECT_EQ(p.hide_warning, r.want.hide_warning);
        EXPECT_EQ(p.hide_box, r.want.hide_box);
        EXPECT_EQ(p.show_sure, r.want.show_sure);
        EXPECT_EQ(p.show_db_sure, r.want.show_db_sure);
        EXPECT_STREQ(p.sure_key ? p.sure_key : "", r.want.sure_key ? r.want.sure_key : "");
        EXPECT_EQ(p.sure_question, r.want.sure_question);
    }
}

TEST_F(SongOps, RemovingARadioFavouriteCorrectsThePlayersPosition) {
    struct row {
        int32_t index, count, removed;
        int32_t answer, want_index, want_count;
    } rows[] = {
        {3, 5, 1, 1, 2, 4},  // before the current one: one up
        {3, 5, 4, 1, 3, 4},  // after it: unchanged
        {3, 5, 3, 1, 3, 4},  // the current one within the list stays
        {6, 5, 6, 1, 4, 4},  // the current one beyond the end comes back to the last
        {0, 0, 0, 0, 0, 0},  // nothing playing: nothing to correct
    };
    for (const row& r : rows) {
        int32_t index = r.index, count = r.count;
        EXPECT_EQ(qn_radio_position_after_removal(&index, &count, r.removed), r.answer);
        EXPECT_EQ(index, r.want_index);
        EXPECT_EQ(count, r.want_count);
    }
}

TEST_F(SongOps, BulkAdditionsReadTheSelectedRowsFromTheDatabaseAtTheirPositions) {
    library(8);
    musicdb_test::write_song_files(8);
    select({2, 3}, 8);
    // The shown page is not what the addition reads: it may be rebuilt meanwhile.
    qn_list_clear(lv_->page_list);
    qn_ticked_rows* ticked = qn_listview_take_ticked(lv_.get());
    qn_song_op_job* job = nullptr;
    ASSERT_EQ(qn_song_op_job_new(&job, QN_SONG_OP_PLAYLIST, u"a:\\playlist\\p.m3u"), 0);
    int32_t frames = 0;
    EXPECT_EQ(qn_song_op_add_selected(
                  ticked, job, [](void* n) { ++*static_cast<int32_t*>(n); }, &frames),
              0);
    EXPECT_EQ(g.added_ids, (std::vector<int32_t>{id_at(2), id_at(3)}));
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(g.notified, 1);
    qn_song_op_job_free(job);
    qn_ticked_rows_free(ticked);
    EXPECT_EQ(qn_song_op_add_selected(nullptr, nullptr, nullptr, nullptr), -1);
}

// A selection of a list longer than 512 rows: select all reaches every row, and the additions
// take every selected song, to the favourites as to a playlist.
TEST_F(SongOps, BulkAdditionsTakeEverySelectedRowOfALongList) {
    library(600);
    musicdb_test::write_song_files(600);
    lv_->row_total = 600;
    qn_listview_select_all(lv_.get(), 1);
    qn_ticked_rows* ticked = qn_listview_take_ticked(lv_.get());
    qn_song_op_job* job = nullptr;
    ASSERT_EQ(qn_song_op_job_new(&job, QN_SONG_OP_COLLECT, nullptr), 0);
    EXPECT_EQ(qn_song_op_add_selected(ticked, job, nullptr, nullptr), 0);
    EXPECT_EQ(qn_get_table_record_count(u"collect"), 600);
    qn_song_op_job_free(job);
    ASSERT_EQ(qn_song_op_job_new(&job, QN_SONG_OP_PLAYLIST, u"a:\\playlist\\p.m3u"), 0);
    EXPECT_EQ(qn_song_op_add_selected(ticked, job, nullptr, nullptr), 0);
    EXPECT_EQ(g.added_ids.size(), 600u);
    EXPECT_EQ(g.added_ids.back(), id_at(599));
    qn_song_op_job_free(job);
    qn_ticked_rows_free(ticked);
}

// A playlist longer than the first page of songs read for it lists every song: the rest come
// page by page from the list's worker.
TEST_F(SongOps, APlaylistsSongsListShowsEverySong) {
    struct row {
        const char* what;
        int32_t songs, read, want_rows, want_page;
    } const rows[] = {
        {"a short playlist", 12, 12, 12, 12},
        {"longer than the page read", 600, 512, 600, 512},
        {"empty", 0, 0, 0, 0},
    };
    std::u16string_view(u"a:\\playlist\\p.m3u").copy(lv_->key, 259);
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        g.songs = r.songs;
        g.songs_read = r.read;
        int32_t total = -1;
        EXPECT_EQ(qn_m3ulist_songs_load(lv_->touch, &lv_->page_list, 16, &total), r.songs);
        EXPECT_EQ(total, r.want_rows);
        EXPECT_EQ(lv_->touch->row_count, r.want_rows);
        EXPECT_EQ(lv_->touch->page_size, r.want_page);
        EXPECT_EQ(lv_->touch->block_size, r.want_page);
        EXPECT_EQ(qn_list_get_count(lv_->page_list), r.read);
    }
}

TEST_F(SongOps, AddingOnlySongsAlreadyInTheFavouritesAddsNothing) {
    library(6);
    musicdb_test::write_song_files(6);
    select({0, 5}, 6);
    qn_ticked_rows* ticked = qn_listview_take_ticked(lv_.get());
    qn_song_op_job* job = nullptr;
    ASSERT_EQ(qn_song_op_job_new(&job, QN_SONG_OP_COLLECT, nullptr), 0);
    const int32_t before = qn_get_table_record_count(u"collect");
    EXPECT_EQ(qn_song_op_add_selected(ticked, job, nullptr, nullptr), 0);
    EXPECT_EQ(qn_get_table_record_count(u"collect"), before + 2);
    EXPECT_EQ(qn_song_op_add_selected(ticked, job, nullptr, nullptr), -1);
    EXPECT_EQ(qn_get_table_record_count(u"collect"), before + 2);
    qn_song_op_job_free(job);
    qn_ticked_rows_free(ticked);
}

TEST_F(SongOps, AnAdditionToAPlaylistThatVanishedFails) {
    struct row {
        const char* what;
        int32_t answer;
        bool grows;
        int32_t want;
    } rows[] = {
        {"added", 0, true, 0},
        {"already there", -1, false, -1},
        {"failed", 2, false, 2},
        {"the playlist is gone: nothing went in", 0, false, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        g.add_answer = r.answer;
        g.grows = r.grows;
        qn_media_record song{};
        std::memcpy(song.path, u"a:\\x.flac", 20);
        EXPECT_EQ(qn_m3u_add_checked(&song, u"a:\\playlist\\p.m3u"), r.want);
    }
    EXPECT_EQ(qn_m3u_add_checked(nullptr, u"a:\\playlist\\p.m3u"), 2);
}

TEST_F(SongOps, ThePlaylistListsStartWithTheirFixedRows) {
    g.playlists = 2;
    struct row {
        int32_t language, fixed;
    } rows[] = {{0, 3}, {2, 4}};
    for (const row& r : rows) {
        sys_data_set(SYS_DATA_LANGUAGE, r.language);
        EXPECT_EQ(qn_m3u_page_fixed_rows(), r.fixed);
        int32_t total = 0;
        EXPECT_EQ(qn_m3u_page_load(lv_->touch, &lv_->page_list, 16, &total), r.fixed + 2);
        EXPECT_EQ(lv_->touch->row_count, r.fixed + 2);
        EXPECT_EQ(lv_->touch->fixed_height, 1);
    }
    int32_t total = 0;
    EXPECT_EQ(qn_add_m3u_load(lv_->touch, &lv_->page_list, 16, &total), 4);
    auto* create = static_cast<qn_media_record*>(qn_list_get(lv_->page_list, 0));
    auto* collect = static_cast<qn_media_record*>(qn_list_get(lv_->page_list, 1));
    EXPECT_EQ(std::u16string(create->path), u"orlo_create");
    EXPECT_EQ(std::u16string(collect->path), u"orlo_collect");
    EXPECT_EQ(qn_playlist_row_count_text(create), u"");
    g.songs = 12;
    auto* playlist = static_cast<qn_media_record*>(qn_list_get(lv_->page_list, 2));
    EXPECT_EQ(qn_playlist_row_count_text(playlist).substr(0, 2), u"12");
    EXPECT_EQ(qn_add_m3u_load(nullptr, &lv_->page_list, 16, &total), -1);
}

// A streaming list shown at its end loses its last row: it is refreshed in place (the streaming
// branch), its page read again from within its new end rather than from past it, where it would
// hold nothing and the list be taken for empty and destroyed.
TEST_F(SongOps, AStreamingListThatLostItsLastRowStaysWithItsRows) {
    open();
    constexpr int32_t kPage = 8;
    const char16_t* key = u"tidal_collect_tracks";
    const int32_t n = create_list_table();
    ASSERT_GE(n, 0);
    ASSERT_EQ(qn_register_list(n, key, kPage + 1, kPage + 1, 0, 0), 0);
    for (int32_t i = 0; i < kPage + 1; ++i) {
        qn_media_record r{};
        r.id = i + 1;
        r.cue_id = -1;
        const std::u16string path = u"tidal_track_" + std::u16string(1, char16_t(u'a' + i));
        path.copy(r.path, 259);
        path.copy(r.name, 259);
        ASSERT_EQ(qn_insert_list_table_records(n, &r), 0);
    }
    copy_key(lv_->key, key);
    qn_touch_listview* t = lv_->touch;
    t->row_count = kPage + 1;
    t->page_size = t->block_size = kPage;
    t->page_start = kPage;
    qn_select_music_db(lv_->page_list, kPage, kPage, QN_SELECT_APPEND, key);
    ASSERT_EQ(qn_list_get_count(lv_->page_list), 1);
    const qn_media_record last = *static_cast<qn_media_record*>(qn_list_get(lv_->page_list, 0));
    qn_listview* raw = lv_.get();
    EXPECT_EQ(qn_listview_delete_item(raw, &last, 0), 1);
    qn_listview* still = nullptr;
    qn_activity_find_listview(listview_test::fake_activity(), "vg_listview_all", &still);
    if (still != raw) {
        (void)lv_.release();  // destroyed with the list: the fixture keeps a blank one
        lv_ = std::make_unique<qn_listview>();
        FAIL() << "the list was taken for empty and destroyed";
    }
    EXPECT_EQ(qn_get_table_record_count(key), kPage);
    EXPECT_EQ(t->row_count, kPage);
    EXPECT_LT(t->page_start, kPage);
    EXPECT_EQ(qn_list_get_count(lv_->page_list), kPage);
    EXPECT_EQ(qn_listview_is_empty(raw), 0);
}

}  // namespace
