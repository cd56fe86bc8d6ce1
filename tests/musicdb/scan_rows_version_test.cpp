// The guard of the rows version: a library scan through the real engine over the engine's tag
// fixtures (tagged tones of every kind, and the tags other taggers write loosely, byte for byte),
// and the digest of the rows it writes. An update keeps a file's rows without reading it only
// while the stored rows version and digest are the program's own, so when what a read writes
// changes, this test fails until the version in musicdb/scan_keep.cpp is raised and the digest
// beside it set anew; every library read before is then read again by its next update.
//
// It judges the reading alone: whatever an encoder or a tagger made is read from committed files
// (tests/fixtures/rows_version), never made again here. Their bytes decide columns such as a FLAC
// file's bit rate (its size over its duration) or an MP3's length, and another build of FFmpeg,
// LAME or TagLib, or the same FFmpeg on another processor, writes other bytes for the same tone.
// The rest is written here byte for byte from those files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "audio/audio.h"
#include "quarn/system/list.h"
#include "tests/musicdb/music_db_fixture.h"
#include "tests/musicdb/scan_params.h"
#include "tests/support/tag_bytes.h"

namespace musicdb_test {
namespace {

namespace fs = std::filesystem;
using bytes = std::string;

using qn_test::aiff_bytes;
using qn_test::be32;
using qn_test::iff_chunk;
using qn_test::utf16;
using qn_test::id3_frame;

// A text frame's body in ISO-8859-1 (encoding byte 0).
bytes latin1(const std::string& text) { return bytes(1, '\0') + text; }

bytes id3v2(const bytes& frames, char version = '\x03') {
    const size_t size = frames.size() + 64;
    return bytes("ID3", 3) + version + bytes(2, '\0') + char((size >> 21) & 0x7F) +
           char((size >> 14) & 0x7F) + char((size >> 7) & 0x7F) + char(size & 0x7F) + frames +
           bytes(64, '\0');
}

bytes ape_item(const char* key, const bytes& value) {
    return qn_test::le32(uint32_t(value.size())) + qn_test::le32(0) + key + '\0' + value;
}

// An APE tag (footer only) after `audio`, with an ID3v1 tag after it when asked.
bytes with_ape(const bytes& audio, const bytes& items, uint32_t count, bool id3v1) {
    bytes out = audio + items + "APETAGEX" + qn_test::le32(2000) +
                qn_test::le32(uint32_t(items.size() + 32)) + qn_test::le32(count) +
                qn_test::le32(0) + bytes(8, '\0');
    if (id3v1) out += "TAG" + bytes(125, '\0');
    return out;
}

// The ID3v1.1 tag of an MP3 tagged twice.
bytes id3v11() {
    auto field = [](const std::string& text) { return text + bytes(30 - text.size(), '\0'); };
    return "TAG" + field("Old title") + field("Old artist") + field("Album") + "2001" +
           bytes(28, '\0') + bytes(1, '\0') + bytes(1, '\x05') + bytes(1, '\x08');
}

bytes without_id3v2(bytes data) {
    if (data.compare(0, 3, "ID3") == 0)
        data.erase(0, 10 + ((size_t(data[6] & 0x7F) << 21) | (size_t(data[7] & 0x7F) << 14) |
                            (size_t(data[8] & 0x7F) << 7) | size_t(data[9] & 0x7F)));
    return data;
}

// A FLAC file whose Vorbis comment block declares 12 bytes fewer than its comments take.
bytes short_comment_block(const bytes& made) {
    size_t at = 4, comment = 0;
    for (bool last = false; !last && at + 4 <= made.size();) {
        last = uint8_t(made[at]) & 0x80;
        if ((uint8_t(made[at]) & 0x7F) == 4) comment = at;
        at += 4 + ((size_t(uint8_t(made[at + 1])) << 16) | (size_t(uint8_t(made[at + 2])) << 8) |
                   uint8_t(made[at + 3]));
    }
    if (comment == 0) return {};
    bytes out = made;
    const size_t declared =
        ((size_t(uint8_t(made[comment + 2])) << 8) | uint8_t(made[comment + 3])) - 12;
    out[comment + 2] = char(declared >> 8);
    out[comment + 3] = char(declared);
    return out;
}

class ScanRowsVersion : public MusicDb {
protected:
    void SetUp() override {
        MusicDb::SetUp();
        fs::create_directories(music());
        open();
        qn_scan_set_pauses(0, 0);
        ASSERT_EQ(sa_library_load("./OrloMusicD.dll"), 0);
    }
    void TearDown() override {
        qn_music_db_scan_destroy();
        qn_scan_set_pauses(500, 200);
        sa_library_unload();
        MusicDb::TearDown();
    }
    fs::path music() { return root_ / "sys" / "Music"; }
    // A committed file, made once by tests/support/media_fixtures.h and kept as made: 0.3 s of a
    // 440-Hz tone encoded by FFmpeg 5.1 ("tone.<kind>"), tagged by TagLib 1.13 ("tagged.<kind>":
    // the texts below; "trailing.<kind>": a title after the audio); "tagged.dsf" is 0.1 s of DSD
    // with an ID3v2 tag that TagLib rendered.
    static fs::path made(const std::string& name) {
        const char* source = std::getenv("QN_SOURCE_DIR");
        return fs::path(source ? source : ".") / "tests/fixtures/rows_version" / name;
    }
    void copy_made(const std::string& name, const std::string& as) {
        ASSERT_TRUE(fs::copy_file(made(name), music() / as)) << name;
    }
    void save(const std::string& name, const bytes& data) {
        qn_test::put_bytes(music() / name, data);
    }

    // The fixtures: every kind the library reads tagged by a tagger, tags after the audio, and the
    // tags other taggers write loosely.
    void write_fixtures() {
        // Tagged with the title "Tête-à-tête", the artist "王菲", album "Album", genre "Jazz",
        // year 2001, track gain "-6.00 dB" and peak "0.5".
        for (const char* kind : {"mp3", "flac", "wav", "ogg", "m4a", "wma", "dsf"})
            copy_made(std::string("tagged.") + kind, std::string("tagged.") + kind);
        for (const char* kind : {"mp3", "flac"})
            copy_made(std::string("trailing.") + kind, std::string("trailing.") + kind);
        copy_made("tone.flac", "comment.flac");
        qn_test::flac_comment(music() / "comment.flac", "Comment title", "Comment artist");
        copy_made("tone.wav", "info.wav");
        qn_test::riff_info(music() / "info.wav", "Info title", "Info artist");
        copy_made("tone.mp3", "ape.mp3");
        qn_test::ape_tag(music() / "ape.mp3", "Ape title", "Ape artist");
        if (HasFatalFailure()) return;

        // ID3v2 frames as loose taggers write them, before the same MP3 audio.
        const bytes audio = without_id3v2(qn_test::file_bytes(made("tone.mp3")));
        const std::u16string title = u"T\u00eate", artist = u"\u738b\u83f2";
        auto text = [](const char* id, const std::u16string& t, const bytes& head) {
            return id3_frame(id, bytes(1, '\x01') + head + utf16(t, head == "\xfe\xff"));
        };
        auto four = [&](const bytes& title_head, const bytes& other_head, const bytes& middle) {
            return text("TIT2", title, title_head) + middle + text("TPE1", artist, other_head) +
                   text("TALB", u"Album", other_head) + text("TCON", u"Jazz", other_head);
        };
        const bytes le = "\xff\xfe", year = latin1("2001");
        const std::pair<const char*, bytes> loose[] = {
            {"no_mark", four("", "", "")},
            {"title_marked", four(le, "", "")},
            {"empty_year", four(le, le, id3_frame("TYER", ""))},
            {"year_over", four(le, le, id3_frame("TYER", year, 0x7FFF))},
            {"year_under", four(le, le, id3_frame("TYER", year, 2))},
            {"year_into_next", four(le, le, id3_frame("TYER", year, 11))},
            {"empty_year_declaring", four(le, le, id3_frame("TYER", "", 6))},
            {"big_endian", id3_frame("TIT2", "\x01" + utf16(u"Title", true)) +
                               id3_frame("TPE1", "\x01" + utf16(u"Artist", true)) +
                               id3_frame("TCON", "\x01" + utf16(u"Jazz", true))},
        };
        for (const auto& [name, frames] : loose)
            save(std::string(name) + ".mp3", id3v2(frames) + audio);
        // Tagged twice: ID3v2.4 without the album, ID3v1.1 with it.
        save("both.mp3", id3v2(id3_frame("TIT2", bytes(1, '\x03') + "Title") +
                                   id3_frame("TPE1", bytes(1, '\x03') + "Artist"),
                               '\x04') +
                             audio + id3v11());
        // AIFF text chunks, and an ID3 chunk.
        save("text.aif", aiff_bytes(iff_chunk("NAME", "Title") + iff_chunk("AUTH", "Artist")));
        save("id3.aif", aiff_bytes(iff_chunk("ID3 ", id3v2(id3_frame("TIT2", latin1("Title")) +
                                                 id3_frame("TALB", latin1("Album"))))));
        // APE tags with long values, with and without an ID3v1 tag after them.
        const bytes items = ape_item("Lyrics", bytes(3000, 'l')) +
                            ape_item("Title", bytes(600, 't')) + ape_item("Artist", "Artist") +
                            ape_item("Album", "Album") + ape_item("Genre", "Jazz");
        save("long_ape.mp3", with_ape(audio, items, 5, false));
        save("long_ape_v1.mp3", with_ape(audio, items, 5, true));
        // A FLAC comment block shorter than its comments.
        const bytes shorter = short_comment_block(qn_test::file_bytes(made("tagged.flac")));
        ASSERT_FALSE(shorter.empty());
        save("short_comment.flac", shorter);
    }

    void scan() {
        qn_scan_param p = default_scan_params();
        p.read_duration = 1;
        p.deep_metadata = 1;
        qn_list* roots = qn_list_create_default(4, sizeof(char16_t) * 260);
        char16_t root[260] = u"A:\\Music";
        qn_list_append(roots, root);
        ASSERT_EQ(qn_music_db_scan_create(roots, {}, &p), 0);
        qn_list_destroy(roots);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(qn_music_db_scan_run(), 0);
        ::testing::internal::GetCapturedStdout();
        qn_music_db_scan_destroy();
    }

    // Every column a read decides (not the id, size or times), row by row in path order.
    std::string rows() {
        std::string out;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db(),
                           "SELECT path,name,album,artist,genre,year,dis_id,ck_id,has_child_file,"
                           "begin_time,end_time,cue_id,character,sample_rate,bit_rate,bit,channel,"
                           "format,quality,album_pic_path,lrc_path,track_gain,track_peak "
                           "FROM MEDIA_TABLE ORDER BY path, cue_id",
                           -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                const bytes value = t ? bytes(t, size_t(sqlite3_column_bytes(s, c))) : "NULL";
                for (char ch : value) out += ch ? ch : '~';  // the stored terminators
                out += '|';
            }
            out += '\n';
        }
        sqlite3_finalize(s);
        return out;
    }
};

std::string digest_of(const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

TEST_F(ScanRowsVersion, TheReadingOfTheTagFixturesIsTheOneStoredBesideTheVersion) {
    write_fixtures();
    if (HasFatalFailure()) return;
    scan();
    const std::string read = rows();
    // One row for each fixture: none refused.
    const auto files = std::distance(fs::directory_iterator(music()), fs::directory_iterator());
    ASSERT_EQ(value("SELECT count(*) FROM MEDIA_TABLE"), files) << read;
    const std::u16string stored(qn_scan_rows_reading());
    EXPECT_EQ(digest_of(read), std::string(stored.begin(), stored.end()))
        << "What a read writes for a file changed: raise kRowsVersion in musicdb/scan_keep.cpp "
           "(now "
        << qn_scan_rows_version() << ") and set kRowsReading beside it to \"" << digest_of(read)
        << "\". The rows read:\n"
        << read;
}

}  // namespace
}  // namespace musicdb_test
