// How sources end: tags after the audio end the stream like its last frame does, with every
// decoded sample heard; damage inside the audio is an error told only after what was decoded
// before it has played; files of more channels than the output's play mixed down; a DSD file
// reports its own rate and sample width.
#include <fstream>

#include "tests/audio/engine_fixture.h"

namespace audio_test {
namespace {

// Plays a file to its end; answers the event that ended it.
int32_t play_to_end(EventLog& log, const std::u16string& path) {
    av_render_options options{0, 0, -1};
    int32_t error = 0;
    if (av_open(path.c_str(), "file", &options, &error) == 0) return error;
    return log.wait_for_any({SA_NC_EOS, SA_NC_ERROR});
}

struct tail_case {
    const char* kind;
    int32_t frames_slack;  // the lossy codec's own padding, trimmed by the decoder
};

class TrailingTags : public EngineTest, public ::testing::WithParamInterface<tail_case> {};

TEST_P(TrailingTags, EndTheStreamWithEverySampleHeard) {
    const tail_case& c = GetParam();
    const std::string name = std::string("tagged.") + c.kind;
    qn_test::tone_spec tone;
    tone.seconds = 1.0;
    ASSERT_TRUE(qn_test::write_tone(host(name), c.kind, tone));
    ASSERT_TRUE(qn_test::write_trailing_tags(host(name), c.kind, "Trailing"));
    // The tags really are at the end of the file.
    std::ifstream in(host(name), std::ios::binary);
    in.seekg(-128, std::ios::end);
    char id3v1[3] = {};
    in.read(id3v1, 3);
    ASSERT_EQ(std::string(id3v1, 3), "TAG");

    EXPECT_EQ(play_to_end(log_, device(name)), SA_NC_EOS);
    for (const engine_event& e : log_.events()) EXPECT_NE(e.code, SA_NC_ERROR) << e.value;
    const std::vector<float> heard = take_capture();
    EXPECT_NEAR(double(heard.size() / 2), double(tone.rate), double(c.frames_slack));
    EXPECT_NEAR(peak_of(heard, heard.size() / 4, heard.size() / 2), 0.5f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TrailingTags,
                         ::testing::Values(tail_case{"flac", 0}, tail_case{"wv", 0},
                                           tail_case{"mp3", 0}),
                         [](const auto& info) { return std::string(info.param.kind); });

// The player closes a source when its error arrives: by then everything decoded before the
// damage has been heard.
TEST_F(EngineTest, ErrorComesAfterTheAudioBeforeTheDamage) {
    qn_test::tone_spec tone;
    tone.seconds = 3.0;
    ASSERT_TRUE(qn_test::write_tone(host("broken.flac"), "flac", tone));
    const auto size = std::filesystem::file_size(host("broken.flac"));
    {
        std::fstream f(host("broken.flac"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(size * 2 / 3));
        std::string junk(3000, '\0');
        for (size_t i = 0; i < junk.size(); ++i) junk[i] = char((i * 7919) >> 3);
        f.write(junk.data(), std::streamsize(junk.size()));
    }
    log_.close_on_ = SA_NC_ERROR;
    EXPECT_EQ(play_to_end(log_, device("broken.flac")), SA_NC_ERROR);
    ASSERT_TRUE(log_.wait_for(SA_NC_STOPPED));
    const std::vector<float> heard = take_capture();
    // The damage lies two thirds into the file's bytes: well over a second and a half came
    // before it, and all of it is heard (the decoder runs half a second ahead of the sink).
    EXPECT_GT(heard.size() / 2, size_t(tone.rate) * 15 / 10);
    EXPECT_LT(heard.size() / 2, size_t(tone.rate) * 21 / 10);
}

TEST_F(EngineTest, FourChannelFilesPlayMixedDown) {
    for (const char* kind : {"wv", "flac"}) {
        SCOPED_TRACE(kind);
        log_.clear();
        take_capture();
        const std::string name = std::string("quad.") + kind;
        qn_test::tone_spec tone;
        tone.channels = 4;
        tone.seconds = 0.5;
        ASSERT_TRUE(qn_test::write_tone(host(name), kind, tone));
        intptr_t meta = qn_meta_open(device(name).c_str(), 0);
        ASSERT_NE(meta, 0);
        const auto* format =
            reinterpret_cast<const sa_format_record*>(sa_meta_get(meta, SA_IMETA_FORMAT, 0)->value);
        EXPECT_EQ(format->channels, 4);
        sa_meta_end(meta);

        EXPECT_EQ(play_to_end(log_, device(name)), SA_NC_EOS);
        const std::vector<float> heard = take_capture();
        EXPECT_EQ(heard.size() / 2, size_t(tone.rate / 2));
        // The same tone in every channel: the mix carries it on both sides, without clipping.
        const float left = peak_of(heard, 0, heard.size() / 2);
        EXPECT_GT(left, 0.3f);
        EXPECT_LE(left, 1.0f);
        float right = 0;
        for (size_t i = 1; i < heard.size(); i += 2) right = std::max(right, std::fabs(heard[i]));
        EXPECT_NEAR(right, left, 0.01f);
        av_close();
        ASSERT_TRUE(log_.wait_for(SA_NC_STOPPED));
    }
}

TEST_F(EngineTest, DsdReportsItsOwnRateAndOneBitSamples) {
    struct row {
        const char* name;
        int rate;
    } rows[] = {{"dsd64.dsf", 2822400}, {"dsd128.dsf", 5644800}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(qn_test::write_dsf(host(r.name), 0.2, 2, r.rate));
        intptr_t meta = qn_meta_open(device(r.name).c_str(), 0);
        ASSERT_NE(meta, 0);
        const sa_meta_item* item = sa_meta_get(meta, SA_IMETA_FORMAT, 0);
        ASSERT_NE(item, nullptr);
        const auto* format = reinterpret_cast<const sa_format_record*>(item->value);
        EXPECT_EQ(format->format, SA_FMT_DSD);
        EXPECT_EQ(format->sample_rate, uint32_t(r.rate));
        EXPECT_EQ(format->bits, 1);
        EXPECT_EQ(format->channels, 2);
        const sa_meta_item* container = sa_meta_get(meta, SA_IMETA_CONTAINER, 0);
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->value, SA_CONTAINER_DSF);
        sa_meta_end(meta);
    }
    // While it plays, the engine says the same of the playing source.
    av_render_options options{0, 0, -1};
    int32_t error = 0;
    ASSERT_NE(av_open(device("dsd64.dsf").c_str(), "file", &options, &error), 0) << error;
    sa_format_record playing{};
    ASSERT_EQ(sa_get_property("format", &playing, int32_t(sizeof playing), 0), 0);
    EXPECT_EQ(playing.sample_rate, 2822400u);
    EXPECT_EQ(playing.bits, 1);
    ASSERT_TRUE(log_.wait_for(SA_NC_EOS));
    EXPECT_GT(take_capture().size(), 0u);
}

}  // namespace
}  // namespace audio_test

namespace audio_test {
namespace {

std::u16string meta_text(intptr_t meta, int32_t key) {
    const sa_meta_item* item = sa_meta_get(meta, key, 0);
    if (!item || item->type != SA_ITEM_TEXT) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(item->value), size_t(item->size));
}

// A FLAC file whose Vorbis comment block declares fewer bytes than its comments take (the
// stream seems to go on in the middle of a comment): its tags are read and it plays, whole or
// cut short after half a second, to its end.
TEST_F(EngineTest, FlacWithAShortCommentBlockKeepsItsTagsAndPlays) {
    qn_test::tone_spec tone;
    tone.seconds = 2.0;
    ASSERT_TRUE(qn_test::write_tone(host("made.flac"), "flac", tone));
    qn_test::media_tags tags;
    tags.title = "Title";
    tags.artist = "Artist";
    tags.album = "Album";
    ASSERT_TRUE(qn_test::write_tags(host("made.flac"), "flac", tags));
    std::ifstream in(host("made.flac"), std::ios::binary);
    const std::string made((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(made.compare(0, 4, "fLaC"), 0);
    size_t at = 4, comment = 0;
    for (bool last = false; !last && at + 4 <= made.size();) {
        last = uint8_t(made[at]) & 0x80;
        if ((uint8_t(made[at]) & 0x7F) == 4) comment = at;
        at += 4 + ((size_t(uint8_t(made[at + 1])) << 16) | (size_t(uint8_t(made[at + 2])) << 8) |
                   uint8_t(made[at + 3]));
    }
    ASSERT_GT(comment, 0u);
    const size_t audio = at;
    std::string short_block = made;
    const size_t declared =
        ((size_t(uint8_t(made[comment + 2])) << 8) | uint8_t(made[comment + 3])) - 12;
    short_block[comment + 2] = char(declared >> 8);
    short_block[comment + 3] = char(declared);
    const struct {
        const char* name;
        std::string bytes;
        double seconds;
    } rows[] = {
        {"short.flac", short_block, 2.0},
        {"short_cut.flac", short_block.substr(0, audio + (made.size() - audio) / 4), 0.5},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::ofstream(host(r.name), std::ios::binary) << r.bytes;
        const intptr_t meta = qn_meta_open(device(r.name).c_str(), 0);
        ASSERT_NE(meta, 0);
        EXPECT_EQ(meta_text(meta, SA_IMETA_TITLE), u"Title");
        EXPECT_EQ(meta_text(meta, SA_IMETA_ARTIST), u"Artist");
        EXPECT_EQ(meta_text(meta, SA_IMETA_ALBUM), u"Album");
        sa_meta_end(meta);

        log_.clear();
        take_capture();
        EXPECT_EQ(play_to_end(log_, device(r.name)), SA_NC_EOS);
        for (const engine_event& e : log_.events()) EXPECT_NE(e.code, SA_NC_ERROR) << e.value;
        const double heard = double(take_capture().size() / 2) / tone.rate;
        EXPECT_NEAR(heard, r.seconds, 0.1);
        av_close();
        ASSERT_TRUE(log_.wait_for(SA_NC_STOPPED));
    }
}

}  // namespace
}  // namespace audio_test
