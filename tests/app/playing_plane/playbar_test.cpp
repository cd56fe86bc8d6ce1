// The mini play bar, made by the test as no screen makes one: a tap outside its keys slides the
// now-playing screen in, its play key writes one log record and leaves the player alone, and
// an update shows a record's title and artist.
#include "quarn/layout/layout_records.h"
#include "tests/app/playing_plane/play_fixture.h"

namespace {

using namespace play_test;

class Playbar : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        ::testing::internal::CaptureStdout();
        bar = qn_playbar_create(activity, "orlo_playbar");
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(bar, nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(qn_playbar_destroy(bar), 0);
        EXPECT_EQ(qn_activity_find_view(activity, "vg_playbar_orlo"), nullptr);
        PlayTest::TearDown();
    }
    std::string click(const char* name, const char* kind) {
        qn_view* v = find(name, kind);
        EXPECT_NE(v, nullptr) << name;
        wmt_event e{};
        e.type = WMT_EV_GESTURE_CLICK;
        e.time = qn_get_tick_count();
        ::testing::internal::CaptureStdout();
        if (v && v->gestures.click) v->gestures.click(v, qn_activity_find_view(activity, "vg_playbar_orlo"), &e);
        return ::testing::internal::GetCapturedStdout();
    }
    qn_playbar* bar = nullptr;
};

TEST_F(Playbar, ATapOutsideTheKeysSlidesTheNowPlayingScreenIn) {
    // The screen waits below, its layout allowing it to travel up.
    auto* node = static_cast<qn_layout_viewgroup_node*>(
        qn_layout_find_node(activity->layout, "vg_playing_plane_orlo", QN_LAYOUT_KIND_VIEWGROUP));
    ASSERT_NE(node, nullptr);
    node->scroll_min_y = 0;
    node->scroll_max_y = 480;
    wmt_view* screen = qn_playing_plane_get_view(plane);
    click("vg_playbar_orlo", QN_LAYOUT_KIND_VIEWGROUP);
    EXPECT_EQ(wmt_scene_scroll_finished(system.scene), 0);
    EXPECT_EQ(wmt_scene_scroll_target(system.scene), screen);
    EXPECT_EQ(static_cast<qn_playing_plane*>(plane)->hide, 1) << "its handle may take it down again";
    wmt_scene_scroll_abort(system.scene);
}

TEST_F(Playbar, ThePlayKeyOnlyLogs) {
    play(u"all", song(0), 0);
    const int32_t state = qn_music_player_get_state();
    const std::string log = click("iv_playbar_play", QN_LAYOUT_KIND_IMAGEVIEW);
    // The now-playing screen's thread, started with the fixture, may announce itself meanwhile.
    size_t records = 0;
    for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1)
        if (log.compare(at, end - at, "(GUI:D)win32: qn_playing_plane_create") != 0) ++records;
    EXPECT_EQ(records, 1u) << log;
    EXPECT_NE(log.find("qn_playbar_instance"), std::string::npos) << log;
    EXPECT_NE(log.find(" : qn_orlo_playbar_iv_play_tap : enter"), std::string::npos) << log;
    EXPECT_EQ(qn_music_player_get_state(), state);
    EXPECT_EQ(qn_music_player_is_busy(), 0);
}

TEST_F(Playbar, AnUpdateShowsTheRecord) {
    qn_media_record r = song(1);
    EXPECT_EQ(qn_playbar_update(bar, nullptr), -1);
    EXPECT_EQ(qn_playbar_update(nullptr, &r), -1);
    EXPECT_NE(text("tv_playbar_title"), narrow(r.name)) << "refused updates change nothing";
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_playbar_update(bar, &r), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(text("tv_playbar_title"), narrow(r.name));
    EXPECT_EQ(text("tv_playbar_artist"), "Artist");
}

}  // namespace
