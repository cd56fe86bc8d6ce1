// The library scan over temporary trees: through the real engine on generated media files, and
// through a fake engine answering items from a table for what files cannot give.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "quarn/system/list.h"
#include "tests/musicdb/music_db_fixture.h"
#include "tests/musicdb/scan_params.h"
#include "tests/support/code_pages.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/tag_bytes.h"

namespace musicdb_test {
namespace {

// ---- A fake engine: items by file name ------------------------------------------------------
struct fake_file {
    // A key missing here makes fake_get answer null, the way a file without that tag looks to the
    // scan.
    std::map<int32_t, sa_meta_item> items;
    std::vector<std::u16string> texts;  // storage of text items
    // Held by address in the record item that add_format makes, so a fake_file must stay where it
    // is once a format is added.
    sa_format_record format{};
    std::vector<std::u16string> track_titles;  // ISO tracks
};

struct fake_engine {
    // Keyed by the last part of the path only, so two files of the same name in different folders
    // share one entry. Map nodes do not move, so references and item pointers into an entry
    // outlast later additions.
    std::map<std::u16string, fake_file> files;  // by file name
    std::atomic<int32_t> hold{0};     // 1: meta_start waits while this is 1
    std::atomic<int32_t> entered{0};  // meta_start calls
    struct handle {
        fake_file* file;
        // 0 is the file as a whole; from 1 on it is the track last given to fake_select, which
        // fake_get uses to pick a title.
        int32_t track;
        // Storage for a track's title item: fake_get returns its address, so the item holds until
        // the next track title is asked for or fake_end deletes the handle.
        sa_meta_item title;
    };
};
// The engine's entry points are plain functions with no context argument, so they find the running
// test's fake through this pointer.
fake_engine* g_fake = nullptr;

// Opens a handle for a listed file, or returns 0 for a name the test did not register. The handle
// belongs to the caller until fake_end.
intptr_t fake_start(const char*, const char16_t* path, uint32_t) {
    // Counted before the wait below, so a test that sees entered reach 1 knows that the scan is
    // inside this call and held there.
    ++g_fake->entered;
    while (g_fake->hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::u16string p(path);
    // Without a backslash rfind gives npos, and npos + 1 is 0, so the whole path serves as the
    // name.
    const auto slash = p.rfind(u'\\');
    auto it = g_fake->files.find(p.substr(slash + 1));
    if (it == g_fake->files.end()) return 0;
    return reinterpret_cast<intptr_t>(new fake_engine::handle{&it->second, 0, {}});
}
// Answers from the file's table, except for titles once a track is selected: those come from
// track_titles, and the file's own title is not used in their place.
const sa_meta_item* fake_get(intptr_t meta, int32_t key, int32_t variant) {
    auto* h = reinterpret_cast<fake_engine::handle*>(meta);
    if (key == SA_IMETA_TITLE && h->track > 0) {
        const auto& titles = h->file->track_titles;
        // Tracks count from 1. With the titles {"", "Named"}, track 2 gives "Named", while track 1
        // (empty) and track 3 (past the end) give null, which leaves the naming to the scan.
        if (h->track > int32_t(titles.size()) || titles[h->track - 1].empty()) return nullptr;
        h->title = {SA_ITEM_TEXT, 0, 0, 0, reinterpret_cast<intptr_t>(titles[h->track - 1].c_str()), 0};
        return &h->title;
    }
    if (variant != 0) return nullptr;  // every item answers on tag kind 0
    auto it = h->file->items.find(key);
    return it == h->file->items.end() ? nullptr : &it->second;
}
// Accepts whatever track number it is given; fake_get does the bounds check when a title is asked
// for.
int32_t fake_select(intptr_t meta, int32_t, int32_t track) {
    reinterpret_cast<fake_engine::handle*>(meta)->track = track;
    return 0;
}
int32_t fake_end(intptr_t meta) {
    delete reinterpret_cast<fake_engine::handle*>(meta);
    return 0;
}
// Filled by position, so the order here has to follow the members of qn_scan_engine.
constexpr qn_scan_engine kFake{fake_start, fake_get, fake_select, fake_end};

void add_text(fake_file& f, int32_t key, std::u16string text) {
    // Items point into these strings, and a short string keeps its characters inside the object.
    // Growing the vector would move them and leave earlier items dangling, so room for 16 texts is
    // taken first; a file must not be given more.
    f.texts.reserve(16);
    f.texts.push_back(std::move(text));
    // The length is counted in UTF-16 units, without the terminator.
    f.items[key] = {SA_ITEM_TEXT, 0, 0, int32_t(f.texts.back().size()),
                    reinterpret_cast<intptr_t>(f.texts.back().c_str()), 0};
}
// The number travels in the item's value field itself, where text and record items carry an
// address.
void add_number(fake_file& f, int32_t key, intptr_t value) {
    f.items[key] = {SA_ITEM_NUMBER, 0, 0, 4, value, 0};
}
void add_format(fake_file& f, uint16_t tag, uint32_t rate) {
    // Only the tag and the rate differ between files; the other fields are the same for each, so
    // the quality cases depend on these two and on the MQA signs.
    f.format = {tag, 2, 16, 0, rate, 1411200};
    f.items[SA_IMETA_FORMAT] = {SA_ITEM_RECORD, 0, 0, 16, reinterpret_cast<intptr_t>(&f.format), 0};
}

// ---- Fixture ---------------------------------------------------------------------------------
struct row {
    // Members stand in the column order of the SELECT in media(), which fills them by position; a
    // change to one needs the same change in the other.
    std::string name, artist, album;
    int64_t has_child, cue_id, quality, begin, end;
};

// Gives text that ASCII literals can be compared with: each UTF-16 unit from 0x80 up becomes '?'.
// It stops at the first zero unit, so a stored terminator does not show, and a NULL column gives
// an empty string.
std::string utf8_of(sqlite3_stmt* s, int col) {
    const auto* t = static_cast<const char16_t*>(sqlite3_column_text16(s, col));
    std::string out;
    for (; t && *t; ++t) out += *t < 0x80 ? char(*t) : '?';
    return out;
}

class LibraryScan : public MusicDb {
protected:
    // The base comes first because it provides root_, under which the scanned tree is made.
    void SetUp() override {
        MusicDb::SetUp();
        std::filesystem::create_directories(root_ / "sys" / "Music");
        open();
        // Takes out the scan's pauses so the tests do not wait for them; TearDown sets them again.
        qn_scan_set_pauses(0, 0);
    }
    // Undoes what outlives a test in the process: the engine table, the scan state and the pauses.
    // The destroy also runs after scan() has already done it, and covers a test that stopped
    // between create and destroy.
    void TearDown() override {
        qn_scan_set_engine(nullptr);
        qn_music_db_scan_destroy();
        qn_scan_set_pauses(500, 200);
        MusicDb::TearDown();
    }
    // The folder that the scan knows as A:\Music.
    std::filesystem::path music() { return root_ / "sys" / "Music"; }
    // Makes a file and the folders above it. The default content is no real media, which is enough
    // where the name alone decides or the fake engine answers.
    void touch(const std::string& relative, const std::string& bytes = "x") {
        const auto p = music() / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    qn_scan_param params() {
        qn_scan_param p = default_scan_params();
        p.drop_cue_covered = 1;
        p.deep_metadata = 1;
        return p;
    }
    // Prepares a scan of A:\Music without running it, for tests that run it on another thread or
    // start a book update instead.
    int32_t create(const qn_scan_param& p, qn_scan_callbacks callbacks = {}) {
        qn_list* roots = qn_list_create_default(4, sizeof(char16_t) * 260);
        // As large as one list element, 260 units, since the list takes elements of that fixed
        // size.
        char16_t root[260] = u"A:\\Music";
        qn_list_append(roots, root);
        const int32_t r = qn_music_db_scan_create(roots, callbacks, &p);
        // Gone before the scan runs, so the scan must not need the caller's list once create has
        // returned.
        qn_list_destroy(roots);
        return r;
    }
    int32_t scan(const qn_scan_param& p, qn_scan_callbacks callbacks = {}) {
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_EQ(create(p, callbacks), 0);
        const int32_t r = qn_music_db_scan_run();
        qn_music_db_scan_destroy();
        return r;
    }
    // Reads the library in rowid order, so rows[0] in a test is the first row that the scan wrote
    // to the table.
    std::vector<row> media() {
        std::vector<row> out;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db(),
                           "SELECT name,artist,album,has_child_file,cue_id,quality,begin_time,"
                           "end_time FROM MEDIA_TABLE ORDER BY rowid",
                           -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            out.push_back({utf8_of(s, 0), utf8_of(s, 1), utf8_of(s, 2), sqlite3_column_int64(s, 3),
                           sqlite3_column_int64(s, 4), sqlite3_column_int64(s, 5),
                           sqlite3_column_int64(s, 6), sqlite3_column_int64(s, 7)});
        sqlite3_finalize(s);
        return out;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const row& r : media()) out.push_back(r.name);
        return out;
    }
    // As the tests check them, row 1 holds the number of songs, row 2 of albums and row 3 of
    // artists.
    int64_t count_row(int n) {
        return value("SELECT cn FROM COUNT_TABLE WHERE rowid = " + std::to_string(n));
    }
};

qn_test::media_tags tags(std::string title, std::string artist = "", std::string album = "") {
    qn_test::media_tags t;
    t.title = std::move(title);
    t.artist = std::move(artist);
    t.album = std::move(album);
    return t;
}

// ---- Real engine ----------------------------------------------------------------------------
class LibraryScanEngine : public LibraryScan {
protected:
    void SetUp() override {
        LibraryScan::SetUp();
        // The path is relative, so these tests have to run from the folder that holds the engine
        // library.
        ASSERT_EQ(sa_library_load("./OrloMusicD.dll"), 0);
    }
    void TearDown() override {
        sa_library_unload();
        LibraryScan::TearDown();
    }
    // Writes a real, decodable file. The tone goes first because the tags are written into an
    // existing file.
    void media_file(const std::string& relative, const std::string& kind, double seconds,
                    const qn_test::media_tags& tags) {
        const auto p = music() / relative;
        std::filesystem::create_directories(p.parent_path());
        qn_test::tone_spec tone;
        // A low rate and one channel keep long files small: nine minutes are 540 s * 8000 = 4.32
        // million samples.
        tone.rate = 8000;
        tone.channels = 1;
        tone.seconds = seconds;
        ASSERT_TRUE(qn_test::write_tone(p.string(), kind, tone)) << relative;
        ASSERT_TRUE(qn_test::write_tags(p.string(), kind, tags)) << relative;
    }
};

TEST_F(LibraryScanEngine, GeneratedTreeGivesRowsInNameOrderAndDepthLimit) {
    media_file("b.flac", "flac", 0.5, tags("Beta", "Artist B", "Album 1"));
    media_file("Sub/a.mp3", "mp3", 0.5, tags("Alpha", "Artist A", "Album 1"));
    media_file("l2/l3/l4/l5/deep.wav", "wav", 0.2, {});  // a song five levels down
    // Nine folders below the root and missing from the expected names, while deep.wav, four
    // folders below, is among them.
    media_file("l2/l3/l4/l5/l6/l7/l8/l9/l10/lost.wav", "wav", 0.2, {});
    touch("notes.bak");
    // A playlist makes a row in M3U_TABLE, not a song.
    touch("list.m3u8", "b.flac\n");
    // The dot on the folder keeps the song in it out of the library.
    touch(".hidden/c.flac");
    EXPECT_EQ(scan(params()), 0);
    // The order is that of the titles, not of the walk: Alpha lies in a subfolder and still
    // precedes Beta. The untagged file takes its name without the extension.
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Beta", "deep"}));
    const auto rows = media();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].artist, "Artist A");
    EXPECT_EQ(rows[2].artist, "No artist");
    EXPECT_EQ(rows[2].album, "No album");
    EXPECT_EQ(count_row(1), 3);
    EXPECT_EQ(count_row(2), 2);  // Album 1 and the unknown album
    EXPECT_EQ(count_row(3), 3);
    EXPECT_EQ(value("SELECT COUNT(*) FROM M3U_TABLE"), 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM CTIME_TABLE"), 3);
    EXPECT_EQ(qn_get_scan_progress(), 0);  // the state is gone
}

TEST_F(LibraryScanEngine, LongFileWithSameNameSheetGivesTracks) {
    // The FILE line names no file that exists; the sheet belongs to live.flac by its own base
    // name. Track 2 has both INDEX 00 and INDEX 01, to show which of them starts it.
    const std::string sheet =
        "PERFORMER \"Band\"\nTITLE \"Live\"\nFILE \"whatever.wav\" WAVE\n"
        "  TRACK 01 AUDIO\n    TITLE \"Opening\"\n    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n    TITLE \"Closing\"\n    INDEX 00 03:00:00\n    INDEX 01 03:02:00\n";
    // One length on each side of the limit: the nine-minute file is split into tracks, the
    // seven-minute one stays a single song.
    for (const double minutes : {9.0, 7.0}) {
        SCOPED_TRACE(minutes);
        // Clears the round before; media_file makes the folder again.
        std::filesystem::remove_all(music());
        media_file("live.flac", "flac", minutes * 60, tags("Whole"));
        touch("live.cue", sheet);
        EXPECT_EQ(scan(params()), 0);
        const auto rows = media();
        if (minutes > 8) {
            ASSERT_EQ(rows.size(), 2u);
            // Rows are in title order, so the second track comes first here.
            EXPECT_EQ(rows[0].name, "Closing");
            EXPECT_EQ(rows[0].has_child, 1);
            EXPECT_EQ(rows[0].cue_id, 1);
            // INDEX 01 at 03:02:00 is (3 * 60 + 2) * 1000 = 182000 ms; INDEX 00 at 03:00:00 would
            // have given 180000.
            EXPECT_EQ(rows[0].begin, 182000);
            // The last track has no following start to end at, and -1 says so.
            EXPECT_EQ(rows[0].end, -1);
            EXPECT_EQ(rows[1].name, "Opening");
            EXPECT_EQ(rows[1].begin, 0);
            // A track ends where the next one begins.
            EXPECT_EQ(rows[1].end, 182000);
            // Neither track has a PERFORMER of its own, so the sheet's applies; the sheet's TITLE
            // becomes the album.
            EXPECT_EQ(rows[1].artist, "Band");
            EXPECT_EQ(rows[1].album, "Live");
        } else {
            ASSERT_EQ(rows.size(), 1u);
            // Below the limit the sheet is left aside and the file's own tag names the song.
            EXPECT_EQ(rows[0].name, "Whole");
            EXPECT_EQ(rows[0].has_child, 0);
        }
    }
}

// Files read ahead of the walk on other threads give the library the walk gives reading each
// file itself: the same rows, ids and counts, at the song limit and after a stop too.
std::atomic<int32_t> g_asked{0};
// Global because should_break is a plain function pointer: a lambda with captures would not
// convert to it.
int32_t g_stop_after = 0;

TEST_F(LibraryScanEngine, ReadingAheadGivesTheLibraryOfTheWalkAlone) {
    const auto songs = qn_test::write_library(music().string(), 60);
    ASSERT_FALSE(songs.empty());
    touch("Artist 0/broken.mp3", std::string(3000, '\x55'));  // no engine reads it
    touch("Artist 0/.hidden.flac", "x");
    struct run {
        const char* what;
        int32_t song_limit;
        int32_t stop_after;  // entries the walk meets before a stop is asked; 0 never
    };
    for (const run& r :
         {run{"whole", 50000, 0}, run{"song limit", 17, 0}, run{"stopped", 50000, 40}}) {
        SCOPED_TRACE(r.what);
        qn_scan_param p = params();
        p.song_limit = r.song_limit;
        qn_scan_callbacks callbacks{};
        g_stop_after = r.stop_after;
        // Stopping by a count of questions, not by time, ends both runs at the same entry: with
        // 40, the first 40 questions answer 0 and the 41st answers 1.
        if (r.stop_after)
            callbacks.should_break = [](int32_t) { return ++g_asked > g_stop_after ? 1 : 0; };
        std::string libraries[2];
        int32_t read[2] = {};
        // 0 threads is the walk reading for itself, kept at index 0; 3 threads read ahead, kept at
        // index 1.
        for (int32_t threads : {0, 3}) {
            qn_scan_set_read_ahead(threads);
            // Every file read, none kept from the run before.
            ASSERT_EQ(qn_sqlite3_exec(db(), "DELETE FROM SCAN_STATE_TABLE"), SQLITE_OK);
            // Without this the second run would start with the count of the first and stop at
            // once.
            g_asked = 0;
            EXPECT_EQ(scan(p, callbacks), 0);
            libraries[threads ? 1 : 0] = musicdb_test::library_tables(db());
            read[threads ? 1 : 0] = qn_scan_last_files_read();
        }
        EXPECT_EQ(libraries[1], libraries[0]);
        // The number of files read has to agree as well, also where the limit or the stop ends the
        // walk early.
        EXPECT_EQ(read[1], read[0]);
        // Gives at least 60 for the whole tree and 17 at the limit. For the stopped run only 1 is
        // asked, since folders are among the 40 entries.
        EXPECT_GE(read[0], r.stop_after ? 1 : std::min(r.song_limit, 60));
    }

    // An update that keeps most rows reads only the new and changed files, ahead or not, and
    // gives what a read of every file gives.
    qn_scan_set_read_ahead(3);
    // Forgets the kept state so that this scan reads every file and leaves a full record for the
    // update below to compare with.
    ASSERT_EQ(qn_sqlite3_exec(db(), "DELETE FROM SCAN_STATE_TABLE"), SQLITE_OK);
    EXPECT_EQ(scan(params()), 0);
    // Three changes for the update to find: one file removed, one retagged in place, and one
    // copied in as new.
    std::filesystem::remove(songs[5]);
    ASSERT_TRUE(qn_test::write_tags(songs[11], "mp3", tags("Retagged", "Someone else")));
    // Moves the time stamp well forward, so the change shows even if the file was retagged within
    // the clock's resolution of its first writing.
    std::filesystem::last_write_time(
        songs[11], std::filesystem::last_write_time(songs[11]) + std::chrono::seconds(10));
    std::filesystem::copy_file(songs[20], music() / "Artist 0" / "Album 0" / "new.flac");
    EXPECT_EQ(scan(params()), 0);
    // The retagged file, the new copy and broken.mp3 make 3; the removed one needs no read.
    EXPECT_EQ(qn_scan_last_files_read(), 3);  // with the broken one, which has no stamp
    const std::string updated = musicdb_test::library_tables(db());
    qn_scan_set_read_ahead(0);
    ASSERT_EQ(qn_sqlite3_exec(db(), "DELETE FROM SCAN_STATE_TABLE"), SQLITE_OK);
    EXPECT_EQ(scan(params()), 0);
    // The same tree read in full, without reading ahead, is the reference for the update.
    EXPECT_EQ(musicdb_test::library_tables(db()), updated);
    qn_scan_set_read_ahead(-1);
}

// ---- Tag texts in a legacy code page ---------------------------------------------------------
using qn_test::ape_tag;
using qn_test::file_bytes;
using qn_test::flac_comment;
using qn_test::le32;
using qn_test::put_bytes;
using qn_test::riff_info;

// Ogg Vorbis: TagLib writes the comment with stand-ins of the same length, whose bytes are then
// replaced and the page's checksum made anew.
uint32_t ogg_crc(const std::string& page) {
    // Ogg's checksum is a CRC-32 taken from the highest bit down, starting at 0 and with no final
    // inversion, so the common zlib routine would give another value.
    uint32_t crc = 0;
    for (unsigned char c : page) {
        crc ^= uint32_t(c) << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}
void ogg_comment(const std::filesystem::path& p, const std::string& title, const std::string& artist) {
    qn_test::media_tags t;
    // Equal lengths keep the length fields and page sizes right when the bytes are replaced. Two
    // different fill characters let each text be found on its own.
    t.title = std::string(title.size(), '@');
    t.artist = std::string(artist.size(), '#');
    ASSERT_TRUE(qn_test::write_tags(p.string(), "ogg", t));
    std::string b = file_bytes(p);
    const size_t at_title = b.find(t.title), at_artist = b.find(t.artist);
    ASSERT_NE(at_title, std::string::npos);
    ASSERT_NE(at_artist, std::string::npos);
    b.replace(at_title, title.size(), title);
    b.replace(at_artist, artist.size(), artist);
    // Walks page by page: a 27-byte header whose last byte is the segment count, then one size
    // byte per segment, then the data. Three segments of 255, 255 and 10 bytes make a page of 27 +
    // 3 + 520 = 550.
    for (size_t page = 0; page + 27 <= b.size() && b.compare(page, 4, "OggS") == 0;) {
        const size_t segments = uint8_t(b[page + 26]);
        size_t size = 27 + segments;
        for (size_t i = 0; i < segments; ++i) size += uint8_t(b[page + 27 + i]);
        // Only the page where the title starts gets a new checksum, so the artist has to lie on
        // that page too.
        if (page <= at_title && at_title < page + size) {
            // The checksum covers its own field as zeros, so the field is cleared before the sum
            // is taken.
            b.replace(page + 22, 4, le32(0));
            b.replace(page + 22, 4, le32(ogg_crc(b.substr(page, size))));
        }
        page += size;
    }
    put_bytes(p, b);
}

class LibraryScanCodePage : public LibraryScanEngine {
protected:
    // The code page tables are loaded once for the whole suite and released after its last test.
    static void SetUpTestSuite() { ASSERT_EQ(qn_test::load_code_pages(), 1); }
    static void TearDownTestSuite() { qn_converts_release_tables(); }
    void SetUp() override {
        LibraryScanEngine::SetUp();
        // A fresh data root: the first language, simplified Chinese.
        ASSERT_EQ(qn_converts_default_code_page(), QN_CP_GB18030);
    }
    // Title and artist by the file's name.
    std::map<std::string, std::pair<std::u16string, std::u16string>> titles_and_artists() {
        // Keeps the texts in UTF-16, since these tests compare characters that utf8_of would turn
        // into '?'. Only the path, plain ASCII here, goes through it.
        std::map<std::string, std::pair<std::u16string, std::u16string>> out;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db(), "SELECT path,name,artist FROM MEDIA_TABLE", -1, &s, nullptr);
        auto text = [&](int col) {
            const auto* t = static_cast<const char16_t*>(sqlite3_column_text16(s, col));
            return std::u16string(t ? t : u"");
        };
        while (sqlite3_step(s) == SQLITE_ROW) {
            const std::string path = utf8_of(s, 0);
            out[path.substr(path.rfind('\\') + 1)] = {text(1), text(2)};
        }
        sqlite3_finalize(s);
        return out;
    }
};

// Vorbis comments (FLAC, Ogg), RIFF INFO and APE tags (through TagLib for MP3, the engine's own for
// WavPack, named ".ape" like the Monkey's Audio files the scan takes) fix no encoding: GB18030
// bytes are read by the UI language's code page, UTF-8 as UTF-8.
TEST_F(LibraryScanCodePage, TagBytesDecodeAsUtf8ElseByTheLanguageCodePage) {
    // The title's two characters take two bytes each here and three each in the UTF-8 form below;
    // both forms have to come out as U+7EA2 U+8C46.
    const std::string gbk_title = "\xBA\xEC\xB6\xB9", gbk_artist = "\xCD\xF5\xB7\xC6";
    const std::string utf8_title = "\xE7\xBA\xA2\xE8\xB1\x86", utf8_artist = "\xE7\x8E\x8B\xE8\x8F\xB2";
    struct tag_case {
        const char* kind;
        const char* extension;
        void (*write)(const std::filesystem::path&, const std::string&, const std::string&);
        bool utf8;
    };
    const tag_case cases[] = {
        {"flac", "flac", flac_comment, false}, {"flac", "flac", flac_comment, true},
        {"wav", "wav", riff_info, false},      {"wav", "wav", riff_info, true},
        {"mp3", "mp3", ape_tag, false},        {"wv", "ape", ape_tag, false},
        {"wv", "ape", ape_tag, true},          {"ogg", "ogg", ogg_comment, false},
    };
    // The case number keeps files of one extension apart: c0.flac holds the GB18030 bytes, c1.flac
    // the UTF-8 ones.
    auto name_of = [](size_t n, const tag_case& c) { return "c" + std::to_string(n) + "." + c.extension; };
    qn_test::tone_spec tone;  // the rate and channels every encoder takes
    tone.seconds = 0.3;
    for (size_t n = 0; n < std::size(cases); ++n) {
        const tag_case& c = cases[n];
        const auto p = music() / name_of(n, c);
        ASSERT_TRUE(qn_test::write_tone(p.string(), c.kind, tone)) << p;
        c.write(p, c.utf8 ? utf8_title : gbk_title, c.utf8 ? utf8_artist : gbk_artist);
    }
    EXPECT_EQ(scan(params()), 0);
    const auto rows = titles_and_artists();
    EXPECT_EQ(rows.size(), std::size(cases));
    for (size_t n = 0; n < std::size(cases); ++n) {
        const std::string name = name_of(n, cases[n]);
        SCOPED_TRACE(name + (cases[n].utf8 ? " utf-8" : " gb18030"));
        // Stops before at(), which would throw for a missing name.
        ASSERT_TRUE(rows.count(name));
        EXPECT_EQ(rows.at(name).first, u"\u7EA2\u8C46");
        EXPECT_EQ(rows.at(name).second, u"\u738B\u83F2");
    }
}

// ---- Fake engine ----------------------------------------------------------------------------
class LibraryScanFake : public LibraryScan {
protected:
    void SetUp() override {
        LibraryScan::SetUp();
        // Set before the engine table is installed, because the fake functions use the pointer
        // unchecked.
        g_fake = &fake_;
        qn_scan_set_engine(&kFake);
    }
    void TearDown() override {
        // The base goes first: it takes the fake engine out and destroys the scan, and only then
        // may the pointer the fake functions use become null.
        LibraryScan::TearDown();
        g_fake = nullptr;
    }
    // Makes the file on disk and its entry in the fake engine. The reference stays good while more
    // files are added. Names must be ASCII, since each character is simply widened.
    fake_file& file(const std::string& relative) {
        touch(relative);
        const auto leaf = std::filesystem::path(relative).filename().string();
        return fake_.files[std::u16string(leaf.begin(), leaf.end())];
    }
    fake_engine fake_;
};

TEST_F(LibraryScanFake, QualityMqaTagsAndIsoTracks) {
    struct quality_case {
        std::string file;
        uint16_t format;
        uint32_t rate;
        std::u16string encoder;
        bool marker;
        int64_t quality;
    };
    // For tag 0xF1AC the rate decides: 96000 gives 3, 44100 gives 2, 22050 gives 1. Tag 0x0055
    // gives 1 even at 96000, and an unknown tag gives 0. A sign of MQA adds 0x10, so 0x13 is 0x10
    // + 3. The sign in the name counts only in small letters: "Mqa" leaves a plain 2.
    const quality_case cases[] = {
        {"q96.flac", 0xF1AC, 96000, u"", false, 3},
        {"q44.flac", 0xF1AC, 44100, u"", false, 2},
        {"q22.flac", 0xF1AC, 22050, u"", false, 1},
        {"q55.mp3", 0x0055, 96000, u"", false, 1},
        {"qdsd.dsf", 0xD570, 2822400, u"", false, 3},
        {"qother.ogg", 0x1234, 44100, u"", false, 0},
        {"qname.mqa.flac", 0xF1AC, 44100, u"", false, 0x12},
        {"qname.Mqa.flac", 0xF1AC, 44100, u"", false, 2},
        {"qenc.flac", 0xF1AC, 96000, u"MQAEncode v1", false, 0x13},
        {"qmark.flac", 0xF1AC, 48000, u"", true, 0x12},
    };
    for (const quality_case& c : cases) {
        fake_file& f = file(c.file);
        add_format(f, c.format, c.rate);
        // With no encoder the item is left out altogether, not added as an empty text.
        if (!c.encoder.empty()) add_text(f, SA_IMETA_ENCODER, c.encoder);
        if (c.marker) add_number(f, SA_IMETA_MQA_MARKER, 1);
    }
    fake_file& trimmed = file("trim.flac");
    add_text(trimmed, SA_IMETA_TITLE, u"   Spaced title  ");
    add_text(trimmed, SA_IMETA_ARTIST, u"  Someone  ");
    // Longer than the library keeps; the row is expected to hold the first 127 characters.
    add_text(trimmed, SA_IMETA_ALBUM, std::u16string(200, u'x'));
    fake_file& iso = file("Concert.iso");
    add_number(iso, SA_IMETA_TRACK_COUNT, 100000);  // hostile: bounded
    // Three kinds of track name: an empty title, a real one and, from track 3 on, none. The first
    // and last fall back to number and file name, as in "01-Concert" and "03-Concert".
    iso.track_titles = {u"", u"Named"};
    add_text(iso, SA_IMETA_ARTIST, u"Orchestra");

    EXPECT_EQ(scan(params()), 0);
    std::map<std::string, row> by_name;
    for (const row& r : media()) by_name[r.name] = r;
    for (const quality_case& c : cases) {
        // These files have no title, so the row takes the file name up to its last dot:
        // "qname.mqa.flac" becomes "qname.mqa".
        const std::string name = c.file.substr(0, c.file.rfind('.'));
        ASSERT_TRUE(by_name.count(name)) << name;
        EXPECT_EQ(by_name[name].quality, c.quality) << name;
    }
    ASSERT_TRUE(by_name.count("Spaced title"));
    EXPECT_EQ(by_name["Spaced title"].artist, "Someone");
    EXPECT_EQ(by_name["Spaced title"].album, std::string(127, 'x'));
    EXPECT_EQ(by_name["01-Concert"].has_child, 2);
    EXPECT_EQ(by_name["01-Concert"].artist, "Orchestra");
    EXPECT_TRUE(by_name.count("Named"));
    EXPECT_TRUE(by_name.count("03-Concert"));
    // The claimed 100000 tracks end at 255 rows.
    EXPECT_EQ(value("SELECT COUNT(*) FROM MEDIA_TABLE WHERE has_child_file = 2"), 255);
}

TEST_F(LibraryScanFake, SkipRulesAndExtensions) {
    struct entry {
        std::string path;
        bool taken;
    };
    // Extensions match in any letter case, but the system folder is skipped only in its exact
    // spelling: the same name in small letters is walked.
    const entry entries[] = {
        {"a.XFLAC", true},         {"b.Mp3", true},          {"c.aif", true},
        {"d.AIFF", true},          {"e.bak", false},         {"noext", false},
        {".f.flac", false},        {".dot/g.flac", false},
        {"..two/h.flac", true},  // a folder name beginning with ".." is walked
        {"System Volume Information/i.flac", false},
        {"system volume information/j.flac", true},
        {"book/k.flac", true},
    };
    for (const entry& e : entries) file(e.path);
    touch("list.M3U8");
    touch("notes.txt");
    touch("Concert.iso");
    qn_scan_param p = params();
    p.mode_bits = 0;  // ISO images not read
    EXPECT_EQ(scan(p), 0);
    std::vector<std::string> got = names();
    // Both lists are sorted because this test is about which files are taken, not their order.
    std::sort(got.begin(), got.end());
    std::vector<std::string> want;
    for (const entry& e : entries)
        if (e.taken) {
            const std::string leaf = std::filesystem::path(e.path).filename().string();
            want.push_back(leaf.substr(0, leaf.rfind('.')));
        }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(value("SELECT COUNT(*) FROM M3U_TABLE"), 1);
}

TEST_F(LibraryScanFake, SongLimitAndBreakStillMergeCountAndCommit) {
    // Numbers from 100 on keep the names the same length, so they sort in the order they were
    // made.
    for (int i = 0; i < 25; ++i) file("s" + std::to_string(100 + i) + ".flac");
    qn_scan_param p = params();
    p.song_limit = 20;
    EXPECT_EQ(scan(p), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM MEDIA_TABLE"), 20);
    EXPECT_EQ(count_row(1), 20);

    static std::atomic<int32_t> polls{0};
    // A static keeps its value when the test is repeated in one process, so it is set back before
    // use.
    polls = 0;
    qn_scan_callbacks cb{};
    // The first six polls let the walk go on, and the seventh stops it.
    cb.should_break = [](int32_t) -> int32_t { return ++polls > 6 ? 1 : 0; };
    EXPECT_EQ(scan(params(), cb), 0);
    // Six entries were handled (the listing's "." and ".." among them, when it gives them).
    const int64_t found = value("SELECT COUNT(*) FROM MEDIA_TABLE");
    EXPECT_GE(found, 4);
    EXPECT_LE(found, 6);
    // A stopped scan still writes its counts, and they match the rows it kept.
    EXPECT_EQ(count_row(1), found);
    // Autocommit being on means that no transaction was left open.
    EXPECT_EQ(sqlite3_get_autocommit(db()), 1);
}

TEST_F(LibraryScanFake, ReadOnAnotherThreadCompletesWhileMetadataIsRead) {
    for (int i = 0; i < 3; ++i) file("s" + std::to_string(i) + ".flac");
    // Set before the scan starts, so the first metadata read is sure to wait.
    fake_.hold = 1;
    ASSERT_EQ(create(params()), 0);
    std::thread scanner([] { qn_music_db_scan_run(); });
    while (fake_.entered.load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The scan waits inside the first file's metadata read: a locked read goes through.
    qn_music_db_lock();
    // From the start of the thread to its join only EXPECT is used: a fatal assertion would leave
    // the test with the thread still running, and destroying a joinable thread ends the process.
    EXPECT_NE(qn_music_db_stmt(126), nullptr);
    qn_music_db_unlock();
    EXPECT_GE(value("SELECT COUNT(*) FROM COLLECT_TABLE"), 0);
    // Asked for while the first file is still held. Once released, that file is finished and the
    // scan stops before the second, which gives the single row expected below.
    qn_music_db_scan_set_break();
    fake_.hold = 0;
    // The scan state may only be destroyed after the thread using it has ended.
    scanner.join();
    qn_music_db_scan_destroy();
    EXPECT_EQ(value("SELECT COUNT(*) FROM MEDIA_TABLE"), 1);
    EXPECT_EQ(count_row(1), 1);
    EXPECT_EQ(sqlite3_get_autocommit(db()), 1);
}

// ---- Folder lists: CUE sheets and the CUE-covered clean-up -----------------------------------
// A folder pass as the folder-list builder runs it: one folder, no metadata, rows into the
// collecting table of its walk mode.
class FolderPassCue : public LibraryScan, public ::testing::WithParamInterface<int32_t> {
protected:
    void TearDown() override {
        // The test owns this list, since pass() builds the state by hand. It is null if pass() was
        // not reached.
        if (state_.cue_covered) qn_list_destroy(state_.cue_covered);
        LibraryScan::TearDown();
    }
    int32_t walk_mode() const { return GetParam(); }
    // Walk mode 2 collects into MEDIA3_TABLE and mode 1 into MEDIA2_TABLE.
    std::string table() const { return walk_mode() == 2 ? "MEDIA3_TABLE" : "MEDIA2_TABLE"; }
    void pass() {
        state_.walk_mode = walk_mode();
        state_.song_limit = 50000;
        state_.keep_name = 1;
        state_.drop_cue_covered = 1;
        state_.connection = db();
        state_.cue_covered = qn_list_create_default(128, sizeof(char16_t) * 260);
        // The mode is given twice, in the state and to the library, and the two have to agree.
        qn_music_db_set_scan_walk_mode(walk_mode());
        // The walk goes first: it notes the audio files that sheets cover, and the clean-up after
        // it removes the plain rows of those files.
        qn_scan_walk_folder(u"A:\\Music", &state_);
        EXPECT_EQ(qn_scan_drop_cue_covered(&state_), 0);
    }
    std::vector<std::pair<std::string, int64_t>> rows(const std::string& where) {
        std::vector<std::pair<std::string, int64_t>> out;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db(),
                           ("SELECT path,cue_id FROM " + table() + " WHERE " + where +
                            " ORDER BY path,cue_id").c_str(),
                           -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) out.emplace_back(utf8_of(s, 0), sqlite3_column_int64(s, 1));
        sqlite3_finalize(s);
        return out;
    }
    qn_scan_state state_{};
};

// A sheet with two tracks, the second without a title. The FILE text is pasted in as it is, so it
// has to bring its own line ends; passing two lines makes a sheet over two files.
std::string sheet_of(const std::string& file_line) {
    return "PERFORMER \"Band\"\n" + file_line +
           "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
           "  TRACK 02 AUDIO\n    INDEX 01 01:00:00\n";
}

TEST_P(FolderPassCue, SheetsBecomeTracksAndCoverTheirPlainRows) {
    touch("Live.FLAC");  // the sheet names it in other letters
    // The audio path is the sheet's base name with the extension from the FILE line: live.flac.
    // That meets Live.FLAC without regard to case, and the rows carry the spelling on disk.
    touch("live.cue", sheet_of("FILE \"whatever.flac\" WAVE\n"));
    touch("Album.flac");
    // Taking ".cue" off already leaves an audio file's name, so the FILE line plays no part.
    touch("Album.flac.cue", sheet_of("FILE \"Ignored name.wav\" WAVE\n"));
    touch("two.flac");
    touch("two.cue", sheet_of("FILE \"a.flac\" WAVE\nFILE \"b.flac\" WAVE\n"));  // not taken
    // What follows the last dot of this name holds a backslash, so it cannot serve as an
    // extension.
    touch("escape.cue", sheet_of("FILE \"x.y\\..\\z\" WAVE\n"));  // not taken
    touch("ghost.cue", sheet_of("FILE \"g.mp3\" WAVE\n"));  // its audio file is not here
    touch("plain.mp3");
    touch("Sub/inner.flac");
    pass();
    using rows_t = std::vector<std::pair<std::string, int64_t>>;
    // Expecting ghost before Live relies on paths being ordered without regard to letter case; by
    // byte value the capital L would come first.
    EXPECT_EQ(rows("has_child_file = 1"),
              (rows_t{{"A:\\Music\\Album.flac", 0}, {"A:\\Music\\Album.flac", 1},
                      {"A:\\Music\\ghost.mp3", 0}, {"A:\\Music\\ghost.mp3", 1},
                      {"A:\\Music\\Live.FLAC", 0}, {"A:\\Music\\Live.FLAC", 1}}));
    // Album.flac and Live.FLAC have lost their plain rows to their tracks. two.flac keeps its row
    // because its sheet was not taken.
    EXPECT_EQ(rows("has_child_file = 0"),
              (rows_t{{"A:\\Music\\plain.mp3", -1}, {"A:\\Music\\two.flac", -1}}));
    // One folder is listed, not entered: inner.flac gives no row of its own.
    EXPECT_EQ(rows("has_child_file = 3").size(), 1u);  // the folder Sub
    EXPECT_EQ(text(db(), "SELECT artist FROM " + table() + " WHERE cue_id = 1 LIMIT 1"), "Band");
    // The second track starts at 01:00:00, so the first ends at 60 s = 60000 ms.
    EXPECT_EQ(value("SELECT end_time FROM " + table() +
                    " WHERE has_child_file = 1 AND cue_id = 0 LIMIT 1"),
              60000);
    // The counts follow the rows that stayed.
    EXPECT_EQ(state_.inserted.load(), value("SELECT COUNT(*) FROM " + table()));
    // Album.flac, Live.FLAC and ghost.mp3: a sheet's audio path is noted even when no plain row
    // exists for it.
    EXPECT_EQ(qn_list_get_count(state_.cue_covered), 3);
}

INSTANTIATE_TEST_SUITE_P(WalkModes, FolderPassCue, ::testing::Values(1, 2));

TEST(ScanCuePaths, AudioPathAndSwappedExtensionFitOrFail) {
    struct path_case {
        std::u16string sheet, file_name;
        // 1 means the sheet's name alone gave the audio path, 0 that the FILE line's extension is
        // needed, and 6 that the sheet's path is too long.
        int32_t found;  // qn_scan_cue_audio_path
        std::u16string audio;
        int32_t swapped;  // qn_scan_swap_extension (with found 0)
    };
    const std::u16string dir = u"A:\\M\\";
    // Five characters of folder and 250 letters, so a four-character extension reaches 259, the
    // most that fits 260 units with the terminator.
    const std::u16string long_base = dir + std::u16string(250, u'a');  // 255 characters
    // "x.ogg.cue" shows that only ".cue" is replaced, giving x.ogg.ogg, and "noext" leaves the
    // bare base name. At the edge, 255 + 8 = 263 characters of sheet path are refused, while 251 +
    // 8 = 259 still fit.
    const path_case cases[] = {
        {dir + u"x.flac.cue", u"", 1, dir + u"x.flac", 0},
        {dir + u"x.Mp3.CUE", u"", 1, dir + u"x.Mp3", 0},
        {dir + u"x.ogg.cue", u"y.ogg", 0, dir + u"x.ogg.ogg", 0},
        {dir + u"x.cue", u"y.WAV", 0, dir + u"x.WAV", 0},
        {dir + u"x.cue", u"noext", 0, dir + u"x", 0},
        {dir + u"x.cue", u"a.b\\c", 0, u"", 1},
        {long_base + u".ape.cue", u"", 6, u"", 0},
        {long_base.substr(0, 251) + u".ape.cue", u"", 1, long_base.substr(0, 251) + u".ape", 0},
        {long_base + u".cue", u"y.flac", 0, u"", 1},  // 255 + 5 > 259
        {long_base + u".cue", u"y.ape", 0, long_base + u".ape", 0},
    };
    for (const path_case& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        // Zeroed, so the path copied in next, without its terminator, still ends in a zero.
        qn_scan_state s{};
        std::copy(c.sheet.begin(), c.sheet.end(), s.path);
        char16_t sheet[260] = {}, audio[260] = {};
        ASSERT_EQ(qn_scan_cue_audio_path(&s, sheet, audio), c.found) << c.sheet.size();
        if (c.found == 0) {
            EXPECT_EQ(std::u16string(sheet), c.sheet);
            ASSERT_EQ(qn_scan_swap_extension(c.file_name.c_str(), &s, audio), c.swapped);
        }
        // The audio path is compared only where one was made, not after a refused sheet path or a
        // failed swap.
        if (c.found != 6 && c.swapped == 0) {
            EXPECT_TRUE(std::u16string(audio) == c.audio);
        }
    }
}

// Uses the prepared scan state for a book update in place of a run. The song is left out, and the
// .txt files count in either letter case and in subfolders, which makes 2.
TEST_F(LibraryScan, BookUpdateFillsTheBookTable) {
    touch("novel.txt");
    touch("shelf/story.TXT");
    touch("song.flac");
    ASSERT_EQ(create(params()), 0);
    EXPECT_EQ(qn_music_db_book_update(), 0);
    qn_music_db_scan_destroy();
    EXPECT_EQ(qn_get_table_record_count(u"book"), 2);
}

}  // namespace
}  // namespace musicdb_test
