// The lyric view and the song information page as a person sees them, from the committed
// layouts, texts, theme settings and fonts (the staged data tree): the lyric band at the first
// entry, halfway through a one-row entry (15 pixels higher), with a three-row entry, and
// "no_lrc" in English and Chinese; the song information page with its ten lines; the page's MQA
// worker (name test, no worker for a record marked MQA, closing waits for a slow test); the
// class rules of the two widget classes.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/music/lyrics.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/guiservices/gui_msg.h"
#include "quarn/guiservices/theme.h"
#include "quarn/layout/layout.h"
#include "quarn/widgets/textview.h"
#include "tests/activity/activity_fixture.h"
#include "tests/support/refimage.h"
#include "tests/support/stage.h"
#include "tests/support/wait.h"

namespace {

using namespace activity_test;

// Fixture for drawing from the staged data tree. The view and font classes are registered before
// the fonts are made. Teardown unloads the lyric and frees the fonts before it unregisters the
// classes behind them.
class LyricPages : public ActivityTest {
protected:
    void SetUp() override {
        ActivityTest::SetUp();
        ASSERT_TRUE(qn_test::stage_data(tree.path("").string()));
        ::testing::internal::CaptureStdout();
        qn_theme_config_load();
        ::testing::internal::GetCapturedStdout();
        qn_lyric_view_register();
        qn_font_log_register();
        qn_font_ft2_register();
        init_fonts();
    }
    void TearDown() override {
        qn_lrc_unload();
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
        qn_lyric_view_unregister();
        ActivityTest::TearDown();
    }
    // The GUI's fonts for the current language (font 0 measures the lyrics and draws them).
    static void init_fonts() {
        ::testing::internal::CaptureStdout();
        // Makes the fonts for the language set at the time of the call, so a test that changes the
        // language must free the fonts and come here again.
        qn_guimain_init_fonts();
        ::testing::internal::GetCapturedStdout();
    }
    // Draws the lyric view at a position in milliseconds into a private 360 by 300 picture, with
    // no scene or activity. The view is created by class name, so its class must be registered,
    // and the lyric current at the call is the one drawn.
    std::vector<uint32_t> draw_band(int32_t position) {
        std::vector<uint32_t> px(360 * 300, 0xFF15181D);
        qn_canvas canvas{};
        canvas.pixels = px.data();
        // The stride counts pixels, not bytes: row y starts at y * 360, which is also how the
        // tests index the picture.
        canvas.stride = canvas.width = 360;
        canvas.height = 300;
        qn_font* font = qn_guimain_get_font(0);
        // Font and canvas are tied both ways before drawing: the font gets the canvas to draw
        // into, the canvas the font to draw with.
        font->ops.set_canvas(font, &canvas);
        canvas.font = reinterpret_cast<qn_object*>(font);
        auto* view = static_cast<qn_view*>(qn_class_create_object(QN_CLASS_VIEW, "qn_lyric_view"));
        EXPECT_NE(view, nullptr);
        // EXPECT_NE does not stop the function, so a failed creation has to leave here, with the
        // plain background as the picture.
        if (!view) return px;
        qn_view_set_rect_xywh(view, 0, 0, 360, 300);
        qn_lyric_view_set_time(view, position);
        EXPECT_EQ(view->changed, 1);
        EXPECT_EQ(view->on_touch(nullptr, view, nullptr), 0);  // touches do nothing
        view->on_draw_rect(nullptr, view, &canvas, nullptr);
        qn_class_destroy_object(view);
        // Every alpha byte is set to 0xFF, so the comparison with a reference picture rests on
        // colour alone.
        for (uint32_t& p : px) p |= 0xFF000000u;
        return px;
    }
};

TEST_F(LyricPages, LyricBandPictures) {
    // The player's a: drive is the sys folder, two levels above the fixture's own root, so this
    // file is loaded below as a:\song.lrc.
    tree.write("../../sys/song.lrc",
               "[00:08]Before the song begins\n[00:10]One short line\n"
               "[00:12]A much longer line of lyrics that needs three rows at the normal size of "
               "the band here\n[00:15]After that\n[00:17]Another\n[00:19]And the last one\n");
    // Loading splits each entry into rows, measured with font 0, so the fonts must exist by now;
    // the row count is checked before anything is drawn.
    ASSERT_EQ(qn_lrc_load(u"a:\\song.lrc", QN_LRC_SOURCE_FILE, nullptr), 0);
    const qn_lrc_ref lyric = qn_lrc_hold();
    int32_t rows = 0;
    while (rows < QN_LRC_MAX_SEGMENTS && lyric->lines[2].length[rows] > 0) ++rows;
    // Index 2 is the long entry at 00:12. Its rows end at the first length of zero, or at
    // QN_LRC_MAX_SEGMENTS when all are used.
    EXPECT_EQ(rows, 3);

    EXPECT_TRUE(qn_test::matches_reference("lyric_first_entry", draw_band(0).data(), 360, 300, 360));
    // The entry runs from 10000 to 12000 ms, so 10001 is just inside it and 11000 is its middle.
    const std::vector<uint32_t> at = draw_band(10001), half = draw_band(11000);
    EXPECT_TRUE(qn_test::matches_reference("lyric_one_row_entry", at.data(), 360, 300, 360));
    // Halfway through a one-row entry the picture inside the band is 15 pixels higher.
    for (int32_t y = 60; y < 230; ++y) {
        // Row y of the later picture must equal row y + 15 of the earlier one, so rows 60 to 229
        // meet rows 75 to 244. The 280 pixels from column 40 leave out both side margins, at 4
        // bytes each.
        ASSERT_EQ(std::memcmp(&half[size_t(y) * 360 + 40], &at[size_t(y + 15) * 360 + 40], 280 * 4), 0)
            << "row " << y;
    }
    EXPECT_TRUE(qn_test::matches_reference("lyric_three_row_entry", draw_band(12000).data(), 360, 300, 360));

    for (const auto& [language, name] : {std::pair{2, "lyric_no_lrc_en"}, std::pair{0, "lyric_no_lrc_zh"}}) {
        tree.set_word(data_tree::SYS_DATA_WORD_LANGUAGE, language);
        // The old fonts belong to the previous language; they are freed and remade after the
        // language word is written and before the lyric is loaded and drawn.
        qn_guimain_free_fonts();
        init_fonts();
        tree.write("../../sys/empty.lrc", "");
        // An empty file still loads with 0; having no entries is what makes the view show the
        // "no_lrc" text.
        ASSERT_EQ(qn_lrc_load(u"a:\\empty.lrc", QN_LRC_SOURCE_FILE, nullptr), 0);
        EXPECT_TRUE(qn_test::matches_reference(name, draw_band(0).data(), 360, 300, 360));
    }
}

TEST_F(LyricPages, LyricViewClassRules) {
    auto* view = static_cast<qn_view*>(qn_class_create_object(QN_CLASS_VIEW, "qn_lyric_view"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(qn_lyric_view_live(), 1);
    ::testing::internal::CaptureStdout();
    // With one view alive the class refuses to go, answers -5 and prints the live count. It stays
    // registered, and the fixture's teardown removes it once the view is destroyed.
    EXPECT_EQ(qn_lyric_view_unregister(), -5);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Can't unload 1."), std::string::npos);
    qn_class_destroy_object(view);

    // The fixture does not register this class, so the test does it and must unregister it as
    // well, which succeeds after the object is gone.
    EXPECT_EQ(qn_id3msg_view_register(), 0);
    auto* id3 = static_cast<qn_view*>(qn_class_create_object(QN_CLASS_VIEW, "qn_id3msg_view"));
    ASSERT_NE(id3, nullptr);
    qn_id3msg_view_set_texts(id3, u"Title", u"Artist", u"Album");
    qn_id3msg_view_set_text4(id3, u"Genre");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_id3msg_view_unregister(), -5);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Can't unload 1."), std::string::npos);
    qn_class_destroy_object(id3);
    EXPECT_EQ(qn_id3msg_view_unregister(), 0);
}

// ---------------------------------------------------------------------------------------------

std::atomic<int32_t> g_tests{0};
// Shared between the page's worker and the test's threads, hence atomic; setting it lets
// slow_mqa_test return.
std::atomic<bool> g_release{false};

// Counts itself before it blocks, so a test can wait for g_tests to leave 0 and know that the
// worker is inside.
int32_t slow_mqa_test(const char16_t*, const char16_t*) {
    ++g_tests;
    while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return -1;
}

int32_t counting_mqa_test(const char16_t* path, const char16_t* name) {
    ++g_tests;
    return qn_is_mqa_file(path, name);
}

// Adds a GUI queue and an activity to the drawing fixture. The page's worker leaves its refresh as
// a call in that queue, and run_gui_call plays the GUI thread's part, so a test decides when the
// refresh happens.
class SongInfoPage : public LyricPages {
protected:
    void SetUp() override {
        LyricPages::SetUp();
        ASSERT_NE(qn_gui_queue_create(), nullptr);
        system.gui_queue = qn_gui_queue();
        activity = make_activity();
        g_tests = 0;
        g_release = false;
    }
    // The activity goes before the queue its pages post to, and the replaced MQA test is taken out
    // so that the next test does not inherit it.
    void TearDown() override {
        free_activity(activity);
        qn_gui_queue_destroy();
        qn_song_info_set_mqa_test(nullptr);
        LyricPages::TearDown();
    }
    // What the GUI dispatcher does with a posted call: 1 when one was run.
    int32_t run_gui_call() {
        qn_gui_msg message{};
        // A read that gets no message answers non-zero, so an empty queue gives 0. A message with
        // another code is taken off the queue and gives 0 too.
        if (qn_messager_read(qn_gui_queue(), &message, sizeof message) != 0) return 0;
        if (message.code != QN_MSG_GUI_CALL) return 0;
        // The message carries the function's address in first and its single argument in second.
        reinterpret_cast<void (*)(intptr_t)>(message.first)(message.second);
        return 1;
    }
    void wait_for_worker(qn_song_info_view_state* state) {
        qn_test::eventually([&] { return !qn_song_info_worker_running(state); },
                            qn_test::kGuard, std::chrono::milliseconds(1));
        ASSERT_EQ(qn_song_info_worker_running(state), 0);
    }
    std::u16string line(const char* name) {
        auto* tv = reinterpret_cast<qn_textview*>(
            qn_layout_find_view(activity->layout, name, QN_LAYOUT_KIND_TEXTVIEW));
        return tv && tv->text ? std::u16string(tv->text) : u"<none>";
    }
    static qn_media_record record_of(const char16_t* path) {
        // The zeroed record ends every text copied below, since the copies bring no terminator;
        // each text must be shorter than its field.
        qn_media_record r{};
        std::u16string p(path);
        std::copy(p.begin(), p.end(), r.path);
        // The name is what follows the last backslash: a:\music\x.mqa.flac gives x.mqa.flac.
        // Without a backslash, npos + 1 wraps to 0 and the whole path is the name.
        const std::u16string name = p.substr(p.rfind(u'\\') + 1);
        std::copy(name.begin(), name.end(), r.name);
        std::u16string album = u"Night Songs", genre = u"Jazz";
        std::copy(album.begin(), album.end(), r.album);
        std::copy(genre.begin(), genre.end(), r.genre);
        r.year = 2019;
        r.size = 3200000;
        r.begin_time = 1000;
        // Starting at 1000 shows that the length is end minus begin: the end alone, 3600400 ms,
        // would read 01:00:00.
        r.end_time = 1000 + 3599400;  // 59:59.4, read to the nearest second
        r.format = 0;
        r.sample_rate = 192000;
        r.bit = 24;
        r.bit_rate = 4608000;
        r.channel = 2;
        return r;
    }

    qn_activity* activity = nullptr;
};

TEST_F(SongInfoPage, ValueTexts) {
    EXPECT_EQ(qn_song_info_size_text(3200000), "3.05 MB");
    EXPECT_EQ(qn_song_info_size_text(1048576), "1.00 MB");
    // 500000 / 1048576 is 0.4768, and 476 is that in thousandths, cut; dividing by 1024 would give
    // 488.
    EXPECT_EQ(qn_song_info_size_text(500000), "476 KB");
    EXPECT_EQ(qn_song_info_size_text(0), "");
    // 3599.499 s rounds down to 3599, while 3599.999 s rounds up to 3600, where the hours field
    // appears.
    EXPECT_EQ(qn_song_info_duration_text(3599499), "59:59");
    EXPECT_EQ(qn_song_info_duration_text(3599999), "01:00:00");  // to the nearest second
    EXPECT_EQ(qn_song_info_duration_text(3600000), "01:00:00");
    EXPECT_EQ(qn_song_info_duration_text(0), "");
    EXPECT_EQ(qn_song_info_rate_text(192000), "192.0KHz");
    EXPECT_EQ(qn_song_info_rate_text(44100), "44.1KHz");
    EXPECT_EQ(qn_song_info_bits_text(1), "1 bit");
    EXPECT_EQ(qn_song_info_bits_text(24), "24 bits");
    EXPECT_EQ(qn_song_info_bits_text(0), "");
    const char* file = nullptr;
    EXPECT_EQ(qn_song_info_layout_find("orlo_song_info", &file), 0);
    EXPECT_STREQ(file, "orlo_song_info.view");
    EXPECT_EQ(qn_song_info_layout_find("other", &file), -1);
}

TEST_F(SongInfoPage, PictureAndMqaByName) {
    qn_song_info_set_mqa_test(counting_mqa_test);
    // Never opened: the name alone says MQA.
    const qn_media_record record = record_of(u"a:\\music\\x.mqa.flac");
    ::testing::internal::CaptureStdout();
    qn_song_info_view_state* state = qn_song_info_view_create(activity, "orlo_song_info", &record);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(state, nullptr);
    wait_for_worker(state);
    EXPECT_EQ(g_tests, 1);
    EXPECT_EQ(line("lv_info_tv_format"), u"Format: ");  // not refreshed before the GUI turn
    // The refresh must already be queued when the worker counts as ended, or this read would find
    // nothing.
    EXPECT_EQ(run_gui_call(), 1);
    EXPECT_EQ(line("lv_info_tv_format"), u"Format: MQA");
    EXPECT_EQ(line("lv_info_tv_size"), u"Size: 3.05 MB");
    EXPECT_EQ(line("lv_info_tv_duration"), u"Duration: 59:59");
    ::testing::internal::CaptureStdout();
    wmt_scene_render(system.scene, 1);
    ::testing::internal::GetCapturedStdout();
    const uint32_t* px = qn_window_get_front_buffer();
    std::vector<uint32_t> opaque(px, px + 360 * 480);
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    EXPECT_TRUE(qn_test::matches_reference("song_info_page", opaque.data(), 360, 480, 360));
    ::testing::internal::CaptureStdout();
    qn_activity_close_view(activity, "lv_vg_info_orlo");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(qn_activity_find_view(activity, "lv_vg_info_orlo"), nullptr);
}

TEST_F(SongInfoPage, MarkedRecordStartsNoWorkerAndClosingWaits) {
    qn_song_info_set_mqa_test(counting_mqa_test);
    qn_media_record record = record_of(u"a:\\music\\plain.flac");
    // A record already marked MQA needs no test, so the page shows the format at once without a
    // GUI turn.
    record.mqa = 1;
    record.size = 500000;
    record.end_time = record.begin_time + 3600000;
    ::testing::internal::CaptureStdout();
    qn_song_info_view_state* state = qn_song_info_view_create(activity, "orlo_song_info", &record);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(qn_song_info_worker_running(state), 0);
    EXPECT_EQ(line("lv_info_tv_format"), u"Format: MQA");
    EXPECT_EQ(line("lv_info_tv_size"), u"Size: 476 KB");
    EXPECT_EQ(line("lv_info_tv_duration"), u"Duration: 01:00:00");
    ::testing::internal::CaptureStdout();
    qn_activity_close_view(activity, "lv_vg_info_orlo");
    ::testing::internal::GetCapturedStdout();
    // Checked after the page is closed, so a worker started late would be counted as well.
    EXPECT_EQ(g_tests, 0);

    // A slow test: closing the page waits for it and no refresh is left for a page that is gone.
    qn_song_info_set_mqa_test(slow_mqa_test);
    record.mqa = 0;
    ::testing::internal::CaptureStdout();
    state = qn_song_info_view_create(activity, "orlo_song_info", &record);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(state, nullptr);
    while (g_tests == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::atomic<bool> closed{false};
    // Closing blocks this thread until the MQA test returns, so another thread has to release it.
    // If closing did not wait, closed would normally be true within the 50 ms and the check would
    // fail.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(closed.load());  // still waiting for the test
        g_release = true;
    });
    ::testing::internal::CaptureStdout();
    qn_activity_close_view(activity, "lv_vg_info_orlo");
    ::testing::internal::GetCapturedStdout();
    closed = true;
    releaser.join();
    // An empty queue shows that no call is left that would reach the closed page's state.
    EXPECT_EQ(run_gui_call(), 0);
}

}  // namespace
