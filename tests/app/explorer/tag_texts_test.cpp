// Tag texts of tags that fix no encoding, read through the engine library outside the library
// scan: now playing's track information and the recently-added row decode the tag's bytes as the
// scan does (UTF-8 when valid, else the UI language's code page, GB18030 on a fresh data root).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "app/explorer/explorer.h"
#include "app/music/music.h"
#include "audio/audio.h"
#include "musicdb/musicdb.h"
#include "quarn/sysdata/sysdata.h"
#include "quarn/unicode/unicode.h"
#include "tests/guiservices/data_root.h"
#include "tests/support/code_pages.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/tag_bytes.h"

namespace {

// Building a string from a null pointer is undefined, so a missing text becomes a marker that
// fails the comparison readably.
std::u16string text(const char16_t* t) { return t ? std::u16string(t) : u"(null)"; }

class TagTexts : public ::testing::Test {
protected:
    // The conversion tables are shared by the suite and loaded once; the code-page check in SetUp
    // and the GB-encoded cases come after this.
    static void SetUpTestSuite() { ASSERT_EQ(qn_test::load_code_pages(), 1); }
    static void TearDownTestSuite() { qn_converts_release_tables(); }
    void SetUp() override {
        std::filesystem::create_directories(tree.path("res"));
        std::filesystem::create_directories(tree.path("sys"));
        sys_data_init();
        qn_music_db_init("MEMORY", 1024, "..\\..\\data\\res\\usrlocal_media.db");
        ASSERT_NE(qn_get_music_db_connection(), nullptr);
        // The GB-encoded cases depend on this default. Under another code page the same bytes
        // would decode to other characters, so stop here rather than fail later with puzzling
        // texts.
        ASSERT_EQ(qn_converts_default_code_page(), QN_CP_GB18030);
        ASSERT_EQ(sa_library_load("./OrloMusicD.dll"), 0);
    }
    void TearDown() override {
        // Frees what the last read left in info while the engine library is still loaded; the rest
        // is then taken down in the reverse order of SetUp.
        qn_track_info_free(&info);
        sa_library_unload();
        qn_music_db_close();
        sys_data_deinit();
    }
    // Looks the row up by path, because rows of earlier cases stay in the table. With no match it
    // returns a marker that differs from any expected artist.
    std::u16string recent_artist(const std::u16string& path) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(qn_get_music_db_connection(), "SELECT path,artist FROM RECENT_TABLE", -1,
                           &s, nullptr);
        std::u16string out = u"(no row)";
        while (sqlite3_step(s) == SQLITE_ROW)
            if (text(static_cast<const char16_t*>(sqlite3_column_text16(s, 0))) == path)
                out = text(static_cast<const char16_t*>(sqlite3_column_text16(s, 1)));
        // An unfinalized statement would keep the SQLite connection from closing properly in
        // TearDown.
        sqlite3_finalize(s);
        return out;
    }

    qn_test::temp_data_root tree;
    qn_track_info info{};
};

TEST_F(TagTexts, NowPlayingAndRecentFilesDecodeTagBytesAsTheScanDoes) {
    // The GB bytes are not valid UTF-8, which is what sends them to the code page: BA cannot start
    // a character, and CD needs a continuation byte that F5 is not. The UTF-8 pair spells the same
    // texts, E7 BA A2 being U+7EA2, so every case can share one expectation.
    const std::string gbk_title = "\xBA\xEC\xB6\xB9", gbk_artist = "\xCD\xF5\xB7\xC6";
    const std::string utf8_title = "\xE7\xBA\xA2\xE8\xB1\x86", utf8_artist = "\xE7\x8E\x8B\xE8\x8F\xB2";
    struct tag_case {
        const char* name;
        const char* kind;
        void (*write)(const std::filesystem::path&, const std::string&, const std::string&);
        bool utf8;
    } const cases[] = {
        {"gb.flac", "flac", qn_test::flac_comment, false},
        {"utf8.flac", "flac", qn_test::flac_comment, true},
        {"gb.wav", "wav", qn_test::riff_info, false},
        {"gb.ape", "wv", qn_test::ape_tag, false},
    };
    qn_test::tone_spec tone;
    tone.seconds = 0.3;
    for (const tag_case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto host = tree.path(std::string("sys/") + c.name);
        ASSERT_TRUE(qn_test::write_tone(host.string(), c.kind, tone));
        // The tag goes into the finished tone file, so the tone has to be written first. Host and
        // device below name the same file, since sys/ is drive a:.
        c.write(host, c.utf8 ? utf8_title : gbk_title, c.utf8 ? utf8_artist : gbk_artist);
        const std::string device = std::string("a:\\") + c.name;
        const std::u16string path(device.begin(), device.end());

        // info is reused from case to case: free the previous texts first, then zero it, so that
        // nothing left over can pass for a result of this read.
        qn_track_info_free(&info);
        info = {};
        ASSERT_EQ(qn_track_info_read(path.c_str(), &info, 0), 0);
        EXPECT_EQ(text(info.title), u"\u7EA2\u8C46");
        EXPECT_EQ(text(info.artist), u"\u738B\u83F2");

        ASSERT_EQ(qn_explorer_add_recent(path.c_str(), 1000, 1000), 0);
        EXPECT_EQ(recent_artist(path), u"\u738B\u83F2");
    }
}

}  // namespace
