// Theme paths and configuration: image paths of the built-in themes and of an external theme,
// the configuration rows read from a built-in folder and from a mounted theme package, and the
// start-up report of lost images.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "data_root.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/guiservices.h"

namespace {

// A ZIP package of stored entries, enough for the package layer to mount.
std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Headers and contents go into out while the matching directory records collect separately,
    // because the directory has to follow the last entry.
    std::string out, directory;
    // Values are written low byte first, whatever the host's byte order: 0x04034b50 becomes the
    // bytes 50 4B 03 04.
    auto u16 = [](std::string& s, uint32_t v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); };
    auto u32 = [&](std::string& s, uint32_t v) { u16(s, v & 0xFFFF), u16(s, v >> 16); };
    for (const auto& [name, data] : entries) {
        uint32_t crc =
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
        // Taken before the header is appended, since the directory must point at the start of the
        // entry's header. The first entry gets 0; after "theme/config.ini" the next one gets 30
        // header bytes + 16 name bytes + the length of the data.
        uint32_t offset = uint32_t(out.size());
        u32(out, 0x04034b50), u16(out, 20), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0);
        // The same length is written twice, as stored data has equal packed and unpacked sizes.
        u32(out, crc), u32(out, uint32_t(data.size())), u32(out, uint32_t(data.size()));
        u16(out, uint16_t(name.size())), u16(out, 0);
        out += name + data;
        u32(directory, 0x02014b50), u16(directory, 20), u16(directory, 20), u16(directory, 0);
        u16(directory, 0), u16(directory, 0), u16(directory, 0), u32(directory, crc);
        u32(directory, uint32_t(data.size())), u32(directory, uint32_t(data.size()));
        u16(directory, uint16_t(name.size())), u16(directory, 0), u16(directory, 0);
        u16(directory, 0), u16(directory, 0), u32(directory, 0), u32(directory, offset);
        directory += name;
    }
    // Must be read before the directory is appended; afterwards it would give the end of the
    // directory, not its start.
    uint32_t directory_offset = uint32_t(out.size());
    out += directory;
    u32(out, 0x06054b50), u16(out, 0), u16(out, 0), u16(out, uint16_t(entries.size()));
    u16(out, uint16_t(entries.size())), u32(out, uint32_t(directory.size()));
    u32(out, directory_offset), u16(out, 0);
    return out;
}

// Puts the byte order mark in front and returns the raw bytes in the host's own order, two per
// unit, ready to be used as file content or as a package entry.
std::string utf16_file(const std::u16string& text) {
    std::u16string all = u"\uFEFF" + text;
    return std::string(reinterpret_cast<const char*>(all.data()), all.size() * 2);
}

// The theme number and the package path are both kept in the settings record, so the fixture
// creates one for each test and select() changes it in memory.
class Theme : public ::testing::Test {
protected:
    void SetUp() override { sys_data_init(); }
    void TearDown() override { sys_data_deinit(); }

    // The theme number and the stored external package path (empty for none).
    static void select(int32_t theme, const std::u16string& extern_path) {
        sys_data* r = sys_data_record();
        r->words[7] = theme;
        // All 520 bytes, 260 units, are cleared first. The copy brings no terminator, and a
        // shorter path would otherwise keep the tail of a longer one. A path may have at most 259
        // units, or no terminator would remain.
        std::memset(&r->words[303], 0, 520);
        std::memcpy(&r->words[303], extern_path.data(), extern_path.size() * 2);
    }

    qn_test::temp_data_root root_;
};

TEST_F(Theme, ImagePathsOfBuiltInAndExternalThemes) {
    const std::u16string pkg = u"a:\\theme\\blue.zip";
    // Numbers count from 0 and folders from 1, so theme 1 reads from theme2. Numbers outside 0 to
    // 5 fall back to theme1. Themes 2 and 3 switch to the mounted package when a package path is
    // stored, while theme 1 keeps the built-in root even then.
    struct {
        int32_t theme;
        std::u16string extern_path;
        int32_t image;
        const char* path;
    } const cases[] = {
        {1, u"", 23, "z:\\quarn\\theme2\\eq\\slider.png"},
        {0, u"", 0, "z:\\quarn\\theme1\\touch_set\\bg.png"},
        {5, u"", 144, "z:\\quarn\\theme6\\certificate\\japan.png"},
        {6, u"", 41, "z:\\quarn\\theme1\\keyboard\\bg.png"},  // no seventh theme
        {-1, u"", 42, "z:\\quarn\\theme1\\keyboard\\0.png"},
        {2, pkg, 41, "v0:\\theme\\keyboard\\bg.png"},
        {3, pkg, 92, "v0:\\theme\\keyboard\\symbol_more.png"},
        {2, pkg, 143, "v0:\\theme\\keyboard\\select\\symbol_more.png"},
        {1, pkg, 0, "z:\\quarn\\theme\\touch_set\\bg.png"},  // built-in root, package folder
        {2, u"", 33, "z:\\quarn\\theme3\\genre\\pop.png"},
        {2, u"", 36, "z:\\quarn\\theme3\\genre\\rock.png"},
        {1, u"", 22, "z:\\quarn\\theme2\\eq\\db\\-.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        select(c.theme, c.extern_path);
        char path[260] = {};
        EXPECT_EQ(qn_theme_image_path(c.image, path), path);
        EXPECT_STREQ(path, c.path);
    }
    select(1, u"");
    // The last valid image is 144, so -1 and 145 lie just outside the range. Both are refused with
    // a null result, and the caller's buffer keeps its text.
    char path[260] = "untouched";
    EXPECT_EQ(qn_theme_image_path(-1, path), nullptr);
    EXPECT_EQ(qn_theme_image_path(145, path), nullptr);
    EXPECT_STREQ(path, "untouched");
    EXPECT_EQ(qn_theme_image_path(0, nullptr), nullptr);

    EXPECT_EQ(qn_theme_root(path, "number\\0.png"), 0);
    EXPECT_STREQ(path, "z:\\quarn\\theme2\\number\\0.png");
    // The 260 letters alone fill a buffer of this size and leave no room for the root or the
    // terminator. Unlike a refused image number, this failure empties the buffer.
    EXPECT_EQ(qn_theme_root(path, std::string(260, 'x').c_str()), -1);  // never a cut path
    EXPECT_STREQ(path, "");
}

// A colour missing from the file takes the value of the row before it. Row 0 reads 0x3366cc and
// passes it on to rows 1 to 3, and row 4 starts again with 0xf0e0d0. "zz" is not a hexadecimal
// number and gives 0, which is then carried on like any other value. The missing size in row 11 is
// 12 rather than a carried colour.
TEST_F(Theme, ConfigurationRowsCarryThePreviousValue) {
    select(1, u"");
    root_.write("res/MIREL/quarn/theme2/config.ini",
                utf16_file(u"<lrc_color>0x3366cc</lrc_color>\n<book_bg_color_2>f0e0d0"
                           u"</book_bg_color_2>\n<book_font_color_1>zz</book_font_color_1>\n"
                           u"<lrc_focus_size>24</lrc_focus_size>"));
    EXPECT_EQ(qn_theme_config_load(), 0);
    const int32_t expected[15] = {0x3366cc, 0x3366cc, 0x3366cc, 0x3366cc, 0xf0e0d0,
                                  0xf0e0d0, 0xf0e0d0, 0,        0,        0,
                                  0,        12,       24,       0,        0};
    for (int32_t row = 0; row < 15; ++row)
        EXPECT_EQ(qn_theme_config_get(row), expected[row]) << row;
    // Rows run from 0 to 14; a number on either side of that answers 0.
    EXPECT_EQ(qn_theme_config_get(15), 0);
    EXPECT_EQ(qn_theme_config_get(-1), 0);

    // Without the file every colour is white and every size 12, with one log line per key.
    select(4, u"");
    testing::internal::CaptureStdout();
    qn_theme_config_load();
    std::string log = testing::internal::GetCapturedStdout();
    // The values of the first load must be gone as well: row 4 held 0xf0e0d0 until now.
    for (int32_t row = 0; row < 10; ++row) EXPECT_EQ(qn_theme_config_get(row), 0xffffff);
    EXPECT_EQ(qn_theme_config_get(11), 12);
    EXPECT_EQ(qn_theme_config_get(12), 12);
    // Each match moves the search one character on, so every message is counted once. The total of
    // 12 fits the ten colour rows and the two size rows checked above.
    size_t lines = 0;
    for (size_t at = 0;
         (at = log.find("open z:\\quarn\\theme5\\config.ini fail!", at)) != std::string::npos;
         ++at) {
        ++lines;
    }
    EXPECT_EQ(lines, 12u);
}

TEST_F(Theme, ConfigurationOfAMountedExternalTheme) {
    // The mount table has to exist before anything is mounted. At the end the package is unmounted
    // first and the table freed after it.
    ASSERT_NE(qfmount_table_create(), nullptr);
    // The "sys" folder of the temporary tree appears as drive a:, so this package is mounted below
    // as a:\theme\blue.zip.
    root_.write("sys/theme/blue.zip",
                stored_zip({{"theme/config.ini", utf16_file(u"<lrc_color>123456</lrc_color>"
                                                            u"<lrc_size>18</lrc_size>")},
                            {"theme/keyboard/bg.png", "png"}}));
    ASSERT_EQ(qfmount("a:\\theme\\blue.zip", "v0"), 0);
    // Mounting alone doesn't choose the package. The record needs its path and a theme number that
    // uses it, which 2 does and 1 does not.
    select(2, u"a:\\theme\\blue.zip");
    char path[260];
    ASSERT_NE(qn_theme_image_path(41, path), nullptr);
    EXPECT_EQ(qfaccess(path, 0), 0) << path;  // the path names the package's own entry
    qn_theme_config_load();
    EXPECT_EQ(qn_theme_config_get(QN_THEME_LRC_COLOR), 0x123456);
    // The file defines a single colour, so it is carried through to the last font colour. The
    // digits are read as hexadecimal even without "0x".
    EXPECT_EQ(qn_theme_config_get(QN_THEME_BOOK_FONT_COLOR_0 + 3), 0x123456);
    // A missing focus size takes the size read just before it, 18, and not the fixed 12.
    EXPECT_EQ(qn_theme_config_get(QN_THEME_LRC_FOCUS_SIZE), 18);
    qfunmount("v0");
    qfmount_table_free();
}

TEST_F(Theme, StartUpCheckReportsLostImagesOfTheThemesPresent) {
    // Writes an empty file for every image except the listed ones, as the check asks only whether
    // a file exists. The number is the folder's, counted from 1. The image table uses backslashes,
    // which are turned round for the host's paths.
    auto add_theme = [this](int number, std::vector<int> missing) {
        for (int i = 0; i < QN_THEME_IMAGE_COUNT; ++i) {
            if (std::find(missing.begin(), missing.end(), i) != missing.end()) continue;
            std::string name = qn_theme_image[i];
            for (char& ch : name) ch = ch == '\\' ? '/' : ch;
            root_.write("res/MIREL/quarn/theme" + std::to_string(number) + "/" + name, "");
        }
    };
    add_theme(1, {23});
    add_theme(2, {0, 144});
    // theme3 is missing: themes 1 and 2 are checked, nothing else.
    testing::internal::CaptureStdout();
    // Lost images are only reported: the result is still 0.
    EXPECT_EQ(qn_theme_paths_init(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    // The whole output is compared, so an extra line for an absent theme would fail the test.
    // Lines come theme by theme and by image number within each, and the path doesn't say which
    // theme it belongs to: i=23 is from theme1, the other two from theme2.
    EXPECT_EQ(out,
              "lost path = eq\\slider.png, i=23\n"
              "lost path = touch_set\\bg.png, i=0\n"
              "lost path = certificate\\japan.png, i=144\n");
}

}  // namespace
