// Tag texts the engine must still find in files that other taggers wrote loosely: UTF-16 text
// frames without a byte-order mark, a broken frame in the middle of an ID3v2 tag, AIFF text
// chunks, FLAC headers with odd block sizes. The files are tones made at test time whose tag
// bytes are then written by hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/tags.h"
#include "tests/audio/stdio_source.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/tag_bytes.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::string;

// Writes small media files byte by byte into a scratch folder, opens them through the engine's
// metadata calls and compares the title, artist, album and genre that come back. A test usually
// makes a tone, loads its bytes, puts hand-built tag bytes before, after or inside them, saves the
// result and passes its path to read, which opens a handle, copies the texts and ends the handle.
// The frame, chunk and item builders return plain byte strings, so a tag is put together by
// concatenation. The tests share no state but the folder, which exists from SetUp to TearDown.
class EngineTagRead : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("qn_tag_read_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    static bytes load(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        // Stream-buffer iterators take the raw bytes, whitespace included. A file that cannot be
        // opened gives an empty string, not an error.
        return bytes(std::istreambuf_iterator<char>(in), {});
    }
    static void save(const std::string& file, const bytes& data) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // a read right after it sees the whole file. Opening also truncates, which lets the table
        // rows reuse one file name.
        std::ofstream(file, std::ios::binary).write(data.data(), std::streamsize(data.size()));
    }

    // The audio of a short MP3 tone, without the tag the muxer put in front of it.
    bytes mp3_audio() {
        const std::string file = path("tone.mp3");
        qn_test::tone_spec tone;
        tone.seconds = 0.3;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return bytes.
        EXPECT_TRUE(qn_test::write_tone(file, "mp3", tone));
        bytes data = load(file);
        if (data.compare(0, 3, "ID3") == 0) {
            // An ID3v2 size is four bytes of seven bits each: 00 00 02 01 means 2 * 128 + 1 = 257.
            // It leaves out the ten header bytes, which is why 10 + size bytes are erased.
            const size_t size = (size_t(data[6] & 0x7F) << 21) | (size_t(data[7] & 0x7F) << 14) |
                                (size_t(data[8] & 0x7F) << 7) | size_t(data[9] & 0x7F);
            data.erase(0, 10 + size);
        }
        return data;
    }

    // An empty string stands for an item that was absent or was not text.
    struct texts {
        std::u16string title, artist, album, genre;
    };
    // The item's size is taken as a count of UTF-16 units, not bytes. The text is copied into the
    // returned string, so it stays valid after the handle is ended.
    static std::u16string item_text(intptr_t h, int32_t key) {
        const sa_meta_item* item = meta_get(h, key, 4);
        if (!item || item->type != SA_ITEM_TEXT) return {};
        return std::u16string(reinterpret_cast<const char16_t*>(item->value), size_t(item->size));
    }
    static texts read(const std::string& file) {
        texts out;
        const intptr_t h = meta_start_source(qn_test::open_source(file), true);
        // On a failed open the empty texts are returned, so the caller goes on to its own
        // comparisons and nothing is asked of a null handle.
        EXPECT_NE(h, 0) << file;
        if (!h) return out;
        out = {item_text(h, SA_IMETA_TITLE), item_text(h, SA_IMETA_ARTIST),
               item_text(h, SA_IMETA_ALBUM), item_text(h, SA_IMETA_GENRE)};
        // Must come after the four item_text calls, which read through the handle.
        meta_end(h);
        return out;
    }

    fs::path dir_;
};

using qn_test::aiff_bytes;
using qn_test::be32;
using qn_test::iff_chunk;
using qn_test::utf16;
using qn_test::id3_frame;

// Wraps frames in an ID3v2.3 header and appends zero padding, which the size includes. The size is
// written seven bits to a byte: 300 bytes of frames and 64 of padding make 364 = 2 * 128 + 108, so
// 00 00 02 6C. The header literal holds zero bytes, so its length of 6 has to be given or the
// string would end at the first of them.
bytes id3v23(const bytes& frames, size_t padding = 64) {
    const size_t size = frames.size() + padding;
    return bytes("ID3\x03\x00\x00", 6) + char((size >> 21) & 0x7F) + char((size >> 14) & 0x7F) +
           char((size >> 7) & 0x7F) + char(size & 0x7F) + frames + bytes(padding, '\0');
}

// The units of title, album and genre are all below U+0100, so one byte of each is zero and shows
// the byte order. Neither character of the artist has a zero byte, so without a mark that text
// gives no such hint.
const std::u16string kTitle = u"T\u00eate-\u00e0-t\u00eate", kArtist = u"\u738b\u83f2",
                     kAlbum = u"Album", kGenre = u"Jazz";

TEST_F(EngineTagRead, Id3v2FramesSurviveLooseUtf16AndABrokenFrame) {
    const bytes audio = mp3_audio();
    // The leading byte 1 is the ID3v2 encoding number for UTF-16 with a byte-order mark. An empty
    // head therefore makes a frame that promises a mark and has none.
    auto text_frame = [](const char* id, const std::u16string& text, const bytes& head) {
        return id3_frame(id, bytes(1, '\x01') + head + utf16(text, head == "\xfe\xff"));
    };
    // The middle frame stands after the title and before the other three, so a reader that gives
    // up at it would still find the title but lose artist, album and genre.
    auto four = [&](const bytes& title_head, const bytes& other_head, const bytes& middle) {
        return text_frame("TIT2", kTitle, title_head) + middle + text_frame("TPE1", kArtist, other_head) +
               text_frame("TALB", kAlbum, other_head) + text_frame("TCON", kGenre, other_head);
    };
    const bytes no_bom_le;                  // little-endian text without a mark
    const bytes bom_le = "\xff\xfe";
    struct row {
        const char* name;
        bytes frames;
    };
    // A big-endian text without a mark, told by where its zero bytes stand.
    const bytes be_frames = id3_frame("TIT2", "\x01" + utf16(u"Title", true)) +
                            id3_frame("TPE1", "\x01" + utf16(u"Artist", true)) +
                            id3_frame("TALB", "\x01" + utf16(kAlbum, true)) +
                            id3_frame("TCON", "\x01" + utf16(kGenre, true));
    // The last argument of id3_frame, where given, is the size the frame declares. 0x7FFF reaches
    // past the whole tag. 2 leaves three of the five body bytes lying before TPE1. 11 runs six
    // bytes into the ten-byte header of TPE1, over its id and two of its size bytes, and so does 6
    // on an empty body. The literals are split after the escape because the digits of 2001 would
    // otherwise be read as part of the hex number.
    const row rows[] = {
        {"no mark", four(no_bom_le, no_bom_le, "")},
        {"title marked, others not", four(bom_le, no_bom_le, "")},
        {"empty year frame", four(bom_le, bom_le, id3_frame("TYER", ""))},
        {"year frame overstating its size", four(bom_le, bom_le,
                                                 id3_frame("TYER",
                                                       "\x00"
                                                       "2001",
                                                       0x7FFF))},
        {"year frame understating its size", four(bom_le, bom_le,
                                                  id3_frame("TYER",
                                                        bytes("\x00"
                                                              "2001",
                                                              5),
                                                        2))},
        {"year frame whose size runs into the next frame's header", four(bom_le, bom_le,
                                                                         id3_frame("TYER",
                                                                               bytes("\x00"
                                                                                     "2001",
                                                                                     5),
                                                                               11))},
        {"empty year frame declaring a few bytes", four(bom_le, bom_le, id3_frame("TYER", "", 6))},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string file = path("t.mp3");
        save(file, id3v23(r.frames) + audio);
        const texts t = read(file);
        EXPECT_EQ(t.title, kTitle);
        EXPECT_EQ(t.artist, kArtist);
        EXPECT_EQ(t.album, kAlbum);
        EXPECT_EQ(t.genre, kGenre);
    }
    // In these frames the letter T is stored as 00 54, where the little-endian rows above have 54
    // 00.
    save(path("be.mp3"), id3v23(be_frames) + audio);
    const texts t = read(path("be.mp3"));
    EXPECT_EQ(t.title, u"Title");
    EXPECT_EQ(t.artist, u"Artist");
    EXPECT_EQ(t.genre, kGenre);
}

// An MP3 tagged twice, as taggers leave it: an ID3v2.4 tag in front without the album and an
// ID3v1.1 tag at the end with it. The ID3v2 texts win; what it lacks comes from ID3v1.
TEST_F(EngineTagRead, Id3v2AndId3v1Merge) {
    // Encoding 3 is UTF-8, and the lengths 6 and 7 count that byte plus the letters. The split
    // literal matters for the artist: A is a hex digit, so an unsplit escape would take it in and
    // become 3A.
    bytes v24 = id3v23(id3_frame("TIT2", bytes("\x03"
                                           "Title",
                                           6)) +
                       id3_frame("TPE1", bytes("\x03"
                                           "Artist",
                                           7)));
    // Byte 3 is the major version, and changing it is enough to make this a version 2.4 tag. That
    // version writes frame sizes seven bits to a byte, but sizes below 128, such as the 6 and 7
    // here, look the same in both forms.
    v24[3] = '\x04';
    // The text may have at most 30 characters. A longer one would wrap the unsigned subtraction to
    // a huge count, and the string constructor would throw.
    auto field = [](const std::string& text) { return text + bytes(30 - text.size(), '\0'); };
    // The parts add up to 3 + 3 * 30 + 4 + 28 + 1 + 1 + 1 = 128. The zero byte after the 28
    // comment bytes is what tells version 1.1 that the next byte, 5, is a track number.
    const bytes v11 = "TAG" + field("Old title") + field("Old artist") + field("Album") + "2001" +
                      bytes(28, '\0') + bytes(1, '\0') + bytes(1, '\x05') + bytes(1, '\x08');
    ASSERT_EQ(v11.size(), 128u);
    save(path("both.mp3"), v24 + mp3_audio() + v11);
    const texts t = read(path("both.mp3"));
    EXPECT_EQ(t.title, u"Title");
    EXPECT_EQ(t.artist, u"Artist");
    EXPECT_EQ(t.album, u"Album");
    EXPECT_EQ(t.genre, u"Jazz");  // ID3v1 genre 8
}

TEST_F(EngineTagRead, AiffNamesItsArtistInTextChunksOrAnId3Chunk) {
    // Encoding 0 is Latin-1. Since each body starts with a zero byte, its length must be passed,
    // one more than the letters; built from the bare literal the string would be empty.
    const bytes id3 = id3v23(id3_frame("TIT2", bytes("\x00" "Title", 6)) + id3_frame("TPE1", bytes("\x00" "Artist", 7)) +
                             id3_frame("TALB", bytes("\x00" "Album", 6)) + id3_frame("TCON", bytes("\x00" "Jazz", 5)));
    struct row {
        const char* name;
        bytes chunks;
        std::u16string album, genre;
    };
    // The text chunks carry no album or genre, so those are expected empty. The ID3 chunk holds a
    // complete ID3v2 tag with its own header, and its id ends in a space because IFF ids are four
    // characters long.
    const row rows[] = {
        {"text chunks", iff_chunk("NAME", "Title") + iff_chunk("AUTH", "Artist"), u"", u""},
        {"ID3 chunk", iff_chunk("ID3 ", id3), u"Album", u"Jazz"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        save(path("t.aif"), aiff_bytes(r.chunks));
        const texts t = read(path("t.aif"));
        EXPECT_EQ(t.title, u"Title");
        EXPECT_EQ(t.artist, u"Artist");
        EXPECT_EQ(t.album, r.album);
        EXPECT_EQ(t.genre, r.genre);
    }
}

// Block sizes below what a FLAC frame may hold are the encoder's mistake, not the tags'.
TEST_F(EngineTagRead, FlacWithShortDeclaredBlockSizesKeepsItsTags) {
    qn_test::tone_spec tone;
    tone.seconds = 0.3;
    const std::string made = path("made.flac");
    ASSERT_TRUE(qn_test::write_tone(made, "flac", tone));
    qn_test::media_tags tags;
    tags.title = "Title";
    tags.artist = "Artist";
    tags.album = "Album";
    tags.genre = "Jazz";
    ASSERT_TRUE(qn_test::write_tags(made, "flac", tags));
    const bytes good = load(made);
    // The fixed offsets patched below rely on this: four bytes of marker, four of block header,
    // then the STREAMINFO block, whose first fields are the smallest and largest block size.
    ASSERT_EQ(good.compare(0, 4, "fLaC"), 0);
    struct row {
        uint16_t min_block, max_block;
    };
    // FLAC allows no block size under 16, and each pair has at least one value below that. 15
    // tests the edge, once as the minimum and once as the maximum.
    for (const row r : {row{0, 0}, row{8, 8}, row{15, 4096}, row{4096, 15}, row{1, 1}}) {
        SCOPED_TRACE(std::to_string(r.min_block) + " " + std::to_string(r.max_block));
        // Starts again from the untouched bytes, so no row inherits the sizes of the one before.
        bytes data = good;
        // Both fields are 16 bits with the high byte first: 4096 becomes 10 00.
        data[8] = char(r.min_block >> 8);
        data[9] = char(r.min_block);
        data[10] = char(r.max_block >> 8);
        data[11] = char(r.max_block);
        save(path("t.flac"), data);
        const texts t = read(path("t.flac"));
        EXPECT_EQ(t.title, u"Title");
        EXPECT_EQ(t.artist, u"Artist");
        EXPECT_EQ(t.album, u"Album");
        EXPECT_EQ(t.genre, u"Jazz");
    }
}

}  // namespace

namespace {

// Lowest byte first: 2000, which is 0x7D0, becomes D0 07 00 00.
bytes le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// Lays out one item as value length, flags, key, a zero byte and the value. The length covers the
// value alone. A negative size means the true length, and any other is written as given, so a test
// can make an item lie about itself.
bytes ape_item(const char* key, const bytes& value, int64_t size = -1) {
    return le32(uint32_t(size < 0 ? int64_t(value.size()) : size)) + le32(0) + key + '\0' + value;
}

// An APE tag (footer only) after `audio`, with an ID3v1 tag after it when asked.
bytes with_ape(const bytes& audio, const bytes& items, uint32_t count, bool id3v1) {
    // The footer is 8 + 4 * 4 + 8 = 32 bytes, and the tag size counts the items and this footer
    // but not the audio. 2000 is the version number of APEv2.
    bytes out = audio + items + "APETAGEX" + le32(2000) + le32(uint32_t(items.size() + 32)) +
                le32(count) + le32(0) + bytes(8, '\0');
    // 3 + 125 makes the 128 bytes of an ID3v1 tag, so the APE footer no longer ends the file. The
    // genre byte 0 means Blues in ID3v1, so a Jazz read back comes from the APE item.
    if (id3v1) out += "TAG" + bytes(125, '\0');
    return out;
}

}  // namespace

// APE tags with long values (lyrics of hundreds of kilobytes, a title of thousands of
// characters) keep every item after them, read through TagLib (MP3) and through the demuxer
// (WavPack); an item claiming to run past the tag ends the reading there without reading beyond.
TEST_F(EngineTagRead, ApeTagsWithLongValuesKeepTheirItems) {
    qn_test::tone_spec tone;
    tone.seconds = 0.3;
    ASSERT_TRUE(qn_test::write_tone(path("tone.wv"), "wv", tone));
    bytes wv = load(path("tone.wv"));
    const bytes mp3 = mp3_audio();
    const std::string long_title(3000, 't');
    const bytes lyrics(300000, 'l');
    // The two long values come first, so the three short items lie behind more than 300000 bytes
    // and are found only if both lengths are followed exactly.
    const bytes items = ape_item("Lyrics", lyrics) + ape_item("Title", long_title) +
                        ape_item("Artist", "Artist") + ape_item("Album", "Album") +
                        ape_item("Genre", "Jazz");
    for (const auto& [kind, audio] : {std::pair{"mp3", mp3}, std::pair{"wv", wv}}) {
        for (const bool id3v1 : {false, true}) {
            SCOPED_TRACE(std::string(kind) + (id3v1 ? " with ID3v1" : ""));
            const std::string file = path(std::string("long.") + kind);
            save(file, with_ape(audio, items, 5, id3v1));
            const texts t = read(file);
            // Widening char by char is enough because the title is plain ASCII.
            EXPECT_EQ(t.title, std::u16string(long_title.begin(), long_title.end()));
            EXPECT_EQ(t.artist, u"Artist");
            EXPECT_EQ(t.album, u"Album");
            EXPECT_EQ(t.genre, u"Jazz");
        }
    }
    // The artist's value claims more than the tag holds: the items before it still count.
    const bytes overrun = ape_item("Title", "Title") + ape_item("Artist", "Artist", 0x7FFFFFF0) +
                          ape_item("Album", "Album");
    // The declared 0x7FFFFFF0 is only 15 below the largest signed 32-bit number, so adding it to
    // an offset of 16 or more overflows a signed 32-bit sum.
    for (const auto& [kind, audio] : {std::pair{"mp3", mp3}, std::pair{"wv", wv}}) {
        SCOPED_TRACE(std::string(kind) + " overrun");
        const std::string file = path(std::string("overrun.") + kind);
        save(file, with_ape(audio, overrun, 3, false));
        const intptr_t h = meta_start_source(qn_test::open_source(file), true);
        ASSERT_NE(h, 0);
        meta_end(h);
    }
}
