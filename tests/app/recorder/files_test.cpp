// The recorder's files: the settings file's bytes, the recovery of an interrupted recording,
// names made into safe file names, commits that never replace a recording, the running-time
// display and the folder scan's filter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/recorder/recorder.h"
#include "musicdb/media_record.h"
#include "quarn/system/list.h"
#include "tests/guiservices/data_root.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty recordings folder and a settings folder without a settings file. The
// length service is replaced by one that answers 61000 ms for any path, so the one-byte files made
// by touch() can pass for recordings.
class RecorderFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root.path("sys") / "record_operation");
        fs::create_directories(root.path("res/MIREL"));
        qn_record_services s{};
        s.duration_ms = [](const char16_t*) { return 61000; };
        qn_record_set_services(&s);
    }
    // The services are global to the recorder, so they are cleared to keep one test's replacement
    // out of the next.
    void TearDown() override { qn_record_set_services(nullptr); }

    fs::path folder() const { return root.path("sys") / "record_operation"; }
    fs::path config() const { return root.path("res/MIREL") / "record_sys.txt"; }
    void touch(const std::string& name) const { std::ofstream(folder() / name) << "x"; }
    // Returns the zero padding too, so a comparison covers the file's full length and not just its
    // text.
    std::string read_config() const {
        std::ifstream in(config(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Pads the line with zeros to 260 bytes, the size of a complete settings file. A shorter file
    // is refused, as a test below shows.
    void write_config(const std::string& line) const {
        std::string bytes = line;
        bytes.resize(260, '\0');
        std::ofstream(config(), std::ios::binary) << bytes;
    }

    qn_test::temp_data_root root;
};

TEST_F(RecorderFiles, AFirstOpeningWritesTheDefaultsPaddedTo260Bytes) {
    qn_record_instance r{};
    ASSERT_EQ(init_record_config(&r, u"a:\\record_operation\\*"), 0);
    // Ten characters of text, the rest of the 260 bytes zero. The line ends in a blank because the
    // name that would follow is still empty.
    std::string expected = "1 1 1 0 0 ";
    expected.resize(260, '\0');
    EXPECT_EQ(read_config(), expected);
    EXPECT_EQ(r.format, 1);
    EXPECT_EQ(r.rate, 1);
    EXPECT_EQ(r.channels, 1);
}

TEST_F(RecorderFiles, AnInterruptedRecordingIsCommittedAtOpening) {
    // The fifth number, 1, marks a recording that was under way, and the name after it is the one
    // to commit it under. The first number is the format, here 1, which is why the temporary file
    // has to end in .mp3.
    write_config("1 1 1 0 1 2019-10-28_15-59-01");
    touch("record_temp_file.mp3");
    qn_record_instance r{};
    ASSERT_EQ(init_record_config(&r, u"a:\\record_operation\\*"), 0);
    EXPECT_TRUE(fs::exists(folder() / "2019-10-28_15-59-01.mp3"));
    EXPECT_FALSE(fs::exists(folder() / "record_temp_file.mp3"));
    // Ten characters of numbers and the 19 of the name make 29. The mark is back to 0, so the next
    // opening does not try again, while the name stays in the file.
    EXPECT_EQ(read_config().substr(0, 29), "1 1 1 0 0 2019-10-28_15-59-01");
}

TEST_F(RecorderFiles, AShortSettingsFileLeavesEveryValueAtZero) {
    // The numbers are well formed, but the file has 11 bytes and not 260. It is refused as a
    // whole, and no value from it reaches the instance.
    std::ofstream(config(), std::ios::binary) << "2 2 1 1 0 x";
    qn_record_instance r{};
    EXPECT_EQ(init_record_config(&r, u"a:\\record_operation\\*"), -1);
    EXPECT_EQ(r.format + r.rate + r.channels + r.sample_format, 0);
}

TEST_F(RecorderFiles, NamesBecomeFilesInsideTheFolder) {
    // Format 0 gives .wav, 1 gives .mp3 and 2 gives .flac. Dots are kept, but both kinds of slash
    // become underscores, so "a/../b" turns into the single file name "a_.._b".
    struct Case {
        const char* what;
        const char* name;
        int32_t format;
        const char* file;
    } cases[] = {
        {"blanks become dashes", "my take", 2, "my-take.flac"},
        {"non-Latin names keep the extension", "录音一", 1, "录音一.mp3"},
        {"separators can't climb out", "a/../b", 0, "a_.._b.wav"},
        {"a backslash neither", "..\\..\\x", 0, ".._.._x.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qn_record_instance r{};
        r.format = c.format;
        char safe[QN_RECORD_NAME_BYTES];
        ASSERT_EQ(qn_record_safe_name(c.name, safe, sizeof safe), 0);
        char temp[QN_RECORD_PATH_BYTES], final_path[QN_RECORD_PATH_BYTES];
        // The temporary and the final path come from the same function and the same format, so
        // their extensions agree and the commit only has to change the name.
        ASSERT_EQ(
            record_name2_path_by_protocol(&r, "record_temp_file", temp, u"a:\\record_operation\\*"),
            0);
        ASSERT_EQ(record_name2_path_by_protocol(&r, safe, final_path, u"a:\\record_operation\\*"),
                  0);
        touch(std::string("record_temp_file") + qn_record_extension(c.format));
        ASSERT_EQ(record_commit_file(temp, final_path), 0);
        // The expected names are UTF-8. A path made from a plain narrow string would be read in
        // the system's own code page on Windows, and the Chinese name would not be found.
        EXPECT_TRUE(fs::exists(folder() / fs::u8path(c.file)));
    }
}

TEST_F(RecorderFiles, ATakenNameGetsANumberAndNothingIsReplaced) {
    touch("take.wav");
    // The file from the first pass stays in the folder, so the second has to step over both
    // "take.wav" and "take(1).wav".
    for (const char* expected : {"take(1).wav", "take(2).wav"}) {
        // Made again in each pass, because a commit moves the temporary file away.
        touch("record_temp_file.wav");
        ASSERT_EQ(record_commit_file("a:\\record_operation\\record_temp_file.wav",
                                     "a:\\record_operation\\take.wav"),
                  0);
        EXPECT_TRUE(fs::exists(folder() / expected)) << expected;
    }
    std::ifstream in(folder() / "take.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "x");
    // A missing temp file is a failed commit.
    EXPECT_EQ(record_commit_file("a:\\record_operation\\record_temp_file.wav",
                                 "a:\\record_operation\\other.wav"),
              -1);
}

TEST(RecorderNames, UnsafeOrOverlongNames) {
    char out[QN_RECORD_NAME_BYTES];
    for (const char* refused : {"", ".", ".."})
        EXPECT_EQ(qn_record_safe_name(refused, out, sizeof out), -1) << refused;
    // 50 three-byte characters: cut at 135 bytes, on a character boundary.
    std::string long_name;
    for (int i = 0; i < 50; ++i) long_name += "录";
    ASSERT_EQ(qn_record_safe_name(long_name.c_str(), out, sizeof out), 0);
    // The 150 bytes are cut to 45 characters of three bytes.
    EXPECT_EQ(std::string(out).size(), 135u);
    EXPECT_EQ(std::string(out), long_name.substr(0, 135));
    // Room for four bytes and the terminator. The first character takes three, and the second
    // would need six, so it is left out whole.
    char tiny[5];
    ASSERT_EQ(qn_record_safe_name("录音", tiny, sizeof tiny), 0);
    EXPECT_EQ(std::string(tiny), "录");
}

// Hours are not wrapped or capped: 359999 s is 99:59:59, and one second more widens the field to
// three digits.
TEST(RecorderNames, RunningTime) {
    const struct {
        int32_t seconds;
        const char* shown;
    } cases[] = {{0, "00:00:00"},
                 {59, "00:00:59"},
                 {3600, "01:00:00"},
                 {359999, "99:59:59"},
                 {360000, "100:00:00"}};
    for (const auto& c : cases) {
        char text[32];
        qn_record_format_seconds(c.seconds, text, sizeof text);
        EXPECT_STREQ(text, c.shown) << c.seconds;
    }
}

TEST_F(RecorderFiles, TheScanListsAudioFilesOnlyWithReadableNames) {
    // The text file and the dotfile are left out, and the extension is matched without regard to
    // case. A name in the date form is shown with a blank and colons, while "take" only loses its
    // extension.
    for (const char* name : {"b.txt", ".hidden.mp3", "take.WAV", "2019-10-28_15-59-01.flac"})
        touch(name);
    // A folder whose name ends like a recording must not be listed either.
    fs::create_directories(folder() / "sub.mp3");
    qn_list* rows = qn_list_create(16, int32_t(sizeof(qn_media_record)), 16);
    ASSERT_EQ(qn_record_operation_scan(u"a:\\record_operation\\*", rows), 0);
    // A set, because the order in which the scan lists files is not part of what is tested.
    std::set<std::u16string> names;
    for (int32_t i = 0; i < qn_list_get_count(rows); ++i) {
        const auto* row = static_cast<const qn_media_record*>(qn_list_get(rows, i));
        names.insert(row->name);
        // The row's year field carries the length in milliseconds, here the 61000 of the fixture's
        // service.
        EXPECT_EQ(row->year, 61000);
        EXPECT_EQ(row->end_time, -1);
    }
    EXPECT_EQ(names, (std::set<std::u16string>{u"take", u"2019-10-28 15:59:01"}));
    qn_list_destroy(rows);
}

// A recording's length on its row is rounded to the nearest second, as now playing shows it: a
// 4.68-s recording reads "00:00:05", not "00:00:04".
int32_t g_length_ms = 0;

TEST_F(RecorderFiles, TheRowsLengthIsRoundedToTheNearestSecond) {
    touch("take.mp3");
    qn_record_services s{};
    // Reads the global on each call, so the loop below can change the length without setting the
    // services again.
    s.duration_ms = [](const char16_t*) { return g_length_ms; };
    qn_record_set_services(&s);
    const struct {
        int32_t ms;
        const char16_t* shown;
    } cases[] = {{4680, u"00:00:05"},
                 {4499, u"00:00:04"},
                 {400, u"00:00:00"},
                 {59500, u"00:01:00"},
                 {3599500, u"01:00:00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        g_length_ms = c.ms;
        qn_list* rows = qn_list_create(16, int32_t(sizeof(qn_media_record)), 16);
        ASSERT_EQ(qn_record_operation_scan(u"a:\\record_operation\\*", rows), 0);
        ASSERT_EQ(qn_list_get_count(rows), 1);
        const auto* row = static_cast<const qn_media_record*>(qn_list_get(rows, 0));
        EXPECT_EQ(std::u16string(row->artist), c.shown);
        // Only the text in the artist field is rounded; the year field keeps the exact
        // milliseconds.
        EXPECT_EQ(row->year, c.ms);
        qn_list_destroy(rows);
    }
}

TEST_F(RecorderFiles, FilesWhoseTagsCantBeReadAreLeftOut) {
    touch("broken.mp3");
    qn_record_services s{};
    // A negative length means the file could not be read. The row is dropped, but the scan as a
    // whole still succeeds with 0.
    s.duration_ms = [](const char16_t*) { return -1; };
    qn_record_set_services(&s);
    qn_list* rows = qn_list_create(16, int32_t(sizeof(qn_media_record)), 16);
    ASSERT_EQ(qn_record_operation_scan(u"a:\\record_operation\\*", rows), 0);
    EXPECT_EQ(qn_list_get_count(rows), 0);
    qn_list_destroy(rows);
}

TEST_F(RecorderFiles, AMissingFolderIsMadeAndAMissingCardFails) {
    fs::remove_all(folder());
    qn_list* rows = qn_list_create(16, int32_t(sizeof(qn_media_record)), 16);
    EXPECT_EQ(qn_record_operation_scan(u"a:\\record_operation\\*", rows), 0);
    EXPECT_TRUE(fs::is_directory(folder()));
    // The scan makes the recordings folder but not its parent. With sys gone, which stands for the
    // card, it fails with -1 and does not report an empty list.
    fs::remove_all(root.path("sys"));
    EXPECT_EQ(qn_record_operation_scan(u"a:\\record_operation\\*", rows), -1);
    qn_list_destroy(rows);
}

}  // namespace
