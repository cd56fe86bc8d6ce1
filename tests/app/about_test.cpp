// The device information screens over the staged theme: the about page's texts with the build
// time pinned, the capacity redrawn when it moves, the hidden taps (credits after ten on the
// icon, the test mode after ten on the title), the QR dialog read back by zbarimg, a code that
// does not fit, the copy of the music database, and one frame of the credits with a fixed seed.
#include "app/about/about.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "musicdb/music_db.h"
#include "quarn/device/device.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/layout/layout.h"
#include "quarn/system/timer.h"
#include "quarn/system/utf.h"
#include "quarn/widgets/textview.h"
#include "tests/app/topbar_fixture.h"

namespace {

using namespace topbar_test;

float g_free = 12.5f;
float g_total = 29.7f;
const qn_about_sources kFakes = {
    .capacity_free = [] { return g_free; },
    .capacity_total = [] { return g_total; },
    .build_date = "Oct 28 2019",
    .build_time = "15:58:28",
};

std::string narrow(const char16_t* text) {
    char out[520] = "";
    if (text) qn_utf16_to_utf8(text, out, sizeof out);
    return out;
}

// Runs a program without a shell and answers what it printed (empty when it failed).
std::string run(const std::vector<std::string>& argv) {
    int out[2];
    if (pipe(out) != 0) return "";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(out[0]);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "";
}

class AboutTest : public TopbarTest {
protected:
    void SetUp() override {
        qn_font_log_register();
        qn_font_ft2_register();
        TopbarTest::SetUp();
        ::testing::internal::CaptureStdout();
        qn_guimain_init_fonts();
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(qn_touch_dialog_list_create(), 0);
        qn_dialog_fill_hooks(&hooks);
        qn_activity_set_hooks(&hooks);
        g_free = 12.5f;
        qn_about_set_sources(&kFakes);
        system_if_set_adb(0);
        open_page();
    }
    void TearDown() override {
        close_all();
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_list_destroy();
        ::testing::internal::GetCapturedStdout();
        qn_timer_clear();
        qn_about_set_sources(nullptr);
        TopbarTest::TearDown();
        qn_guimain_free_fonts();
        qn_font_log_unregister();
        qn_font_ft2_unregister();
    }
    qn_about_dev* open() {
        ::testing::internal::CaptureStdout();
        qn_about_dev* d = qn_about_dev_create(a, "orlo_about_dev");
        log = ::testing::internal::GetCapturedStdout();
        return d;
    }
    std::string text(const char* name) {
        auto* tv = reinterpret_cast<qn_textview*>(
            qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_TEXTVIEW));
        EXPECT_NE(tv, nullptr) << name;
        return tv ? narrow(tv->get_text(tv)) : "";
    }
    void click(const char* name, const char* kind, int times = 1) {
        qn_view* v = qn_layout_find_view(a->layout, name, kind);
        ASSERT_NE(v, nullptr) << name;
        ASSERT_NE(v->gestures.click, nullptr) << name;
        wmt_view* layer = qn_activity_find_view(a, "vg_about_dev_orlo");
        ::testing::internal::CaptureStdout();
        for (int i = 0; i < times; ++i) {
            wmt_event e{};
            e.type = WMT_EV_GESTURE_CLICK;
            v->gestures.click(v, layer, &e);
        }
        log = ::testing::internal::GetCapturedStdout();
    }
    std::vector<uint32_t> frame() {
        const wmt_rect all = {0, 0, 360, 480};
        ::testing::internal::CaptureStdout();
        for (const char* n :
             {"vg_about_dev_orlo", "vg_staff_orlo", "vg_dialog_qrcode", "vg_topbar"})
            if (wmt_view* v = qn_activity_find_view(a, n)) qn_view_invalidate_rect(v, &all, 0);
        qn_view_invalidate_rect(page, &all, 0);
        ::testing::internal::GetCapturedStdout();
        render();
        const uint32_t* px = qn_window_get_front_buffer();
        std::vector<uint32_t> opaque(px, px + 360 * 480);
        for (uint32_t& p : opaque) p |= 0xFF000000u;
        return opaque;
    }
    qn_activity_hooks hooks{};
    std::string log;
};

TEST_F(AboutTest, ThePageShowsTheDeviceAndFollowsTheCapacity) {
    qn_about_dev* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(text("about_dev_tv_model"), "Orlo MIREL  1.0");
    EXPECT_EQ(text("about_dev_tv_serial_number_attr"), "Serial number  MIREL202F70754");
    EXPECT_EQ(text("about_dev_tv_capacity_val"), "Capacity  12.5 GB | 29.7 GB");
    EXPECT_EQ(text("about_dev_tv_wifi_mac_val"), "Wi-Fi MAC  94:A1:A2:8A:C5:E0");
    EXPECT_EQ(text("about_dev_tv_buildtime"), "BuildTime: Oct 28 2019 15:58:28");
    EXPECT_TRUE(qn_test::matches_reference("about_page", frame().data(), 360, 480, 360));

    // The capacity is read again every second.
    EXPECT_EQ(qn_timer_exists(reinterpret_cast<intptr_t>(d)), 1);
    const struct {
        float figure;
        const char* shown;
    } kFigures[] = {{3.25f, "Capacity  3.2 GB | 29.7 GB"},
                    {0.0f, "Capacity  0.0 GB | 29.7 GB"},
                    {-1.0f, "Capacity   | 29.7 GB"}};
    for (const auto& f : kFigures) {
        g_free = f.figure;
        ::testing::internal::CaptureStdout();
        qn_about_dev_check_capacity(d);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(text("about_dev_tv_capacity_val"), f.shown);
    }
    ::testing::internal::CaptureStdout();
    qn_activity_close_view(a, "vg_about_dev_orlo");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(qn_timer_exists(reinterpret_cast<intptr_t>(d)), 0);
}

TEST_F(AboutTest, TenTapsOnTheIconOpenTheCredits) {
    ASSERT_NE(open(), nullptr);
    click("about_dev_iv_icon", QN_LAYOUT_KIND_IMAGEVIEW, 9);
    EXPECT_EQ(qn_activity_find_view(a, "vg_staff_orlo"), nullptr);
    EXPECT_EQ(qn_about_icon_taps(), 9);
    click("about_dev_iv_icon", QN_LAYOUT_KIND_IMAGEVIEW);
    EXPECT_NE(qn_activity_find_view(a, "vg_staff_orlo"), nullptr);
    EXPECT_EQ(qn_about_icon_taps(), 0) << "the count starts again";
    EXPECT_EQ(qn_timer_exists(15), 1);

    // A long press closes the credits and stops their timer.
    qn_view* staff = qn_layout_find_view(a->layout, "vg_staff_orlo", QN_LAYOUT_KIND_VIEWGROUP);
    wmt_event e{};
    staff->gestures.long_press(staff, qn_activity_find_view(a, "vg_staff_orlo"), &e);
    ::testing::internal::CaptureStdout();
    qn_activity_run_scheduled_close(a);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(qn_activity_find_view(a, "vg_staff_orlo"), nullptr);
    EXPECT_EQ(qn_timer_exists(15), 0);
}

TEST_F(AboutTest, OneFrameOfTheCreditsWithAFixedSeed) {
    ::testing::internal::CaptureStdout();
    qn_staff* s = qn_staff_create(a, "orlo_staff", 20191028);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(s, nullptr);
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 120; ++i) qn_staff_frame(s);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(qn_test::matches_reference("about_credits_frame", frame().data(), 360, 480, 360));
}

TEST_F(AboutTest, TenTapsOnTheTitleSwitchTheTestMode) {
    const struct {
        int32_t adb_before;
        const char* shown;
        int32_t adb_after;
    } kModes[] = {{1, "Test mode turn off", 0}, {0, "Test mode turn on", 1}};
    for (const auto& m : kModes) {
        SCOPED_TRACE(m.shown);
        system_if_set_adb(m.adb_before);
        ASSERT_NE(open(), nullptr);
        click("about_dev_tv_title", QN_LAYOUT_KIND_TEXTVIEW, 9);
        EXPECT_EQ(system_if_get_adb(), m.adb_before);
        click("about_dev_tv_title", QN_LAYOUT_KIND_TEXTVIEW);
        EXPECT_EQ(system_if_get_adb(), m.adb_after);
        EXPECT_EQ(text("tv_adb"), m.shown);
        qn_touch_dialog* adb = nullptr;
        ASSERT_EQ(qn_touch_dialog_find("adb", &adb), 1);
        EXPECT_EQ(adb->keep_open, 1) << "a tap outside does not close it";
        EXPECT_EQ(adb->timeout, 1000);
        ::testing::internal::CaptureStdout();
        qn_touch_dialog_remove("adb");
        qn_activity_close_view(a, "vg_about_dev_orlo");
        ::testing::internal::GetCapturedStdout();
    }
}

TEST_F(AboutTest, TheMusicDatabaseIsCopiedWhileOpen) {
    ::testing::internal::CaptureStdout();
    qn_music_db_init("MEMORY", 1024, "a:\\library.db");
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(qn_get_music_db_connection(), nullptr);
    ASSERT_EQ(sqlite3_exec(qn_get_music_db_connection(),
                           "CREATE TABLE probe(x); INSERT INTO probe VALUES (42);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(qn_about_copy_music_db(u"a:\\usrlocal_media.db"), 0);
    qn_music_db_close();
    sqlite3* copy = nullptr;
    ASSERT_EQ(sqlite3_open(tree.path("sys/usrlocal_media.db").c_str(), &copy), SQLITE_OK);
    int32_t value = 0;
    sqlite3_exec(
        copy, "SELECT x FROM probe",
        [](void* v, int, char** cols, char**) {
            *static_cast<int32_t*>(v) = std::atoi(cols[0]);
            return 0;
        },
        &value, nullptr);
    sqlite3_close(copy);
    EXPECT_EQ(value, 42);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_about_copy_music_db(u"a:\\again.db"), -1) << "no database open";
    EXPECT_EQ(qn_about_copy_music_db(u"a:\\..\\..\\x.db"), -1) << "off the drive";
    ::testing::internal::GetCapturedStdout();
}

TEST_F(AboutTest, TheQrDialogDecodesToTheMachineNumber) {
    ASSERT_NE(open(), nullptr);
    click("about_dev_tv_serial_number_attr", QN_LAYOUT_KIND_TEXTVIEW);
    qn_touch_dialog* qr = nullptr;
    ASSERT_EQ(qn_touch_dialog_find("qrcode", &qr), 1);
    EXPECT_EQ(qr->timeout, 0);
    const std::vector<uint32_t> picture = frame();
    EXPECT_TRUE(qn_test::matches_reference("about_qrcode_dialog", picture.data(), 360, 480, 360));
    qn_test::image img;
    img.width = 360;
    img.height = 480;
    img.pixels = picture;
    const std::string png = tree.path("qr.png").string();
    ASSERT_TRUE(qn_test::write_png(png, img));
    EXPECT_EQ(run({"zbarimg", "--quiet", "--raw", png}), "MIREL202F70754\n");
}

TEST_F(AboutTest, ACodeThatDoesNotFitLeavesTheViewEmpty) {
    // A version-2 code with its border needs (25 + 6) x 4 = 124 pixels.
    const struct {
        int32_t side, module, result;
    } kViews[] = {{123, 4, -1}, {124, 4, 0}, {154, 5, -1}, {155, 5, 0}};
    for (const auto& v : kViews) {
        SCOPED_TRACE(std::to_string(v.side) + " px, module " + std::to_string(v.module));
        std::vector<uint32_t> pixels(size_t(v.side) * v.side, 0x12345678u);
        qn_canvas canvas{};
        canvas.pixels = pixels.data();
        canvas.width = canvas.height = canvas.stride = v.side;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(qn_qrcode_draw(&canvas, 0, 0, v.side, v.side, "MIREL202F70754", v.module, 1),
                  v.result);
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (v.result < 0) {
            EXPECT_NE(out.find("the view size to min."), std::string::npos);
            EXPECT_EQ(pixels[0], 0x12345678u) << "nothing drawn";
        } else {
            EXPECT_EQ(pixels[0], 0xFFFFFFFFu) << "the white border";
        }
    }
}

}  // namespace
