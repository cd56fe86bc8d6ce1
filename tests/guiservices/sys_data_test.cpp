// The settings record and "z:\user.ini": the file written on first start, loading and
// upgrading older files, replacing damaged ones, item reads, and saves that are killed midway.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "data_root.h"
#include "quarn/guiservices/guiservices.h"

namespace {

constexpr const char* kUserIni = "res/MIREL/user.ini";

// The defaults, transcribed from the word map of the file format independently of the item
// table in the code: word -> value for every word that is not 0.
std::vector<int32_t> expected_defaults() {
    std::vector<int32_t> w(445, 0);
    const std::pair<int, int32_t> nonzero[] = {
        {0, 255},   {2, 2},    {3, 5},          {4, 30},    {5, 5},   {6, 50},  {7, 1},
        {142, 100}, {143, 50}, {152, 1},        {153, 1},   {155, 1}, {157, 1}, {158, 1},
        {228, 1},   {232, 1},  {233, 15},       {239, 1},   {240, 2}, {245, 1}, {246, 119},
        {247, 120}, {261, 1},  {262, 1},        {265, 200}, {277, 6}, {278, 1}, {282, 80000},
        {286, 1},   {433, 1},  {434, 0xFFFFFF}, {435, 20},
    };
    for (auto [word, value] : nonzero) w[word] = value;
    for (int i = 266; i <= 275; ++i) w[i] = 100;
    float one = 1.0f;
    std::memcpy(&w[288], &one, 4);
    return w;
}

std::string bytes_of(const std::vector<int32_t>& words) {
    return std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4);
}

std::vector<int32_t> words_of(const std::string& bytes) {
    std::vector<int32_t> w(bytes.size() / 4);
    if (!w.empty()) std::memcpy(w.data(), bytes.data(), w.size() * 4);
    return w;
}

class SysData : public ::testing::Test {
protected:
    void TearDown() override { sys_data_deinit(); }
    int32_t word(int i) { return sys_data_record()->words[i]; }
    qn_test::temp_data_root root_;
};

TEST_F(SysData, FirstStartWritesTheDefaultsAndExitStampsTheVersion) {
    EXPECT_EQ(sys_data_get(SYS_DATA_THEME), 0);  // no record yet
    testing::internal::CaptureStdout();
    sys_data_init();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("app\\system_set: open z:\\user.ini fail"), std::string::npos) << log;

    const std::vector<int32_t> defaults = expected_defaults();
    EXPECT_EQ(root_.read(kUserIni), bytes_of(defaults));  // version word still 0 in the file
    EXPECT_EQ(word(1), 20181026);

    // Every item answers its default; array, text and float items answer their words' address.
    sys_data* r = sys_data_record();
    struct {
        uint32_t item;
        int word;
        bool pointer;
    } const probes[] = {
        {SYS_DATA_MAGIC, 0, false},
        {SYS_DATA_LANGUAGE, 2, false},
        {SYS_DATA_THEME, 7, false},
        {SYS_DATA_VOLUME, 143, false},
        {SYS_DATA_FIRST_RUN, 152, false},
        {SYS_DATA_DIGITAL_FILTER, 240, false},
        {SYS_DATA_COLOR_HUE, 246, false},
        {SYS_DATA_VSEF_RANGE, 265, false},
        {SYS_DATA_FM_FREQUENCY, 282, false},
        {SYS_DATA_BOOK_FONT_COLOR, 434, false},
        {SYS_DATA_LOCKED_DIGITAL_VOLUME, 444, false},
        {SYS_DATA_BREAKPOINT_PLAY_PATH, 10, true},
        {SYS_DATA_EQ_LEVEL, 250, true},
        {SYS_DATA_VSEF_VALUES, 266, true},
        {SYS_DATA_SOUND_FIELD_VALUE, 288, true},
        {SYS_DATA_SORT_ORDER, 290, true},
        {SYS_DATA_EXTERN_THEME_PATH, 303, true},
        {SYS_DATA_STORAGE_USED, 441, true},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.item);
        if (p.pointer) {
            EXPECT_EQ(sys_data_get(p.item), reinterpret_cast<intptr_t>(&r->words[p.word]));
        } else {
            EXPECT_EQ(sys_data_get(p.item), defaults[p.word]);
        }
    }
    EXPECT_EQ(*reinterpret_cast<float*>(sys_data_get(SYS_DATA_SOUND_FIELD_VALUE)), 1.0f);

    // The build stamp: "Mmm dd yyyy" and "hh:mm:ss" with no blank between them.
    const std::string stamp = reinterpret_cast<const char*>(&r->words[161]);
    ASSERT_EQ(stamp.size(), 19u) << stamp;
    EXPECT_EQ(stamp[3], ' ');
    EXPECT_EQ(stamp[6], ' ');
    EXPECT_EQ(stamp[13], ':');
    EXPECT_EQ(stamp[16], ':');

    r->words[261] = 0;
    sys_data_deinit();
    EXPECT_EQ(sys_data_record(), nullptr);
    EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), 0);
    std::vector<int32_t> saved = words_of(root_.read(kUserIni));
    ASSERT_EQ(saved.size(), 445u);
    EXPECT_EQ(saved[1], 20181026);
    EXPECT_EQ(saved[261], 1);  // resume is marked at exit
    EXPECT_EQ(reinterpret_cast<const char*>(&saved[161]), stamp);
}

TEST_F(SysData, OlderShorterFileIsLaidOverTheDefaults) {
    // Every word of the old file differs from the default and stays within its item's range.
    std::vector<int32_t> old(250, 0);
    for (int i = 2; i < 250; ++i) old[i] = expected_defaults()[i] == 0 ? 1 : 0;
    for (int i = 10; i < 140; ++i) old[i] = 0x00410041;  // the resume path: "AAAA..."
    old[139] = 0;
    for (auto [w, v] : {std::pair{2, 7},
                        {3, 45},
                        {4, 12},
                        {5, 9},
                        {6, 80},
                        {7, 3},
                        {143, 43},
                        {142, 90},
                        {149, -4},
                        {154, 9},
                        {148, 3},
                        {240, 5},
                        {233, 60},
                        {246, 200},
                        {247, 33}})
        old[w] = v;
    old[0] = 255;
    old[1] = 1;
    root_.write(kUserIni, bytes_of(old));
    sys_data_init();
    std::vector<int32_t> file = words_of(root_.read(kUserIni));
    ASSERT_EQ(file.size(), 445u);  // rewritten at once, full length
    std::vector<int32_t> defaults = expected_defaults();
    EXPECT_EQ(file[1], 20181026);
    for (int i = 2; i < 250; ++i) {
        if (i >= 161 && i <= 225) continue;  // the build stamp is refreshed
        EXPECT_EQ(file[i], old[i]) << i;
    }
    for (int i = 250; i < 445; ++i) EXPECT_EQ(file[i], defaults[i]) << i;
    EXPECT_EQ(word(1), 20181026);
    EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), 43);
    EXPECT_EQ(sys_data_get(SYS_DATA_VSEF_RANGE), 200);
}

// Each word of a loaded file is checked against its item: out of range it takes the default with
// one log line, in range it is kept.
TEST_F(SysData, WordsOutOfRangeTakeTheirDefaultsWhenLoaded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    int32_t nan_bits, five_bits;
    std::memcpy(&nan_bits, &nan, 4);
    const float five = 5.0f;
    std::memcpy(&five_bits, &five, 4);
    struct row {
        const char* what;
        int word;
        int32_t stored;
        int32_t loaded;  // what the record holds afterwards
    };
    const row rows[] = {
        {"power-save minutes that overflow as seconds", 5, 35791395, 5},
        {"negative sleep minutes", 3, -1, 5},
        {"sleep minutes within a day", 3, 1440, 1440},
        {"brightness 0", 6, 0, 50},
        {"volume above 100", 143, 101, 50},
        {"flag 2", 228, 2, 1},
        {"balance -10", 149, -10, -10},
        {"balance -11", 149, -11, 0},
        {"theme beyond the built-in ones", 7, 6, 1},
        {"sort mode 7", 290 + 4, 7, 0},
        {"sort mode 6", 290 + 12, 6, 6},
        {"tuning slider above 200", 266 + 9, 201, 100},
        {"tuning range 0", 265, 0, 200},
        {"sound field NaN", 288, nan_bits, 0x3F800000},
        {"sound field 5.0", 288, five_bits, 0x3F800000},
        {"theme flag 7", 289, 7, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<int32_t> image = expected_defaults();
        image[1] = 20181026;
        image[r.word] = r.stored;
        root_.write(kUserIni, bytes_of(image));
        testing::internal::CaptureStdout();
        sys_data_init();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(word(r.word), r.loaded);
        const std::string line = "word " + std::to_string(r.word) + " holds";
        const bool logged = log.find(line) != std::string::npos;
        EXPECT_EQ(logged, r.stored != r.loaded) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), r.stored != r.loaded ? 1 : 0) << log;
        sys_data_deinit();
    }
}

TEST_F(SysData, TextWithoutItsTerminatorIsDroppedWhenLoaded) {
    std::vector<int32_t> image = expected_defaults();
    image[1] = 20181026;
    for (int i = 10; i < 140; ++i) image[i] = 0x00410041;  // 260 units of "A", no terminator
    for (int i = 303; i < 433; ++i) image[i] = 0x00420042;
    image[432] = 0x00000042;  // the theme path ends in its last unit
    root_.write(kUserIni, bytes_of(image));
    sys_data_init();
    auto* path = reinterpret_cast<const char16_t*>(sys_data_get(SYS_DATA_BREAKPOINT_PLAY_PATH));
    EXPECT_EQ(path[0], u'\0');
    auto* theme = reinterpret_cast<const char16_t*>(sys_data_get(SYS_DATA_EXTERN_THEME_PATH));
    EXPECT_EQ(std::u16string(theme).size(), 259u);
}

TEST_F(SysData, DamagedFileIsReplacedByTheDefaults) {
    const std::string damaged[] = {
        bytes_of(std::vector<int32_t>(445, 254)),  // wrong magic
        std::string("\xff\x00", 2),                // shorter than the magic
        std::string(),                             // empty
    };
    for (const std::string& content : damaged) {
        root_.write(kUserIni, content);
        sys_data_init();
        EXPECT_EQ(root_.read(kUserIni), bytes_of(expected_defaults()));
        EXPECT_EQ(sys_data_get(SYS_DATA_MAX_VOLUME), 100);
        sys_data_deinit();
    }
}

TEST_F(SysData, FullLengthFileOfAnotherVersionIsUsedAsItIs) {
    std::vector<int32_t> image = expected_defaults();
    image[1] = 1;
    image[143] = 33;
    image[7] = 0;
    root_.write(kUserIni, bytes_of(image) + "tail beyond the record");
    sys_data_init();
    EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), 33);
    EXPECT_EQ(sys_data_get(SYS_DATA_THEME), 0);
    EXPECT_EQ(sys_data_save(), 0);
    std::vector<int32_t> file = words_of(root_.read(kUserIni));
    ASSERT_EQ(file.size(), 445u);
    EXPECT_EQ(file[1], 1);  // the version word stays the file's
}

TEST_F(SysData, ShortFileOfTheCurrentVersionLeavesTheRestZero) {
    std::vector<int32_t> image = expected_defaults();
    image[1] = 20181026;
    root_.write(kUserIni, bytes_of(image).substr(0, 600));
    sys_data_init();
    EXPECT_EQ(sys_data_get(SYS_DATA_FIRST_RUN), 0);
    EXPECT_EQ(sys_data_get(SYS_DATA_CLOCK_24H), 0);
    EXPECT_EQ(sys_data_get(SYS_DATA_MAX_VOLUME), 100);  // word 142 was still in the file
    EXPECT_EQ(sys_data_get(SYS_DATA_LANGUAGE), 2);
    EXPECT_EQ(root_.read(kUserIni).size(), 600u);  // not rewritten at start
}

TEST_F(SysData, UndefinedItemsAnswerZeroAndLog) {
    sys_data_init();
    for (uint32_t item : {1u, 25u, 28u, 79u, 94u, 0xFFFFFFFFu}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(sys_data_get(item), 0);
        std::string log = testing::internal::GetCapturedStdout();
        std::string expected = "undefine case enum " + std::to_string(int32_t(item));
        EXPECT_NE(log.find(expected), std::string::npos) << log;
    }
}

TEST_F(SysData, SaveThatCannotWriteFailsAndKeepsTheOldFile) {
    sys_data_init();
    std::string before = root_.read(kUserIni);
    std::filesystem::create_directory(root_.path("res/MIREL/user.ini.new"));  // blocks the write
    sys_data_record()->words[143] = 77;
    testing::internal::CaptureStdout();
    EXPECT_EQ(sys_data_save(), -1);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("open z:\\user.ini fail"), std::string::npos) << log;
    EXPECT_EQ(root_.read(kUserIni), before);
    EXPECT_EQ(sys_data_get(SYS_DATA_VOLUME), 77);  // memory keeps the new value
    std::filesystem::remove(root_.path("res/MIREL/user.ini.new"));
}

// A child process saves in a tight loop and is killed at a random moment, again and again: the
// settings file must always be a whole image, the old one or a new one, never a mix or a stub.
TEST_F(SysData, SaveKilledAtRandomMomentsNeverLeavesADamagedFile) {
    sys_data_init();
    const std::vector<int32_t> base = words_of(root_.read(kUserIni));
    ASSERT_EQ(base.size(), 445u);
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delay_us(0, 2000);
    int interrupted = 0;
    for (int round = 0; round < 60; ++round) {
        fflush(stdout);
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(10);  // never outlive a parent that failed to kill us
            close(started[0]);
            for (int32_t i = 1;; ++i) {
                // Every word changes, so a mixed file would show.
                for (int w = 2; w < 445; ++w) sys_data_record()->words[w] = i;
                sys_data_save();
                if (i == 1) {
                    [[maybe_unused]] ssize_t n = write(started[1], "s", 1);
                    close(started[1]);
                }
            }
        }
        close(started[1]);
        char ready = 0;
        ASSERT_EQ(read(started[0], &ready, 1), 1);  // the child is saving from here on
        close(started[0]);
        usleep(useconds_t(delay_us(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++interrupted;

        std::vector<int32_t> file = words_of(root_.read(kUserIni));
        ASSERT_EQ(file.size(), 445u) << "round " << round;
        ASSERT_EQ(file[0], 255);
        bool unchanged = file == base;
        bool one_save = true;
        for (int w = 2; w < 445; ++w) one_save = one_save && file[w] == file[2];
        ASSERT_TRUE(unchanged || one_save) << "round " << round << ": a mixed image";
    }
    EXPECT_EQ(interrupted, 60);
    EXPECT_EQ(sys_data_load(), 0);
}

}  // namespace
