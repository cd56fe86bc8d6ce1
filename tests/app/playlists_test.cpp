// The playlist save and load jobs and their dialogs on a test activity with the real dialogs, a
// real music database and real songs: saving without a memory card, saving as playlist files
// and loading them back, the name-conflict question with its apply-to-all box, and the screen
// going dark while the question is open. Reference pictures of both playlist dialogs.
#include "app/music/playlists.h"

#include <atomic>
#include <filesystem>

#include "app/music/music.h"
#include "musicdb/musicdb.h"
#include "quarn/device/device_private.h"
#include "quarn/widgets/imageview.h"
#include "tests/app/message_fixture.h"
#include "tests/app/music/library_db.h"
#include "tests/support/media_fixtures.h"

namespace {

using namespace message_test;

// The hook installed in SetUp captures nothing, so its count lives in this global; SetUp sets it
// back to zero, as the value would otherwise carry over from the test before.
std::atomic<int32_t> g_asked{0};

// Runs the jobs against live dialogs and lets the test play the GUI loop: after a job starts,
// job_ends or question must pump the message queue, or nothing would dispatch what the job posts.
// Tests that need songs call open_library first.
class Playlists : public MessageTest {
protected:
    void SetUp() override {
        MessageTest::SetUp();
        // Counts the call and forwards it to the real dialog, so a test can answer the question
        // and still prove how often it was asked.
        services.repeat_name_op_dialog_show = [](void* unused, qn_activity* a) -> void* {
            ++g_asked;
            return qn_repeat_name_op_dialog_show(unused, a);
        };
        // With the system's own status function behind this service, a test darkens the screen by
        // writing backlight_on in the host state.
        services.backlight_status = system_if_backlight_status;
        qn_gui_message_set_services(&services);
        g_asked = 0;
        qn_device_host_state().backlight_on = 1;
    }
    void TearDown() override {
        // Jobs use the activity and the database, so they are stopped before either is taken down.
        qn_loading_jobs_stop();
        // The dark-screen test leaves this at 0, and the host state outlives the fixture.
        qn_device_host_state().backlight_on = 1;
        // The card test never opens the library, so there is nothing to close for it. Otherwise
        // the hooks are cleared before the database closes, and the library is unloaded last.
        if (db_open) {
            qn_list_table_set_hooks(nullptr);
            qn_system_list_set_hooks(nullptr);
            qn_music_db_close();
            sa_library_unload();
        }
        MessageTest::TearDown();
    }

    // The database with two playlists of real songs.
    void open_library() {
        // Set before the library loads, so the setting is already in the environment when its code
        // first runs.
        setenv("QN_AUDIO_SINK", "silent", 1);
        ASSERT_EQ(sa_library_load("./OrloMusicD.dll"), 0);
        music_test::open_library_db();
        // Reached only if the load succeeded: a failed ASSERT returns from this helper early and
        // TearDown then skips the closing steps.
        db_open = true;
        qn_test::tone_spec tone;
        tone.seconds = 0.2;
        std::filesystem::create_directories(tree.path("sys/music"));
        for (const char* name : {"one.wav", "two.wav", "three.wav"})
            ASSERT_TRUE(qn_test::write_tone(tree.path(std::string("sys/music/") + name).string(),
                                            "wav", tone));
        // These a: paths name the files just written under sys/music of the test tree. One list
        // has two songs and the other one, so a mix-up of the two shows.
        add(u"Road", {u"a:\\music\\one.wav", u"a:\\music\\two.wav"});
        add(u"Mix", {u"a:\\music\\three.wav"});
    }
    void add(const std::u16string& name, std::vector<std::u16string> songs) {
        ::testing::internal::CaptureStdout();
        qn_m3ulist_create(QN_M3ULIST_PREFIX, name.c_str());
        // Creating takes the prefix and the name apart, while adding a song takes the whole path,
        // here the prefix followed by Road.m3u or Mix.m3u.
        const std::u16string path = QN_M3ULIST_PREFIX + name + u".m3u";
        for (const auto& s : songs) {
            // The copy below brings no terminator; the zeroed record supplies it, provided the
            // path is shorter than the array.
            qn_media_record r{};
            std::copy(s.begin(), s.end(), r.path);
            r.cue_id = -1;
            qn_m3ulist_add_song_quiet(&r, path.c_str());
        }
        ::testing::internal::GetCapturedStdout();
    }
    std::vector<std::u16string> songs_of(const std::u16string& name) {
        std::vector<std::u16string> out;
        qn_list* list = qn_list_create_default(8, int32_t(sizeof(qn_media_record)));
        qn_select_music_db(list, 0, 8, 0, (QN_M3ULIST_PREFIX + name + u".m3u").c_str());
        // Each path is copied into a string of its own before the list that holds the records is
        // destroyed.
        for (int32_t i = 0; i < qn_list_get_count(list); ++i)
            out.emplace_back(static_cast<qn_media_record*>(qn_list_get(list, i))->path);
        qn_list_destroy(list);
        return out;
    }
    // Waits for the job's dialog to end and lets the loop free it (its close runs).
    ::testing::AssertionResult job_ends() {
        // Each round dispatches what the job has posted so far, then looks whether its dialog is
        // gone or marked finished.
        if (!eventually([] {
                drain_quiet();
                qn_touch_dialog* d = dialog("loading");
                return d == nullptr || d->finished.load() != 0;
            }))
            return ::testing::AssertionFailure() << "the loading dialog stays";
        ::testing::internal::CaptureStdout();
        // The wait may stop on the finished flag with the dialog still present, so it is reaped
        // here before the caller looks for result dialogs or starts another job.
        for (int i = 0; i < 20; ++i) qn_touch_dialog_reap();
        ::testing::internal::GetCapturedStdout();
        return ::testing::AssertionSuccess();
    }
    static void drain_quiet() {
        qn_gui_msg m{};
        qn_system* s = qn_system_get();
        while (s && qn_messager_read(s->gui_queue, &m, sizeof m) == 0) {
            // The read serves as the test for an empty queue but also removes the message, so it
            // is written back for the dispatch call, which gets only the activity and fetches the
            // message itself.
            qn_messager_write(s->gui_queue, &m, sizeof m);
            qn_gui_message_dispatch(the_world().activity);
        }
    }
    // Runs the GUI messages until the conflict question shows.
    qn_touch_dialog* question() {
        qn_touch_dialog* d = nullptr;
        // The predicate stores its latest lookup in d, so a wait that runs out returns null and
        // the caller must check.
        eventually([&] {
            ::testing::internal::CaptureStdout();
            drain_quiet();
            ::testing::internal::GetCapturedStdout();
            return (d = dialog("repeat_name_op")) != nullptr;
        });
        return d;
    }
    void click(const char* name, const char* kind) {
        qn_view* v = qn_layout_find_view(activity->layout, name, kind);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_NE(v, nullptr) << name;
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        ::testing::internal::CaptureStdout();
        v->on_touch(nullptr, v, &e);
        ::testing::internal::GetCapturedStdout();
    }

    bool db_open = false;
};

TEST_F(Playlists, SavingWithoutACardKeepsTheDialogAndSaysSo) {
    show_backdrop();
    std::filesystem::remove_all(tree.path("sys"));  // no memory card
    ::testing::internal::CaptureStdout();
    qn_touch_dialog* d = qn_m3u_save_type_dialog_show(nullptr, activity, u"");
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(screen_matches("m3u_save_type"));
    click("m3u_save_type_vg_public", QN_LAYOUT_KIND_VIEWGROUP);
    int32_t ms = 0;
    // Without a card the choice starts no job: a two-second notice appears, and the save dialog
    // stays up with its quit flag clear, ready for another choice.
    EXPECT_NE(dialog("no_tf", &ms), nullptr);
    EXPECT_EQ(ms, 2000);
    EXPECT_EQ(dialog("m3u_save_type"), d);
    EXPECT_FALSE(d->thread.quit.load());
    EXPECT_EQ(dialog("loading"), nullptr);
    click("m3u_save_type_vg_back", QN_LAYOUT_KIND_VIEWGROUP);
    EXPECT_TRUE(d->thread.quit.load());
    close("m3u_save_type");  // its close frees the path copy
    qn_guimain_free_fonts();
}

TEST_F(Playlists, SavedFilesLoadBackAndConflictsAreAskedOnce) {
    open_library();
    // A fatal failure inside open_library ends only that helper, so the test has to stop itself.
    if (HasFatalFailure()) return;
    show_backdrop();

    // Save as playlist files from the save-type dialog.
    ::testing::internal::CaptureStdout();
    qn_m3u_save_type_dialog_show(nullptr, activity, u"");
    ::testing::internal::GetCapturedStdout();
    click("m3u_save_type_vg_public", QN_LAYOUT_KIND_VIEWGROUP);
    ASSERT_NE(dialog("loading"), nullptr);
    ASSERT_TRUE(job_ends());
    EXPECT_NE(dialog("savelist_success"), nullptr);
    for (const auto& [name, want] : {std::pair<std::u16string, std::vector<std::u16string>>{
                                         u"Road", {u"a:\\music\\one.wav", u"a:\\music\\two.wav"}},
                                     {u"Mix", {u"a:\\music\\three.wav"}}}) {
        // The files are read with the playlist parser instead of the database, which checks what
        // was written to disk, song order included.
        qn_m3u_playlist* p = qn_m3u_open((u"a:\\playlist_data\\" + name + u".m3u").c_str());
        ASSERT_NE(p, nullptr);
        std::vector<std::u16string> got;
        for (const qn_m3u_entry* e : p->entries) got.push_back(e->url);
        EXPECT_EQ(got, want);
        qn_m3u_free(p);
    }

    // Into an empty playlist table: the same playlists come back.
    ::testing::internal::CaptureStdout();
    // This empties the database's playlists only. The files under a:\playlist_data stay, and the
    // load below reads them.
    qn_m3ulist_remove(u"a:\\playlist\\Road.m3u");
    qn_m3ulist_remove(u"a:\\playlist\\Mix.m3u");
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(qn_m3ulist_get_count(), 0);
    // Kind 2 is the load job, as the loadlist_success dialog below confirms.
    ASSERT_NE(qn_loading_dialog_show(nullptr, activity, 2, u""), nullptr);
    ASSERT_TRUE(job_ends());
    EXPECT_NE(dialog("loadlist_success"), nullptr);
    EXPECT_EQ(g_asked.load(), 0);
    EXPECT_EQ(songs_of(u"Road"),
              (std::vector<std::u16string>{u"a:\\music\\one.wav", u"a:\\music\\two.wav"}));
    EXPECT_EQ(songs_of(u"Mix"), std::vector<std::u16string>{u"a:\\music\\three.wav"});

    // Loading again: both names exist. Asked once, with the name in the title; the box ticked
    // answers the second conflict too.
    close("loadlist_success");
    // With both result dialogs gone, the loadlist_success found at the end must come from the
    // second load.
    close("savelist_success");
    ASSERT_NE(qn_loading_dialog_show(nullptr, activity, 2, u""), nullptr);
    qn_touch_dialog* q = question();
    ASSERT_NE(q, nullptr);
    const std::string title = text("repeat_name_op_tv_title");
    EXPECT_TRUE(title == "Playlist \"Mix\" exists" || title == "Playlist \"Road\" exists") << title;
    // The picture is taken with one name so the reference does not depend on the listing order.
    auto* tv = reinterpret_cast<qn_textview*>(
        qn_layout_find_view(activity->layout, "repeat_name_op_tv_title", QN_LAYOUT_KIND_TEXTVIEW));
    tv->set_text(tv, u"Playlist \"Road\" exists");
    EXPECT_TRUE(screen_matches("repeat_name_op"));
    // The box is ticked before the answer is given, because the answer closes the question.
    click("repeat_name_op_iv_select", QN_LAYOUT_KIND_IMAGEVIEW);
    auto* box = reinterpret_cast<qn_imageview*>(qn_layout_find_view(
        activity->layout, "repeat_name_op_iv_select", QN_LAYOUT_KIND_IMAGEVIEW));
    EXPECT_EQ(box->focus, 1);
    click("repeat_name_op_tv_ignore", QN_LAYOUT_KIND_TEXTVIEW);
    EXPECT_TRUE(q->thread.quit.load());
    ASSERT_TRUE(job_ends());
    // Two names clash but the count is one, so the second was settled by the ticked box.
    EXPECT_EQ(g_asked.load(), 1);
    EXPECT_NE(dialog("loadlist_success"), nullptr);
    // Ignoring keeps the existing lists as they are: still two playlists, and Road still has 2
    // songs where appending would have made 4.
    EXPECT_EQ(qn_m3ulist_get_count(), 2);
    EXPECT_EQ(songs_of(u"Road").size(), 2u);
    qn_guimain_free_fonts();
}

TEST_F(Playlists, TheScreenGoingDarkStopsTheLoadAndClosesTheQuestion) {
    open_library();
    if (HasFatalFailure()) return;
    ::testing::internal::CaptureStdout();
    // Writes the files directly, with no dialog, so the load below meets two names that already
    // exist.
    qn_backup_playlists(0, u"");  // the exchange folder holds both playlists
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(qn_loading_dialog_show(nullptr, activity, 2, u""), nullptr);
    qn_touch_dialog* q = question();
    ASSERT_NE(q, nullptr);
    qn_device_host_state().backlight_on = 0;
    // Nobody answers the question here, so its quit flag can only be raised by the load noticing
    // the dark screen.
    ASSERT_TRUE(eventually([q] { return q->thread.quit.load() != 0; }));
    ASSERT_TRUE(job_ends());
    // The second clash is never asked about, since the load stops at the first.
    EXPECT_EQ(g_asked.load(), 1);
    EXPECT_EQ(dialog("loadlist_success"), nullptr) << "a stopped load reports nothing";
    // The stored name is cleared on this path too, so no stale conflict is left behind.
    EXPECT_TRUE(qn_m3ulist_conflict_name().empty());
}

}  // namespace
