// The boot and shutdown animation on the null host: which folder the language picks, the frames
// the display shows (captured at every present) and the failures that show nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quarn/bootanim/bootanim.h"
#include "quarn/host/host.h"
#include "tests/guiservices/data_root.h"
#include "tests/support/refimage.h"

namespace {

// Held by capture for each append. The tests read g_frames without it, and do so after a wait or
// stop has returned.
std::mutex g_frames_lock;
std::vector<std::vector<uint32_t>> g_frames;

// Present hook: copies the whole front buffer, rows packed with no gap, so a later present cannot
// change a stored frame. One entry is added per present, so the size of g_frames is the number of
// frames shown. The cast to size_t comes before the multiplication, so the product is not computed
// in 32 bits.
void capture(const uint32_t* front, int32_t width, int32_t height) {
    std::lock_guard<std::mutex> lock(g_frames_lock);
    g_frames.emplace_back(front, front + size_t(width) * height);
}

// Opaque and all different, so one pixel is enough to tell which picture is on the screen. Red and
// blue stay distinct even with their channels swapped: 0xE03030 would become 0x3030E0, not
// 0x3050E0.
constexpr uint32_t kRed = 0xFFE03030, kGreen = 0xFF30C040, kBlue = 0xFF3050E0;
constexpr uint32_t kGrey = 0xFF808080, kWhite = 0xFFF0F0F0;

class BootAnimation : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests index pixels as row * 360 + column, so the last one is 360 * 480 - 1. A change
        // of window size must be carried into those sums and into the picture sizes.
        ASSERT_EQ(qn_window_init(360, 480), 0);
        g_frames.clear();
        qn_null_host_set_present_hook(capture);
    }
    void TearDown() override {
        // Unhooked before the window goes, so nothing presented while it closes is added to the
        // frames.
        qn_null_host_set_present_hook(nullptr);
        qn_window_done();
    }

    // A picture of one colour in the data tree ("res/MIREL/quarn/...").
    void picture(const std::string& relative, int w, int h, uint32_t colour) {
        qn_test::image img{w, h, std::vector<uint32_t>(size_t(w) * h, colour)};
        // The folders are made here, so a test can name a folder that no earlier call created.
        std::filesystem::create_directories(root_.path(relative).parent_path());
        // A failed ASSERT leaves only this helper; the test that called it runs on with the
        // failure recorded.
        ASSERT_TRUE(qn_test::write_png(root_.path(relative).string(), img));
    }
    // Writes a settings file of zeros with the language as four little-endian bytes at offset 8:
    // language 2 gives 02 00 00 00 in bytes 8 to 11.
    void settings_language(int32_t language) {
        std::string bytes(1780, '\0');
        for (int i = 0; i < 4; ++i) bytes[8 + i] = char((uint32_t(language) >> (8 * i)) & 0xFF);
        root_.write("res/MIREL/user.ini", bytes);
    }

    // Runs one animation as start-up does and answers the lines it logged under its own tag.
    static std::string run(int32_t type) {
        ::testing::internal::CaptureStdout();
        // Output is captured across both calls, so complaints from the start and from the showing
        // of frames land in the same log.
        qn_boot_animation_start(type);
        qn_boot_animation_wait();
        std::istringstream log(::testing::internal::GetCapturedStdout());
        std::string own, line;
        while (std::getline(log, line)) {
            // rfind with position 0 matches only at the start of a line. The tag is 23 characters
            // long, so "(GUI:E)boot_animation: Type is wrong!" is kept as "Type is wrong!"; lines
            // under other tags are dropped.
            if (line.rfind("(GUI:E)boot_animation: ", 0) == 0) own += line.substr(23) + "\n";
        }
        return own;
    }

    qn_test::temp_data_root root_;
};

const std::string kBootEn = "res/MIREL/quarn/boot_animation/en/";

// Each line of config.ini names one picture. Lines may end in CR LF or LF, and the last may have
// no end at all. A name without a file is skipped without a present, so a, none, c gives two
// frames, not three. An empty list is no error and logs nothing.
TEST_F(BootAnimation, FramesShowInListOrderAndMissingPicturesShowNothing) {
    struct {
        const char* what;
        std::string list;
        std::vector<uint32_t> shown;
    } const cases[] = {
        {"three CR LF lines", "a.png\r\nb.png\r\nc.png\r\n", {kRed, kGreen, kBlue}},
        {"last line without end", "c.png\nb.png", {kBlue, kGreen}},
        {"missing picture in the middle", "a.png\r\nnone.png\r\nc.png\r\n", {kRed, kBlue}},
        {"empty list", "", {}},
    };
    settings_language(2);
    picture(kBootEn + "a.png", 360, 480, kRed);
    picture(kBootEn + "b.png", 360, 480, kGreen);
    picture(kBootEn + "c.png", 360, 480, kBlue);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        root_.write(kBootEn + "config.ini", c.list);
        // SetUp clears the frames once per test, not per case, so each case has to drop those of
        // the case before.
        g_frames.clear();
        std::string log = run(QN_BOOT_ANIMATION_BOOT);
        EXPECT_EQ(log, "");
        // Must be an ASSERT: the loop below indexes g_frames by the expected count.
        ASSERT_EQ(g_frames.size(), c.shown.size());
        for (size_t i = 0; i < c.shown.size(); ++i) {
            EXPECT_EQ(g_frames[i][0], c.shown[i]) << "frame " << i;
            // The first and the last pixel together show that the picture reached both ends of the
            // screen.
            EXPECT_EQ(g_frames[i][360 * 480 - 1], c.shown[i]) << "frame " << i;
        }
    }
}

// Each of the four folders holds one picture in its own colour under the same name, so the colour
// shown gives away both the type and the language that were used.
TEST_F(BootAnimation, LanguageAndTypeChooseTheFolder) {
    picture("res/MIREL/quarn/boot_animation/ch/f.png", 360, 480, kRed);
    picture("res/MIREL/quarn/boot_animation/en/f.png", 360, 480, kGreen);
    picture("res/MIREL/quarn/shutdown_animation/ch/f.png", 360, 480, kBlue);
    picture("res/MIREL/quarn/shutdown_animation/en/f.png", 360, 480, kGrey);
    for (const char* folder : {"boot_animation/ch/", "boot_animation/en/", "shutdown_animation/ch/",
                               "shutdown_animation/en/"}) {
        root_.write(std::string("res/MIREL/quarn/") + folder + "config.ini", "f.png\r\n");
    }
    struct {
        const char* what;
        int32_t type;
        int32_t language;  // -1: no settings file, -2: a file of 6 bytes
        // The expected answer of qn_boot_animation_use_en: 0 for language 0, 1 for the other
        // languages tried and for a file too short to reach the language at offset 8, -1 with no
        // settings file. In these cases only 0 leads to the "ch" folder; -1 still shows the "en"
        // picture.
        int32_t use_en;
        uint32_t shown;
        const char* log;
    } const cases[] = {
        {"boot, simplified Chinese", 0, 0, 0, kRed, ""},
        {"boot, English", 0, 2, 1, kGreen, ""},
        {"boot, German", 0, 7, 1, kGreen, ""},
        {"shutdown, simplified Chinese", 1, 0, 0, kBlue, ""},
        {"shutdown, English", 1, 2, 1, kGrey, ""},
        {"boot, first start", 0, -1, -1, kGreen, "open z:\\user.ini fail\n"},
        {"boot, settings file too short", 0, -2, 1, kGreen, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file of the case before must not linger: language -1 writes none and relies on its
        // absence. Removing a file that is not there is no error.
        std::filesystem::remove(root_.path("res/MIREL/user.ini"));
        if (c.language >= 0) settings_language(c.language);
        if (c.language == -2) root_.write("res/MIREL/user.ini", std::string(6, '\0'));
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(qn_boot_animation_use_en(), c.use_en);
        ::testing::internal::GetCapturedStdout();
        g_frames.clear();
        std::string log = run(c.type);
        // Each run reads the settings file once; its complaint, if any, comes first.
        EXPECT_EQ(log, c.log);
        ASSERT_EQ(g_frames.size(), 1u);
        // Pixel 1000 is row 2, column 280, inside the full-screen picture.
        EXPECT_EQ(g_frames[0][1000], c.shown);
    }
}

TEST_F(BootAnimation, NoListOrWrongTypeShowsNothingAndLogs) {
    settings_language(2);
    // The picture makes the "en" folder exist, so the first case lacks nothing but its list.
    picture(kBootEn + "a.png", 360, 480, kRed);
    struct {
        const char* what;
        int32_t type;
        const char* log;
    } const cases[] = {
        {"no config.ini", 0, "Open 'z:\\quarn\\boot_animation\\en\\config.ini' fail!\n"},
        {"type 2", 2, "Type is wrong!\n"},
        {"type -1", -1, "Type is wrong!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_frames.clear();
        std::string log = run(c.type);
        EXPECT_EQ(log, c.log);
        EXPECT_TRUE(g_frames.empty());
    }
    // The record is reused by the next pair.
    root_.write(kBootEn + "config.ini", "a.png\r\n");
    g_frames.clear();
    // After three runs that showed nothing, a good list must still play, so a failed start may not
    // block the next one.
    run(QN_BOOT_ANIMATION_BOOT);
    EXPECT_EQ(g_frames.size(), 1u);
}

TEST_F(BootAnimation, PicturesAreDrawnAtTheTopLeftAndClippedToTheScreen) {
    settings_language(2);
    picture(kBootEn + "full.png", 360, 480, kWhite);
    picture(kBootEn + "large.png", 400, 600, kRed);
    picture(kBootEn + "small.png", 100, 50, kBlue);
    // The second full.png paints the red away, so the area around the small picture is known to be
    // white.
    root_.write(kBootEn + "config.ini", "full.png\nlarge.png\nfull.png\nsmall.png\n");
    run(QN_BOOT_ANIMATION_BOOT);
    ASSERT_EQ(g_frames.size(), 4u);
    const std::vector<uint32_t>& large = g_frames[1];
    EXPECT_EQ(large[0], kRed);
    // The 400 by 600 picture is cut at the right and bottom edges, and the last screen pixel still
    // belongs to it.
    EXPECT_EQ(large[360 * 480 - 1], kRed);
    // A small picture covers its own corner only; the rest keeps the frame before it.
    const std::vector<uint32_t>& small = g_frames[3];
    // The small picture is 100 by 50, so its last pixel is column 99 of row 49. The next two
    // checks look one column to the right of it and one row below it.
    EXPECT_EQ(small[49 * 360 + 99], kBlue);
    EXPECT_EQ(small[49 * 360 + 100], kWhite);
    EXPECT_EQ(small[50 * 360 + 0], kWhite);
}

// Start-up starts the animation, then a helper thread, and only then shows the frames: on a busy
// machine the frames are staged before the wait comes, and none of them may be lost.
TEST_F(BootAnimation, AWaitThatComesLateStillShowsEveryFrame) {
    settings_language(2);
    picture(kBootEn + "a.png", 360, 480, kRed);
    picture(kBootEn + "b.png", 360, 480, kGreen);
    picture(kBootEn + "c.png", 360, 480, kBlue);
    root_.write(kBootEn + "config.ini", "a.png\nb.png\nc.png\n");
    qn_boot_animation_start(QN_BOOT_ANIMATION_BOOT);
    // The caller, late: four frame times.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    qn_boot_animation_wait();
    // Three frames need less than the 200 ms slept, so a player that dropped overdue frames would
    // fall short here.
    ASSERT_EQ(g_frames.size(), 3u);
    EXPECT_EQ(g_frames[0][0], kRed);
    EXPECT_EQ(g_frames[1][0], kGreen);
    EXPECT_EQ(g_frames[2][0], kBlue);
}

TEST_F(BootAnimation, StopEndsALongAnimationEarly) {
    settings_language(2);
    picture(kBootEn + "a.png", 360, 480, kRed);
    std::string list;
    for (int i = 0; i < 200; ++i) list += "a.png\n";  // ten seconds at the frame pace
    root_.write(kBootEn + "config.ini", list);
    qn_boot_animation_start(QN_BOOT_ANIMATION_BOOT);
    qn_boot_animation_stop();
    // How many frames appear before the stop depends on timing and may be none, so only the upper
    // bound is checked.
    EXPECT_LT(g_frames.size(), 200u);
    qn_boot_animation_wait();  // nothing left to wait for
}

}  // namespace
