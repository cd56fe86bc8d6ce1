// Localised text files: the language folder, names used unchanged, single and list lookups, a
// missing file, and the texts committed for the keyboard placeholders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "data_root.h"
#include "quarn/guiservices/guiservices.h"

namespace {

// The lookups take the language from the settings record, so the record has to exist before a test
// body runs. It is dropped again after each test, because sys_data_deinit leaves no record behind.
class TextFiles : public ::testing::Test {
protected:
    void SetUp() override { sys_data_init(); }
    void TearDown() override { sys_data_deinit(); }
    // Writes the language word straight into the record in memory, without a save. It needs the
    // record made in SetUp, since the pointer is null without one.
    static void set_language(int32_t code) { sys_data_record()->words[2] = code; }

    // The buffer starts zeroed, so a failed lookup comes back as an empty string. An empty text in
    // the file would look the same; pass result to tell the two apart.
    static std::u16string lookup(const char* file, const char* key, int32_t* result = nullptr) {
        char16_t buffer[128] = {};
        int32_t r = qn_get_text_from_ini(file, key, buffer, 128);
        if (result) *result = r;
        return buffer;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so both the settings file
    // written at init and the save at deinit land in the temporary tree.
    qn_test::temp_data_root root_;
};

TEST_F(TextFiles, LanguageFolderAndNamesUsedUnchanged) {
    root_.write_utf16("res/MIREL/str/english/wifi.ini", u"<ssid_input>EN</ssid_input>");
    root_.write_utf16("res/MIREL/str/simplified_chinese/wifi.ini", u"<ssid_input>ZH</ssid_input>");
    root_.write_utf16("res/MIREL/song_genre.ini", u"<pop>Pop</pop>");
    // Codes 0 and 3 both lead to simplified_chinese. For 17 the path is still built although the
    // file doesn't exist, and only the lookup comes back empty. Names that already carry a drive
    // ignore the language, which is why codes 22 and 9 change nothing in their rows.
    struct {
        int32_t language;
        const char* file;
        const char* key;
        std::u16string value;
        const char* path;
    } const cases[] = {
        {2, "wifi.ini", "ssid_input", u"EN", "z:\\str\\english\\wifi.ini"},
        {3, "wifi.ini", "ssid_input", u"ZH", "z:\\str\\simplified_chinese\\wifi.ini"},
        {0, "wifi.ini", "ssid_input", u"ZH", "z:\\str\\simplified_chinese\\wifi.ini"},
        {17, "wifi.ini", "ssid_input", u"", "z:\\str\\french\\wifi.ini"},  // no such file
        {2, "z:\\song_genre.ini", "pop", u"Pop", "z:\\song_genre.ini"},
        {22, "z:\\song_genre.ini", "pop", u"Pop", "z:\\song_genre.ini"},
        {9, "v0:\\theme\\config.ini", "x", u"", "v0:\\theme\\config.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        set_language(c.language);
        char path[260];
        ASSERT_EQ(qn_text_resource_path(c.file, path), 0);
        EXPECT_STREQ(path, c.path);
        // This test mounts no package as v0, so for that row only the path is checked and no
        // lookup is tried.
        if (std::string(c.file).find("v0") == std::string::npos) {
            EXPECT_EQ(lookup(c.file, c.key), c.value);
        }
    }
}

TEST_F(TextFiles, MissingFileAndMissingKey) {
    set_language(2);
    root_.write_utf16("res/MIREL/str/english/m3u.ini", u"<name_input>Name</name_input>");
    int32_t result = 0;
    testing::internal::CaptureStdout();
    lookup("absent.ini", "name_input", &result);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, -1);
    // The message is checked in two pieces because a line number stands between them.
    EXPECT_NE(log.find("get_str_res: line: "), std::string::npos) << log;
    EXPECT_NE(log.find(" open z:\\str\\english\\absent.ini fail!"), std::string::npos) << log;

    // The call is made directly here, as lookup() hands over a zeroed buffer and would hide
    // whether a failure touched it. The file has only "name_input", so the key "name" must not
    // match its beginning.
    char16_t buffer[16] = u"untouched";
    EXPECT_EQ(qn_get_text_from_ini("m3u.ini", "name", buffer, 16), -1);
    EXPECT_EQ(std::u16string(buffer), u"untouched");
}

// "c" is not in the file, so the call returns -1 and never reaches "d", although "d" has a text.
// What was found before the failure stays in the list: a caller that gets -1 may hold a partly
// filled list.
TEST_F(TextFiles, ListLookupStopsAtTheFirstMissingKey) {
    set_language(2);
    root_.write_utf16("res/MIREL/str/english/settings.ini", u"<a>Alpha</a>\n<b>Beta</b>\n<d>D</d>");
    qn_list* list = qn_list_create(4, 520, 4);
    const char* some[] = {"a", "b", "c", "d"};
    EXPECT_EQ(qn_get_text_list_from_ini("settings.ini", some, 4, list), -1);
    ASSERT_EQ(qn_list_get_count(list), 2);
    EXPECT_EQ(std::u16string(static_cast<char16_t*>(qn_list_get(list, 0))), u"Alpha");
    EXPECT_EQ(std::u16string(static_cast<char16_t*>(qn_list_get(list, 1))), u"Beta");
    // Without this the two texts from the failed call could be mistaken for the result of the next
    // one.
    qn_list_clear(list);
    // The keys are asked for in the opposite order to the file, so each one has to be searched for
    // in the whole text.
    const char* all[] = {"d", "a"};
    EXPECT_EQ(qn_get_text_list_from_ini("settings.ini", all, 2, list), 0);
    EXPECT_EQ(qn_list_get_count(list), 2);
    EXPECT_EQ(qn_get_text_list_from_ini("absent.ini", all, 2, list), -1);
    qn_list_destroy(list);
}

TEST_F(TextFiles, WholeFileReader) {
    root_.write_utf16("sys/font/custom_font_config.ini",
                      u"<font0>a.ttf</font0><font1>b.ttf</font1>");
    char16_t* text = nullptr;
    // The handle and the text come as a pair and go back together in qn_text_file_release.
    // Anything needed from the text must be extracted before that, as the value is here.
    qf_file* f = qn_text_file_load("a:\\font\\custom_font_config.ini", &text);
    ASSERT_NE(f, nullptr);
    char16_t value[32] = {};
    EXPECT_EQ(qn_text_extract(text, "font1", value, 32), 0);
    EXPECT_EQ(std::u16string(value), u"b.ttf");
    qn_text_file_release(f, text);
    // text still holds the pointer released above, so the null check after this call proves that a
    // failed load resets it.
    EXPECT_EQ(qn_text_file_load("a:\\font\\missing.ini", &text), nullptr);
    EXPECT_EQ(text, nullptr);
}

// The committed UTF-8 sources, converted as staging converts them, give every keyboard
// placeholder in English and simplified Chinese.
TEST_F(TextFiles, CommittedPlaceholderTexts) {
    // The committed sources are found through this variable. When it is unset the test fails
    // instead of being skipped.
    const char* source = std::getenv("QN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::filesystem::path str = std::filesystem::path(source) / "data/res/MIREL/str";
    struct {
        const char* file;
        const char* key;
    } const keys[] = {{"wifi.ini", "password_input"},
                      {"wifi.ini", "ssid_input"},
                      {"wifi.ini", "user_input"},
                      {"vsef.ini", "vsef_input"},
                      {"m3u.ini", "name_input"}};
    for (auto [language, folder] : {std::pair{2, "english"}, std::pair{0, "simplified_chinese"}}) {
        set_language(language);
        for (const auto& k : keys) {
            SCOPED_TRACE(std::string(folder) + "/" + k.file + " " + k.key);
            // The sources are kept as UTF-8 under the final name plus ".txt", for example
            // wifi.ini.txt. The converted text is written below without that ending, which is the
            // name the lookup asks for.
            std::ifstream in(str / folder / (std::string(k.file) + ".txt"), std::ios::binary);
            ASSERT_TRUE(in.good());
            std::string utf8((std::istreambuf_iterator<char>(in)), {});
            // UTF-16 never needs more units than UTF-8 needs bytes: a three-byte Chinese character
            // becomes one unit and a four-byte character two. The byte count plus one for the
            // terminator is therefore always enough.
            std::u16string utf16(utf8.size() + 1, u'\0');
            int32_t n = qn_utf8_to_utf16(utf8.c_str(), utf16.data(), int32_t(utf16.size()));
            ASSERT_GT(n, 0);
            // The returned count includes the terminator. Five ASCII letters give n = 6, and the
            // string is cut back to 5 so that no zero unit ends up in the file.
            utf16.resize(size_t(n - 1));
            root_.write_utf16(std::string("res/MIREL/str/") + folder + "/" + k.file, utf16);
            int32_t result = -1;
            std::u16string text = lookup(k.file, k.key, &result);
            EXPECT_EQ(result, 0);
            EXPECT_FALSE(text.empty());
            // A bracket or a line break in the value would mean that the search ran past the
            // closing tag or that the source text is malformed.
            EXPECT_EQ(text.find_first_of(u"<>\n"), std::u16string::npos);
        }
    }
}

}  // namespace

// A stand-in stored in one language reads in the current one; other texts, and a language without
// the file, leave it; the languages without the file are not tried (no failed opens logged).
TEST_F(TextFiles, StandInTextFollowsTheLanguage) {
    root_.write_utf16("res/MIREL/str/english/follow.ini",
                      u"<unknow_artist>Unknown artist</unknow_artist>");
    root_.write_utf16("res/MIREL/str/simplified_chinese/follow.ini",
                      u"<unknow_artist>\u672a\u77e5\u827a\u672f\u5bb6</unknow_artist>");
    struct {
        int32_t language;
        std::u16string stored, shown;
        int32_t replaced;
    } const cases[] = {
        {2, u"\u672a\u77e5\u827a\u672f\u5bb6", u"Unknown artist", 1},
        {2, u"Unknown artist", u"Unknown artist", 1},
        {3, u"Unknown artist", u"\u672a\u77e5\u827a\u672f\u5bb6", 1},
        {3, u"Brass Harbour", u"Brass Harbour", 0},
        {17, u"Unknown artist", u"Unknown artist", 0},  // French has no text of its own
    };
    // One capture spans all rows, so a failed open in any of them shows up in the single check
    // after the loop.
    testing::internal::CaptureStdout();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        set_language(c.language);
        // The copy below brings no terminator; the zero fill supplies it.
        char16_t text[64] = {};
        std::copy(c.stored.begin(), c.stored.end(), text);
        EXPECT_EQ(qn_text_follow_language("follow.ini", "unknow_artist", text, 64), c.replaced);
        EXPECT_EQ(std::u16string(text), c.shown);
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("fail"), std::string::npos) << log;
}
