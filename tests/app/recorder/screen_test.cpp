// The recorder screen on the null host with the host recorder writing real files, paced by the
// bench's fake clock: a recording is counted, committed under its time stamp or its given name,
// read back with libsndfile, survives the screen's closing, and the card's absence is told (a card
// taken out too, whose folder still answers); a recording's row menu over the list, gone with
// the recorder.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "app/music/music.h"
#include "app/recorder/recorder.h"
#include "quarn/device/device.h"
#include "quarn/fs/fs.h"
#include "lists/listview/row_menu.h"
#include "lists/listview/rows.h"
#include "lists/listview/title_bar.h"
#include "tests/app/book/book_fixture.h"

namespace {

using namespace book_test;
namespace fs = std::filesystem;

// The engine's length of a file, as libsndfile reads it (the bench loads no engine).
int32_t sndfile_ms(const char16_t* path) {
    char narrow[600] = "", host[1024] = "";
    qn_utf16_to_utf8(path, narrow, sizeof narrow);
    if (qf_map_host_path(host, narrow, sizeof host) != 0) return -1;
    SF_INFO info{};
    SNDFILE* f = sf_open(host, SFM_READ, &info);
    if (!f) return -1;
    sf_close(f);
    return int32_t(info.frames * 1000 / info.samplerate);
}

class RecorderScreen : public BookBench {
protected:
    void SetUp() override {
        BookBench::SetUp();
        system.current_activity = a;
        qn_record_services s{};
        s.duration_ms = sndfile_ms;
        qn_record_set_services(&s);
        fs::create_directories(folder());
    }
    void TearDown() override {
        close_recorder();
        qn_record_set_services(nullptr);
        system.current_activity = nullptr;
        BookBench::TearDown();
    }

    fs::path folder() { return tree.path("sys/record_operation"); }
    std::string config() {
        std::ifstream in(tree.path("res/MIREL/record_sys.txt"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    qn_record_instance* open() {
        ::testing::internal::CaptureStdout();
        qn_record_instance* r = qn_record_create(a, "orlo_record");
        ::testing::internal::GetCapturedStdout();
        wait_list();
        return r;
    }
    void close_recorder() {
        ::testing::internal::CaptureStdout();
        if (qn_activity_find_view(a, "vg_record_orlo")) qn_activity_close_view(a, "vg_record_orlo");
        ::testing::internal::GetCapturedStdout();
    }
    void wait_list() {
        if (qn_listview* lv = list("vg_listview_record_operation")) {
            EXPECT_TRUE(wait_for([&] { return qn_list_is_ready(lv->root) == 1; }));
        }
    }
    // Records `seconds` on the fake clock, the display following one second per tick.
    void record(qn_record_instance* r, int32_t seconds) {
        qn_record_button_click(r);
        ASSERT_EQ(r->state, 1);
        dev().tick += uint32_t(seconds) * 1000;
        ASSERT_TRUE(
            wait_for([&] { return std::atomic_ref<int32_t>(r->recorded).load() == seconds; }));
        for (int32_t i = 0; i < seconds + 2; ++i) qn_record_tick(r);
    }
    void stop_and_finish(qn_record_instance* r) {
        qn_record_button_click(r);
        ::testing::internal::CaptureStdout();
        qn_record_finish(r);
        ::testing::internal::GetCapturedStdout();
        wait_list();
    }
    std::u16string row_name(int32_t row) {
        qn_media_record rec{};
        qn_listview* lv = list("vg_listview_record_operation");
        if (!lv || qn_listview_row_record(lv, row, &rec) != 0) return u"";
        return rec.name;
    }
    // A recording in the folder, its length from a fake engine: the list shows it.
    void put_recording(const char* name) {
        qn_record_services s{};
        s.duration_ms = [](const char16_t*) { return 61000; };
        qn_record_set_services(&s);
        std::ofstream(folder() / name) << "sound";
    }
    std::string shown(const char* view) {
        auto* tv = reinterpret_cast<qn_textview*>(
            qn_layout_find_view(a->layout, view, QN_LAYOUT_KIND_TEXTVIEW));
        return tv && tv->get_text ? narrow(tv->get_text(tv)) : "";
    }
};

TEST_F(RecorderScreen, ARecordingIsCountedCommittedAndListedOnTop) {
    qn_record_instance* r = open();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(config().size(), 260u);
    EXPECT_EQ(config().substr(0, 10), "1 1 1 0 0 ");
    EXPECT_TRUE(shot("recorder_idle"));
    record(r, 3);
    EXPECT_EQ(r->elapsed, 3);
    EXPECT_EQ(shown("record_tv_duration"), "00:00:03");
    EXPECT_EQ(config()[8], '1') << "the in-progress flag is on while recording";
    stop_and_finish(r);
    EXPECT_EQ(shown("record_tv_duration"), "00:00:00");
    EXPECT_EQ(config()[8], '0');

    // The one recording, named by its time stamp, is on top in its display form.
    std::string file;
    for (const auto& e : fs::directory_iterator(folder())) file = e.path().filename().string();
    ASSERT_EQ(file.size(), std::string("2026-12-15_02-00-00.mp3").size()) << file;
    std::u16string display = row_name(0);
    ASSERT_EQ(display.size(), 19u);
    EXPECT_EQ(display[10], u' ');
    EXPECT_EQ(display[13], u':');
    SF_INFO info{};
    SNDFILE* f = sf_open((folder() / file).c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_MPEG);
    EXPECT_EQ(info.samplerate, 16000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_NEAR(double(info.frames), 48000.0, 2304.0);
    sf_close(f);
}

TEST_F(RecorderScreen, AChosenRateShowsAtOnceAndIsWrittenWhenTheSettingsListCloses) {
    qn_record_instance* r = open();
    ASSERT_NE(r, nullptr);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(qn_record_set_listview_create(a, u"record_set"), 0);
    ::testing::internal::GetCapturedStdout();
    r->settings_row = 1;
    r->rate = 2;  // what choosing "48KHz" stores
    EXPECT_EQ(config()[2], '1') << "nothing written before the list closes";
    ::testing::internal::CaptureStdout();
    qn_listview_destroy(list("vg_listview_record_set"));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(config().substr(0, 4), "1 2 ");
    // While recording, the settings list does not open.
    record(r, 1);
    EXPECT_EQ(qn_record_set_listview_create(a, u"record_set"), -1);
    EXPECT_EQ(qn_activity_find_view(a, "vg_listview_record_set"), nullptr);
}

// The choices list is titled by the setting it chooses, while the recorder's page is open.
TEST_F(RecorderScreen, TheChoicesListIsTitledByItsSetting) {
    qn_record_instance* r = open();
    ASSERT_NE(r, nullptr);
    auto title = [&] {
        qn_listview* lv = list("vg_listview_record_params");
        wmt_view* bar = lv ? qn_sub_back_get_view(lv->sub_back) : nullptr;
        const std::string suffix = bar && bar->name ? std::string(bar->name).substr(16) : "";
        return bar ? shown(("sub_back_tv_title" + suffix).c_str()) : "(no title bar)";
    };
    const struct {
        int32_t setting;
        const char* title;
    } rows[] = {{0, "Format"}, {1, "Sample rate"}, {2, "Channels"}, {3, "Sample format"}};
    for (const auto& row : rows) {
        r->settings_row = row.setting;
        ::testing::internal::CaptureStdout();
        ASSERT_EQ(qn_record_params_listview_create(a, u"record_params"), 0);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(title(), row.title) << row.setting;
        if (row.setting == 1) {
            EXPECT_TRUE(shot("recorder_choices_rate"));
        }
    }
}

TEST_F(RecorderScreen, ANameGivenWhileRecordingNamesThatFile) {
    qn_record_instance* r = open();
    ASSERT_NE(r, nullptr);
    r->format = 2;
    record(r, 1);
    qn_record_set_new_name(r->view, u"my take");
    stop_and_finish(r);
    EXPECT_TRUE(fs::exists(folder() / "my-take.flac"));
    EXPECT_EQ(row_name(0), u"my-take");
    EXPECT_EQ(r->named, 0) << "the next recording is named by the time again";
}

TEST_F(RecorderScreen, ClosingWhileRecordingLeavesACommittedFile) {
    qn_record_instance* r = open();
    ASSERT_NE(r, nullptr);
    r->format = 0;
    record(r, 2);
    close_recorder();
    EXPECT_EQ(qn_activity_find_view(a, "vg_record_orlo"), nullptr);
    EXPECT_FALSE(fs::exists(folder() / "record_temp_file.wav"));
    int32_t wavs = 0;
    for (const auto& e : fs::directory_iterator(folder())) wavs += e.path().extension() == ".wav";
    EXPECT_EQ(wavs, 1);
    EXPECT_EQ(config()[8], '0');
}

TEST_F(RecorderScreen, WithoutACardTheButtonRefusesAndTheListSaysSo) {
    // The card taken out while its folder still answers, then the card's folder gone.
    for (const bool taken_out : {true, false}) {
        SCOPED_TRACE(taken_out ? "taken out" : "no folder");
        struct card_back {
            ~card_back() { system_if_set_storage_present("sdcard0", 1); }
        } put_back;
        if (taken_out) {
            put_recording("take.mp3");
            system_if_set_storage_present("sdcard0", 0);
        } else {
            fs::remove_all(tree.path("sys"));
        }
        qn_record_instance* r = open();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->storage, 0);
        EXPECT_EQ(row_name(0), u"") << "a recording of the card is listed";
        const char* file = nullptr;
        const char* key = nullptr;
        ASSERT_EQ(qn_listview_empty_text_key(list("vg_listview_record_operation"), &file, &key), 1);
        EXPECT_STREQ(key, "no_tf");
        ::testing::internal::CaptureStdout();
        qn_record_button_click(r);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(r->state, 0);
        EXPECT_NE(qn_activity_find_view(a, "vg_dialog_please_insert_tf"), nullptr);
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_remove("please_insert_tf");
        ::testing::internal::GetCapturedStdout();
        close_recorder();
    }
}

// A tap on a recording's menu zone: its row menu lies over the recordings (above the recorder
// screen they lie on), and closing the recorder takes it along, leaving nothing over the screen
// under it.
TEST_F(RecorderScreen, ARecordingsRowMenuShowsOverItsListAndGoesWithTheRecorder) {
    put_recording("take.mp3");
    ASSERT_NE(open(), nullptr);
    qn_listview* recordings = list("vg_listview_record_operation");
    ASSERT_NE(recordings, nullptr);
    ASSERT_EQ(row_name(0), u"take");
    qn_media_record row{};
    ASSERT_EQ(qn_listview_row_record(recordings, 0, &row), 0);
    ::testing::internal::CaptureStdout();
    qn_listview_row_menu_tap(recordings, &row, 0);
    ::testing::internal::GetCapturedStdout();
    qn_listview* menu = list("vg_listview_menu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->view && recordings->view);
    EXPECT_GT(menu->view->z, recordings->view->z) << "the menu lies under the recordings";
    if (wmt_view* bar = qn_sub_back_get_view(recordings->sub_back)) {
        EXPECT_GT(menu->view->z, bar->z) << "Back would close the recorder first";
    }
    close_recorder();
    EXPECT_EQ(list("vg_listview_record_operation"), nullptr);
    EXPECT_EQ(list("vg_listview_menu"), nullptr) << "the menu stayed without its recorder";
    EXPECT_EQ(qn_activity_find_view(a, "vg_listview_menu"), nullptr);
}

}  // namespace
