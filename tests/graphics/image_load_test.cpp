// Image loading over a throw-away data tree: files by narrow and wide device paths and memory
// blocks, the 2048 limit, the loader's messages, the no-skin list and the theme tint with a
// built-in and an external theme.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image_fixture.h"
#include "quarn/fs/fs.h"
#include "quarn/guiservices/guiservices.h"
#include "tests/fs/zip_builder.h"

namespace {

namespace fs = std::filesystem;

// Settings words behind the items the loader reads.
constexpr int kWordTheme = 7, kWordHue = 246, kWordSaturation = 247, kWordColor = 248;
// Index of the first word of the external theme's path, which is stored as UTF-16 text running on
// over the words after it.
constexpr int kWordExternPath = 303;

// Gives each test a private data tree under /tmp with the device folders and a few fixture
// pictures, and starts the library on it with built-in theme 0 selected. Tests add files with
// write(), change settings through set_word() and tint(), then call the loader with device paths.
// A fatal failure in SetUp skips the test body, but TearDown still runs.
class ImageLoad : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/qn_image_load_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        for (const char* d : {"sys", "usr", "otg", "smb", "res/MIREL/img"}) {
            fs::create_directories(root_ / d);
        }
        // Set before sys_data_init and removed only after sys_data_deinit, so the library sees the
        // same root for its whole life.
        setenv("QN_DATA_ROOT", root_.c_str(), 1);
        for (const char* f : {"grey8.png", "bmp24.bmp", "baseline.jpg", "rgba_9x9.png",
                              "grey_2048.png", "grey_2049x16.png"}) {
            fs::copy_file(img_test::fixture_path(f), root_ / "res/MIREL/img" / f);
        }
        testing::internal::CaptureStdout();
        sys_data_init();
        testing::internal::GetCapturedStdout();
        set_word(kWordTheme, 0);  // the first built-in theme: "z:\quarn\theme1\"
        qfmount_table_create();
    }
    // Undoes SetUp in reverse. The skin list and the v0 mount are released here for all tests,
    // including those that never loaded or mounted them, and the unmount has to come before its
    // table is freed.
    void TearDown() override {
        qn_skin_list_free();
        qfunmount("v0");
        qfmount_table_free();
        sys_data_deinit();
        unsetenv("QN_DATA_ROOT");
        // With an error_code, remove_all reports a failure through it instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void write(const std::string& relative, const std::string& bytes) {
        fs::create_directories((root_ / relative).parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the next loader call. Binary mode keeps line ends as given, and an existing file
        // is replaced.
        std::ofstream(root_ / relative, std::ios::binary) << bytes;
    }
    std::string fixture_bytes(const char* name) {
        std::vector<uint8_t> b = img_test::read_fixture(name);
        return std::string(b.begin(), b.end());
    }
    void set_word(int word, int32_t value) { sys_data_record()->words[word] = value; }
    // The default hue and saturation turn mid grey 0xFF808080 into 0xFF00FF00, the value the tint
    // tests look for.
    void tint(int32_t on, int32_t hue = 80, int32_t saturation = 240) {
        set_word(kWordColor, on);
        set_word(kWordHue, hue);
        set_word(kWordSaturation, saturation);
    }
    // Counts pixels from the start of the block as 32-bit words, so it suits only bitmaps with
    // four bytes per pixel.
    static uint32_t px(const qn_bitmap* b, int i) { return static_cast<uint32_t*>(b->pixels)[i]; }

    fs::path root_;
};

// Releases the bitmap when the scope ends, also when an ASSERT leaves the test early. A failed
// load leaves b null, and the release call is then made with null. Keep one holder per bitmap,
// since each holder releases in its destructor.
struct bitmap_ptr {
    qn_bitmap* b;
    ~bitmap_ptr() { qn_bitmap_release(b); }
};

TEST_F(ImageLoad, FilesByNarrowAndWidePathsAndMemoryBlocks) {
    bitmap_ptr png{qn_bitmap_load("z:\\img\\grey8.png", 0, 0)};
    ASSERT_NE(png.b, nullptr);
    EXPECT_EQ(png.b->width, 4);
    EXPECT_EQ(px(png.b, 1), 0xFF404040u);
    EXPECT_EQ(png.b->dither, 0);

    bitmap_ptr bmp{qn_bitmap_load_path(u"z:\\img\\bmp24.bmp", QN_FORMAT_RGB565, 1)};
    ASSERT_NE(bmp.b, nullptr);
    EXPECT_EQ(bmp.b->format, QN_FORMAT_RGB565);
    // Pure red in 5-6-5 form: 0xFF >> 3 is 31, and 31 << 11 is 0xF800.
    EXPECT_EQ(static_cast<uint16_t*>(bmp.b->pixels)[0], 0xF800u);
    EXPECT_EQ(bmp.b->dither, 1);

    // A requested format the decoders do not know decodes as format 0 into that bitmap, which
    // cannot be made.
    testing::internal::CaptureStdout();
    EXPECT_EQ(qn_bitmap_load("z:\\img\\grey8.png", 0, 7), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("new the bitmap fail"),
              std::string::npos);

    std::vector<uint8_t> jpeg = img_test::read_fixture("baseline.jpg");
    bitmap_ptr mem{qn_bitmap_load_mem(jpeg.data(), int32_t(jpeg.size()))};
    ASSERT_NE(mem.b, nullptr);
    EXPECT_EQ(mem.b->width, 64);
    EXPECT_EQ(mem.b->format, QN_FORMAT_ARGB8888);
    bitmap_ptr block{qn_bitmap_load_block(jpeg.data(), int32_t(jpeg.size()))};
    EXPECT_NE(block.b, nullptr);

    // Size 0 takes the block as a path.
    bitmap_ptr as_path{qn_bitmap_load_mem("z:\\img\\grey8.png", 0)};
    EXPECT_NE(as_path.b, nullptr);
}

TEST_F(ImageLoad, SizeLimitIs2048Inclusive) {
    bitmap_ptr edge{qn_bitmap_load("z:\\img\\grey_2048.png", 0, QN_FORMAT_RGB565)};
    ASSERT_NE(edge.b, nullptr);
    EXPECT_EQ(edge.b->width, 2048);
    // A picture one pixel too wide is refused without a word, unlike the failures in the next
    // test, so the captured text must be empty.
    testing::internal::CaptureStdout();
    EXPECT_EQ(qn_bitmap_load("z:\\img\\grey_2049x16.png", 0, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Fails at three points in turn: a file that is not there, a block no decoder recognises, and a
// picture that opens but breaks off while its pixels are read.
TEST_F(ImageLoad, FailuresSayWhatFailed) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(qn_bitmap_load("z:\\img\\none.png", 0, 0), nullptr);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("qn_image_bitmap: open image file z:\\img\\none.png fail\n"),
              std::string::npos)
        << said;

    const char garbage[] = "not a picture at all";
    testing::internal::CaptureStdout();
    // A size other than 0 makes this a memory block. It has no name to report, so the message
    // shows its address, and only the 0x prefix can be matched.
    EXPECT_EQ(qn_bitmap_load(garbage, int32_t(sizeof garbage), 0), nullptr);
    said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("open image file 0x"), std::string::npos) << said;

    std::string cut = fixture_bytes("rgba_9x9.png");
    // The cut takes 40 bytes from the end only. The header stays whole, so the open succeeds and
    // the failure comes from mp_image_read.
    cut.resize(cut.size() - 40);
    testing::internal::CaptureStdout();
    EXPECT_EQ(qn_bitmap_load(cut.data(), int32_t(cut.size()), 0), nullptr);
    said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("qn_image_bitmap: mp_image_read fail\n"), std::string::npos) << said;
}

TEST_F(ImageLoad, SkinListNamesRunFromTheirFirstLetterToTheLineEnd) {
    // Four lines give three names: leading blanks and the # are skipped, the empty line adds
    // nothing, and the last name counts without a line end.
    write("res/MIREL/quarn/theme1/no_skin_list.txt", "  a.png\r\n\r\n#b.png\nc.png");
    ASSERT_EQ(qn_skin_list_load(), 0);
    EXPECT_EQ(qn_skin_list_count(), 3);
    for (const char* name : {"a.png", "b.png", "c.png"}) EXPECT_EQ(qn_skin_list_find(name), 0);
    // Lookup compares the whole name and its case, so a shortened or recased name is not found.
    for (const char* name : {"#b.png", "A.png", "a.pn", ""}) EXPECT_EQ(qn_skin_list_find(name), -1);
    qn_skin_list_free();
    EXPECT_EQ(qn_skin_list_find("a.png"), -1);
}

TEST_F(ImageLoad, SkinListFailuresAndItsCap) {
    EXPECT_EQ(qn_skin_list_load(), -1);  // no file
    write("res/MIREL/quarn/theme1/no_skin_list.txt", "");
    // An empty file answers -2, which keeps it apart from the -1 for a missing one.
    EXPECT_EQ(qn_skin_list_load(), -2);
    std::string many;
    for (int i = 0; i < 250; ++i) many += "name" + std::to_string(i) + "\n";
    write("res/MIREL/quarn/theme1/no_skin_list.txt", many);
    testing::internal::CaptureStdout();
    // Names beyond the cap are dropped and the load still succeeds. Of name0 to name249 the first
    // 200 stay, so name199 is the last one found.
    EXPECT_EQ(qn_skin_list_load(), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(qn_skin_list_count(), QN_SKIN_LIST_MAX);
    EXPECT_EQ(qn_skin_list_find("name199"), 0);
    EXPECT_EQ(qn_skin_list_find("name200"), -1);
    // Loading again without a free first must neither leak nor keep the old names.
    write("res/MIREL/quarn/theme1/no_skin_list.txt", "other\n");
    EXPECT_EQ(qn_skin_list_load(), 0);
    EXPECT_EQ(qn_skin_list_count(), 1);
    EXPECT_EQ(qn_skin_list_find("name0"), -1);
}

TEST_F(ImageLoad, StringHash) {
    EXPECT_EQ(qn_str_hash(""), 5381);
    // The hash starts at 5381 and takes h * 33 + byte for each character: 177573 + 97 = 177670
    // here.
    EXPECT_EQ(qn_str_hash("a"), 5381 * 33 + 'a');
    // Bytes count as signed: 0xFF adds -1.
    EXPECT_EQ(qn_str_hash("\xFF"), 5381 * 33 - 1);
    // A name this long overflows 32 bits. The sum is kept unsigned so that it wraps in a defined
    // way, and the final mask clears the top bit, so the hash is never negative.
    uint32_t h = 5381;
    for (char c : std::string("side_menu\\bg.png")) h = h * 33 + uint32_t(int32_t(c));
    EXPECT_EQ(qn_str_hash("side_menu\\bg.png"), int32_t(h & 0x7FFFFFFF));
}

TEST_F(ImageLoad, BuiltInThemeTintSparesListedImages) {
    const char* dir = "res/MIREL/quarn/theme1/side_menu/";
    // Both files hold the same picture, so any difference in colour comes from the list alone. The
    // list names images relative to the theme root, with backslashes.
    write(std::string(dir) + "bg.png", fixture_bytes("grey8.png"));
    write(std::string(dir) + "other.png", fixture_bytes("grey8.png"));
    write("res/MIREL/quarn/theme1/no_skin_list.txt", "side_menu\\bg.png\r\n");
    ASSERT_EQ(qn_skin_list_load(), 0);

    tint(1);
    bitmap_ptr listed{qn_bitmap_load_theme("z:\\quarn\\theme1\\side_menu\\bg.png", 0, 0)};
    bitmap_ptr other{qn_bitmap_load_theme("z:\\quarn\\theme1\\side_menu\\other.png", 0, 0)};
    ASSERT_NE(listed.b, nullptr);
    ASSERT_NE(other.b, nullptr);
    EXPECT_EQ(px(listed.b, 2), 0xFF808080u);
    EXPECT_EQ(px(other.b, 2), 0xFF00FF00u);  // mid grey takes hue 80: green of its lightness

    tint(0);
    bitmap_ptr off{qn_bitmap_load_theme("z:\\quarn\\theme1\\side_menu\\other.png", 0, 0)};
    EXPECT_EQ(px(off.b, 2), 0xFF808080u);
    // A path shorter than the theme root is tinted as an empty name, without reading past it.
    tint(1);
    bitmap_ptr short_path{qn_bitmap_load_theme("z:\\img\\grey8.png", 0, 0)};
    ASSERT_NE(short_path.b, nullptr);
    EXPECT_EQ(px(short_path.b, 2), 0xFF00FF00u);
}

TEST_F(ImageLoad, ExternalThemeTintSparesListedImages) {
    std::string png = fixture_bytes("grey8.png");
    write("sys/theme.zip", qf_test::build_zip({{"theme/side_menu/bg.png", png},
                                               {"theme/side_menu/other.png", png},
                                               {"theme/no_skin_list.txt", "side_menu\\bg.png\n"}}));
    ASSERT_EQ(qfmount("a:\\theme.zip", "v0"), 0);
    const std::u16string extern_path = u"a:\\theme.zip";
    // Copies the text with its terminating zero: 12 characters and the zero make 13 units, or 26
    // bytes.
    memcpy(&sys_data_record()->words[kWordExternPath], extern_path.c_str(),
           (extern_path.size() + 1) * 2);
    // The theme must be switched before the list is loaded. SetUp chose theme 0, whose folder has
    // no list in this test, so loading first would fail.
    set_word(kWordTheme, 2);
    ASSERT_EQ(qn_skin_list_load(), 0);
    tint(1);
    bitmap_ptr listed{qn_bitmap_load_theme("v0:\\theme\\side_menu\\bg.png", 0, 0)};
    bitmap_ptr other{qn_bitmap_load_theme("v0:\\theme\\side_menu\\other.png", 0, 0)};
    ASSERT_NE(listed.b, nullptr);
    ASSERT_NE(other.b, nullptr);
    EXPECT_EQ(px(listed.b, 2), 0xFF808080u);
    EXPECT_EQ(px(other.b, 2), 0xFF00FF00u);
}

TEST_F(ImageLoad, ThemeImagesByNumber) {
    write("res/MIREL/quarn/theme1/certificate/japan.png", fixture_bytes("grey8.png"));
    // Number 144 stands for certificate\japan.png in the current theme's folder. Without a format
    // argument the result is ARGB8888.
    bitmap_ptr b{qn_app_load_image(144)};
    ASSERT_NE(b.b, nullptr);
    EXPECT_EQ(b.b->format, QN_FORMAT_ARGB8888);
    bitmap_ptr b565{qn_app_load_image_fmt(144, QN_FORMAT_RGB565)};
    ASSERT_NE(b565.b, nullptr);
    EXPECT_EQ(b565.b->format, QN_FORMAT_RGB565);
    EXPECT_EQ(qn_app_load_image(145), nullptr);
    EXPECT_EQ(qn_app_load_image(-1), nullptr);
}

TEST_F(ImageLoad, BmpSaveWritesADecodableFile) {
    // The six colours all differ, so swapped channels or rows in the wrong order would show. Their
    // top bytes are 0 and the loaded picture is opaque, hence the 0xFF000000 in the comparison.
    const uint32_t pixels[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0x010203, 0x040506, 0xFFFFFF};
    EXPECT_EQ(qn_bmp_save(u"a:\\shot.bmp", pixels, 3, 2), 0);
    bitmap_ptr b{qn_bitmap_load(u"a:\\shot.bmp", 0, 0)};
    ASSERT_NE(b.b, nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(px(b.b, i), pixels[i] | 0xFF000000u);
    // A path that climbs above its device root is refused.
    EXPECT_EQ(qn_bmp_save(u"a:\\..\\..\\escape.bmp", pixels, 3, 2), -1);
}

}  // namespace
