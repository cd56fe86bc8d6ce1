// The track record a controller gets for one song: the link path and the file's size, the
// durations of CUE tracks, and the MQA stream's format and rate.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/link/link.h"
#include "app/music/music.h"
#include "tests/guiservices/data_root.h"

namespace {

// Copies the terminator along with the text: the length plus one, times two bytes per char16_t.
// There is no bounds check, so the caller must pass a field large enough for both.
void set_text(char16_t* out, const char16_t* text) {
    std::memcpy(out, text, (std::char_traits<char16_t>::length(text) + 1) * 2);
}

// Owns one record and frees it at the end of its scope, also when an ASSERT leaves the test early.
// A copied guard would free the same record twice, so each is built in place.
struct record_guard {
    orlolink_track_record* r;
    ~record_guard() { bluetooth_orlo_free_track_record(r); }
};

TEST(LinkTrackRecord, PathSizeAndDurations) {
    qn_test::temp_data_root tree;
    // Drive a: of the record's path lies under sys/ in this tree, so these 1234 bytes are the size
    // expected in numbers[1].
    tree.write("sys/music/s.flac", std::string(1234, 'x'));
    qn_media_record record{};
    set_text(record.path, u"a:\\music\\s.flac");
    set_text(record.name, u"Song");
    set_text(record.artist, u"Nova");
    qn_track_info info{};
    info.duration = 600000;
    info.bit_rate = 900;
    info.sample_rate = 44100;
    info.bits = 16;
    info.channels = 2;
    info.quality = 1;
    info.format_code = 7;
    // The info only points at this buffer, which therefore has to outlive every call that reads
    // the year.
    char16_t year[] = u"2019";
    info.year = year;

    record_guard plain{bluetooth_orlo_make_track_record(&info, &record)};
    ASSERT_NE(plain.r, nullptr);
    EXPECT_STREQ(plain.r->texts[0], "Song");
    EXPECT_STREQ(plain.r->texts[1], "Nova");
    EXPECT_STREQ(plain.r->texts[3], "2019");
    EXPECT_STREQ(plain.r->texts[5], "\\a\\music\\s.flac");
    EXPECT_STREQ(plain.r->texts[6], "");
    EXPECT_EQ(plain.r->numbers[0], 600000u);
    EXPECT_EQ(plain.r->numbers[1], 1234u);
    EXPECT_EQ(plain.r->numbers[2], 900u);
    EXPECT_EQ(plain.r->numbers[3], 44100u);
    EXPECT_EQ(plain.r->number16, 7);
    EXPECT_EQ(plain.r->bytes[0], 16);
    EXPECT_EQ(plain.r->bytes[1], 2);
    EXPECT_EQ(plain.r->bytes[2], 1);

    // CUE tracks: 180 s to 420 s, and to the end of a 600 s file.
    record.has_child_file = 1;
    record.begin_time = 180000;
    // Each row is an end time and the expected duration: 420000 - 180000 = 240000, and for -1 the
    // file's own length counts, 600000 - 180000 = 420000.
    const std::pair<int32_t, uint32_t> rows[] = {{420000, 240000u}, {-1, 420000u}};
    for (const auto& [end, duration] : rows) {
        record.end_time = end;
        record_guard cue{bluetooth_orlo_make_track_record(&info, &record)};
        EXPECT_EQ(cue.r->numbers[0], duration);
    }

    // Without song information only the texts and the size are there.
    record_guard bare{bluetooth_orlo_make_track_record(nullptr, &record)};
    // The record still has its CUE begin time and the end of -1, but without a file length the
    // duration stays 0. The size comes from the path.
    EXPECT_EQ(bare.r->numbers[0], 0u);
    EXPECT_EQ(bare.r->numbers[1], 1234u);
    EXPECT_EQ(bare.r->numbers[3], 0u);
    EXPECT_STREQ(bare.r->texts[3], "");
    record.path[0] = 0;
    record_guard nowhere{bluetooth_orlo_make_track_record(&info, &record)};
    EXPECT_STREQ(nowhere.r->texts[5], "");
    EXPECT_EQ(nowhere.r->numbers[1], 0u);
}

TEST(LinkTrackRecord, MqaFormatAndRate) {
    qn_media_record record{};
    qn_track_info info{};
    info.sample_rate = 48000;
    info.format_code = 7;
    info.mqa_flag = 1;
    // States 2 and 1 replace the song's format code, while state 0 keeps its 7. The rate is the
    // stream's 352800 in all three, not the song's 48000.
    const std::pair<int32_t, uint16_t> rows[] = {{2, 0xFAC1}, {1, 0xFAC0}, {0, 7}};
    for (const auto& [state, format] : rows) {
        qn_mqa_info stream{};
        stream.state = state;
        stream.source_rate = 352800;
        record_guard r{bluetooth_orlo_track_record_with(&info, &record, &stream)};
        EXPECT_EQ(r.r->number16, format);
        EXPECT_EQ(r.r->numbers[3], 352800u);
    }
    // No stream facts: format 0, the song's own rate.
    record_guard none{bluetooth_orlo_track_record_with(&info, &record, nullptr)};
    EXPECT_EQ(none.r->number16, 0);
    EXPECT_EQ(none.r->numbers[3], 48000u);
}

}  // namespace
