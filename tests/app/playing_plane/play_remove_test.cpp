// The remove dialog over the playing song: the library song with the box unticked and ticked,
// a file that cannot be deleted, a favourite, a folder list, a playlist entry, a Tidal playlist
// that cannot be fetched and the answer "no"; what stays in the library and on the card, the
// keys the link is given, the player's reload, the list reloaded or "rm_fail"; the loading
// dialog gone before the job ends; and Back, which answers the question alone.
#include "app/keys/keys.h"
#include "app/music/playlists.h"
#include "quarn/input/input.h"
#include "musicdb/system_lists.h"
#include "lists/listthread/listthread.h"
#include "lists/listview/listview.h"
#include "tests/app/playing_plane/play_fixture.h"

namespace {

using namespace play_test;
using keys = std::vector<std::string>;

class PlayRemove : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        // The list on screen under the now-playing screen.
        ::testing::internal::CaptureStdout();
        list = qn_listview_create(activity, "vg_listview_all", u"all");
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(list, nullptr);
        // Its rows are in once its worker has marked it ready (until then they show spinners).
        ASSERT_TRUE(qn_test::eventually([&] { return qn_list_is_ready(list->root) != 0; }));
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        for (const char* n : {"rm_fail", "loading", "play_remove"}) qn_touch_dialog_remove(n);
        ::testing::internal::GetCapturedStdout();
        PlayTest::TearDown();
    }
    void touch(const char* name, const char* kind) {
        qn_view* v = find(name, kind);
        ASSERT_NE(v, nullptr) << name;
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        v->on_touch(nullptr, v, &e);
    }
    // Opens the dialog, ticks the box when asked, answers; runs until the dialog's close
    // callback has run. Answers the log of it all.
    std::string remove(bool tick, const char* answer = "play_remove_tv_yes") {
        list->row_total = -1;  // a reload sets it again
        ::testing::internal::CaptureStdout();
        qn_touch_dialog* d = qn_play_remove_dialog_show(nullptr, activity);
        EXPECT_NE(d, nullptr);
        if (tick) touch("play_remove_iv_select", QN_LAYOUT_KIND_IMAGEVIEW);
        touch(answer, QN_LAYOUT_KIND_TEXTVIEW);
        EXPECT_TRUE(eventually([&] { return d->finished.load() != 0; }));
        for (int i = 0; i < 8; ++i) qn_touch_dialog_reap();
        return ::testing::internal::GetCapturedStdout();
    }
    static int32_t library_count() { return qn_get_table_record_count(u"all"); }
    bool reloaded() const { return list->row_total >= 0; }

    qn_listview* list = nullptr;
};

// Unticked and ticked, each on a fresh player: the reload of one removal must not meet the next.
class LibrarySong : public PlayRemove, public ::testing::WithParamInterface<bool> {};

TEST_P(LibrarySong, LeavesTheLibraryAndTheFileStaysUnlessTicked) {
    const bool tick = GetParam();
    const qn_media_record r = song(0);
    write_file(r);
    play(u"all", r, 0, true);
    queued(0);
    const std::string log = remove(tick);
    EXPECT_EQ(library_count(), kSongs - 1);
    EXPECT_EQ(std::filesystem::exists(file_of(r)), !tick);
    EXPECT_EQ(link_keys(log), (keys{"1#1@[01]", "2#0@[06]"}));
    EXPECT_NE(log.find("qn_music_player_post 8"), std::string::npos) << "the player reloads";
    // The player hears of the row from the database and finds its place on its own thread.
    EXPECT_TRUE(eventually([&] { return queued(QN_MSG_SONG_COUNT); }))
        << "the player heard of the removed row";
    EXPECT_TRUE(reloaded());
    EXPECT_EQ(dialog("rm_fail"), nullptr);
    if (tick) {
        EXPECT_LT(log.find("remove song ret=0"), log.find("reset_data")) << "the file first";
    }
}
INSTANTIATE_TEST_SUITE_P(Box, LibrarySong, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Ticked" : "Unticked"; });

// Back over the question declines it as its "no" does; now playing stays, and only the next
// Back leaves it for the lists.
TEST_F(PlayRemove, BackAnswersTheQuestionAloneAndNowPlayingStays) {
    static int32_t leaves = 0;
    leaves = 0;
    qn_playing_plane_set_leave([](qn_activity*, int32_t) { ++leaves; });
    const qn_media_record r = song(0);
    write_file(r);
    play(u"all", r, 0, true);
    // Now playing in its place, as the slide to it leaves it.
    qn_playing_plane_note_x(static_cast<qn_playing_plane*>(plane), 0);
    qn_view* root = find("vg_playing_plane_orlo");
    ASSERT_TRUE(root && root->on_key);
    const qn_key_event back{0, QN_MSG_KEY_UP, QN_KEY_BACK};
    // As the GUI message handler does: the screens' own key handlers first, then the Back road.
    auto press_back = [&] {
        ::testing::internal::CaptureStdout();
        if (root->on_key(root, &back) == 0) qn_back_key(activity);
        ::testing::internal::GetCapturedStdout();
    };

    ::testing::internal::CaptureStdout();
    qn_touch_dialog* d = qn_play_remove_dialog_show(nullptr, activity);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(d, nullptr);
    press_back();
    EXPECT_EQ(leaves, 0) << "now playing was left";
    ASSERT_TRUE(eventually([&] { return d->finished.load() != 0; })) << "the question stayed";
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 8; ++i) qn_touch_dialog_reap();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(dialog("play_remove"), nullptr);
    EXPECT_EQ(library_count(), kSongs) << "the song was removed";
    EXPECT_TRUE(std::filesystem::exists(file_of(r)));

    press_back();
    EXPECT_EQ(leaves, 1) << "with nothing over it, Back leaves now playing";
    qn_playing_plane_set_leave(nullptr);
}

TEST_F(PlayRemove, AFileThatCannotBeDeletedKeepsItsRowAndShowsRmFail) {
    const qn_media_record r = song(1);
    // A folder in the file's place, with something in it: the removal fails.
    std::filesystem::create_directories(file_of(r) / "inside");
    play(u"all", r, 1, true);
    queued(0);
    const std::string log = remove(true);
    EXPECT_EQ(library_count(), kSongs);
    EXPECT_TRUE(link_keys(log).empty());
    EXPECT_FALSE(queued(QN_MSG_SONG_COUNT)) << "the player's list is untouched";
    int32_t ms = 0;
    EXPECT_NE(dialog("rm_fail", &ms), nullptr);
    EXPECT_EQ(ms, 2000);
    EXPECT_FALSE(reloaded());
}

TEST_F(PlayRemove, EntriesOfOtherListsGoFromThoseListsOnly) {
    qn_media_record r = song(2);
    write_file(r);
    ASSERT_EQ(qn_insert_record(11, nullptr, &r, 0), 0);  // a favourite
    const std::u16string road = std::u16string(QN_M3ULIST_PREFIX) + u"Road.m3u";
    ::testing::internal::CaptureStdout();
    qn_m3ulist_create(QN_M3ULIST_PREFIX, u"Road");
    qn_m3ulist_add_song(&r, road.c_str());
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(qn_m3ulist_get_song_count(road.c_str()), 1);

    play(u"collect", r, 0);
    EXPECT_EQ(link_keys(remove(false)), (keys{"1#1@[08]"}));
    EXPECT_EQ(qn_check_data_is_in_table("collect", &r), 0);
    EXPECT_EQ(library_count(), kSongs);

    play(road.c_str(), r, 0);
    EXPECT_EQ(link_keys(remove(false)), (keys{"2#1@[02]Road"}));
    EXPECT_EQ(qn_m3ulist_get_song_count(road.c_str()), 0);
    EXPECT_EQ(library_count(), kSongs);
    EXPECT_TRUE(std::filesystem::exists(file_of(r)));
    EXPECT_TRUE(reloaded());
}

TEST_F(PlayRemove, AFolderListAlwaysDeletesTheFile) {
    const qn_media_record r = song(3);
    write_file(r);
    play(u"a:\\music\\*", r, 3);
    qn_touch_dialog* d = qn_play_remove_dialog_show(nullptr, activity);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(find("play_remove_iv_select", QN_LAYOUT_KIND_IMAGEVIEW)->hidden) << "no box";
    close("play_remove");
    const std::string log = remove(false);
    EXPECT_FALSE(std::filesystem::exists(file_of(r)));
    EXPECT_EQ(library_count(), kSongs - 1);
    EXPECT_EQ(link_keys(log), (keys{"1#1@[01]", "2#0@[06]"}));
}

TEST_F(PlayRemove, ATidalPlaylistThatCannotBeFetchedStillReloadsTheList) {
    qn_media_record r = song(4);
    r.id = 77;
    play(u"tidal_collect_playlist_tracks##0f0e", r, 0);
    const std::string log = remove(false);
    EXPECT_NE(log.find("tidal_get_playlist_by_uuid failed"), std::string::npos) << log;
    EXPECT_TRUE(reloaded());
    EXPECT_EQ(dialog("rm_fail"), nullptr);
}

TEST_F(PlayRemove, NoClosesWithoutTouchingAnything) {
    const qn_media_record r = song(0);
    write_file(r);
    play(u"all", r, 0);
    const std::string log = remove(true, "play_remove_tv_no");
    EXPECT_EQ(library_count(), kSongs);
    EXPECT_TRUE(std::filesystem::exists(file_of(r)));
    EXPECT_TRUE(link_keys(log).empty());
    EXPECT_FALSE(reloaded());
    EXPECT_EQ(dialog("rm_fail"), nullptr);
    EXPECT_EQ(dialog("loading"), nullptr);
}

// The loading dialog goes (its screen closed under it) while the removal's thread is still at
// work: that thread, ending later, touches no freed dialog, and the removal ends as ever, the
// remove dialog closing itself. The job's first step reads the player's state under the
// player's lock: held here, that lock keeps the job from its work until the dialog has gone,
// however fast the job's thread would otherwise run.
TEST_F(PlayRemove, TheLoadingDialogGoneFirstIsNotTouchedByTheJob) {
    const qn_media_record r = song(0);
    write_file(r);
    play(u"all", r, 0, true);
    queued(0);
    list->row_total = -1;
    ::testing::internal::CaptureStdout();
    qn_touch_dialog* d = qn_play_remove_dialog_show(nullptr, activity);
    ASSERT_NE(d, nullptr);
    int32_t gone = -1;
    {
        std::lock_guard<std::mutex> job_held(*qn_music_player_get_instance()->lock);
        touch("play_remove_tv_yes", QN_LAYOUT_KIND_TEXTVIEW);
        gone = qn_touch_dialog_remove("loading");
    }
    EXPECT_TRUE(eventually([&] { return d->finished.load() != 0; }));
    for (int i = 0; i < 8; ++i) qn_touch_dialog_reap();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(gone, 0) << "no loading dialog of its own";
    EXPECT_NE(log.find("removed, result 0"), std::string::npos);
    EXPECT_EQ(library_count(), kSongs - 1);
    EXPECT_TRUE(reloaded());
}

TEST_F(PlayRemove, TheLibrarySongsDialogAsTheUserSeesIt) {
    play(u"all", song(0), 0);
    show_backdrop();
    ::testing::internal::CaptureStdout();
    ASSERT_NE(qn_play_remove_dialog_show(nullptr, activity), nullptr);
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(find("play_remove_iv_select", QN_LAYOUT_KIND_IMAGEVIEW)->hidden);
    EXPECT_TRUE(find("play_remove_tv_sure", QN_LAYOUT_KIND_TEXTVIEW)->hidden);
    EXPECT_TRUE(screen_matches("play_remove"));
    close("play_remove");
    qn_guimain_free_fonts();
}

}  // namespace
