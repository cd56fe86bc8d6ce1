// How the engine opens files for their metadata, checked inside its own code:
//  - the stream facts come from the container header where the header fixes them (FLAC, PCM
//    WAV, AAC-LC M4A), skipping the demuxer's probe and the decoding of frames; the items must be
//    the very ones the full path (probe, stream info) gives: every item of every kind of file is
//    compared between the two paths, over tones of several rates, channel counts and lengths,
//    with and without tags, cover, lyric and ReplayGain;
//  - the player's "file" element is read through a block kept by the engine: reads, seeks and
//    tells must answer as the file itself does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/tags.h"
#include "audio/audio.h"
#include "tests/audio/stdio_source.h"
#include "tests/fs/data_tree.h"
#include "tests/support/media_fixtures.h"

namespace {

namespace fs = std::filesystem;
using qn_test::open_source;

constexpr int32_t kKeys[] = {
    SA_IMETA_CONTAINER,    SA_IMETA_LEVEL,       SA_IMETA_FORMAT,      SA_IMETA_DURATION,
    SA_IMETA_TRACK_GAIN,   SA_IMETA_TRACK_PEAK,  SA_IMETA_ALBUM_GAIN,  SA_IMETA_ALBUM_PEAK,
    SA_IMETA_FILE_SIZE,    SA_IMETA_TITLE,       SA_IMETA_ARTIST,      SA_IMETA_ALBUM,
    SA_IMETA_TRACK_NUMBER, SA_IMETA_TRACK_COUNT, SA_IMETA_DISC_NUMBER, SA_IMETA_GENRE,
    SA_IMETA_YEAR,         SA_IMETA_ALBUM_ARTIST, SA_IMETA_ENCODER,    SA_IMETA_MQA,
    SA_IMETA_LYRIC,        SA_IMETA_MQA_MARKER,  SA_IMETA_PICTURE,
};

// An item as comparable bytes: its words, and what a pointer value points at.
std::string item_image(const sa_meta_item* item) {
    if (!item) return "absent";
    std::string out = std::to_string(item->type) + "/" + std::to_string(item->size) + ":";
    const auto* p = reinterpret_cast<const char*>(item->value);
    switch (item->type) {
    case SA_ITEM_TEXT: return out + std::string(p, size_t(item->size) * 2);
    case SA_ITEM_DATA:
    case SA_ITEM_RECORD: return out + std::string(p, size_t(item->size));
    default: return out + std::to_string(item->value);
    }
}

struct variant {
    const char* kind;
    int rate;
    int channels;
    double seconds;
    bool full_tags;
};

// Files whose header fixes everything go the short way; the others still read frames.
constexpr variant kVariants[] = {
    {"flac", 44100, 2, 0.05, false}, {"flac", 48000, 1, 1.3, true},  {"flac", 8000, 2, 0.4, true},
    {"flac", 96000, 2, 0.2, false},  {"wav", 44100, 2, 0.05, false}, {"wav", 22050, 1, 0.7, true},
    {"wav", 48000, 2, 1.1, true},    {"m4a", 44100, 2, 0.05, false}, {"m4a", 48000, 2, 1.2, true},
    {"m4a", 22050, 2, 0.3, false},   {"m4a", 44100, 1, 0.5, true},   {"mp3", 44100, 2, 0.05, false},
    {"mp3", 32000, 1, 0.6, true},    {"mp3", 48000, 2, 2.5, true},   {"mp3", 22050, 1, 1.0, false},
    {"ogg", 44100, 2, 0.05, false}, {"ogg", 48000, 1, 0.9, true},
};

bool header_suffices(const variant& v) {
    const std::string kind = v.kind;
    // FFmpeg's AAC encoder states in its configuration that no SBR follows.
    return kind == "flac" || kind == "wav" || kind == "m4a" || kind == "mp3" || kind == "ogg";
}

TEST(EngineMetaHeader, ItemsEqualTheFullPathForEveryKind) {
    const fs::path dir = fs::temp_directory_path() / ("qn_meta_header_" + std::to_string(getpid()));
    fs::create_directories(dir);
    int n = 0;
    for (const variant& v : kVariants) {
        SCOPED_TRACE(std::string(v.kind) + " " + std::to_string(v.rate) + " Hz " +
                     std::to_string(v.channels) + " ch " + std::to_string(v.seconds) + " s");
        const std::string path = (dir / ("f" + std::to_string(n++) + "." + v.kind)).string();
        qn_test::tone_spec tone;
        tone.rate = v.rate;
        tone.channels = v.channels;
        tone.seconds = v.seconds;
        ASSERT_TRUE(qn_test::write_tone(path, v.kind, tone));
        if (v.full_tags) {
            qn_test::media_tags tags;
            tags.title = "Title";
            tags.artist = "Artist";
            tags.album = "Album";
            tags.genre = "Jazz";
            tags.year = 2001;
            tags.track_gain = "-6.00 dB";
            tags.track_peak = "0.5";
            tags.cover = qn_test::make_cover_bytes(3000);
            tags.lyric = "la la";
            ASSERT_TRUE(qn_test::write_tags(path, v.kind, tags));
        }

        std::unique_ptr<AVFormatContext, format_deleter> format;
        auto source = open_source(path);
        ASSERT_TRUE(source);
        auto io = make_avio(source.get());
        const int rc = open_meta_demuxer(source.get(), io.get(), true, &format);
        EXPECT_EQ(rc, header_suffices(v) ? 1 : 0);
        format.reset();

        const intptr_t quick = meta_start_source(open_source(path), true);
        const intptr_t full = meta_start_source(open_source(path), false);
        ASSERT_NE(quick, 0);
        ASSERT_NE(full, 0);
        for (int32_t key : kKeys) {
            EXPECT_EQ(item_image(meta_get(quick, key, 4)), item_image(meta_get(full, key, 4)))
                << "key " << key;
        }
        EXPECT_TRUE(meta_get(quick, SA_IMETA_DURATION, 4));
        meta_end(quick);
        meta_end(full);
    }
    fs::remove_all(dir);
}

// A header that names a demuxer but holds no usable stream still fails, as through the probe.
TEST(EngineMetaHeader, BrokenHeadersFailLikeTheFullPath) {
    const fs::path dir = fs::temp_directory_path() / ("qn_meta_broken_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string heads[] = {std::string("fLaC\0\0\0\0\0\0\0\0", 12),
                                 std::string("RIFF\x24\0\0\0WAVEfmt ", 16),
                                 std::string("\0\0\0\x18" "ftypM4A \0\0\0\0", 16)};
    int n = 0;
    for (const std::string& head : heads) {
        const std::string path = (dir / ("b" + std::to_string(n++))).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(head.data(), 1, head.size(), f);
        std::fclose(f);
        const intptr_t quick = meta_start_source(open_source(path), true);
        const intptr_t full = meta_start_source(open_source(path), false);
        EXPECT_EQ(quick != 0, full != 0) << path;
        if (quick) meta_end(quick);
        if (full) meta_end(full);
    }
    fs::remove_all(dir);
}

std::string file_bytes(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string out;
    char block[4096];
    for (size_t n; f && (n = std::fread(block, 1, sizeof block, f)) > 0;) out.append(block, n);
    if (f) std::fclose(f);
    return out;
}
void put_file(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
int32_t item_number(intptr_t h, int32_t key) {
    const sa_meta_item* item = meta_get(h, key, 4);
    return item ? int32_t(item->value) : -1;
}

// An MP3 whose first frame counts the frames of a varying bit rate ("Xing", or Fraunhofer's
// "VBRI") goes the short way too: its duration is the one the full path finds, and its bit rate
// the average the header gives.
TEST(EngineMetaHeader, VbrMp3CountedFramesGiveTheDurationWithoutReadingFrames) {
    const fs::path dir = fs::temp_directory_path() / ("qn_meta_vbr_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string made = (dir / "cbr.mp3").string();
    qn_test::tone_spec tone;
    tone.rate = 44100;
    tone.seconds = 2.0;
    ASSERT_TRUE(qn_test::write_tone(made, "mp3", tone));
    std::string cbr = file_bytes(made);
    // The first frame: after the ID3v2 tag, MPEG-1 stereo, so the counting header is 36 bytes in.
    size_t frame = 0;
    if (cbr.compare(0, 3, "ID3") == 0)
        frame = 10 + ((size_t(cbr[6] & 0x7F) << 21) | (size_t(cbr[7] & 0x7F) << 14) |
                      (size_t(cbr[8] & 0x7F) << 7) | size_t(cbr[9] & 0x7F));
    ASSERT_EQ(cbr.compare(frame + 36, 4, "Info"), 0);
    const std::string frames = cbr.substr(frame + 36 + 8, 4);
    std::string xing = cbr;
    xing.replace(frame + 36, 4, "Xing");
    std::string vbri = cbr;
    vbri.replace(frame + 36, 120, std::string(120, '\0'));
    vbri.replace(frame + 36, 26, std::string("VBRI\0\x01\0\0\0\x50", 10) + std::string(4, '\0') + frames +
                                     std::string(8, '\0'));
    for (const auto& [name, bytes] : {std::pair{"xing", xing}, std::pair{"vbri", vbri}}) {
        SCOPED_TRACE(name);
        const std::string path = (dir / (std::string(name) + ".mp3")).string();
        put_file(path, bytes);
        std::unique_ptr<AVFormatContext, format_deleter> format;
        auto source = open_source(path);
        auto io = make_avio(source.get());
        EXPECT_EQ(open_meta_demuxer(source.get(), io.get(), true, &format), 1);
        format.reset();
        const intptr_t quick = meta_start_source(open_source(path), true);
        const intptr_t full = meta_start_source(open_source(path), false);
        ASSERT_NE(quick, 0);
        ASSERT_NE(full, 0);
        EXPECT_EQ(item_number(quick, SA_IMETA_DURATION), item_number(full, SA_IMETA_DURATION));
        EXPECT_NEAR(item_number(quick, SA_IMETA_DURATION), 2000, 60);
        const auto* q = reinterpret_cast<const sa_format_record*>(meta_get(quick, SA_IMETA_FORMAT, 4)->value);
        const auto* f = reinterpret_cast<const sa_format_record*>(meta_get(full, SA_IMETA_FORMAT, 4)->value);
        EXPECT_EQ(q->sample_rate, f->sample_rate);
        EXPECT_EQ(q->channels, f->channels);
        EXPECT_NEAR(double(q->bit_rate), 192000.0, 192000.0 * 0.1);
        meta_end(quick);
        meta_end(full);
    }
    fs::remove_all(dir);
}

// A FLAC whose STREAMINFO block is shorter than its 34 bytes is refused on both paths, and
// nothing is read past the block (the sanitizers watch).
TEST(EngineMetaHeader, ShortFlacStreamInfoIsRefused) {
    const fs::path dir = fs::temp_directory_path() / ("qn_meta_flac_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string made = (dir / "made.flac").string();
    qn_test::tone_spec tone;
    tone.seconds = 0.2;
    ASSERT_TRUE(qn_test::write_tone(made, "flac", tone));
    const std::string good = file_bytes(made);
    ASSERT_EQ(good.compare(0, 5, std::string("fLaC\0", 5)), 0);
    for (const size_t size : {0u, 10u, 18u, 33u}) {
        SCOPED_TRACE(size);
        std::string bytes = good;
        bytes.erase(8 + size, 34 - size);
        bytes[7] = char(size);
        const std::string path = (dir / ("short" + std::to_string(size) + ".flac")).string();
        put_file(path, bytes);
        const intptr_t quick = meta_start_source(open_source(path), true);
        const intptr_t full = meta_start_source(open_source(path), false);
        EXPECT_EQ(quick, 0);
        EXPECT_EQ(full, 0);
        if (quick) meta_end(quick);
        if (full) meta_end(full);
    }
    fs::remove_all(dir);
}

// A few kilobytes of M4A whose sample table claims millions of samples of one size: the demuxer
// would build an index entry for each (seconds and hundreds of megabytes) before reading
// anything. The file is refused on the metadata paths and for playback; the file as made, and
// one whose claim still fits it, open as before.
TEST(EngineMetaHeader, M4aClaimingMoreSamplesThanItHoldsIsRefused) {
    const fs::path dir = fs::temp_directory_path() / ("qn_meta_m4a_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string made = (dir / "made.m4a").string();
    qn_test::tone_spec tone;
    tone.seconds = 0.05;
    ASSERT_TRUE(qn_test::write_tone(made, "m4a", tone));
    const std::string good = file_bytes(made);
    ASSERT_LT(good.size(), 4096u);
    const size_t stsz = good.find("stsz") - 4, stsc = good.find("stsc") - 4, stts = good.find("stts") - 4;
    ASSERT_LT(stsz, good.size());
    auto be32 = [](std::string& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (24 - 8 * i));
    };
    struct claim {
        uint32_t samples;
        bool opens;
    };
    for (const claim c : {claim{0, true}, claim{uint32_t(good.size() / 2), true}, claim{5000000, false}}) {
        SCOPED_TRACE(c.samples);
        std::string bytes = good;
        if (c.samples) {
            // Samples of one byte each, all in the one chunk, each of one tick.
            be32(bytes, stsz + 12, 1);
            be32(bytes, stsz + 16, c.samples);
            be32(bytes, stsc + 20, c.samples);
            be32(bytes, stts + 16, c.samples);
        }
        const std::string path = (dir / "claim.m4a").string();
        put_file(path, bytes);
        for (const bool quick : {true, false}) {
            const intptr_t h = meta_start_source(open_source(path), quick);
            EXPECT_EQ(h != 0, c.opens) << "quick " << quick;
            if (h) meta_end(h);
        }
        std::unique_ptr<AVFormatContext, format_deleter> format;
        auto source = open_source(path);
        auto io = make_avio(source.get());
        EXPECT_EQ(open_demuxer(source.get(), io.get(), "file", "", nullptr, &format) >= 0, c.opens);
    }
    fs::remove_all(dir);
}

class EngineFileSource : public qf_test::DataTree {
protected:
    void SetUp() override {
        DataTree::SetUp();
        ASSERT_EQ(engine_module_load(&file_stdio), 0);
    }
    void TearDown() override {
        engine_module_unload(&file_stdio);
        DataTree::TearDown();
    }
};

// A random walk of reads (small, across the block, larger than it), seeks from every origin
// (before the start, past the end) and tells, answered as a plain model of the file answers.
TEST_F(EngineFileSource, AnswersAsTheFileDoes) {
    std::string bytes(300000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7919) >> 3);
    write("sys/big.bin", bytes);
    auto source = open_element_source(u"a:\\big.bin");
    ASSERT_TRUE(source);
    const int64_t size = int64_t(bytes.size());
    EXPECT_EQ(source->size(), size);
    std::mt19937 random(28);
    int64_t at = 0;
    std::vector<char> got(200000);
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step) + " at " + std::to_string(at));
        const int what = int(random() % 4);
        if (what <= 1) {
            static const int32_t kCounts[] = {1, 4, 10, 128, 1024, 4096, 32768, 65535, 65536, 150000};
            const int32_t count = kCounts[random() % 10];
            const int32_t n = source->read(got.data(), count);
            const int64_t expect = std::max<int64_t>(0, std::min<int64_t>(count, size - at));
            ASSERT_EQ(n, expect);
            ASSERT_EQ(std::memcmp(got.data(), bytes.data() + at, size_t(n)), 0);
            at += n;
        } else if (what == 2) {
            const int32_t origin = int32_t(random() % 3);
            const int64_t offset = int64_t(random() % 400000) - 200000;
            const int64_t target = (origin == 0 ? 0 : origin == 1 ? at : size) + offset;
            if (target >= 0) at = target;
            ASSERT_EQ(source->seek(offset, origin), at);
        } else {
            ASSERT_EQ(source->tell(), at);
        }
    }
}

}  // namespace
