// The now-playing screen's texts and rules as tables of cases.
#include <gtest/gtest.h>

#include <string>

#include "app/music/lyrics.h"
#include "app/playing_plane/plane_texts.h"
#include "app/tidal_search/tidal_search.h"
#include "lists/listview/rows.h"
#include "quarn/system/utf.h"

namespace {

// Pins the exact strings and numbers that the now-playing screen's helpers give back, mostly by
// walking tables of inputs beside expected results. The text helpers write into a buffer of the
// caller's, passed with its size, so each test owns its buffers and reads them back after the
// call. No test leaves state for another, so they can run in any order. The function here turns
// the format line's buffer into a string for easy comparison.
std::string format(int32_t rate, int32_t bits, int32_t bit_rate, const char* codec, int32_t mqa,
                   const char16_t* key) {
    // Starts as "x" so that a case expecting an empty text, such as AMR, passes only if the call
    // really cleared the buffer.
    char out[64] = "x";
    qn_plane_format_text(out, sizeof out, rate, bits, bit_rate, codec, mqa, key);
    return out;
}

TEST(PlaneTexts, FormatLine) {
    // The key can outweigh the measured values: MP3 at 320000 reads 320kbps from the library but
    // 16/44.1 from net_radio_list, a Qobuz key gives 320kbps even at 128000, and a Tidal FLAC
    // shows the bare codec. An mqa of 1 or 2 replaces the whole line, whatever the key. DSD names
    // are multiples of 44100: 2822400 / 44100 = 64.
    struct Case {
        int32_t rate, bits, bit_rate;
        const char* codec;
        int32_t mqa;
        const char16_t* key;
        const char* text;
    } cases[] = {
        {96000, 24, 4608000, "FLAC", -1, u"all_music", "24/96 FLAC"},
        {44100, 16, 900000, "APE", -1, u"all_music", "16/44.1 APE"},
        {48000, 16, 1536000, "WAV", -1, u"folder", "16/48 WAV"},
        {44100, 16, 320000, "MP3", -1, u"all_music", "320kbps MP3"},
        {44100, 16, 320000, "MP3", -1, u"net_radio_list", "16/44.1 MP3"},
        {44100, 16, 128000, "MP3", -1, u"x_qobuz_album", "320kbps MP3"},
        {2822400, 1, 5644800, "DSD", -1, u"all_music", "DSD64"},
        {5644800, 1, 0, "DSD", -1, u"all_music", "DSD128"},
        {11289600, 1, 0, "DSD", -1, u"all_music", "DSD256"},
        {22579200, 1, 0, "DSD", -1, u"all_music", "DSD"},  // no known multiple
        {44100, 16, 1411000, "WMA", -1, u"all_music", "16/44.1 WMA"},
        {44100, 16, 256000, "M4A", -1, u"all_music", "256kbps M4A"},
        {44100, 16, 1411000, "FLAC", -1, u"tidal_mix", "FLAC"},
        {44100, 24, 1411000, "FLAC", 2, u"all_music", "MQA Studio"},
        {44100, 24, 1411000, "FLAC", 1, u"tidal_mix", "MQA"},
        {44100, 16, 1411000, "AMR", -1, u"all_music", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format(c.rate, c.bits, c.bit_rate, c.codec, c.mqa, c.key), c.text) << c.text;
    // A null codec must answer false and still empty the buffer, so no earlier text stays on
    // screen.
    char out[8] = "x";
    EXPECT_FALSE(qn_plane_format_text(out, sizeof out, 44100, 16, 0, nullptr, -1, u""));
    EXPECT_STREQ(out, "");
}

TEST(PlaneTexts, SizesDurationsRatesBits) {
    char out[32];
    // Megabytes are 1048576 bytes: 3198157 / 1048576 gives 3.05. Half of one reads 500 KB, not
    // 512, so the KB figure is thousandths of that megabyte. Zero bytes takes the caller's
    // fallback.
    struct Size { uint32_t bytes; const char* text; } sizes[] = {
        {0, "unknown"}, {524288, "500 KB"}, {3198157, "3.05 MB"}, {1048576, "1.00 MB"}};
    for (const Size& s : sizes) {
        qn_plane_size_text(out, sizeof out, s.bytes, "unknown");
        EXPECT_STREQ(out, s.text);
    }
    // Milliseconds are cut off here, not rounded: 3599999 stays 59:59, and the hours appear only
    // from 3600000.
    struct Time { int32_t ms; const char* text; } times[] = {
        {0, "00:00"}, {3599999, "59:59"}, {3600000, "01:00:00"}, {3725000, "01:02:05"}};
    for (const Time& t : times) {
        qn_plane_time_text(out, sizeof out, t.ms);
        EXPECT_STREQ(out, t.text);
    }
    // The decimal shows only when needed, 44.1 against 96, and a rate of zero gives the fallback.
    qn_plane_rate_text(out, sizeof out, 44100, "?");
    EXPECT_STREQ(out, "44.1KHz");
    qn_plane_rate_text(out, sizeof out, 96000, "?");
    EXPECT_STREQ(out, "96KHz");
    qn_plane_rate_text(out, sizeof out, 0, "?");
    EXPECT_STREQ(out, "?");
    qn_plane_bits_text(out, sizeof out, 1, "?");
    EXPECT_STREQ(out, "1 bit");
    qn_plane_bits_text(out, sizeof out, 24, "?");
    EXPECT_STREQ(out, "24 bits");
}

// A song's length reads the same wherever it shows: now playing, song information, the streaming
// track information and the lists (which always write the hours), rounded to the nearest second.
TEST(PlaneTexts, ASongLengthReadsTheSameEverywhere) {
    // The lengths sit on both sides of the rounding point: 1499 gives 1 second and 1500 gives 2.
    // Rounding comes before the choice of form, so 3599500 becomes 3600 seconds and gains its
    // hours.
    struct Length {
        int32_t ms;
        const char* text;
    } lengths[] = {{940, "00:01"},       {1499, "00:01"},    {1500, "00:02"},
                   {59500, "01:00"},     {3599499, "59:59"}, {3599500, "01:00:00"},
                   {3725400, "01:02:05"}};
    for (const Length& l : lengths) {
        SCOPED_TRACE(l.ms);
        char plane[32];
        qn_plane_length_text(plane, sizeof plane, l.ms);
        EXPECT_STREQ(plane, l.text);
        EXPECT_EQ(qn_song_info_duration_text(l.ms), l.text);
        char16_t wide[32];
        char narrow[64];
        // The room is counted in char16_t units, not bytes; sizeof wide would claim twice what the
        // buffer holds.
        qn_tidal_duration_text(l.ms, wide, 32);
        qn_utf16_to_utf8(wide, narrow, sizeof narrow);
        EXPECT_STREQ(narrow, l.text);
        qn_listview_format_duration(uint32_t(l.ms), wide, 32);
        qn_utf16_to_utf8(wide, narrow, sizeof narrow);
        // Five characters mean minutes and seconds alone, so 59:59 is expected from the list as
        // 00:59:59.
        const std::string hours =
            std::string(l.text).size() == 5 ? std::string("00:") + l.text : l.text;
        EXPECT_EQ(narrow, hours);
    }
}

TEST(PlaneTexts, PlayModeCycleVisitsEveryModeAndReturns) {
    // order -> loop -> single -> random -> order, with the image slot of each.
    int32_t mode = 0;
    // Both arrays are in visiting order, not indexed by mode: from 0 the first step gives mode 3
    // with image 2.
    const int32_t modes[4] = {3, 1, 2, 0}, images[4] = {2, 3, 0, 1};
    for (int32_t k = 0; k < 4; ++k) {
        mode = qn_plane_next_mode(mode);
        EXPECT_EQ(mode, modes[k]);
        EXPECT_EQ(qn_plane_mode_image(mode), images[k]);
    }
    // An unknown mode falls back to 0 instead of sticking, and has no image.
    EXPECT_EQ(qn_plane_next_mode(9), 0);
    EXPECT_EQ(qn_plane_mode_image(9), -1);
}

TEST(PlaneTexts, BarTimesAndSeekTargets) {
    // The first two arguments bound a track 60000 ms long inside its file. A seek target counts
    // from the file's start, 1000 + 0.5 * 60000 = 31000, while a drag time counts from the track's
    // start, 0.25 * 60000 = 15000.
    EXPECT_EQ(qn_plane_seek_target(1000, 61000, 1.0f), 60400);  // the very end: 600 ms before
    EXPECT_EQ(qn_plane_seek_target(1000, 61000, 0.5f), 31000);
    EXPECT_EQ(qn_plane_drag_time(1000, 61000, 0.25f), 15000);
    EXPECT_EQ(qn_plane_drag_time(1000, 61000, 1.5f), 60000);
    // Positions outside the track are clamped to 0 and 60000; with the last argument true the
    // position passes through unchanged.
    EXPECT_EQ(qn_plane_elapsed(500, 1000, 61000, false), 0);
    EXPECT_EQ(qn_plane_elapsed(99000, 1000, 61000, false), 60000);
    EXPECT_EQ(qn_plane_elapsed(99000, 1000, 61000, true), 99000);
}

TEST(PlaneTexts, LyricLookupOrder) {
    char16_t paths[4][260];
    ASSERT_EQ(qn_plane_lyric_paths(u"b:\\music\\a.flac", u"T", paths), 4);
    // The file's own name is tried before the title, and both in lower case before either in upper
    // case.
    const char16_t* expected[4] = {u"b:\\music\\a.lrc", u"b:\\music\\T.lrc", u"b:\\music\\a.LRC",
                                   u"b:\\music\\T.LRC"};
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(std::u16string(paths[k]), expected[k]) << k;
    // The dot in the folder's name must not be taken for the start of an extension.
    ASSERT_EQ(qn_plane_lyric_paths(u"b:\\my.music\\song", u"T", paths), 4);
    EXPECT_EQ(std::u16string(paths[0]), u"b:\\my.music\\song.lrc");
    ASSERT_EQ(qn_plane_lyric_paths(u"song.flac", u"T", paths), 2);  // no folder
    EXPECT_EQ(std::u16string(paths[1]), u"song.LRC");
}

TEST(PlaneTexts, Sources) {
    // The radio mark counts only at the start of the key, whereas qobuz is also found in the
    // middle of one.
    EXPECT_TRUE(qn_plane_key_is_radio(u"net_radio_3"));
    EXPECT_FALSE(qn_plane_key_is_radio(u"x_net_radio"));
    EXPECT_TRUE(qn_plane_key_is_dlna(u"dlna"));
    EXPECT_TRUE(qn_plane_key_is_streaming(u"list_qobuz_7"));
    EXPECT_FALSE(qn_plane_key_has_loading(u"all_music"));
    EXPECT_TRUE(qn_plane_key_has_loading(u"tidal"));
    EXPECT_FALSE(qn_plane_key_is_radio(nullptr));
}

}  // namespace
