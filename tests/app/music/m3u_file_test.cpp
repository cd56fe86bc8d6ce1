// Playlist files: one list read in every encoding the reader meets, the line machine's corner
// cases, the entry fixing (drives, relative paths, other files), the bounds on outside input,
// the writer's exact bytes and the path helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/music/playlists.h"
#include "quarn/system/utf.h"
#include "quarn/unicode/unicode.h"
#include "tests/support/code_pages.h"
#include "tests/guiservices/data_root.h"
#include "tests/support/full_card.h"

namespace {

std::string utf16(const std::u16string& s, bool big) {
    std::string out;
    for (char16_t c : s) {
        const char hi = char(c >> 8), lo = char(c & 0xFF);
        out += big ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

std::string utf8(const std::u16string& s) {
    std::string out(s.size() * 3 + 1, '\0');
    qn_utf16_to_utf8(s.c_str(), out.data(), int32_t(out.size()));
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::string gbk(const std::u16string& s) {
    std::string out(s.size() * 2 + 1, '\0');
    qn_ucs2_to_mbcs(QN_CP_GB18030, s.c_str(), out.data(), int32_t(out.size()));
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

struct encoding {
    const char* name;
    int32_t code_page;
    std::string (*encode)(const std::u16string&);
};

const encoding kEncodings[] = {
    {"UTF-16LE", 1, [](const std::u16string& s) { return utf16(u"\uFEFF" + s, false); }},
    {"UTF-16BE", 1, [](const std::u16string& s) { return utf16(u"\uFEFF" + s, true); }},
    {"UTF-8", QN_CP_UTF8, [](const std::u16string& s) { return utf8(s); }},
    {"UTF-8 with mark", QN_CP_UTF8,
     [](const std::u16string& s) { return "\xEF\xBB\xBF" + utf8(s); }},
    {"GBK", QN_CP_DEFAULT, [](const std::u16string& s) { return gbk(s); }},
};

struct entry_text {
    std::u16string duration, title, url;
    bool operator==(const entry_text&) const = default;
};

std::vector<entry_text> entries_of(const qn_m3u_playlist* p) {
    std::vector<entry_text> out;
    for (const qn_m3u_entry* e : p->entries) out.push_back({e->duration, e->title, e->url});
    return out;
}

class M3uFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(qn_test::load_code_pages(), 1);
    }
    static void TearDownTestSuite() { qn_converts_release_tables(); }

    std::vector<entry_text> read(const std::string& relative, const std::string& bytes,
                                 const char16_t* path, int32_t* code_page = nullptr) {
        tree.write(relative, bytes);
        qn_m3u_playlist* p = qn_m3u_open(path);
        EXPECT_NE(p, nullptr);
        if (!p) return {};
        if (code_page) *code_page = p->code_page;
        auto out = entries_of(p);
        qn_m3u_free(p);
        return out;
    }

    qn_test::temp_data_root tree;
};

TEST_F(M3uFile, OneListReadsAlikeInEveryEncoding) {
    const std::u16string text =
        u"#EXTM3U\r\n"
        u"#EXTINF:215,Artist, Title\r\n"  // a comma inside the title
        u"D:\\Music\\x.flac\r\n"          // another machine's drive: the memory card
        u"#EXTINF:100\r\n"                // no comma: a duration and no title
        u"b:\\x.flac\r\n"                 // the player's own drives keep their letter
        u"#EXTINF:5,lost\r\n"
        u"\r\n"              // the entry's path line is empty: the entry is lost
        u"TF2:\\x.flac\r\n"  // a storage name stays for the importer
        u"  x.ogg\t\r\n"     // relative, trimmed
        u"..\\Pop/y.mp3\n"   // "/" is a separator; ".." climbs one folder
        u"sub\\..\\z.mp3\n"  // ".." inside the entry stays in the folder
        u"cover.jpg\n"       // not a song: kept as read
        u"#comment line\n"
        u"歌.mp3";  // the last line without a line end
    const std::vector<entry_text> want = {
        {u"215", u"Artist, Title", u"a:\\Music\\x.flac"},
        {u"100", u"", u"b:\\x.flac"},
        {u"", u"", u"TF2:\\x.flac"},
        {u"", u"", u"a:\\Lists\\Rock\\x.ogg"},
        {u"", u"", u"a:\\Lists\\Pop\\y.mp3"},
        {u"", u"", u"a:\\Lists\\Rock\\z.mp3"},
        {u"", u"", u"cover.jpg"},
        {u"", u"", u"a:\\Lists\\Rock\\歌.mp3"},
    };
    for (const encoding& e : kEncodings) {
        SCOPED_TRACE(e.name);
        int32_t code_page = -1;
        EXPECT_EQ(
            read("sys/Lists/Rock/my.m3u", e.encode(text), u"a:\\Lists\\Rock\\my.m3u", &code_page),
            want);
        EXPECT_EQ(code_page, e.code_page);
    }
}

TEST_F(M3uFile, LineMachineCorners) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<entry_text> want;
    } cases[] = {
        {"empty file", "", {}},
        {"bare paths without a header",
         "a:\\1.mp3\nc:\\2.mp3\n",
         {{u"", u"", u"a:\\1.mp3"}, {u"", u"", u"c:\\2.mp3"}}},
        {"a lone carriage return ends the last line", "a:\\1.mp3\r", {{u"", u"", u"a:\\1.mp3"}}},
        {"#EXTINF at the very end makes no entry",
         "a:\\1.mp3\n#EXTINF:3,t",
         {{u"", u"", u"a:\\1.mp3"}}},
        {"comment and option lines between #EXTINF and its path are skipped",
         "#EXTINF:1,t\n#EXTVLCOPT:network-caching=1000\n# a comment\r\n#\nx.mp3\n"
         "#EXTINF:2,u\n#EXTINF:3,v\nc:\\y.mp3\n",
         {{u"1", u"t", u"a:\\x.mp3"}, {u"3", u"v", u"c:\\y.mp3"}}},
        {"an #EXTINF whose path never comes makes no entry", "#EXTINF:1,t\n#x.mp3", {}},
        {"relative folders and playlists stay as read",
         "Sub\\\nother.m3u8\n",
         {{u"", u"", u"Sub\\"}, {u"", u"", u"other.m3u8"}}},
        {"other tags are skipped",
         "#EXTM3U\n#PLAYLIST:x\n#EXTINFO:1,t\nC:\\1.flac\n",
         {{u"", u"", u"C:\\1.flac"}}},
        {"a song above the drive is dropped",
         "..\\..\\x.mp3\na:\\1.mp3\n",
         {{u"", u"", u"a:\\1.mp3"}}},
        {"a field is cut to 259 characters",
         "a:\\" + std::string(300, 'n') + ".mp3\n",
         {{u"", u"", u"a:\\" + std::u16string(256, u'n')}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read("sys/l.m3u", c.bytes, u"a:\\l.m3u"), c.want);
    }
}

// A song line from the root ("\lib\x.flac", or "/lib/x.flac") names a path of the drive the list
// lies on; it never leaves that drive, and a line naming another machine names no song.
TEST(M3uRootedLines, TakeTheDriveOfTheList) {
    const struct {
        const char16_t* list;
        const char* line;
        const char16_t* want;  // null: no entry
    } cases[] = {
        {u"a:\\playlist_data\\mix.m3u", "\\lib\\f2\\b4.flac", u"a:\\lib\\f2\\b4.flac"},
        {u"a:\\playlist_data\\mix.m3u", "/lib/f2/b4.flac", u"a:\\lib\\f2\\b4.flac"},
        {u"b:\\Lists\\Rock\\mix.m3u", "\\lib\\f2\\b4.flac", u"b:\\lib\\f2\\b4.flac"},
        {u"a:\\playlist_data\\mix.m3u", "\\lib\\..\\b4.flac", u"a:\\b4.flac"},
        {u"a:\\playlist_data\\mix.m3u", "\\..\\b4.flac", nullptr},
        {u"a:\\playlist_data\\mix.m3u", "/../../etc/b4.flac", nullptr},
        {u"a:\\playlist_data\\mix.m3u", "\\\\server\\share\\b4.flac", nullptr},
        {u"a:\\playlist_data\\mix.m3u", "//server/share/b4.flac", nullptr},
        {u"a:\\playlist_data\\mix.m3u", "\\", u"\\"},  // no song: kept as read
        {u"a:\\playlist_data\\mix.m3u", "lib\\b4.flac", u"a:\\playlist_data\\lib\\b4.flac"},
        {u"a:\\playlist_data\\mix.m3u", "..\\..\\b4.flac", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        qn_m3u_playlist* p = qn_m3u_new(c.list);
        ASSERT_NE(p, nullptr);
        const std::string bytes = std::string(c.line) + "\r\n";
        qn_m3u_parse_bytes(p, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        const std::vector<entry_text> want =
            c.want ? std::vector<entry_text>{{u"", u"", c.want}} : std::vector<entry_text>{};
        EXPECT_EQ(entries_of(p), want);
        qn_m3u_free(p);
    }
}

// A list in the system code page whose entries name no file that way: the reading in UTF-8 or
// Windows-1252 whose song exists is taken; an entry no reading finds keeps the system one.
TEST_F(M3uFile, LegacyEntriesTakeTheReadingThatFindsTheSong) {
    tree.write("sys/L/Caf\xC3\xA9 \xE2\x80\x93 1.mp3", "x");  // "Café – 1.mp3" on the card
    tree.write("sys/L/\xC3\x9C" "ber.mp3", "x");  // "Über.mp3"
    tree.write("sys/L/" + utf8(u"歌.mp3"), "x");
    const std::string bytes = "#EXTINF:1,Caf\xE9\n"
                              "Caf\xE9 \x96 1.mp3\n"        // Windows-1252
                              "\xC3\x9C" "ber.mp3\n"        // UTF-8 amid the rest
                              + gbk(u"歌.mp3") + "\n"  // the system code page
                              + gbk(u"无.mp3") + "\n";  // nothing found
    int32_t code_page = -1;
    EXPECT_EQ(read("sys/L/l.m3u", bytes, u"a:\\L\\l.m3u", &code_page),
              (std::vector<entry_text>{{u"1", u"Caf\u00e9", u"a:\\L\\Caf\u00e9 \u2013 1.mp3"},
                                       {u"", u"", u"a:\\L\\\u00dcber.mp3"},
                                       {u"", u"", u"a:\\L\\歌.mp3"},
                                       {u"", u"", u"a:\\L\\无.mp3"}}));
    EXPECT_EQ(code_page, QN_CP_DEFAULT);
}

TEST_F(M3uFile, OutsideInputIsBounded) {
    tree.write("sys/big.m3u", std::string(QN_M3U_MAX_FILE_BYTES + 1, 'a'));
    EXPECT_EQ(qn_m3u_open(u"a:\\big.m3u"), nullptr);
    // A host path names a file of the memory card, never the host's own.
    EXPECT_EQ(qn_m3u_open(u"/etc/passwd"), nullptr);
    EXPECT_EQ(qn_m3u_open(u"a:\\..\\..\\..\\etc\\passwd"), nullptr);
    EXPECT_EQ(qn_m3u_open(nullptr), nullptr);
    EXPECT_EQ(qn_m3u_free(nullptr), -1);
}

TEST_F(M3uFile, WriterBytesAndCopy) {
    qn_m3u_playlist* p = qn_m3u_new(u"a:\\out\\w.m3u");
    ASSERT_NE(p, nullptr);
    p->entries.push_back(new qn_m3u_entry{u"", u"Song", u"a:\\x.mp3"});
    p->entries.push_back(new qn_m3u_entry{u"", u"", u"a:\\y.mp3"});
    p->entries.push_back(new qn_m3u_entry{u"7", u"", u"a:\\z.mp3"});
    ASSERT_EQ(qn_m3u_save(u"a:\\out\\w.m3u", p), 0);  // the folder is made
    qn_m3u_free(p);
    EXPECT_EQ(tree.read("sys/out/w.m3u"),
              "\xFF\xFE" + utf16(u"#EXTM3U\r\n#EXTINF:0,Song\r\na:\\x.mp3\r\na:\\y.mp3\r\n"
                                 u"#EXTINF:7,\r\na:\\z.mp3\r\n",
                                 false));

    tree.write("sys/in.m3u8", "#EXTINF:9,Nine\nD:/n.mp3\n");
    ASSERT_EQ(qn_m3u_copy_file(u"a:\\copy.m3u", u"a:\\in.m3u8"), 0);
    EXPECT_EQ(tree.read("sys/copy.m3u"),
              "\xFF\xFE" + utf16(u"#EXTM3U\r\n#EXTINF:9,Nine\r\na:\\n.mp3\r\n", false));
    EXPECT_EQ(qn_m3u_copy_file(u"a:\\copy.m3u", u"a:\\missing.m3u"), -1);
}

// A save that fails midway (a full card) keeps the previous playlist whole.
TEST_F(M3uFile, FailedSaveKeepsThePreviousFile) {
    tree.write("sys/keep.m3u", "#EXTM3U\na:\\old.mp3\n");
    qn_m3u_playlist* p = qn_m3u_new(u"a:\\keep.m3u");
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 2000; ++i)
        p->entries.push_back(new qn_m3u_entry{u"", u"", u"a:\\music\\a long song name.flac"});
    {
        qn_test::full_card card(8192);
        EXPECT_EQ(qn_m3u_save(u"a:\\keep.m3u", p), -1);
    }
    qn_m3u_free(p);
    EXPECT_EQ(tree.read("sys/keep.m3u"), "#EXTM3U\na:\\old.mp3\n");
    EXPECT_FALSE(std::filesystem::exists(tree.path("sys/keep.m3u.new")));
}

TEST(M3uPaths, JoinAndHelpers) {
    const struct {
        const char16_t* base;
        const char16_t* relative;
        const char16_t* want;  // null: refused
    } joins[] = {
        {u"a:\\Lists\\Rock\\", u"..\\Pop\\x.mp3", u"a:\\Lists\\Pop\\x.mp3"},
        {u"a:\\Lists\\Rock\\", u".\\x.mp3", u"a:\\Lists\\Rock\\x.mp3"},
        {u"a:\\Lists\\Rock\\", u"sub\\..\\x.mp3", u"a:\\Lists\\Rock\\x.mp3"},
        {u"a:\\Lists\\", u"..\\..\\x.mp3", nullptr},  // never above the drive
        {u"a:\\", u"x.mp3", u"a:\\x.mp3"},
    };
    for (const auto& j : joins) {
        char16_t out[260] = {u'?'};
        const char16_t* r = qn_m3u_join_path(out, j.base, j.relative, 260);
        if (!j.want) {
            EXPECT_EQ(r, nullptr);
            EXPECT_EQ(out[0], 0);
        } else {
            EXPECT_EQ(std::u16string(out), j.want);
        }
    }
    char16_t out[260];
    EXPECT_EQ(std::u16string(qn_m3u_get_folder(u"a:\\L\\x.m3u", out, 260)), u"a:\\L\\");
    EXPECT_EQ(qn_m3u_get_folder(u"x.m3u", out, 260), nullptr);
    EXPECT_EQ(std::u16string(qn_m3u_get_ext(u"a:\\x.m3u8", out, 4)), u".m3");  // size - 1
    EXPECT_EQ(std::u16string(qn_m3u_get_file_name(u"a:\\L\\x.m3u", out, 260)), u"x.m3u");
    EXPECT_EQ(std::u16string(qn_m3u_get_file_name(u"x.m3u", out, 260)), u"x.m3u");
    EXPECT_EQ(std::u16string(qn_m3u_get_stem(u"a:\\L\\x.y.m3u", out, 260)), u"x.y");
    EXPECT_EQ(qn_m3u_get_stem(u"a:\\L.d\\x", out, 260), nullptr);  // the dot is the folder's
    EXPECT_EQ(std::u16string(qn_m3u_get_drive(u"TF1:\\x", out, 260)), u"TF1:\\");
    EXPECT_EQ(qn_m3u_get_drive(u":\\x", out, 260), nullptr);
    EXPECT_EQ(qn_m3u_get_drive(u"a:\\x", out, 0), nullptr);
    EXPECT_EQ(qn_m3u_is_playlist_file(u"a:\\X.M3U8"), 1);
    EXPECT_EQ(qn_m3u_is_playlist_file(u"a:\\x.m3ux"), 0);
    EXPECT_EQ(qn_m3u_is_audio_file(u"a:\\x.AIFF"), 1);
    EXPECT_EQ(qn_m3u_is_audio_file(u"a:\\x.jpg"), 0);
}

}  // namespace
