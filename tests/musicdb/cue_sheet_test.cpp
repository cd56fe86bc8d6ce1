// The CUE sheet reader: one sheet in every encoding a sheet comes in gives the same records; the
// line rules on small sheets, each compared as a whole record dump; the UTF-8 check and the
// number reader. The sheets are written into a temporary data tree and read by device path.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "musicdb/musicdb.h"
#include "quarn/unicode/unicode.h"
#include "tests/fs/data_tree.h"

namespace {

// Feeds CUE sheets to the reader as raw bytes and compares everything it parsed as one text.
// CueSheet::read writes the bytes to a file, opens it by this device path, dumps the records and
// frees the sheet. The dump walks files, tracks and indexes in list order, so a single string
// comparison covers names, numbers, times and which records are still current. The conversion
// tables are loaded once before the first sheet and released after the last. The closing tests
// call the UTF-8 check, the number reader and the keyword lookup directly, without a file.
constexpr const char16_t* kPath = u"a:\\music\\album.cue";

std::string utf8(const char16_t* text) {
    // A missing value prints as "-", which keeps it apart from an empty one in the dumps.
    if (!text) return "-";
    std::u16string s(text);
    // One UTF-16 unit takes at most three bytes in UTF-8, plus one for the terminator; the
    // returned length then cuts the buffer to size.
    std::string out(s.size() * 3 + 1, '\0');
    out.resize(size_t(qn_ucs2_to_utf8(s.c_str(), out.data())));
    return out;
}

// The lists store pointers, so qn_list_get gives the address of a slot and one more dereference is
// needed to reach the record.
template <class T>
T* at(qn_list* list, int32_t i) {
    return *static_cast<T**>(qn_list_get(list, i));
}

// A null list counts as empty, so dump can walk a sheet without files or a track without indexes.
int32_t count(qn_list* list) { return list ? qn_list_get_count(list) : 0; }

// Every record of a sheet, one line each, and which current records it ends with.
std::string dump(const qn_cue_sheet* s) {
    std::string out = "catalog=" + utf8(s->catalog) + " performer=" + utf8(s->performer) +
                      " title=" + utf8(s->title) + "\n";
    for (int32_t f = 0; f < count(s->files); ++f) {
        const qn_cue_file* file = at<qn_cue_file>(s->files, f);
        out += "FILE " + utf8(file->name) + "|" + utf8(file->type) +
               " performer=" + utf8(file->performer) + " title=" + utf8(file->title) + "\n";
        for (int32_t t = 0; t < count(file->tracks); ++t) {
            const qn_cue_track* track = at<qn_cue_track>(file->tracks, t);
            out += " TRACK " + std::to_string(track->number) + "|" + utf8(track->type) +
                   " performer=" + utf8(track->performer) + " title=" + utf8(track->title) + "\n";
            for (int32_t i = 0; i < count(track->indexes); ++i) {
                const qn_cue_index* index = at<qn_cue_index>(track->indexes, i);
                out += "  INDEX " + std::to_string(index->number) + " " +
                       std::to_string(index->time) + "\n";
            }
        }
    }
    // One letter for each current record, or "-" where there is none: "FT-" is a sheet that ends
    // inside a track that has no index yet.
    out += std::string("current ") + (s->current_file ? "F" : "-") +
           (s->current_track ? "T" : "-") + (s->current_index ? "I" : "-");
    return out;
}

// Writes the two bytes of each unit in the chosen order: U+5468 becomes 68 54 in little-endian and
// 54 68 in big-endian. No byte order mark is added, so the callers that want one put it in front.
std::string bytes_of(const std::u16string& s, bool big_endian) {
    std::string out;
    for (char16_t c : s) {
        const char lo = char(c & 0xFF), hi = char(c >> 8);
        out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

class CueSheet : public qf_test::DataTree {
protected:
    static void SetUpTestSuite() {
        const char* source = getenv("QN_SOURCE_DIR");
        // The data root is set before the tables are loaded, so they are looked up under the
        // source tree, or under the current directory when QN_SOURCE_DIR is not set.
        setenv("QN_DATA_ROOT", (std::string(source ? source : ".") + "/data").c_str(), 1);
        ASSERT_EQ(qn_converts_load_tables(QN_TABLES_AT_START), 1);
    }
    static void TearDownTestSuite() { qn_converts_release_tables(); }

    // Opens the sheet made of `bytes`; the dump of its records, or "null".
    std::string read(const std::string& bytes) {
        // This is the place in the tree that kPath names, with sys standing for drive a. Each call
        // replaces the sheet before it.
        write("sys/music/album.cue", bytes);
        qn_cue_sheet* sheet = cue_sheet_open(kPath);
        if (!sheet) return "null";
        // Whatever the encoding of the bytes, an opened sheet must have dropped its text pointer
        // and be marked wide.
        EXPECT_EQ(sheet->text, nullptr);
        EXPECT_EQ(sheet->wide, 1);
        // The dump copies the strings out, since the records are gone once the sheet is freed.
        const std::string out = dump(sheet);
        cue_sheet_free(sheet);
        return out;
    }
};

// The one text from which all five encodings are made, so a differing dump points to the decoding
// and not to the content.
const std::u16string kAlbum =
    u"PERFORMER \"\u5468\u6770\u4F26\"\r\n"
    u"TITLE \"\u8303\u7279\u897F\"\r\n"
    u"REM GENRE Pop\r\n"
    u"CATALOG 0724384960650\r\n"
    u"FILE \"01 \u8303\u7279\u897F.wav\" WAVE\r\n"
    u"  TRACK 01 AUDIO\r\n"
    u"    TITLE \"\u7231\u5728\u897F\u5143\u524D\"\r\n"
    u"    PERFORMER \"\u5468\u6770\u4F26\"\r\n"
    u"    INDEX 01 00:00:00\r\n"
    u"  TRACK 02 AUDIO\r\n"
    u"    TITLE \"\u7238\u6211\u56DE\u6765\u4E86\"\r\n"
    u"    INDEX 00 03:52:10\r\n"
    u"    INDEX 01 03:54:00\r\n";

// A frame is 1/75 second: 03:52:10 is 232 seconds and 10 frames, 232000 + 133 = 232133 ms. Track 2
// shows no performer because the sheet's own is not passed down. The blank before AUDIO belongs to
// the stored track type; a file type has none.
const char* const kAlbumDump =
    "catalog=0724384960650 performer=周杰伦 title=范特西\n"
    "FILE 01 范特西.wav|WAVE performer=- title=-\n"
    " TRACK 1| AUDIO performer=周杰伦 title=爱在西元前\n"
    "  INDEX 1 0\n"
    " TRACK 2| AUDIO performer=- title=爸我回来了\n"
    "  INDEX 0 232133\n"
    "  INDEX 1 234000\n"
    "current FTI";

TEST_F(CueSheet, EveryEncodingGivesTheSameRecords) {
    std::string utf8_bytes(kAlbum.size() * 3 + 1, '\0');
    utf8_bytes.resize(size_t(qn_ucs2_to_utf8(kAlbum.c_str(), utf8_bytes.data())));
    std::string gb_bytes(kAlbum.size() * 2 + 1, '\0');
    qn_ucs2_to_mbcs(QN_CP_GB18030, kAlbum.c_str(), gb_bytes.data(), int32_t(gb_bytes.size()));
    // The buffer was sized for two bytes per character, so it is cut at the terminator; the zero
    // bytes left over would otherwise become part of the sheet.
    gb_bytes.resize(strlen(gb_bytes.c_str()));
    // PERFORMER, a blank and the opening quote take 11 bytes, and the three characters after them
    // take two bytes each. Checking them here shows that the input is right before the reader is
    // judged by it.
    ASSERT_EQ(gb_bytes.substr(11, 6), "\xD6\xDC\xBD\xDC\xC2\xD7");  // the performer in GB18030
    struct row {
        const char* what;
        std::string bytes;
    };
    const row rows[] = {
        {"UTF-8", utf8_bytes},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8_bytes},
        {"UTF-16 little-endian", "\xFF\xFE" + bytes_of(kAlbum, false)},
        {"UTF-16 big-endian", "\xFE\xFF" + bytes_of(kAlbum, true)},
        {"GB18030 as the language's code page", gb_bytes},
    };
    for (const row& r : rows) EXPECT_EQ(read(r.bytes), kAlbumDump) << r.what;
}

// TITLE and PERFORMER go to the innermost current record: the track, else the file, else the
// sheet. A TRACK dropped for want of a FILE opens nothing, so the TITLE after it lands on the
// sheet. A TRACK without a type leaves the track before it current, which is how track 1 ends up
// with both 0 and 240000.
TEST_F(CueSheet, LineRules) {
    struct row {
        const char* what;
        // A std::string keeps its length, which the UTF-16 row needs because every second byte of
        // it is zero.
        std::string bytes;
        // Quoted values start after the leading quotes and run to the last quote on the line, so
        // ""x"" gives x" and the word extra is dropped. CATALOG takes the rest of its line,
        // including the blank after 123.
        const char* records;
    };
    // Index times are cut down to whole milliseconds: 03:22:45 is 202 seconds plus 45/75, or
    // 202600; one frame is 13.33, kept as 13; 74 frames are 986.67, kept as 986. A time without
    // frames, 2:30, is 150000. A minute count whose milliseconds exceed 32 bits is held at
    // 2147483647.
    const row rows[] = {
        {"UTF-16 without its mark reads as UTF-8 and ends at the first zero byte",
         bytes_of(u"TITLE \"x\"\r\nFILE \"a.wav\" WAVE\r\nTRACK 01 AUDIO\r\n", false),
         "catalog=- performer=- title=-\ncurrent ---"},
        {"a two-byte UTF-8 character", "TITLE \"\xC3\xA9\"\n",
         "catalog=- performer=- title=é\ncurrent ---"},
        {"a four-byte UTF-8 sequence sends the sheet to the code page",
         "TITLE \"\xC3\xA9\"\nREM \xF0\x9F\x98\x80\n",
         "catalog=- performer=- title=\xE8\x8C\x85\ncurrent ---"},
        {"index times at 75 frames a second",
         "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 03:22:45\nINDEX 02 00:00:01\n"
         "INDEX 03 00:00:74\n",
         "catalog=- performer=- title=-\nFILE a.wav|WAVE performer=- title=-\n"
         " TRACK 1| AUDIO performer=- title=-\n  INDEX 1 202600\n  INDEX 2 13\n  INDEX 3 986\n"
         "current FTI"},
        {"quotes: inner ones stay, unquoted and empty values are ignored",
         "TITLE \"say \"hi\" now\" extra\nTITLE plain\nTITLE \"\"\nPERFORMER \"\"x\"\"\n",
         "catalog=- performer=x\" title=say \"hi\" now\ncurrent ---"},
        {"a TRACK before any FILE is dropped with its INDEX lines",
         "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTITLE \"t\"\nFILE \"a.wav\" WAVE\n",
         "catalog=- performer=- title=t\nFILE a.wav|WAVE performer=- title=-\ncurrent F--"},
        {"a TRACK without a type is ignored; its INDEX lines go to the track before",
         "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02\nINDEX 01 04:00:00\n",
         "catalog=- performer=- title=-\nFILE a.wav|WAVE performer=- title=-\n"
         " TRACK 1| AUDIO performer=- title=-\n  INDEX 1 0\n  INDEX 1 240000\ncurrent FTI"},
        {"a keyword-only line runs into the next one",
         "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nTITLE\nPERFORMER \"p\"\n",
         "catalog=- performer=- title=-\nFILE a.wav|WAVE performer=- title=-\n"
         " TRACK 1| AUDIO performer=- title=-\ncurrent FT-"},
        {"keywords in any case; a second TITLE replaces the first",
         "file \"a.wav\" wave\nPerformer \"f\"\ntrack 01 audio\ntitle \"one\"\nTiTlE \"two\"\n"
         "index 01 00:00:00",
         "catalog=- performer=- title=-\nFILE a.wav|wave performer=f title=-\n"
         " TRACK 1| audio performer=- title=two\n  INDEX 1 0\ncurrent FTI"},
        {"blanks, tabs and empty lines",
         "\t TITLE\t \"t\"\r\n\r\n\r\n   CATALOG  123 \r\nREM x\n\nPERFORMER \"p\"",
         "catalog=123  performer=p title=t\ncurrent ---"},
        {"a FILE without its closing quote, an unquoted FILE, INDEX times without colons",
         "FILE \"open name.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 7\n"
         "FILE plain.flac FLAC\nTRACK 1 AUDIO\nINDEX 01 2:30\nFILE \"cut",
         "catalog=- performer=- title=-\nFILE plain.flac|FLAC performer=- title=-\n"
         " TRACK 1| AUDIO performer=- title=-\n  INDEX 1 150000\ncurrent FTI"},
        {"an empty FILE name is ignored, and so are the tracks after it",
         "FILE \"\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "catalog=- performer=- title=-\ncurrent ---"},
        {"numbers too large for 32 bits are held at the largest",
         "FILE \"a\" W\nTRACK 99999999999 AUDIO\nINDEX 01 99999999:00:00\n",
         "catalog=- performer=- title=-\nFILE a|W performer=- title=-\n"
         " TRACK 2147483647| AUDIO performer=- title=-\n  INDEX 1 2147483647\ncurrent FTI"},
        {"a single byte", "T", "catalog=- performer=- title=-\ncurrent ---"},
    };
    for (const row& r : rows) EXPECT_EQ(read(r.bytes), r.records) << r.what;
}

TEST_F(CueSheet, SheetsThatCannotBeRead) {
    EXPECT_EQ(cue_sheet_open(u"a:\\music\\missing.cue"), nullptr);
    // An empty file gives no sheet at all, whereas the single byte in the line rules opens as a
    // sheet without records.
    EXPECT_EQ(read(""), "null");
    EXPECT_EQ(cue_sheet_open(nullptr), nullptr);
    // Null is what a failed open returns, so freeing it has to be accepted.
    cue_sheet_free(nullptr);
}

TEST(CueSheetText, Utf8Check) {
    struct row {
        std::string bytes;
        // The answer runs against the function's name: 0 means the bytes pass as UTF-8 and 1 means
        // they do not.
        int32_t result;
    };
    // What follows a lead byte decides: C3 before a plain x fails, but C3 as the very last byte
    // passes. Because four-byte forms fail, one such character is enough to send a whole sheet to
    // the code page, as the line rules show.
    const row rows[] = {
        {"", 0},
        {std::string("a\0b", 3), 0},
        {"\xC3\xA9 \xE4\xB8\xAD", 0},
        {"\xEF\xBB\xBFok", 0},
        {"a\x80", 1},  // a continuation byte in lead position
        {"\xC3x", 1},  // a lead byte without its continuation
        {"\xE4\xB8x", 1},
        {"\xF0\x9F\x98\x80", 1},  // four-byte forms are not accepted
        {"\xFF", 1},
        {"a\xC3", 0},  // cut off by the end of the data
        {"a\xE4\xB8", 0},
    };
    for (const row& r : rows) {
        // The length is passed separately, so a zero byte is ordinary data here.
        EXPECT_EQ(cue_sheet_is_utf8(reinterpret_cast<const uint8_t*>(r.bytes.data()),
                                    int32_t(r.bytes.size())),
                  r.result)
            << testing::PrintToString(r.bytes);
    }
}

TEST(CueSheetText, NumbersAndKeywords) {
    // Reading stops at the first character that is not a digit, and a leading zero does not make
    // the number octal.
    EXPECT_EQ(cue_sheet_atoi(u"0123 AUDIO"), 123);
    EXPECT_EQ(cue_sheet_atoi(u"AUDIO"), 0);
    EXPECT_EQ(cue_sheet_atoi(u""), 0);
    EXPECT_EQ(cue_sheet_atoi(u"\uFF11"), 0);  // ASCII digits only
    // This is 2 to the power 32, which would wrap to 0 in 32 bits; the reader holds it at the
    // largest value instead.
    EXPECT_EQ(cue_sheet_atoi(u"4294967296"), INT32_MAX);
    EXPECT_EQ(cue_sheet_keyword("Catalog"), QN_CUE_CATALOG);
    EXPECT_EQ(cue_sheet_keyword("index"), QN_CUE_INDEX);
    EXPECT_EQ(cue_sheet_keyword("REM"), QN_CUE_OTHER);
    // The whole word has to match apart from case: one letter more or one less gives QN_CUE_OTHER.
    EXPECT_EQ(cue_sheet_keyword("TITLES"), QN_CUE_OTHER);
    EXPECT_EQ(cue_sheet_keyword("TITL"), QN_CUE_OTHER);
    EXPECT_EQ(cue_sheet_keyword(""), QN_CUE_OTHER);
}

}  // namespace
