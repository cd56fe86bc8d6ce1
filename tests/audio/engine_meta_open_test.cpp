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
#include "tests/fs/data_tree.h"
#include "tests/support/media_fixtures.h"

namespace {

namespace fs = std::filesystem;

// A byte source over a local file, as the player's "file" element gives it.
class stdio_source final : public byte_source {
public:
    explicit stdio_source(const std::string& path) : f_(std::fopen(path.c_str(), "rb")) {}
    ~stdio_source() override {
        if (f_) std::fclose(f_);
    }
    bool ok() const { return f_ != nullptr; }
    int32_t read(void* buffer, int32_t count) override {
        return count > 0 ? int32_t(std::fread(buffer, 1, size_t(count), f_)) : 0;
    }
    int64_t seek(int64_t offset, int32_t origin) override {
        static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        if (origin < 0 || origin > 2 || fseeko(f_, off_t(offset), kWhence[origin]) != 0) return -1;
        return tell();
    }
    int64_t tell() override { return int64_t(ftello(f_)); }
    int64_t size() override {
        const int64_t at = tell();
        fseeko(f_, 0, SEEK_END);
        const int64_t end = tell();
        fseeko(f_, off_t(at), SEEK_SET);
        return end;
    }

private:
    std::FILE* f_;
};

std::unique_ptr<byte_source> open_source(const std::string& path) {
    auto source = std::make_unique<stdio_source>(path);
    return source->ok() ? std::move(source) : nullptr;
}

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
    {"mp3", 32000, 1, 0.6, true},    {"ogg", 44100, 2, 0.05, false}, {"ogg", 48000, 1, 0.9, true},
};

bool header_suffices(const variant& v) {
    const std::string kind = v.kind;
    // FFmpeg's AAC encoder states in its configuration that no SBR follows.
    return kind == "flac" || kind == "wav" || kind == "m4a";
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
