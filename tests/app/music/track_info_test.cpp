// Track information: from generated files through the engine library, from scripted items of
// the recording engine (multi-track files, gains, MQA, picture facts), from a streaming record,
// and copied into a record; the codec names and quality classes.
#include <cstring>
#include <filesystem>
#include <string>

#include "app/music/music.h"
#include "audio/recorder.h"
#include "quarn/sysdata/sysdata.h"
#include "tests/guiservices/data_root.h"
#include "tests/support/media_fixtures.h"

namespace {

// Makes a null text visible as a value of its own. Building a string from a null pointer would be
// undefined, and a null must not pass for an empty text.
std::u16string text(const char16_t* t) { return t ? std::u16string(t) : u"(null)"; }

class TrackInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both languages get the same texts, so the expected words do not depend on which one is
        // in use. They are in place before the system data starts.
        for (const char* language : {"english", "simplified_chinese"})
            tree.write_utf16(std::string("res/MIREL/str/") + language + "/exception.ini",
                         u"<unknow_text>Unknown</unknow_text><unknow_album>No album</unknow_album>"
                         u"<unknow_artist>No artist</unknow_artist><unknow_genre>No genre</unknow_genre>");
        sys_data_init();
    }
    void TearDown() override {
        // Runs after every test, also when the test has freed the info itself or never filled it.
        // The free must therefore cope with a zeroed info and with a second call.
        qn_track_info_free(&info);
        sys_data_deinit();
    }
    std::string host(const std::string& name) { return tree.path("sys/" + name).string(); }

    qn_test::temp_data_root tree;
    qn_track_info info{};
};

// Runs the real engine library on files generated by the test. If the load fails, the test body is
// skipped but TearDown still runs. The library is unloaded before the base frees the info, so that
// free must work without the engine.
class EngineTrackInfoTest : public TrackInfoTest {
protected:
    void SetUp() override {
        TrackInfoTest::SetUp();
        // Set before the library is loaded, so that the engine finds the silent sink chosen from
        // the start.
        setenv("QN_AUDIO_SINK", "silent", 1);
        ASSERT_EQ(sa_library_load("./OrloMusicD.dll"), 0);
    }
    void TearDown() override {
        sa_library_unload();
        TrackInfoTest::TearDown();
    }
};

// For FLAC the rate decides the class: 96000 gives 3, 44100 gives 2 and 22050 gives 1. The MP3
// stays at 1 although its rate is also 44100.
TEST_F(EngineTrackInfoTest, GeneratedFilesGiveKindNameAndQuality) {
    struct row {
        const char* name;
        const char* kind;
        int rate;
        int32_t codec_kind;
        const char* codec_name;
        int32_t quality;
    } const rows[] = {
        {"hi.flac", "flac", 96000, QN_CODEC_FLAC, "FLAC", 3},
        {"cd.flac", "flac", 44100, QN_CODEC_FLAC, "FLAC", 2},
        {"low.flac", "flac", 22050, QN_CODEC_FLAC, "FLAC", 1},
        {"pcm.wav", "wav", 48000, QN_CODEC_WAV, "WAV", 2},
        {"x.mp3", "mp3", 44100, QN_CODEC_MP3, "MP3", 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        qn_test::tone_spec tone;
        tone.rate = r.rate;
        tone.seconds = 0.5;
        ASSERT_TRUE(qn_test::write_tone(host(r.name), r.kind, tone));
        qn_test::media_tags tags;
        tags.title = "Title";
        tags.artist = "Artist";
        tags.year = 2019;
        // The WAV file is left untagged, so its title and year are not checked further down
        // either.
        if (std::string(r.kind) != "wav") {
            ASSERT_TRUE(qn_test::write_tags(host(r.name), r.kind, tags));
        }
        const std::string device = std::string("a:\\") + r.name;
        // Widens byte by byte, which is right only while the file names in the table are ASCII.
        const std::u16string path(device.begin(), device.end());
        ASSERT_EQ(qn_track_info_read(path.c_str(), &info, 0), 0);
        EXPECT_EQ(info.codec_kind, r.codec_kind);
        EXPECT_STREQ(info.codec_name, r.codec_name);
        EXPECT_EQ(info.quality, r.quality);
        EXPECT_EQ(info.sample_rate, r.rate);
        // Compared as a whole, so any further flag would fail the test as well.
        EXPECT_EQ(info.flags, QN_TRACK_HAS_DURATION | QN_TRACK_HAS_FORMAT);
        // In milliseconds: half a second is 500. The margin leaves room for encoder padding; one
        // MP3 frame at this rate is already about 26 ms.
        EXPECT_NEAR(info.duration, 500, 60);
        EXPECT_GT(info.file_size, 0u);
        if (std::string(r.kind) != "wav") {
            EXPECT_EQ(text(info.title), u"Title");
            EXPECT_EQ(text(info.year), u"2019");
        }
        // The same info is filled again for the next row, so its texts are released first.
        qn_track_info_free(&info);
    }
}

// An untagged file must still give a complete record: the name comes from the file, the other
// texts from the language file. Only the last extension is cut, so "My Song.v2.flac" becomes "My
// Song.v2".
TEST_F(EngineTrackInfoTest, NoTitleGivesTheFileStemAndUnknownTexts) {
    qn_test::tone_spec tone;
    tone.seconds = 0.3;
    std::filesystem::create_directories(tree.path("sys/music"));
    ASSERT_TRUE(qn_test::write_tone(host("music/My Song.v2.flac"), "flac", tone));
    qn_media_record record{};
    record.cue_id = -1;
    std::u16string path = u"a:\\music\\My Song.v2.flac";
    // Adds one to the length so that the terminator is copied along.
    std::memcpy(record.path, path.c_str(), (path.size() + 1) * 2);
    EXPECT_EQ(qn_music_player_complete_record(&record), 0);
    EXPECT_EQ(std::u16string(record.name), u"My Song.v2");
    EXPECT_EQ(std::u16string(record.artist), u"No artist");
    EXPECT_EQ(std::u16string(record.album), u"No album");
    EXPECT_EQ(std::u16string(record.genre), u"No genre");
    EXPECT_EQ(record.format, QN_CODEC_FLAC);
    // With no cue involved, the record's end is the track's length: 0.3 seconds, or 300 ms.
    EXPECT_NEAR(record.end_time, 300, 60);

    // A missing file: no meta handle, -1 with the log line, and nothing read.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_track_info_read(u"a:\\music\\gone.flac", &info, 0), -1);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("sa_get_info meta star fail"), std::string::npos);
    // The info has been zero since the fixture was built, so any other value would mean the failed
    // read had written to it.
    EXPECT_EQ(info.duration, 0);
}

// Swaps the engine for the recording one, which answers from a list of scripted items. The paths
// given to the reader therefore need no file behind them.
class ScriptedTrackInfoTest : public TrackInfoTest {
protected:
    void SetUp() override {
        TrackInfoTest::SetUp();
        qn_audio_recorder_install();
    }
    void TearDown() override {
        qn_audio_recorder_remove();
        TrackInfoTest::TearDown();
    }
    static sa_meta_item number(int32_t value) { return {SA_ITEM_NUMBER, 0, 0, 0, value, 0}; }
    // A float item carries its bit pattern in the integer value, not a converted number: -6.0f
    // travels as 0xC0C00000. A plain cast would hand over -6.
    static sa_meta_item real(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return {SA_ITEM_FLOAT, 0, 0, 0, intptr_t(bits), 0};
    }
    // Stores only the pointer and the length in UTF-16 units without the terminator, so the text
    // must outlive the item. String literals do.
    static sa_meta_item words(const char16_t* t) {
        return {SA_ITEM_TEXT, 0, 0, int32_t(std::char_traits<char16_t>::length(t)), intptr_t(t), 0};
    }
};

// The format code alone does not settle the name. PCM is WAV or AIFF by its container and code
// 0x1601 is M4A or AAC, while a container that fits neither gives an empty name.
TEST_F(ScriptedTrackInfoTest, ContainerNamesTheCodecOfPcmAndAac) {
    sa_format_record pcm{SA_FMT_PCM, 2, 16, 0, 44100, 1411200};
    struct row {
        int32_t container;
        uint16_t format;
        const char* name;
    } const rows[] = {
        {SA_CONTAINER_WAV, SA_FMT_PCM, "WAV"}, {SA_CONTAINER_AIFF, SA_FMT_PCM, "AIFF"},
        {SA_CONTAINER_ASF, SA_FMT_PCM, ""},    {SA_CONTAINER_MP4, 0x1601, "M4A"},
        {SA_CONTAINER_AAC, 0x1601, "AAC"},     {SA_CONTAINER_OGG, 0x1601, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.container);
        // The format item below points at this record, so changing it here changes what the reader
        // sees in this row.
        pcm.format = r.format;
        const qn_audio_recorder_meta items[] = {
            {SA_IMETA_CONTAINER, -1, -1, number(r.container)},
            {SA_IMETA_FORMAT, 0, -1, {SA_ITEM_RECORD, 0, 0, 16, intptr_t(&pcm), 0}},
        };
        qn_audio_recorder_set_meta(items, 2);
        ASSERT_EQ(qn_track_info_read(u"a:\\x", &info, 0), 0);
        EXPECT_STREQ(info.codec_name, r.name);
        qn_track_info_free(&info);
    }
}

// The gains are read in a fixed order: track gain, track peak, album gain, album peak. The first
// one missing ends the reading, so without a track peak the album gain of -3.5 is not taken
// although the item exists. No row supplies an album peak, so the last value is 0 throughout.
TEST_F(ScriptedTrackInfoTest, GainsStopAtTheFirstMissingItem) {
    struct row {
        bool track_gain, track_peak, album_gain;
        float expected[4];
    } const rows[] = {
        {true, true, true, {-6.0f, 0.5f, -3.5f, 0.0f}},
        {false, true, true, {0, 0, 0, 0}},  // no track gain: even the album gain stays 0.0
        {true, false, true, {-6.0f, 0, 0, 0}},
    };
    for (const row& r : rows) {
        // Four places are enough for the container and the three optional items; n packs those
        // present without gaps.
        qn_audio_recorder_meta items[4] = {{SA_IMETA_CONTAINER, 4, -1, number(SA_CONTAINER_FLAC)}};
        int32_t n = 1;
        if (r.track_gain) items[n++] = {SA_IMETA_TRACK_GAIN, 4, -1, real(-6.0f)};
        if (r.track_peak) items[n++] = {SA_IMETA_TRACK_PEAK, 2, -1, real(0.5f)};
        if (r.album_gain) items[n++] = {SA_IMETA_ALBUM_GAIN, 0, -1, real(-3.5f)};
        qn_audio_recorder_set_meta(items, n);
        ASSERT_EQ(qn_track_info_read(u"a:\\x", &info, 0), 0);
        EXPECT_FLOAT_EQ(info.track_gain, r.expected[0]);
        EXPECT_FLOAT_EQ(info.track_peak, r.expected[1]);
        EXPECT_FLOAT_EQ(info.album_gain, r.expected[2]);
        EXPECT_FLOAT_EQ(info.album_peak, r.expected[3]);
        qn_track_info_free(&info);
    }
}

// The third column ties an item to a track, and -1 marks one that holds for the whole disc. Asking
// for track 2 must take "Second" and 61000 from the track's own items, and the album and genre
// from the disc.
TEST_F(ScriptedTrackInfoTest, MultiTrackFileReadsTheSelectedTrack) {
    sa_format_record dsd{0xD570, 2, 1, 0, 2822400, 5644800};
    const qn_audio_recorder_meta items[] = {
        {SA_IMETA_CONTAINER, 2, -1, number(SA_CONTAINER_ISO)},
        {SA_IMETA_FORMAT, 0, -1, {SA_ITEM_RECORD, 0, 0, 16, intptr_t(&dsd), 0}},
        {SA_IMETA_ALBUM_ARTIST, 4, -1, words(u"Disc Artist")},
        {SA_IMETA_ALBUM, 4, -1, words(u"Disc")},
        {SA_IMETA_GENRE, 0, -1, words(u"Jazz")},
        {SA_IMETA_TITLE, 4, 1, words(u"First")},
        {SA_IMETA_TITLE, 4, 2, words(u"Second")},
        {SA_IMETA_DURATION, 2, 2, number(61000)},
        {SA_IMETA_ENCODER, 0, -1, words(u"MQAEncode 1.1")},
        {SA_IMETA_MQA, 0, -1, {2, 0x8000000, 0, 11, 22, 33}},
    };
    qn_audio_recorder_set_meta(items, int32_t(std::size(items)));
    ASSERT_EQ(qn_track_info_read(u"a:\\disc.iso", &info, 2), 0);
    EXPECT_EQ(text(info.title), u"Second");
    // No artist item is scripted, so the album artist stands in.
    EXPECT_EQ(text(info.artist), u"Disc Artist");
    EXPECT_EQ(text(info.album), u"Disc");
    EXPECT_EQ(text(info.genre), u"Jazz");
    EXPECT_EQ(info.duration, 61000);
    EXPECT_EQ(info.channels, 0);  // the multi-track reader leaves the channels out
    EXPECT_EQ(info.codec_kind, QN_CODEC_DSD);
    EXPECT_EQ(info.quality, 3);
    // Set by the encoder text that starts with MQAEncode; the flag and the numbers below come from
    // the separate MQA item.
    EXPECT_EQ(info.mqa_encoder, 1);
    EXPECT_EQ(info.mqa_flag, 1);
    EXPECT_EQ(info.mqa[0], 11);
    EXPECT_EQ(info.mqa[2], 22);
    EXPECT_EQ(info.mqa[3], 33);
}

TEST_F(ScriptedTrackInfoTest, PictureFactsAndMissingContainer) {
    // The offset is larger than 32 bits can hold, so cutting it short anywhere on the way would
    // show.
    sa_picture_record picture{123456789012LL, 5000, 3, 1};
    const qn_audio_recorder_meta items[] = {
        {SA_IMETA_CONTAINER, 0, -1, number(SA_CONTAINER_MP3)},
        {SA_IMETA_PICTURE, -1, -1, {SA_ITEM_RECORD, 0, 0, 16, intptr_t(&picture), 0}},
    };
    qn_audio_recorder_set_meta(items, 2);
    ASSERT_EQ(qn_track_info_read(u"a:\\x.mp3", &info, 0), 0);
    EXPECT_EQ(info.picture_offset, 123456789012LL);
    EXPECT_EQ(info.picture_size, 5000u);
    EXPECT_EQ(info.picture_container, 3);
    EXPECT_EQ(info.picture_flag, 1);
    qn_track_info_free(&info);

    // A title is on offer but no container. The read still returns 0, yet it logs the failure and
    // leaves the title null, so a result of 0 does not promise filled fields.
    const qn_audio_recorder_meta only_title[] = {{SA_IMETA_TITLE, -1, -1, words(u"T")}};
    qn_audio_recorder_set_meta(only_title, 1);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_track_info_read(u"a:\\x.mp3", &info, 0), 0);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("SA_IMETA_CONTAINER fail"), std::string::npos);
    EXPECT_EQ(info.title, nullptr);
}

// Neither the engine nor the recorder is set up here: the info is built from the record alone, and
// the tables are plain lookups.
TEST_F(TrackInfoTest, StreamingRecordAndTables) {
    qn_media_record record{};
    std::memcpy(record.name, u"Stream", 14);
    std::memcpy(record.artist, u"Band", 10);
    record.bit = 24;
    record.end_time = 200000;
    record.format = QN_CODEC_FLAC;
    record.sample_rate = 96000;
    record.year = 2001;
    record.mqa = 1;
    record.track_gain = -2.5;
    qn_track_info_from_record(&info, &record);
    EXPECT_EQ(info.bits, 24);
    EXPECT_EQ(info.duration, 200000);
    // The record is given no channel count in this test; the result is stereo all the same.
    EXPECT_EQ(info.channels, 2);
    EXPECT_STREQ(info.codec_name, "FLAC");
    // The record keeps the year as a number and the info as text. Year 0 below becomes an empty
    // text, not "0" and not a null.
    EXPECT_EQ(text(info.year), u"2001");
    EXPECT_EQ(text(info.title), u"Stream");
    EXPECT_EQ(text(info.artist), u"Band");
    EXPECT_FLOAT_EQ(info.track_gain, -2.5f);
    EXPECT_EQ(info.mqa_encoder, 1);
    qn_track_info_free(&info);
    record.year = 0;
    qn_track_info_from_record(&info, &record);
    EXPECT_EQ(text(info.year), u"");

    // The class follows the code as well as the rate: 353 and 0x162 are both WMA at 44100, yet
    // give 1 and 2. Code 17 stays at 1 even at 96000, 0xD5D0 reaches 3 with a rate of 0, and the
    // unknown 0x1234 falls back to no kind and class 1.
    struct code_row {
        uint16_t code;
        int32_t kind;
        int32_t rate, quality;
    } const codes[] = {
        {80, QN_CODEC_MP3, 44100, 1},     {353, QN_CODEC_WMA, 44100, 1},
        {0x162, QN_CODEC_WMA, 44100, 2},  {17, QN_CODEC_WAV, 96000, 1},
        {3, QN_CODEC_WAV, 32000, 1},      {0xAFE0, QN_CODEC_APE, 88200, 3},
        {0x6770, QN_CODEC_VORBIS, 48000, 1}, {0xA106, QN_CODEC_AAC, 48000, 1},
        {0xA1AC, QN_CODEC_M4A, 48000, 2}, {0xD5D0, QN_CODEC_DSD, 0, 3},
        {0x2001, QN_CODEC_DTS, 48000, 2}, {88, QN_CODEC_AMR, 8000, 1},
        {0x945, QN_CODEC_OPUS, 48000, 1}, {0x1234, QN_CODEC_NONE, 48000, 1},
    };
    for (const code_row& c : codes) {
        // A failure prints the code in decimal, so 0xA106 shows up as 41222.
        EXPECT_EQ(qn_track_codec_kind(c.code), c.kind) << c.code;
        EXPECT_EQ(qn_track_info_quality(c.code, c.rate), c.quality) << c.code;
    }
    EXPECT_STREQ(qn_track_info_codec_name(QN_CODEC_VORBIS, 0), "VOROIS");
    // A kind without a name gives an empty string; a null would fail this comparison.
    EXPECT_STREQ(qn_track_info_codec_name(15, 0), "");
}

}  // namespace
