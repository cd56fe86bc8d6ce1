// The engine end to end on made fixtures of every kind: playback in the silent sink with its
// events in order, pause, seek and close; what the meta items answer; the picture bytes through
// the byte reader; a file the engine cannot read and a file broken mid-stream.
#include <fstream>

#include "tests/audio/engine_fixture.h"

namespace audio_test {
namespace {

// Writes short tones, tags and damaged bytes to real files, hands their paths to the engine's C
// calls and checks return values, logged events, captured sound and metadata. Each test writes
// through host(name) and gives the engine the same file as device(name), a UTF-16 path. The
// kind_case rows drive the two Playback tests once per format; the other tests carry their own row
// tables or a single file. Playback is asynchronous, so a test waits in log_ for an event before
// it makes the next call or reads the log.
struct kind_case {
    const char* kind;
    int32_t container;
    uint16_t format;
};

// The kind string serves three ends: the file's extension, the format asked of write_tone and
// write_tags, and the suffix of the test's name.
const kind_case kKinds[] = {
    {"wav", SA_CONTAINER_WAV, SA_FMT_PCM},   {"flac", SA_CONTAINER_FLAC, SA_FMT_FLAC},
    {"mp3", SA_CONTAINER_MP3, SA_FMT_MP3},   {"ogg", SA_CONTAINER_OGG, SA_FMT_VORBIS},
    {"m4a", SA_CONTAINER_MP4, SA_FMT_AAC},
};

std::u16string text_of(const sa_meta_item* item) {
    if (!item || item->type != SA_ITEM_TEXT) return u"<none>";
    return reinterpret_cast<const char16_t*>(item->value);
}

class Playback : public EngineTest, public ::testing::WithParamInterface<kind_case> {};

TEST_P(Playback, PlaysWithEventsPauseSeekAndClose) {
    const kind_case& c = GetParam();
    std::string name = std::string("tone.") + c.kind;
    qn_test::tone_spec tone;
    tone.seconds = 2.0;
    ASSERT_TRUE(qn_test::write_tone(host(name), c.kind, tone));
    std::u16string path = device(name);

    av_render_options options{0, 0, -1};
    int32_t error = 0;
    ASSERT_NE(av_open(path.c_str(), "file", &options, &error), 0) << error;
    ASSERT_TRUE(log_.wait_for(SA_NC_POSITION));
    EXPECT_EQ(av_pause(0), 0);
    EXPECT_EQ(av_get_state(), 1);
    ASSERT_TRUE(log_.wait_for(SA_NC_PAUSED));
    EXPECT_EQ(av_play(), 0);
    EXPECT_EQ(av_get_state(), 0);
    // The target is in milliseconds: halfway into the 2.0 second tone, which leaves about a second
    // to play before the end of stream.
    EXPECT_EQ(av_seek(1000), 0);
    ASSERT_TRUE(log_.wait_for(SA_NC_EOS));

    // The position after the seek starts at the seek target and never runs past the end.
    bool after_seek = false;
    for (const engine_event& e : log_.events()) {
        if (e.code != SA_NC_POSITION) continue;
        if (e.value >= 1000) after_seek = true;
        // The tone lasts 2,000 ms, so this leaves 100 ms of slack. The limit holds for the reports
        // before the seek too.
        EXPECT_LE(e.value, 2100);
    }
    EXPECT_TRUE(after_seek);
    av_close();
    ASSERT_TRUE(log_.wait_for(SA_NC_STOPPED));
    // Position reports are erased from both lists, since their number depends on timing. What must
    // match is created, source change, paused, end of stream, stopped, so resuming and seeking may
    // add no code of their own.
    std::vector<int32_t> expected = {SA_NC_IT_CREATED, SA_NC_SOURCE_CHANGE, SA_NC_POSITION,
                                     SA_NC_PAUSED,     SA_NC_POSITION,      SA_NC_EOS,
                                     SA_NC_STOPPED};
    std::vector<int32_t> codes = log_.codes();
    // A pause may fall before the first position report.
    codes.erase(std::remove(codes.begin(), codes.end(), SA_NC_POSITION), codes.end());
    expected.erase(std::remove(expected.begin(), expected.end(), SA_NC_POSITION), expected.end());
    EXPECT_EQ(codes, expected);
    // Something was heard: the tone at its level.
    std::vector<float> heard = take_capture();
    // At 44,100 Hz and two channels, 44,100 samples are half a second of sound.
    EXPECT_GT(heard.size(), size_t(44100));
    EXPECT_NEAR(level_of(heard), 0.5f, 0.08f);
}

TEST_P(Playback, MetaItemsAnswerWhatWasWritten) {
    const kind_case& c = GetParam();
    std::string name = std::string("tagged.") + c.kind;
    qn_test::tone_spec tone;
    tone.seconds = 1.0;
    ASSERT_TRUE(qn_test::write_tone(host(name), c.kind, tone));
    qn_test::media_tags tags;
    // The ï is outside ASCII, so a wrong text conversion on the way into the tag or out as UTF-16
    // would show.
    tags.title = "Tïtle";
    tags.artist = "Artist";
    tags.album = "Album";
    tags.genre = "Genre";
    tags.year = 2019;
    tags.track_gain = "-6.00 dB";
    tags.track_peak = "0.5";
    tags.album_gain = "-3.50 dB";
    tags.album_peak = "0.75";
    tags.lyric = "[00:01.00]la";
    tags.cover = qn_test::make_cover_bytes(5000);
    ASSERT_TRUE(qn_test::write_tags(host(name), c.kind, tags));
    std::u16string path = device(name);

    intptr_t meta = qn_meta_open(path.c_str(), 0x80000000u);
    ASSERT_NE(meta, 0);
    // The container is a number, and each of these variants must give the same one.
    for (int32_t variant : {4, 2, 0}) {
        const sa_meta_item* container = sa_meta_get(meta, SA_IMETA_CONTAINER, variant);
        ASSERT_NE(container, nullptr);
        // A numeric item holds its number in value itself; for texts and records, value is a
        // pointer to be cast.
        EXPECT_EQ(container->value, c.container);
    }
    EXPECT_EQ(text_of(sa_meta_get(meta, SA_IMETA_TITLE, 4)), u"Tïtle");
    EXPECT_EQ(text_of(sa_meta_get(meta, SA_IMETA_ARTIST, 4)), u"Artist");
    EXPECT_EQ(text_of(sa_meta_get(meta, SA_IMETA_ALBUM, 4)), u"Album");
    EXPECT_EQ(text_of(sa_meta_get(meta, SA_IMETA_GENRE, 4)), u"Genre");
    const sa_meta_item* year = sa_meta_get(meta, SA_IMETA_YEAR, 0);
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(year->value, 2019);
    struct gain_row {
        int32_t key;
        float value;
    } gains[] = {{SA_IMETA_TRACK_GAIN, -6.0f}, {SA_IMETA_TRACK_PEAK, 0.5f},
                 {SA_IMETA_ALBUM_GAIN, -3.5f}, {SA_IMETA_ALBUM_PEAK, 0.75f}};
    // The tags were written as text, the gains with a unit: "-6.00 dB" must come back as the float
    // -6.0.
    for (const gain_row& g : gains) {
        const sa_meta_item* item = sa_meta_get(meta, g.key, 4);
        ASSERT_NE(item, nullptr) << g.key;
        EXPECT_FLOAT_EQ(sa_meta_item_float(item), g.value) << g.key;
    }
    const sa_meta_item* lyric = sa_meta_get(meta, SA_IMETA_LYRIC, 4);
    ASSERT_NE(lyric, nullptr);
    // Built from the item's size and not from a terminator. The size is in bytes, two for each
    // UTF-16 unit: 24 bytes make the 12 characters expected.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(lyric->value), size_t(lyric->size) / 2),
              u"[00:01.00]la");
    const sa_meta_item* duration = sa_meta_get(meta, SA_IMETA_DURATION, 0);
    ASSERT_NE(duration, nullptr);
    // Lossy encoders work in whole frames and may pad the ends, so anything from 920 to 1,080 ms
    // passes.
    EXPECT_NEAR(double(duration->value), 1000.0, 80.0);
    const auto* format = reinterpret_cast<const sa_format_record*>(sa_meta_get(meta, SA_IMETA_FORMAT, 0)->value);
    EXPECT_EQ(format->format, c.format);
    EXPECT_EQ(format->sample_rate, 44100u);
    EXPECT_EQ(format->channels, 2);
    const sa_meta_item* size = sa_meta_get(meta, SA_IMETA_FILE_SIZE, 4);
    ASSERT_NE(size, nullptr);
    // Measured after write_tags, so the tags and the cover count in the size.
    EXPECT_EQ(size->value, intptr_t(std::filesystem::file_size(host(name))));

    // The picture: its facts, then its bytes through the byte reader.
    const sa_meta_item* item = sa_meta_get(meta, SA_IMETA_PICTURE, 0);
    ASSERT_NE(item, nullptr);
    // Copied by value, because the record is still needed after sa_meta_end gives up the handle
    // that the item came from.
    sa_picture_record picture = *reinterpret_cast<const sa_picture_record*>(item->value);
    sa_meta_end(meta);
    EXPECT_EQ(picture.size, tags.cover.size());
    // The reader gets its offset, size, container and flag from the picture record as they stand.
    intptr_t bio = sa_bio_init("file", path.c_str(), picture.offset, picture.size,
                               picture.container, picture.flag);
    ASSERT_NE(bio, 0);
    EXPECT_EQ(sa_bio_seek(bio, 0, 0), 0);
    std::vector<uint8_t> bytes(tags.cover.size() + 10);
    // The loop takes 777 bytes at a time, which does not divide the cover's 5,000: six full reads
    // make 4,662 and the last brings 338. A result of zero or less ends it.
    int32_t got = 0, n;
    while ((n = sa_bio_read(bio, bytes.data() + got, 777)) > 0) got += n;
    EXPECT_EQ(got, int32_t(tags.cover.size()));
    // Cut to the bytes really read, so that the comparison covers the length as well as the
    // content.
    bytes.resize(size_t(got));
    EXPECT_EQ(bytes, tags.cover);
    EXPECT_EQ(sa_bio_eof(bio), 1);
    sa_bio_done(bio);
    // Only flag 0 promises that the file holds the picture byte for byte; for other values the
    // reader's result is the check.
    if (picture.flag == 0) {
        // Stored as it is: the region of the file holds the picture.
        std::ifstream in(host(name), std::ios::binary);
        in.seekg(picture.offset);
        std::vector<uint8_t> region(picture.size);
        in.read(reinterpret_cast<char*>(region.data()), std::streamsize(region.size()));
        EXPECT_EQ(region, tags.cover);
    }
}

// The generator puts the kind in the test's name in place of an index. Such names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, Playback, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.kind); });

// Files whose texts the demuxer reads still give their embedded picture: an APE tag (WavPack),
// an ASF picture attribute (WMA) and the ID3v2 tag a DSF header points to. A file without a
// picture gives no picture item.
TEST_F(EngineTest, PicturesOfApeAsfAndDsfFiles) {
    qn_test::media_tags tags;
    tags.title = "Pictured";
    tags.cover = qn_test::make_cover_bytes(3000);
    struct row {
        const char* kind;
        int32_t container;
        bool with_cover;
    } const rows[] = {
        {"wv", SA_CONTAINER_WAVPACK, true}, {"wma", SA_CONTAINER_ASF, true},
        {"dsf", SA_CONTAINER_DSF, true},    {"wv", SA_CONTAINER_WAVPACK, false},
        {"dsf", SA_CONTAINER_DSF, false},
    };
    int n = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.kind) + (r.with_cover ? " with a cover" : " without"));
        // The counter keeps the two rows of one kind apart: pic0.wv has a cover and pic3.wv has
        // none, so neither overwrites the other.
        const std::string name = "pic" + std::to_string(n++) + "." + r.kind;
        if (std::string(r.kind) == "dsf") {
            // write_dsf takes the tags along with the audio, and null means none. The rate of
            // 2,822,400 Hz is 64 times 44,100.
            ASSERT_TRUE(qn_test::write_dsf(host(name), 0.2, 2, 2822400, r.with_cover ? &tags : nullptr));
        } else {
            qn_test::tone_spec tone;
            tone.seconds = 0.3;
            ASSERT_TRUE(qn_test::write_tone(host(name), r.kind, tone));
            if (r.with_cover) {
                ASSERT_TRUE(qn_test::write_tags(host(name), r.kind, tags));
            }
        }
        const std::u16string path = device(name);
        intptr_t meta = qn_meta_open(path.c_str(), 0x80000000u);
        ASSERT_NE(meta, 0);
        const sa_meta_item* container = sa_meta_get(meta, SA_IMETA_CONTAINER, 0);
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->value, r.container);
        const sa_meta_item* item = sa_meta_get(meta, SA_IMETA_PICTURE, 0);
        if (!r.with_cover) {
            EXPECT_EQ(item, nullptr);
            // This branch leaves the loop body early, so it must end the handle itself.
            sa_meta_end(meta);
            continue;
        }
        ASSERT_NE(item, nullptr);
        const sa_picture_record picture = *reinterpret_cast<const sa_picture_record*>(item->value);
        sa_meta_end(meta);
        EXPECT_EQ(picture.flag, 0);  // stored as it is
        EXPECT_EQ(picture.container, uint16_t(r.container));
        // Fatal on a mismatch, since this size sets how much of the file is read back below.
        ASSERT_EQ(picture.size, tags.cover.size());
        std::ifstream in(host(name), std::ios::binary);
        in.seekg(picture.offset);
        std::vector<uint8_t> region(picture.size);
        in.read(reinterpret_cast<char*>(region.data()), std::streamsize(region.size()));
        EXPECT_EQ(region, tags.cover);
    }
}

TEST_F(EngineTest, UnreadableFileFailsRender) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are on file
    // before the engine looks. They lack the "fLaC" mark that a FLAC stream starts with.
    std::ofstream(host("noise.flac"), std::ios::binary) << std::string(4096, '\x5a');
    struct row {
        const char* what;
        const char* source;
        std::u16string path;
    } rows[] = {
        {"not audio", "file", device("noise.flac")},
        {"missing", "file", device("absent.flac")},
        {"outside its drive", "file", u"a:\\..\\..\\etc\\passwd"},
        {"unknown source kind", "ftp", device("noise.flac")},
    };
    for (const row& r : rows) {
        // Made anew for each row, so no instance number carries over from the row before.
        sa_render_arg arg{0xA0, 0, 0, 0, -1};
        EXPECT_NE(sa_render(r.source, r.path.c_str(), &arg), 0) << r.what;
        EXPECT_EQ(arg.inst, 0) << r.what;
    }
    // The metadata path must refuse the same bytes, with 0 as its handle.
    EXPECT_EQ(qn_meta_open(device("noise.flac").c_str(), 0), 0);
}

TEST_F(EngineTest, BrokenMidStreamGivesAnError) {
    qn_test::tone_spec tone;
    tone.seconds = 3.0;
    ASSERT_TRUE(qn_test::write_tone(host("broken.flac"), "flac", tone));
    {
        // Damage the middle of the audio frames.
        std::fstream f(host("broken.flac"), std::ios::in | std::ios::out | std::ios::binary);
        // Half of the file's size lies well past the headers, so av_open still succeeds and the
        // error has to come during playback.
        f.seekp(std::streamoff(std::filesystem::file_size(host("broken.flac")) / 2));
        std::string junk(3000, '\0');
        // A fixed pattern, the same on every run: for i = 1, 7919 >> 3 is 989, whose low byte is
        // 221.
        for (size_t i = 0; i < junk.size(); ++i) junk[i] = char((i * 7919) >> 3);
        f.write(junk.data(), std::streamsize(junk.size()));
    }
    av_render_options options{0, 0, -1};
    int32_t error = 0;
    ASSERT_NE(av_open(device("broken.flac").c_str(), "file", &options, &error), 0);
    ASSERT_TRUE(log_.wait_for(SA_NC_ERROR));
    for (const engine_event& e : log_.events()) {
        if (e.code == SA_NC_ERROR) {
            EXPECT_EQ(e.value, SAE_IO);
        }
        // The log up to the error may hold no end of stream: a broken file must not pass for one
        // that played out.
        EXPECT_NE(e.code, SA_NC_EOS);
    }
}

// Without an MQA marker in the name, the engine's encoder text decides.
TEST_F(EngineTest, MqaTestAsksTheMetadata) {
    struct row {
        const char* file;
        const char* encoder;
        int32_t answer;
    } rows[] = {{"plain.flac", "", -1}, {"studio.flac", "MQAEncode v1.1, 2.3.3+800", 0}};
    for (const row& r : rows) {
        qn_test::tone_spec tone;
        tone.seconds = 0.2;
        ASSERT_TRUE(qn_test::write_tone(host(r.file), "flac", tone));
        qn_test::media_tags tags;
        tags.title = "x";
        tags.encoder = r.encoder;
        ASSERT_TRUE(qn_test::write_tags(host(r.file), "flac", tags));
        std::u16string path = device(r.file);
        // Both rows pass the same second name. It contains "Mqa", yet plain.flac must still answer
        // -1, so those letters alone do not decide.
        EXPECT_EQ(qn_is_mqa_file(path.c_str(), u"song.Mqa.flac"), r.answer) << r.file;
    }
}

// The player's handler closes the source from inside the end-of-stream event and then sleeps;
// the engine goes on and the next source plays.
TEST_F(EngineTest, CloseFromInsideAnEventIsSafe) {
    qn_test::tone_spec tone;
    tone.seconds = 0.5;
    ASSERT_TRUE(qn_test::write_tone(host("a.wav"), "wav", tone));
    // Set before the open, so that the handler is ready however soon the end of stream comes.
    log_.close_on_ = SA_NC_EOS;
    av_render_options options{0, 0, -1};
    int32_t error = 0;
    ASSERT_NE(av_open(device("a.wav").c_str(), "file", &options, &error), 0);
    // The test makes no av_close call of its own here; the stop comes from the handler's close.
    ASSERT_TRUE(log_.wait_for(SA_NC_STOPPED));
    log_.close_on_ = 0;
    // Without this, the first run's end of stream would still be in the log when the second run
    // waits for its own.
    log_.clear();
    ASSERT_NE(av_open(device("a.wav").c_str(), "file", &options, &error), 0);
    EXPECT_TRUE(log_.wait_for(SA_NC_EOS));
}

}  // namespace
}  // namespace audio_test
