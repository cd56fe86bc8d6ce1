// The texts a controller names lists, tracks and scan roots with: every list-key example, the
// list key of each player key, track ids both ways, scan roots, and texts cut short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quarn/host/host.h"
#include "app/bluetooth_orlo/bluetooth_orlo.h"

namespace {

using text = std::u16string;

// One expected parse: the returned code, the player key, and the name written to the first buffer.
// Rows with code 0 expect "untouched", the text the buffers hold beforehand, so they check that a
// rejected key writes nothing there.
struct key_row {
    const char16_t* key;
    int32_t code;
    const char16_t* db_key;
    const char16_t* first;
};

TEST(LinkListKey, ParsesEveryExample) {
    // The bracketed levels choose the code: "2#1@[03]Nova" gives 9 and an artist_all key, while
    // the empty [05] in "4#1@[03]Nova@[05]" gives 8 and an artist key. Under [06] a lower-case
    // ".m3u" ending gives 14, but ".M3U" stays 10 and gets a "*" appended. A missing closing
    // bracket is tolerated after a level number, as in "1#1@[03", but "1#1@[" yields 0.
    const key_row rows[] = {
        {u"1#1@[01]", 1, u"all", u""},
        {u"7#9@[01]", 1, u"all", u""},
        {u"2#1@[03]", 2, u"artist", u""},
        {u"2#1@[03]Nova", 9, u"artist_all\\Nova", u"Nova"},
        {u"4#1@[03]Nova@[05]", 8, u"artist\\Nova", u"Nova"},
        {u"4#1@[03]Nova@[05]Tides", 5, u"artist\\Nova\\Tides", u"Nova"},
        {u"2#1@[05]Blue", 6, u"album\\Blue", u"Blue"},
        {u"1#1@[05]", 3, u"album", u""},
        {u"2#1@[04]Jazz", 7, u"genre_all\\Jazz", u"Jazz"},
        {u"1#1@[04]", 4, u"genre", u""},
        {u"2#1@[04]Jazz@[05]Quiet Hours", 17, u"genre\\Jazz\\Quiet Hours", u"Jazz"},
        {u"2#1@[04]Jazz@[05]", 16, u"genre\\Jazz", u"Jazz"},
        {u"1#1@[07]love", 18, u"search\\all", u"love"},
        {u"2#1@[07]love@[03]", 19, u"search\\love", u"love"},
        {u"2#1@[07]love@[05]", 20, u"search\\love", u"love"},
        {u"2#1@[07]love@[04]", 21, u"search\\love", u"love"},
        {u"2#1@[02]road", 14, u"a:\\playlist\\road.m3u", u"road"},
        {u"1#0@[02]", 23, u"m3u", u""},
        {u"1#1@[08]", 11, u"collect", u""},
        {u"1#1@[09]", 15, u"history", u""},
        {u"2#0@[06]\\", 10, u"", u"\\"},
        {u"2#0@[06]\\a\\music\\", 10, u"a:\\music\\*", u"\\a\\music\\"},
        {u"2#0@[06]\\a\\lists\\road.m3u", 14, u"a:\\lists\\road.m3u", u"\\a\\lists\\road.m3u"},
        {u"2#0@[06]\\a\\song.M3U", 10, u"a:\\song.M3U*", u"\\a\\song.M3U"},
        {u"1#1@[10]", 0, u"untouched", u"untouched"},
        {u"no level here", 0, u"untouched", u"untouched"},
        {u"1#1@[", 0, u"untouched", u"untouched"},
        {u"1#1@[03", 2, u"artist", u""},
    };
    for (const key_row& row : rows) {
        // Narrows each 16-bit unit to a char, which loses nothing because the keys in the table
        // are ASCII.
        SCOPED_TRACE(std::string(row.key, row.key + text(row.key).size()));
        // Filled anew for each row, so one row's result cannot pass for the next one's.
        char16_t first[128] = u"untouched", second[128] = u"untouched", db[260] = u"untouched";
        EXPECT_EQ(bluetooth_orlo_parse_list_key(row.key, first, second, db), row.code);
        EXPECT_EQ(text(db), row.db_key);
        EXPECT_EQ(text(first), row.first);
    }
    EXPECT_EQ(bluetooth_orlo_parse_list_key(nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(LinkListKey, KeepsItsLimits) {
    // A name beyond 127 characters is cut; a key beyond 259 from its "@" is cut; no more than
    // five levels are read.
    const text long_name(400, u'x');
    // Each size is the limit plus a terminator: 127 + 1 and 259 + 1.
    char16_t first[128], db[260];
    ASSERT_EQ(bluetooth_orlo_parse_list_key((u"2#1@[05]" + long_name).c_str(), first, nullptr, db),
              6);
    // This key passes both limits. From its "@" it has 5 + 400 characters; cutting that to 259
    // still leaves 254 for the name, which is then cut to 127. The player key is built from the
    // shortened name, so it has 6 + 127 characters.
    EXPECT_EQ(text(first), long_name.substr(0, 127));
    EXPECT_EQ(text(db), u"album\\" + long_name.substr(0, 127));
    const text six = u"9#1@[03]a@[03]b@[03]c@[03]d@[03]e@[05]f";
    char16_t second[128];
    // The fifth level's "e" ends up in the second buffer and the sixth level's "f" does not. The
    // code is 9, the same as for a single named [03] level.
    EXPECT_EQ(bluetooth_orlo_parse_list_key(six.c_str(), first, second, db), 9);
    EXPECT_EQ(text(second), u"e");
}

TEST(LinkListKey, FolderPatterns) {
    char16_t out[260] = u"kept";
    // The bare root has no drive to build a pattern from: the return value is 1 instead of 0, and
    // the buffer keeps its text.
    EXPECT_EQ(bluetooth_orlo_folder_pattern(u"\\", out), 1);
    EXPECT_EQ(text(out), u"kept");
    // The drive letter moves in front of a colon, and "\a" gives the same pattern with or without
    // its closing backslash.
    const std::pair<const char16_t*, const char16_t*> rows[] = {
        {u"\\a\\music\\", u"a:\\music\\*"}, {u"\\a", u"a:\\*"}, {u"\\a\\", u"a:\\*"}};
    for (const auto& [path, pattern] : rows) {
        EXPECT_EQ(bluetooth_orlo_folder_pattern(path, out), 0);
        EXPECT_EQ(text(out), pattern);
    }
}

TEST(LinkListKey, KeyOfEachPlayerKey) {
    // The opposite direction to the parser. The playlist under a:\playlist is named by its bare
    // name at level [02], while the one under b:\lists gets the [06] key of its folder, without
    // the file name.
    const std::pair<const char16_t*, const char16_t*> rows[] = {
        {u"all", u"1#1@[01]"},
        {u"collect", u"1#1@[08]"},
        {u"history", u"1#1@[09]"},
        {u"artist_all\\Nova", u"2#1@[03]Nova"},
        {u"artist\\Nova\\Tides", u"4#1@[03]Nova@[05]Tides"},
        {u"artist\\Nova", u"4#1@[03]@[05]"},
        {u"album\\Blue", u"2#1@[05]Blue"},
        {u"genre_all\\Jazz", u"2#1@[04]Jazz"},
        {u"genre\\Jazz\\Quiet", u"4#1@[04]Jazz@[05]Quiet"},
        {u"a:\\music\\*", u"2#0@[06]\\a\\music\\"},
        {u"b:\\music\\x\\*", u"2#0@[06]\\b\\music\\x\\"},
        {u"a:\\playlist\\road.m3u", u"2#1@[02]road"},
        {u"b:\\lists\\road.m3u", u"2#0@[06]\\b\\lists\\"},
        // Lists without a link key leave the buffer as it was.
        {u"search\\love", u"before"},
        {u"m3u", u"before"},
        {u"tidal_mix", u"before"},
        {u"dlna", u"before"},
        {u"net_radio", u"before"},
    };
    // The return value is 0 for lists with and without a link key, so a caller must fill the
    // buffer beforehand and look for a change.
    for (const auto& [player, link] : rows) {
        char16_t out[260] = u"before";
        EXPECT_EQ(bluetooth_orlo_list_key_of(player, out), 0);
        EXPECT_EQ(text(out), link);
    }
}

TEST(LinkTrackId, RoundTripsAndParsesByPosition) {
    // The id comes back as an allocated string that the caller releases with qn_free.
    char* id = bluetooth_orlo_make_track_uuid(u"a:\\m\\s.flac", 3, u"s");
    ASSERT_NE(id, nullptr);
    EXPECT_STREQ(id, "<path>a:\\m\\s.flac<cue_id>3<name>s");
    char16_t path[260], name[260];
    int32_t cue = 0;
    bluetooth_orlo_parse_track_uuid(id, path, name, &cue);
    EXPECT_EQ(text(path), u"a:\\m\\s.flac");
    EXPECT_EQ(text(name), u"s");
    EXPECT_EQ(cue, 3);
    char raw[260] = "kept";
    bluetooth_orlo_track_uuid_path(id, raw);
    EXPECT_STREQ(raw, "a:\\m\\s.flac");
    qn_free(id);

    // A negative cue number and non-ASCII text must survive the trip through the char string.
    char* negative = bluetooth_orlo_make_track_uuid(u"a:\\é.flac", -1, u"日本");
    bluetooth_orlo_parse_track_uuid(negative, path, name, &cue);
    EXPECT_EQ(text(path), u"a:\\é.flac");
    EXPECT_EQ(text(name), u"日本");
    EXPECT_EQ(cue, -1);
    qn_free(negative);

    // The tags have other names here, yet the values are still found: their order decides, not the
    // names.
    bluetooth_orlo_parse_track_uuid("<p>x:\\y<c>12<n>t", path, name, &cue);
    EXPECT_EQ(text(path), u"x:\\y");
    EXPECT_EQ(cue, 12);
    EXPECT_EQ(text(name), u"t");
    // Absent parts are reset rather than left alone: the cue number goes from 12 to 0 and the name
    // from "t" to empty.
    bluetooth_orlo_parse_track_uuid("<path>a:\\only", path, name, &cue);
    EXPECT_EQ(text(path), u"a:\\only");
    EXPECT_EQ(cue, 0);
    EXPECT_EQ(text(name), u"");
    // A value at its limit stops the walk; nothing beyond a buffer is written.
    const std::string huge = "<path>" + std::string(2000, 'p') + "<cue_id>123456789012<name>n";
    bluetooth_orlo_parse_track_uuid(huge.c_str(), path, name, &cue);
    EXPECT_EQ(text(path).size(), 259u);
    EXPECT_EQ(text(name), u"");
    strcpy(raw, "kept");
    // Without a second tag to end the path, this function leaves its buffer unchanged, whereas
    // bluetooth_orlo_parse_track_uuid accepts a path that runs to the end of the text.
    bluetooth_orlo_track_uuid_path("<path>no tag", raw);
    EXPECT_STREQ(raw, "kept");
    bluetooth_orlo_track_uuid_path(huge.c_str(), raw);
    EXPECT_EQ(std::string(raw).size(), 259u);
}

TEST(LinkTrackId, LinkPaths) {
    char16_t out[260];
    bluetooth_orlo_link_path(u"a:\\music\\s.flac", out);
    EXPECT_EQ(text(out), u"\\a\\music\\s.flac");
    // Forward slashes become backslashes as well.
    bluetooth_orlo_link_path(u"b:/x/y.mp3", out);
    EXPECT_EQ(text(out), u"\\b\\x\\y.mp3");
    // Empty input still writes, clearing the result of the call before.
    bluetooth_orlo_link_path(u"", out);
    EXPECT_EQ(text(out), u"");
}

std::vector<text> roots_of(const char16_t* t) {
    std::vector<text> out;
    // The vector travels through the data pointer, and each root is copied into it during the
    // callback.
    bluetooth_orlo_parse_scan_roots(
        t, [](const char16_t* root, void* data) { static_cast<std::vector<text>*>(data)->push_back(root); },
        &out);
    return out;
}

TEST(LinkScanRoots, ParsesTheControllersText) {
    EXPECT_EQ(roots_of(u"{\\a\\music,\\b\\}"), (std::vector<text>{u"a:\\music", u"b:\\"}));
    // A lone backslash stands for both drives, here without a trailing backslash.
    EXPECT_EQ(roots_of(u"{\\}"), (std::vector<text>{u"a:", u"b:"}));
    // Without the closing brace no root is reported, not even the complete-looking one.
    EXPECT_EQ(roots_of(u"{\\a\\music"), std::vector<text>{});
    EXPECT_EQ(roots_of(u""), std::vector<text>{});
    EXPECT_EQ(roots_of(nullptr), std::vector<text>{});
    // Next to another root the lone backslash adds nothing, so just the c: path remains.
    EXPECT_EQ(roots_of(u"{\\,\\c\\x}"), (std::vector<text>{u"c:\\x"}));
    const text long_root = u"{\\a" + text(600, u'z') + u"}";
    const std::vector<text> cut = roots_of(long_root.c_str());
    ASSERT_EQ(cut.size(), 1u);
    // An overlong root is cut to 259 characters and still reported once, not dropped or split.
    EXPECT_EQ(cut[0].size(), 259u);
}

}  // namespace
