// The shared application helpers as tables: audio names, streaming keys, conversions, trims,
// path helpers, scan roots and default covers; tag files, folders on the way to a path, the
// storage table and CUE track texts.
#include <cstring>
#include <filesystem>
#include <string>

#include "app/music/music.h"
#include "musicdb/musicdb.h"
#include "quarn/graphics/bitmap.h"
#include "quarn/system/list.h"
#include "quarn/sysdata/sysdata.h"
#include "tests/guiservices/data_root.h"

namespace {

// Feeds small inputs to the music app's shared helpers and compares the exact results, so the
// limits, return codes and null handling written here are the contract a change must keep. The
// first tests work on strings and on state shared by the whole process, which they set up and take
// down themselves. The tests after them use a temporary data root, where drive a: is the folder
// sys, so a file written as sys/x is read back as a:\x. The CUE tests extend that fixture: a sheet
// is written, parsed, asked for the texts at a position, and freed.
TEST(AppHelpers, AudioNamesAndStreamingKeys) {
    struct row {
        const char16_t* path;
        int32_t audio;
    } const rows[] = {
        {u"Song.FLAC", 1}, {u"x.Aiff", 1}, {u"a.b.opus", 1}, {u"a:\\m\\t.WAVE", 1},
        {u"song.flac.bak", 0}, {u"song", 0}, {u"folder.dir\\song", 0}, {u"x.", 0},
    };
    // The last extension decides, whatever its case: a.b.opus counts as audio, song.flac.bak does
    // not.
    for (const row& r : rows) EXPECT_EQ(qn_app_get_audio_type(r.path), r.audio);
    EXPECT_EQ(qn_app_get_audio_type(nullptr), 0);

    // With no second argument the tidal and qobuz names count as online. A given word replaces
    // that test, so tidal_mix asked with dlna gives 0, while my_dlna_list matches in the middle of
    // the name.
    EXPECT_EQ(qn_app_is_online_source(u"tidal_mix_12", nullptr), 1);
    EXPECT_EQ(qn_app_is_online_source(u"list_qobuz_fav", nullptr), 1);
    EXPECT_EQ(qn_app_is_online_source(u"all", nullptr), 0);
    EXPECT_EQ(qn_app_is_online_source(u"tidal_mix", u"dlna"), 0);
    EXPECT_EQ(qn_app_is_online_source(u"my_dlna_list", u"dlna"), 1);
    EXPECT_EQ(qn_app_is_online_source(nullptr, nullptr), 0);
}

TEST(AppHelpers, NumberConversions) {
    struct itoa_row {
        int32_t value, base;
        const char* text;
    } const itoa_rows[] = {
        {-255, 10, "-255"}, {-255, 16, "FF"}, {0, 10, "0"}, {35, 36, "Z"},
        {INT32_MIN, 10, "-2147483648"}, {INT32_MIN, 16, "80000000"}, {5, 2, "101"},
    };
    // Base 10 writes a sign; in base 16 the magnitude is printed without one, so -255 gives FF and
    // not its two's complement bits. INT32_MIN has no positive int32_t counterpart, so its
    // magnitude needs an unsigned type.
    for (const itoa_row& r : itoa_rows) {
        char out[40];
        EXPECT_STREQ(qn_app_itoa(r.value, out, r.base), r.text) << r.value << " " << r.base;
    }
    char16_t wide[32];
    EXPECT_EQ(std::u16string(qn_app_itow(-2019, wide, 10, 32)), u"-2019");
    // The last argument is the capacity including the terminator: 4 leaves room for three digits,
    // and the leading ones are kept.
    EXPECT_EQ(std::u16string(qn_app_itow(123456, wide, 10, 4)), u"123");
    EXPECT_EQ(std::u16string(qn_app_ftow(1.5f, wide, 32)), u"1.500000");

    EXPECT_FLOAT_EQ(qn_app_atof("12.5"), 12.5f);
    EXPECT_FLOAT_EQ(qn_app_atof("7"), 7.0f);
    EXPECT_FLOAT_EQ(qn_app_atof("3."), 3.0f);
    EXPECT_FLOAT_EQ(qn_app_atof(""), 0.0f);
    EXPECT_FLOAT_EQ(qn_app_wtof(u"0.25"), 0.25f);
    // The 0x prefix is accepted in base 16: 1 * 16 + 15 = 31.
    EXPECT_EQ(qn_app_strtol("0x1f", 16), 31);
    EXPECT_EQ(qn_app_wcstol(u"2019", 10), 2019);
    EXPECT_EQ(qn_app_wcstol(nullptr, 10), 0);
}

TEST(AppHelpers, Trims) {
    char narrow[] = "\t name \r";
    EXPECT_STREQ(qn_app_trim(narrow), "name");
    char line[] = " line\n";
    EXPECT_STREQ(qn_app_trim(line), "line\n");  // a line feed is not white space
    char blank[] = " \t\v\f ";
    // Text made up of white space gives an empty string, whereas a null pointer comes back as
    // null.
    EXPECT_STREQ(qn_app_trim(blank), "");
    char16_t wide[] = u"\f wide \v";
    EXPECT_EQ(std::u16string(qn_app_wtrim(wide)), u"wide");
    EXPECT_EQ(qn_app_trim(nullptr), nullptr);
    EXPECT_EQ(qn_app_is_space('\n'), 0);
    EXPECT_EQ(qn_app_is_wspace(u'\r'), 1);
}

TEST(AppHelpers, PathHelpers) {
    char16_t out[300] = {};
    qn_app_replace_ext(u"a:\\music\\x.flac", u".cue", out);
    EXPECT_EQ(std::u16string(out), u"a:\\music\\x.cue");
    qn_app_replace_ext(u"a:\\music\\x", u".cue", out);
    // The buffer still held the previous result, so the empty string shows that a path without an
    // extension clears the output.
    EXPECT_EQ(std::u16string(out), u"");

    std::fill(std::begin(out), std::end(out), 0);
    qn_app_append_suffix(u"a:\\music\\x.flac", u".cue", out);
    EXPECT_EQ(std::u16string(out), u"a:\\music\\x.flac.cue");
    const std::u16string p255(255, u'p');
    std::fill(std::begin(out), std::end(out), 0);
    qn_app_append_suffix(p255.c_str(), u".cue", out);
    // At 255 characters the path is copied whole and the suffix is left off.
    EXPECT_EQ(std::u16string(out), p255);
    const std::u16string p260(260, u'p');
    char16_t untouched[8] = u"keep";
    // At 260 characters nothing is written, which is why an output of 8 units is enough here; a
    // copy would overrun it.
    EXPECT_EQ(qn_app_append_suffix(p260.c_str(), u".cue", untouched), 260);
    EXPECT_EQ(std::u16string(untouched), u"keep");

    qn_app_get_dir_name(u"a:\\music\\x.flac", u"cover.jpg", out);
    EXPECT_EQ(std::u16string(out), u"a:\\music\\cover.jpg");
    qn_app_get_dir_name(u"a:\\music\\x.flac", u"", out);
    EXPECT_EQ(std::u16string(out), u"a:\\music\\");
    qn_app_get_dir_name(u"x.flac", u"c.jpg", out);
    // Without a backslash there is no folder to keep, so the name is joined to the whole path.
    EXPECT_EQ(std::u16string(out), u"x.flacc.jpg");
    const std::u16string long_name(400, u'n');
    qn_app_get_dir_name(u"a:\\", long_name.c_str(), out);
    // 3 + 400 characters are cut to 259, which with the terminator makes 260 units.
    EXPECT_EQ(std::u16string(out).size(), 259u);

    char16_t cut[] = u"a:\\m.d\\song.mp3";
    qn_app_cut_ext(cut, 0);
    // A second argument of 0 leaves the path as it is. With 1 the cut is at the last dot, so the
    // dot in the folder m.d survives.
    EXPECT_EQ(std::u16string(cut), u"a:\\m.d\\song.mp3");
    qn_app_cut_ext(cut, 1);
    EXPECT_EQ(std::u16string(cut), u"a:\\m.d\\song");
    char16_t name[40] = u"title";
    qn_app_append_ext(u"a:\\x.flac", name, 1);
    EXPECT_EQ(std::u16string(name), u"title.flac");
    EXPECT_EQ(qn_app_strip_ext(u"a:\\x.flac", out), 4);
    EXPECT_EQ(std::u16string(out), u"a:\\x");

    // The search gets an end pointer but no start, so the zero in front of the path is what stops
    // it when the character is absent. Index 9 is the second backslash and index 11 the
    // terminator.
    const char16_t text[] = u"\0a:\\music\\x";
    const char16_t* end = text + 11;
    EXPECT_EQ(qn_app_find_char_back(end, u'\\'), text + 9);
    EXPECT_EQ(qn_app_find_char_back(end, u'#'), nullptr);
}

TEST(AppHelpers, ScanRootsAndDefaultCovers) {
    // Before qn_app_cmn_init there is no list: adding fails with -1 and the getter returns null.
    EXPECT_EQ(qn_app_add_scan_root(u"a:"), -1);
    EXPECT_EQ(qn_app_get_scan_roots(), nullptr);
    qn_app_cmn_init();
    qn_app_cmn_init();  // a second call does nothing
    EXPECT_EQ(qn_app_add_scan_root(u"c:\\usb"), 0);
    qn_app_reset_scan_roots();
    qn_list* roots = qn_app_get_scan_roots();
    ASSERT_EQ(qn_list_get_count(roots), 2);
    EXPECT_EQ(std::u16string(static_cast<char16_t*>(qn_list_get(roots, 0))), u"a:");
    EXPECT_EQ(std::u16string(static_cast<char16_t*>(qn_list_get(roots, 1))), u"b:");
    qn_app_clear_scan_roots();
    // Clearing empties the list but keeps the list object, so the pointer fetched earlier is still
    // usable.
    EXPECT_EQ(qn_list_get_count(roots), 0);

    qn_bitmap* cover = qn_app_get_default_cover(1);
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->width, 360);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_app_get_default_cover(2), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("cover type param error."), std::string::npos);
    qn_bitmap* drawn = qn_bitmap_create(360, 480, QN_FORMAT_RGB565);
    std::memset(drawn->pixels, 0x5A, size_t(drawn->size));
    // The pixels are copied into the stored cover, so the caller keeps its bitmap and frees it
    // below.
    qn_app_set_default_cover(drawn, 0);
    EXPECT_EQ(static_cast<uint8_t*>(qn_app_get_default_cover(0)->pixels)[100], 0x5A);
    qn_bitmap* small = qn_bitmap_create(10, 10, QN_FORMAT_RGB565);
    // A different fill makes a wrong copy visible: byte 0 would turn from 0x5A to 0x11.
    std::memset(small->pixels, 0x11, size_t(small->size));
    qn_app_set_default_cover(small, 0);  // another size: nothing copied
    EXPECT_EQ(static_cast<uint8_t*>(qn_app_get_default_cover(0)->pixels)[0], 0x5A);
    qn_bitmap_free(drawn);
    qn_bitmap_free(small);

    qn_app_set_flag(4);
    EXPECT_EQ(qn_app_get_flag(), 4);
    qn_app_clear_flag();
    EXPECT_EQ(qn_app_get_flag(), 0);
    qn_app_cmn_done();
    // Like the init, the teardown may be repeated; afterwards the root list is null again, as
    // before the first init.
    qn_app_cmn_done();
    EXPECT_EQ(qn_app_get_scan_roots(), nullptr);
}

TEST(AppHelpers, LockedVolumeNoticeNeedsTheSettingAndADigitalOutput) {
    // Declared first, so the tree exists before sys_data_init and is removed after
    // sys_data_deinit.
    qn_test::temp_data_root tree;
    sys_data_init();
    EXPECT_EQ(qn_app_check_locked_volume(nullptr), 0);  // the setting is off
    sys_data_deinit();
}

class FilesTest : public ::testing::Test {
protected:
    qn_test::temp_data_root tree;
};

TEST_F(FilesTest, TagFiles) {
    // The last two tags have no closing tag, for the failing rows below.
    tree.write_utf16("sys/tags.txt", u"<volume>12</volume><name>Jazz</name><open>x<half>y");
    const std::string path = "a:\\tags.txt";
    EXPECT_EQ(qn_tag_file_read_int(path.c_str(), "volume", 10), 12);
    // A missing key and a missing file both read as 0, so the result cannot be told from a stored
    // 0.
    EXPECT_EQ(qn_tag_file_read_int(path.c_str(), "missing", 10), 0);
    EXPECT_EQ(qn_tag_file_read_int("a:\\nothing.txt", "volume", 10), 0);

    // The opened text stays loaded for the qn_tag_file_get calls, which take no file argument.
    ASSERT_NE(qn_tag_file_open(path.c_str()), nullptr);
    struct row {
        const char* key;
        int32_t capacity, result;
        const char16_t* text;
    } const rows[] = {
        {"volume", 3, 0, u"12"}, {"volume", 2, 0, u"1"}, {"name", 40, 0, u"Jazz"},
        {"open", 40, -1, u"keep"}, {"half", 40, -1, u"keep"},
    };
    // The capacity counts the terminator: 2 cuts 12 down to 1 and still returns 0. An unclosed tag
    // returns -1 and leaves the output alone, as the preset "keep" shows.
    for (const row& r : rows) {
        SCOPED_TRACE(r.key);
        char16_t out[40] = u"keep";
        EXPECT_EQ(qn_tag_file_get_text(r.key, out, r.capacity), r.result);
        EXPECT_EQ(std::u16string(out), r.text);
    }
    // The same text 12 read in base 16 is 1 * 16 + 2 = 18.
    EXPECT_EQ(qn_tag_file_get_int("volume", 16), 0x12);
    // The loaded text is dropped even when the argument is null, so the next lookup fails.
    qn_tag_file_close(nullptr);
    char16_t out[8] = u"keep";
    EXPECT_EQ(qn_tag_file_get_text("volume", out, 8), -1);  // nothing loaded

    char16_t text[8] = {};
    EXPECT_EQ(qn_tag_file_read_text(path.c_str(), "name", text, 8), 0);
    EXPECT_EQ(std::u16string(text), u"Jazz");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_tag_file_open("a:\\nothing.txt"), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("<ini_parse E> --> qfopen"), std::string::npos);
}

TEST_F(FilesTest, FoldersOnTheWayToAPath) {
    // The part after the last backslash is taken as a file name and not created; a path ending in
    // a backslash therefore gets its last folder made too.
    qn_mkdir_parents(u"a:\\playlist\\new\\list.m3u8");
    EXPECT_TRUE(std::filesystem::is_directory(tree.path("sys/playlist/new")));
    EXPECT_FALSE(std::filesystem::exists(tree.path("sys/playlist/new/list.m3u8")));
    qn_mkdir_parents(u"a:\\deep\\er\\");
    EXPECT_TRUE(std::filesystem::is_directory(tree.path("sys/deep/er")));
    qn_mkdir_parents(u"a:\\one\\\\two\\x");  // an empty folder name ends the walk
    EXPECT_TRUE(std::filesystem::is_directory(tree.path("sys/one")));
    EXPECT_FALSE(std::filesystem::exists(tree.path("sys/one/two")));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_mkdir_parents(u"a:\\..\\escape\\x"), 0);  // a path leaving its drive is refused
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("<E> --> mkdir occur error."), std::string::npos);
    // From a:, which is sys, one step up is the root of the tree, so an escaped folder would
    // appear here.
    EXPECT_FALSE(std::filesystem::exists(tree.path("escape")));
}

TEST(Storage, HostFiguresAndDrives) {
    qn_storage_info_refresh();
    for (const char* drive : {"a", "b", "c", "x"}) {
        SCOPED_TRACE(drive);
        float total = 0, free_gb = 0, free_mb = 0, by_kind = 0;
        // Free space is asked for in two units, and 1 GB must equal 1024 MB. The host answers the
        // same figures for the four names, x included.
        qn_storage_get_capacity_pair(&total, &free_gb, drive);
        qn_storage_get_capacity_by_kind(&free_mb, drive, 1);
        qn_storage_get_capacity_by_kind(&by_kind, drive, 0);
        EXPECT_FLOAT_EQ(total, 1.0f);
        EXPECT_FLOAT_EQ(free_gb, 1.0f);
        EXPECT_FLOAT_EQ(by_kind, 1.0f);
        EXPECT_FLOAT_EQ(free_mb, 1024.0f);
        qn_storage_get_capacity(&total, drive);
        EXPECT_FLOAT_EQ(total, 1.0f);
    }
}

class CueTextsTest : public FilesTest {
protected:
    // Supplies the localised word used for a track with no title.
    void SetUp() override {
        tree.write_utf16("res/MIREL/str/simplified_chinese/exception.ini", u"<unknow_text>Unknown</unknow_text>");
    }
    // Clears the three outputs before the lookup, so a text left from an earlier call cannot pass
    // a check. A failed ASSERT leaves this helper but not the calling test.
    void texts(const std::string& sheet_text, int32_t position) {
        tree.write("sys/album.cue", sheet_text);
        qn_cue_sheet* sheet = cue_sheet_open(u"a:\\album.cue");
        ASSERT_NE(sheet, nullptr);
        std::fill(std::begin(title), std::end(title), 0);
        std::fill(std::begin(artist), std::end(artist), 0);
        std::fill(std::begin(album), std::end(album), 0);
        qn_cue_track_texts(sheet, title, artist, album, position, 256);
        cue_sheet_free(sheet);
    }
    // Builds a list of pointers: the element size is sizeof(T*), so the address of each pointer is
    // appended. The items stay with the caller, who also destroys the list.
    template <class T, size_t N>
    static qn_list* list_of(T* (&items)[N]) {
        qn_list* list = qn_list_create_default(int32_t(N), sizeof(T*));
        for (T* item : items) qn_list_append(list, &item);
        return list;
    }
    char16_t title[260], artist[128], album[128];
};

TEST_F(CueTextsTest, TrackAtThePosition) {
    const std::string sheet =
        "PERFORMER \"Sheet Band\"\nTITLE \"The Album\"\nFILE \"album.flac\" WAVE\n"
        "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    PERFORMER \"Guest\"\n    INDEX 01 04:00:00\n"
        "  TRACK 03 AUDIO\n    TITLE \"Three\"\n    INDEX 01 08:00:00\n";
    // INDEX 04:00:00 is 4 * 60 * 1000 = 240000 ms, so a position exactly on a start belongs to
    // that track.
    texts(sheet, 240000);
    EXPECT_EQ(std::u16string(title), u"Two");
    EXPECT_EQ(std::u16string(album), u"The Album");
    EXPECT_EQ(std::u16string(artist), u"Guest");
    // 400000 ms is before track 03's start at 480000, yet that track is expected; it is 80000
    // away, track 02's start 160000. Having no performer of its own, it takes the sheet's.
    texts(sheet, 400000);
    EXPECT_EQ(std::u16string(title), u"Three");
    EXPECT_EQ(std::u16string(artist), u"Sheet Band");
}

TEST_F(CueTextsTest, UntitledTrackAndEmptySheet) {
    texts("TITLE \"A\"\nFILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n"
          "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 04:00:00\n",
          240000);
    // Without its own title the track takes the FILE entry's name.
    EXPECT_EQ(std::u16string(title), u"album.flac");
    // No title anywhere: the track's number and the localised "unknown".
    qn_cue_index start{1, 0}, later{1, 240000};
    // Built by hand, with null titles and empty file texts, so that none of the earlier fallbacks
    // has anything to offer.
    qn_cue_index* first_indexes[] = {&start};
    qn_cue_index* second_indexes[] = {&later};
    qn_cue_track one{1, nullptr, nullptr, nullptr, list_of(first_indexes)};
    qn_cue_track two{2, nullptr, nullptr, nullptr, list_of(second_indexes)};
    qn_cue_track* tracks[] = {&one, &two};
    char16_t empty[] = u"";
    qn_cue_file file{empty, empty, nullptr, nullptr, list_of(tracks)};
    qn_cue_file* files[] = {&file};
    qn_cue_sheet sheet{};
    sheet.files = list_of(files);
    sheet.wide = 1;
    std::u16string kept_album(u"kept");
    // Copies the terminator as well. With the album preset, the empty result below proves that the
    // call overwrites it.
    std::copy(kept_album.begin(), kept_album.end() + 1, album);
    qn_cue_track_texts(&sheet, title, artist, album, 240000, 256);
    // The number is padded to two digits and joined to the word written in SetUp.
    EXPECT_EQ(std::u16string(title), u"02-Unknown");
    EXPECT_EQ(std::u16string(album), u"");
    // The lists alone are destroyed, since the sheet, file, tracks and indexes are local
    // variables.
    for (qn_list* list : {one.indexes, two.indexes, file.tracks, sheet.files}) qn_list_destroy(list);
    // With no track to select, even the album stays empty although the sheet has a title.
    texts("TITLE \"A\"\nFILE \"album.flac\" WAVE\n", 0);
    EXPECT_EQ(std::u16string(title), u"");
    EXPECT_EQ(std::u16string(album), u"");
}

}  // namespace
