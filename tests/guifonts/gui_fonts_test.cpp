// The GUI's font set: built-in faces without a configuration, the face order per language, user
// faces from "a:\font\" with their failures, the error file and the missing-file check.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "quarn/guifonts/guifonts.h"
#include "quarn/guiservices/guiservices.h"

namespace {

namespace fs = std::filesystem;

// Left the name a face has in the built-in font folder, right the installed file behind it. The
// row number is what add_user_font takes as its source: 0 is the Latin face, 2 the Korean one. The
// tests need all four files on the machine.
constexpr const char* kSources[][2] = {
    {"default.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"},
    {"msyh.ttf", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"},
    {"Korean.ttf", "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"},
    {"Thai.ttf", "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf"},
};

// Runs each test in a temporary folder of its own, where sys/font stands for "a:\font\" and
// res/MIREL/fonts for "z:\fonts\". The font types are registered once for the whole suite; the
// set, the slots and the flags are reset before each test.
class GuiFonts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qn_font_log_register();
        qn_font_ft2_register();
        qn_font_def_register();
    }
    static void TearDownTestSuite() {
        qn_font_log_unregister();
        qn_font_ft2_unregister();
        qn_font_def_unregister();
    }

    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // chose.
        char pattern[] = "/tmp/qn_guifonts_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "sys/font");
        fs::create_directories(root_ / "res/MIREL/fonts");
        for (const auto& f : kSources) fs::create_symlink(f[1], root_ / "res/MIREL/fonts" / f[0]);
        // Set before the data and the fonts are initialised, so that their paths lead into this
        // test's folder.
        setenv("QN_DATA_ROOT", root_.c_str(), 1);
        sys_data_init();
        // Writes into the data record, so it has to come after sys_data_init.
        set_language(0);
        // The slot table and the flags outlive every build of the set; start each test afresh.
        qn_guimain_reload_fonts();
        // The reload above clears the user-font flag but also builds a set. That set is freed
        // here, so a test starts with no fonts until it calls qn_guimain_init_fonts.
        qn_guimain_free_fonts();
        // Comes after the reload, which fills the slots again.
        for (int32_t i = 0; i < QN_FONT_SLOTS; ++i) *qn_guimain_font_slot(i) = {};
        qn_guimain_set_font_error(0);
    }
    void TearDown() override {
        // The faces are released before the folder with their files is deleted.
        qn_guimain_free_fonts();
        sys_data_deinit();
        unsetenv("QN_DATA_ROOT");
        std::error_code ignored;
        // The error_code form does not throw, so a failed cleanup does not fail the test. Links
        // are removed without being followed, which leaves the installed fonts alone.
        fs::remove_all(root_, ignored);
    }

    // Stores the language that the next build of the set reads. A set already built keeps its
    // order until qn_guimain_load_language_fonts is called.
    static void set_language(int32_t code) { sys_data_record()->words[2] = code; }

    // The configuration with every key "0" except those given.
    void write_config(const std::map<std::string, std::string>& values) {
        // The file is UTF-16 and starts with a byte order mark.
        std::u16string text = u"\uFEFF";
        // Walks the program's key table, not the map, so the keys stand in table order and a
        // misspelt key in a test is silently left out.
        for (const char* key : qn_font_slot_keys) {
            auto it = values.find(key);
            const std::string value = it == values.end() ? "0" : it->second;
            // A marker for these tests only: the key is left out of the file altogether, unlike
            // "0", which is a key without a user face.
            if (value == "<missing>") continue;
            const std::string line = "<" + std::string(key) + ">" + value + "</" + key + ">\r\n";
            // Widens byte by byte, which is right for ASCII names only.
            text += std::u16string(line.begin(), line.end());
        }
        // The length is in bytes, two for each UTF-16 unit. The temporary stream closes at the end
        // of the statement, so the file is complete when the function returns.
        std::ofstream(root_ / "sys/font/custom_font_config.ini", std::ios::binary)
            .write(reinterpret_cast<const char*>(text.data()), std::streamsize(text.size() * 2));
    }
    void add_user_font(const char* name, int source) {
        // A real copy, not a link, so a test can delete the user's file while the built-in face
        // stays.
        fs::copy_file(kSources[source][1], root_ / "sys/font" / name);
    }
    std::string error_file() {
        // A file that does not exist reads as an empty string, the same as an empty file.
        std::ifstream in(root_ / "sys/font/ft_error_into.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static qn_font_ft2* freetype() {
        // Font 1 is the FreeType font, which the first test confirms by its name. It is fetched
        // anew on each call because a reload or a free replaces it; after a free it is null.
        return reinterpret_cast<qn_font_ft2*>(qn_guimain_get_font(1));
    }
    // Face paths front to back, with their load numbers.
    static std::vector<std::string> faces() {
        std::vector<std::string> out;
        const ft2_render& r = freetype()->render;
        // Slots from loaded onwards are not read. The number after "#" is given at loading and
        // moves with the face, so it shows the loading order after the faces were rearranged.
        for (int32_t i = 0; i < r.loaded; ++i)
            out.push_back(std::string(r.slots[i].path) + "#" + std::to_string(r.slots[i].font_id));
        return out;
    }

    fs::path root_;
};

TEST_F(GuiFonts, WithoutConfigurationTheBuiltInFacesAreLoadedAndOrdered) {
    ASSERT_EQ(qn_guimain_init_fonts(), 0);
    ASSERT_NE(freetype(), nullptr);
    EXPECT_EQ(std::string(qn_guimain_get_font(1)->head.name), "qn_font_ft2");
    EXPECT_EQ(std::string(qn_guimain_get_font(0)->head.name), "qn_font_log");
    // Only 0 and 1 are fonts; an index outside them, negative ones included, gives null.
    for (int32_t index : {2, 3, -1}) EXPECT_EQ(qn_guimain_get_font(index), nullptr);
    auto* log = reinterpret_cast<qn_font_log*>(qn_guimain_get_font(0));
    // The log font passes its work on to the FreeType font, so measuring through font 0 below uses
    // the loaded faces.
    EXPECT_EQ(log->through, qn_guimain_get_font(1));
    EXPECT_EQ(log->width, 16);
    EXPECT_EQ(log->color, 0xFFFFFFu);
    EXPECT_EQ(freetype()->attr.color, 0xFFFFFF);
    // Loaded as msyh (0), default.ttf for slots 0, 1, 2 (1..3), Korean (4), Thai (5); language 0
    // moves the first default.ttf in front of msyh.
    const std::vector<std::string> expected = {
        "z:\\fonts\\default.ttf#1", "z:\\fonts\\msyh.ttf#0",    "z:\\fonts\\Korean.ttf#4",
        "z:\\fonts\\Thai.ttf#5",    "z:\\fonts\\default.ttf#2", "z:\\fonts\\default.ttf#3"};
    EXPECT_EQ(faces(), expected);
    EXPECT_EQ(qn_guimain_user_font_enabled(), 0);
    EXPECT_EQ(qn_guimain_get_font_error(), 0);
    // Every glyph of a mixed line is found and drawn at 16 x 16.
    int32_t w = 0, h = 0;
    const std::u16string text = u"Aж中한ไ";
    EXPECT_EQ(qn_guimain_get_font(0)->ops.measure(qn_guimain_get_font(0), text.data(), 5, &w, &h),
              5);
    // The exact width depends on the installed fonts, so the check only asks for more than five
    // half-width cells, 40 pixels.
    EXPECT_GT(w, 5 * 8);
}

TEST_F(GuiFonts, EachLanguageBringsItsOwnFaceToTheFront) {
    ASSERT_EQ(qn_guimain_init_fonts(), 0);
    // Thai and Korean bring their own face forward; the last four rows all end in the common
    // order. The cases run one after another on the same set, so each must also undo the order
    // before it: with Korean, Thai.ttf may no longer be second.
    const struct {
        int32_t language;
        const char* front;
        const char* second;
    } cases[] = {
        {22, "z:\\fonts\\Thai.ttf", "z:\\fonts\\default.ttf"},
        {5, "z:\\fonts\\Korean.ttf", "z:\\fonts\\default.ttf"},
        {8, "z:\\fonts\\default.ttf", "z:\\fonts\\msyh.ttf"},   // italy: the common row
        {4, "z:\\fonts\\default.ttf", "z:\\fonts\\msyh.ttf"},   // russian has no face
        {99, "z:\\fonts\\default.ttf", "z:\\fonts\\msyh.ttf"},  // no such language
        {2, "z:\\fonts\\default.ttf", "z:\\fonts\\msyh.ttf"},   // english = simplified
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        qn_guimain_load_language_fonts(qn_guimain_get_font(1), c.language);
        EXPECT_EQ(std::string(freetype()->render.slots[0].path), c.front);
        EXPECT_EQ(std::string(freetype()->render.slots[1].path), c.second);
    }
    qn_guimain_load_language_fonts(nullptr, 0);  // no font: nothing happens
}

TEST_F(GuiFonts, ConfiguredUserFacesLoadAndEmptyValuesFallBackToBuiltIns) {
    // Source 2 is the Korean face under another name, so the test can tell the user's file from
    // the built-in Korean.ttf by its path.
    add_user_font("mine.ttf", 2);
    add_user_font("main.ttf", 0);
    write_config({{"korean", "mine.ttf"}, {"default_ft", "main.ttf"}});
    set_language(5);
    ASSERT_EQ(qn_guimain_init_fonts(), 0);
    EXPECT_EQ(qn_guimain_user_font_enabled(), 1);
    EXPECT_EQ(qn_guimain_get_font_error(), 0);
    EXPECT_EQ(std::string(qn_guimain_font_slot(5)->path), "a:\\font\\mine.ttf");
    EXPECT_EQ(std::string(qn_guimain_font_slot(2)->path), "z:\\fonts\\default.ttf");  // "0"
    EXPECT_EQ(qn_guimain_font_slot(2)->empty, 0);
    EXPECT_EQ(qn_guimain_font_slot(4)->empty, 1);  // russian "0": no face
    // The std::string on one side makes this compare the text, not two pointers.
    EXPECT_EQ(freetype()->render.slots[0].path, std::string("a:\\font\\mine.ttf"));
    // The two user faces, and built-ins for english, traditional, simplified and thai.
    EXPECT_EQ(freetype()->render.loaded, 6);
    // The check looks at the disk, not at the loaded faces: it gives 0 while both files exist and
    // -1 once one of them is deleted, although the set is unchanged.
    EXPECT_EQ(qn_guimain_user_font_missing(), 0);
    fs::remove(root_ / "sys/font/mine.ttf");
    EXPECT_EQ(qn_guimain_user_font_missing(), -1);
}

TEST_F(GuiFonts, FailedUserFacesAreListedOnceAndFallBack) {
    add_user_font("main.ttf", 0);
    // With this folder present "sub/../main.ttf" leads to a real file, so its refusal comes from
    // the form of the name. The same goes for the russian entry, whose path ends at the existing
    // Thai.ttf.
    fs::create_directories(root_ / "sys/font/sub");
    write_config({{"default_ft", "main.ttf"},
                  {"thai", "gone.ttf"},
                  {"arabic", "gone_too.ttf"},
                  {"russian", "..\\..\\res\\MIREL\\fonts\\Thai.ttf"},
                  {"greece", "sub/../main.ttf"},
                  {"hebrew", "z:main.ttf"}});
    // Failed user faces do not fail the build; they show only in the error flag and the error
    // file.
    ASSERT_EQ(qn_guimain_init_fonts(), 0);
    EXPECT_EQ(qn_guimain_get_font_error(), 1);
    // The lines follow the slot numbers (3, 4, 16, 22, 25), not the order of the list above. Each
    // name is written as configured behind the folder, with its dots and slashes kept.
    EXPECT_EQ(error_file(),
              "a:\\font\\gone_too.ttf\n"
              "a:\\font\\..\\..\\res\\MIREL\\fonts\\Thai.ttf\n"
              "a:\\font\\sub/../main.ttf\n"
              "a:\\font\\gone.ttf\n"
              "a:\\font\\z:main.ttf\n");
    EXPECT_EQ(std::string(qn_guimain_font_slot(22)->path), "z:\\fonts\\Thai.ttf");
    EXPECT_EQ(qn_guimain_font_slot(22)->empty, 0);
    // These languages have no built-in face to fall back on, unlike Thai in slot 22, so their
    // slots stay empty.
    for (int32_t slot : {3, 4, 16, 25}) EXPECT_EQ(qn_guimain_font_slot(slot)->empty, 1) << slot;
    // No face was opened from outside the user folder.
    for (const std::string& face : faces())
        EXPECT_TRUE(face.rfind("z:\\fonts\\", 0) == 0 || face.rfind("a:\\font\\main.ttf", 0) == 0)
            << face;

    // A default face that fails replaces the error file.
    qn_guimain_free_fonts();
    write_config({{"default_ft", "absent.ttf"}});
    ASSERT_EQ(qn_guimain_init_fonts(), 0);
    // Comparing the whole file shows that the five earlier lines are gone.
    EXPECT_EQ(error_file(), "a:\\font\\absent.ttf\n");
    EXPECT_EQ(freetype()->render.slots[0].path, std::string("z:\\fonts\\default.ttf"));
}

// User faces in every slot leave the built-in faces out of the set; a character none of the
// user's faces has then comes from the built-in faces in the language's order, before any
// installed font: this Hangul syllable from Korean.ttf in Korean, from msyh.ttf (which has
// Hangul too) in English, also after a language change without a reload.
TEST_F(GuiFonts, BuiltInFacesStandInInTheLanguagesOrder) {
    add_user_font("latin.ttf", 0);
    write_config({{"simplified_ch", "latin.ttf"},
                  {"traditional_ch", "latin.ttf"},
                  {"english", "latin.ttf"},
                  {"korean", "latin.ttf"},
                  {"thai", "latin.ttf"},
                  {"default_ft", "latin.ttf"}});
    const auto face_of = [](char16_t c) {
        uint32_t glyph = 0;
        // Asks the fallback search directly. Glyph 0 means the face lacks the character, so a face
        // returned with glyph 0 counts as none.
        const ft2_face_slot* face = ft2_render_fallback(&freetype()->render, c, &glyph);
        return face && glyph ? std::string(face->path) : std::string("none");
    };
    set_language(5);
    ASSERT_EQ(qn_guimain_init_fonts(), 0);
    // rfind with position 0 can only match at the start, so this tests the prefix.
    for (const std::string& face : faces()) EXPECT_EQ(face.rfind("a:\\font\\", 0), 0u) << face;
    EXPECT_EQ(face_of(u'\uD55C'), "z:\\fonts\\Korean.ttf");
    // Changes only the order on the set already built; the user's faces are not loaded again.
    qn_guimain_load_language_fonts(qn_guimain_get_font(1), 2);
    EXPECT_EQ(face_of(u'\uD55C'), "z:\\fonts\\msyh.ttf");
    qn_guimain_load_language_fonts(qn_guimain_get_font(1), 22);
    EXPECT_EQ(face_of(u'\u0E20'), "z:\\fonts\\Thai.ttf");
    EXPECT_EQ(face_of(u'\uD55C'), "z:\\fonts\\msyh.ttf");  // Thai, default, msyh, Korean
}

TEST_F(GuiFonts, MissingFileCheckWaitsForAUserFace) {
    write_config({{"korean", "gone.ttf"}});
    ASSERT_EQ(qn_guimain_init_fonts(), 0);
    EXPECT_EQ(qn_guimain_user_font_enabled(), 0);
    // The file is missing, but no user face was loaded, so the flag is 0 and the check reports
    // nothing.
    EXPECT_EQ(qn_guimain_user_font_missing(), 0);
}

TEST_F(GuiFonts, MissingKeysAreLoggedAndKeepTheSlot) {
    // Planted by hand, with no file behind it, to show whether reading the configuration
    // overwrites the slot.
    std::strcpy(qn_guimain_font_slot(25)->path, "earlier.ttf");
    write_config({{"hebrew", "<missing>"}});
    ::testing::internal::CaptureStdout();
    const int32_t result = qn_guimain_read_font_config();
    const std::string log = ::testing::internal::GetCapturedStdout();
    // The result speaks for the last key only; a key missing before it shows just in the log.
    EXPECT_EQ(result, 0);  // the last key, "default_ft", was found
    EXPECT_NE(log.find("open a:\\font\\custom_font_config.ini fail!\n"), std::string::npos) << log;
    EXPECT_EQ(std::string(qn_guimain_font_slot(25)->path), "earlier.ttf");
    write_config({{"default_ft", "<missing>"}});
    EXPECT_EQ(qn_guimain_read_font_config(), -1);
}

TEST_F(GuiFonts, ReloadRebuildsAndClearsTheUserFlag) {
    add_user_font("main.ttf", 0);
    write_config({{"default_ft", "main.ttf"}});
    ASSERT_EQ(qn_guimain_init_fonts(), 0);
    EXPECT_EQ(qn_guimain_user_font_enabled(), 1);
    // Without the configuration the reload has only the built-in faces to load.
    fs::remove(root_ / "sys/font/custom_font_config.ini");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_guimain_reload_fonts(), 0);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("qn_guimain: -----------------------\n"), std::string::npos);
    EXPECT_EQ(qn_guimain_user_font_enabled(), 0);
    // The same six built-in faces as in the first test, so the user's face is gone from the set.
    EXPECT_EQ(freetype()->render.loaded, 6);
    // TearDown frees once more after this, so the call must also accept a set that is already
    // empty.
    EXPECT_EQ(qn_guimain_free_fonts(), 0);
    EXPECT_EQ(qn_guimain_get_font(0), nullptr);
    EXPECT_EQ(qn_guimain_get_font(1), nullptr);
}

}  // namespace
