// The files and tables beside the settings: tuning presets, the region file, the language list,
// layout paths, the font-size step and text to float.
#include "sysdata_fixture.h"

namespace {

using qn_test::g_calls;
using Calls = std::vector<std::string>;

// The tests call one sys_data function at a time and compare its answer with the bytes below the
// temporary root or with the calls recorded in g_calls. Presets are built from a seed, so the seed
// alone tells which preset came back from a file and at what position. Font state is set through
// globals of qn_test, which outlive a test and have to be put back by the one that changed them.
class SideFiles : public qn_test::settings_store {
protected:
    static qn_vsef_preset preset(int32_t seed) {
        // Zeroing first gives the unset members fixed content, so two presets of the same seed can
        // be compared with memcmp. Seed 2 gives the values 20 to 29 and the name "C".
        qn_vsef_preset p = {};
        for (int32_t i = 0; i < 10; ++i) p.values[i] = seed * 10 + i;
        p.range = 80;
        p.name[0] = char16_t(u'A' + seed);
        return p;
    }
};

TEST_F(SideFiles, PresetsRoundTripAndThePlaceholderRowIsSkipped) {
    qn_list* list = qn_list_create(4, sizeof(qn_vsef_preset), 4);
    for (int32_t i = 0; i < 3; ++i) {
        const qn_vsef_preset p = preset(i);
        qn_list_append(list, &p);
    }
    struct row {
        int32_t flag;
        int32_t count;
        int32_t first_seed;
    };
    // Flag 0 leaves out the first preset of the list, so two are written and the first one read
    // back has seed 1. Flag 1 writes the three of them from seed 0.
    for (const row r : {row{0, 2, 1}, row{1, 3, 0}}) {
        SCOPED_TRACE(r.flag);
        sys_data_vsef_list_write(list, r.flag);
        // The file is a 4-byte count followed by presets of 172 bytes: 348 bytes for two presets
        // and 520 for three.
        EXPECT_EQ(root_.read("res/MIREL/vsef_list").size(), size_t(4 + 172 * r.count));
        EXPECT_EQ(sys_data_vsef_list_count(), r.count);
        qn_list* back = qn_list_create(4, sizeof(qn_vsef_preset), 4);
        sys_data_vsef_list_read(back);
        ASSERT_EQ(qn_list_get_count(back), r.count);
        for (int32_t i = 0; i < r.count; ++i) {
            const qn_vsef_preset want = preset(r.first_seed + i);
            EXPECT_EQ(std::memcmp(qn_list_get(back, i), &want, sizeof want), 0) << i;
        }
        qn_list_destroy(back);
    }
    qn_list_destroy(list);
}

TEST_F(SideFiles, APresetFileShorterThanItsCountReadsItsWholePresets) {
    struct row {
        const char* what;
        int32_t count;
        int32_t whole_presets;  // written after the count
        int32_t tail_bytes;     // of a cut-off preset after them
        int32_t read;
    };
    // The expected number is the smaller of the stored count and the whole presets present, with a
    // negative count read as none. A count of 5 over two presets and 100 more bytes gives 2, and a
    // tail of 171 bytes is one short of a preset and gives 0.
    const row rows[] = {
        {"count above the presets", 5, 2, 100, 2}, {"count below the presets", 1, 2, 0, 1},
        {"negative count", -3, 1, 0, 0},           {"huge count, no presets", 0x7FFFFFFF, 0, 50, 0},
        {"only a cut-off preset", 1, 0, 171, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string bytes(reinterpret_cast<const char*>(&r.count), 4);
        for (int32_t i = 0; i < r.whole_presets; ++i) {
            const qn_vsef_preset p = preset(i);
            bytes.append(reinterpret_cast<const char*>(&p), sizeof p);
        }
        bytes.append(size_t(r.tail_bytes), '\x5A');
        root_.write("res/MIREL/vsef_list", bytes);
        qn_list* list = qn_list_create(4, sizeof(qn_vsef_preset), 4);
        sys_data_vsef_list_read(list);
        EXPECT_EQ(qn_list_get_count(list), r.read);
        qn_list_destroy(list);
    }
    // A missing file counts as an empty list, not as an error.
    std::filesystem::remove(root_.path("res/MIREL/vsef_list"));
    EXPECT_EQ(sys_data_vsef_list_count(), 0);
}

TEST_F(SideFiles, RegionFileFollowsTheLanguage) {
    const std::pair<int32_t, std::string> rows[] = {
        {1, "lang=zh-cmn-Hans"}, {0, "lang=zh-cmn-Hans"}, {17, "lang=en"}, {2, "lang=en"}};
    for (const auto& [language, text] : rows) {
        sys_data_write_region(language);
        EXPECT_EQ(root_.read("res/region"), text);
    }
    // Every write of the language rewrites it, the same value too.
    std::filesystem::remove(root_.path("res/region"));
    // The region file was just removed, so its return shows that this write made it.
    sys_data_set(SYS_DATA_LANGUAGE, 2);
    EXPECT_EQ(root_.read("res/region"), "lang=en");
    sys_data_set(SYS_DATA_LANGUAGE, 0);
    EXPECT_EQ(root_.read("res/region"), "lang=zh-cmn-Hans");
}

TEST_F(SideFiles, LanguageListPositions) {
    int32_t count = 0;
    const int32_t* table = sys_data_language_table(&count);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(std::vector<int32_t>(table, table + 12),
              (std::vector<int32_t>{0, 1, 2, 6, 5, 17, 7, 9, 8, 22, 15, 4}));
    EXPECT_EQ(sys_data_language_table(nullptr), table);
    // 17 stands at position 5 of the table; 3 is not in the table and falls back to position 0.
    EXPECT_EQ(sys_data_language_to_index(17), 5);
    EXPECT_EQ(sys_data_language_to_index(3), 0);

    // Without the outline font no font is touched.
    g_calls.clear();
    EXPECT_EQ(sys_data_language_from_index(11), 4);
    EXPECT_EQ(g_calls, Calls{});
    // With it, the language's faces come to the front, or every font is rebuilt when a user
    // face is gone.
    qn_font* font = reinterpret_cast<qn_font*>(&count);
    qn_test::g_outline_font = font;
    EXPECT_EQ(sys_data_language_from_index(5), 17);
    EXPECT_EQ(g_calls, Calls{"load_language_fonts(17)"});
    g_calls.clear();
    qn_test::g_user_fonts = 1;
    // One user font that is reported missing switches the expected call from loading the
    // language's faces to rebuilding the fonts.
    qn_test::g_user_font_missing = -1;
    EXPECT_EQ(sys_data_language_from_index(0), 0);
    EXPECT_EQ(g_calls, Calls{"reload_fonts()"});
    // The font pointer holds the address of a local variable, so it has to be cleared before the
    // test returns; the other two would carry over into later tests.
    qn_test::g_outline_font = nullptr;
    qn_test::g_user_fonts = 0;
    qn_test::g_user_font_missing = 0;
}

TEST_F(SideFiles, LayoutPathAndFontOffset) {
    char path[260];
    std::memset(path, '#', sizeof path);
    // The folder part "z:\layout\theme2\" has 17 characters and "main.json" has 9, and the answer
    // is their sum without the terminator.
    EXPECT_EQ(sys_data_layout_path(path, "main.json"), 26);
    EXPECT_STREQ(path, "z:\\layout\\theme2\\main.json");
    EXPECT_EQ(sys_data_layout_path(nullptr, "main.json"), 0);
    EXPECT_EQ(sys_data_layout_path(path, nullptr), 0);

    // A name that would not fit answers 0 and leaves the destination alone.
    std::memset(path, '#', sizeof path);
    // 17 + 242 = 259 characters and the terminator fill the 260 bytes of the buffer exactly; one
    // more "n" no longer fits.
    const std::string fits(259 - 17, 'n');
    EXPECT_EQ(sys_data_layout_path(path, fits.c_str()), 259);
    std::memset(path, '#', sizeof path);
    EXPECT_EQ(sys_data_layout_path(path, (fits + "n").c_str()), 0);
    EXPECT_EQ(path[0], '#');

    // A step is worth 4, and size 3, which lies past the last step, gives offset 0 again.
    const std::pair<int32_t, int32_t> sizes[] = {{0, 0}, {1, 4}, {2, 8}, {3, 0}};
    for (auto [size, offset] : sizes) {
        sys_data_set(SYS_DATA_FONT_SIZE, size);
        EXPECT_EQ(sys_data_font_offset(), offset) << size;
    }
}

TEST_F(SideFiles, TextToFloat) {
    // Text without a fraction, with a bare point at its end or with nothing in it must still give
    // a number.
    const std::pair<const char*, float> floats[] = {
        {"12.5", 12.5f}, {"7", 7.0f}, {"3.", 3.0f}, {"", 0.0f}, {"0.25", 0.25f}};
    for (auto [text, value] : floats) EXPECT_FLOAT_EQ(sys_data_text_to_float(text), value) << text;
}

}  // namespace
