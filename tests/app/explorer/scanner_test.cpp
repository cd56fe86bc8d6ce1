// The scanner: which files and folders a walk takes, the since-time a check chooses, the
// free-space rule with the stored figure, and a check during a library update that is served
// once the update is over.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "explorer_fixture.h"
#include "quarn/guiservices/music_update_state.h"
#include "quarn/guiservices/sys_data.h"

using namespace explorer_test;

namespace {

float g_free_mb = 0;
int64_t g_now = 0;
float free_mb() { return g_free_mb; }
int64_t now() { return g_now; }

class Scanner : public ExplorerTest {
protected:
    void SetUp() override {
        ExplorerTest::SetUp();
        qn_explorer_scan_set_test_hooks(free_mb, now, 0);
        qn_music_update_set_done(1);
        g_now = int64_t(std::time(nullptr));
    }
    void TearDown() override {
        qn_music_update_set_done(1);
        qn_explorer_scan_set_test_hooks(nullptr, nullptr, -1);
        ExplorerTest::TearDown();
    }
    std::vector<std::string> recent() {
        return column("SELECT path FROM RECENT_TABLE ORDER BY path");
    }
    float stored() { return *reinterpret_cast<const float*>(sys_data_get(SYS_DATA_STORAGE_USED)); }
};

// Newly made entries carry the creation time of now; only write times in the future pass a
// since-time in the future, so these tests make "new" entries by their write time.
TEST_F(Scanner, WalkTakesAndRefusesByNameFolderAndDepth) {
    const int64_t since = g_now + 100000, fresh = since + 10;
    for (const char* name : {"song.Flac", "x.opus", "xMP3", "a.wave", "a.m3u", "readme", ".h.mp3"})
        file(std::string("new/") + name, fresh);
    file("new/old.mp3", since - 10);
    file("new/.cache/c.mp3", fresh);
    set_time("new/.cache", fresh);
    file("new/..data/d.mp3", fresh);
    set_time("new/..data", fresh);
    file("stale/s.mp3", fresh);
    set_time("stale", since - 10);
    // The root is depth 1: "l1" .. "l8" are eight levels below it, "l9" nine.
    std::string deep = "deep";
    for (int i = 1; i <= 9; ++i) {
        deep += "/l" + std::to_string(i);
        file(deep + "/at" + std::to_string(i) + ".mp3", fresh);
    }
    for (std::string d = deep; d.find('/') != std::string::npos; d.resize(d.rfind('/')))
        set_time(d, fresh);
    set_time("deep", fresh);
    set_time("new", fresh);

    qn_explorer_scan* s = qn_explorer_scan_create(u"a:");
    ASSERT_NE(s, nullptr);
    qn_explorer_scan_set_since(s, since);
    EXPECT_EQ(scan_music_in_folder(u"a:", s), 0);
    qn_explorer_scan_destroy(s);

    const std::vector<std::string> got = recent();
    std::vector<std::string> want = {"a:\\new\\..data\\d.mp3", "a:\\new\\song.Flac",
                                     "a:\\new\\x.opus", "a:\\new\\xMP3"};
    std::string at = "a:\\deep";
    for (int i = 1; i <= 7; ++i) {
        at += "\\l" + std::to_string(i);
        want.push_back(at + "\\at" + std::to_string(i) + ".mp3");
    }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST_F(Scanner, ExtensionCodesAndQualityClasses) {
    EXPECT_EQ(qn_explorer_extension_code(u"a.mp3"), 5066803u);
    EXPECT_EQ(qn_explorer_extension_code(u"b.flac"), 1179402563u);
    EXPECT_EQ(qn_explorer_extension_code(u"xMP3"), 5066803u);
    EXPECT_EQ(qn_explorer_is_scan_extension(u"a.mp1"), 1);
    EXPECT_EQ(qn_explorer_is_scan_extension(u"a.oga"), 1);
    EXPECT_EQ(qn_explorer_is_scan_extension(u"a.aiff"), 1);
    EXPECT_EQ(qn_explorer_is_scan_extension(u"a.wave"), 0);
    const struct {
        int32_t format, rate, quality;
    } rows[] = {{1, 32000, 1},  {1, 44100, 2}, {61868, 96000, 3}, {54640, 0, 3},
                {85, 96000, 1}, {354, 0, 2},   {0x674F, 44100, 0}};
    for (const auto& r : rows) EXPECT_EQ(qn_explorer_quality_class(r.format, r.rate), r.quality);
}

TEST_F(Scanner, CheckChoosesTheSinceTimeAndStoresTheFigure) {
    file("one.mp3");
    qn_explorer_scan* s = qn_explorer_scan_create(u"a:");
    ASSERT_NE(s, nullptr);

    // Empty table: three days back from now.
    g_free_mb = 100.0f;
    qn_explorer_scan_check(s);
    EXPECT_EQ(stored(), 100.0f);
    EXPECT_EQ(qn_explorer_scan_since(s), g_now - 259200);
    ASSERT_EQ(qn_explorer_scan_wait_idle(s, 10000), 0);
    EXPECT_EQ(qn_explorer_scan_state(s), 2);
    EXPECT_EQ(qn_explorer_scan_is_busy(), 2);
    EXPECT_EQ(recent(), std::vector<std::string>{"a:\\one.mp3"});

    // A change of 0.4 MB: no scan, the figure still stored.
    qn_explorer_scan_set_since(s, 7);
    g_free_mb = 100.4f;
    qn_explorer_scan_check(s);
    EXPECT_EQ(stored(), 100.4f);
    EXPECT_EQ(qn_explorer_scan_since(s), 7);
    EXPECT_EQ(qn_explorer_scan_state(s), 2);

    // The newest row created at T and modified at T + 5000: one day before the later time.
    sqlite3_exec(qn_get_music_db_connection(), "DELETE FROM RECENT_TABLE", nullptr, nullptr,
                 nullptr);
    qn_media_record r{};
    std::u16string path = u"a:\\gone.mp3";
    std::copy(path.begin(), path.end(), r.path);
    const int64_t t = g_now - 1000000;
    qn_update_recent_table(&r, 512, t, t + 5000);
    g_free_mb = 99.9f;  // -0.5 MB
    qn_explorer_scan_check(s);
    EXPECT_EQ(qn_explorer_scan_since(s), t + 5000 - 86400);
    ASSERT_EQ(qn_explorer_scan_wait_idle(s, 10000), 0);
    qn_explorer_scan_destroy(s);
    EXPECT_EQ(qn_explorer_scan_is_busy(), 0);
}

TEST_F(Scanner, CheckDuringAnUpdateIsServedAfterIt) {
    file("late.mp3");
    qn_explorer_scan* s = qn_explorer_scan_create(u"a:");
    qn_music_update_set_done(0);
    g_free_mb = 50.0f;
    qn_explorer_scan_check(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(qn_explorer_scan_state(s), 1);
    EXPECT_TRUE(recent().empty());
    qn_music_update_set_done(1);
    ASSERT_EQ(qn_explorer_scan_wait_idle(s, 10000), 0);
    EXPECT_EQ(qn_explorer_scan_state(s), 2);
    EXPECT_EQ(recent(), std::vector<std::string>{"a:\\late.mp3"});
    // Shutdown never waits for an update that does not end.
    qn_music_update_set_done(0);
    g_free_mb = 60.0f;
    qn_explorer_scan_check(s);
    EXPECT_EQ(qn_explorer_scan_destroy(s), 0);
    EXPECT_EQ(qn_explorer_scan_destroy(nullptr), -1);
}

}  // namespace
