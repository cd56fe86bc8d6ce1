// The search history files as bytes after scripted searches and removals (newest first, no text
// twice, at most 16, earlier entries kept without any list on screen, damaged counts), the
// result keys and the duration texts of the track view.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/tidal_search/search_private.h"
#include "quarn/system/list.h"
#include "tests/app/tidal_search/history_reader.h"
#include "tests/guiservices/data_root.h"

namespace {

// Adds and removes search texts in a data root of the test's own and compares the history files
// byte for byte with files built here. entry() lays out one text, file_with_count() puts a count
// in front, and file_of() uses the true count, so a wrong count gives a damaged file. Results are
// read as raw bytes through read() or as the loader lists them through shown(). The last two tests
// call the key and duration functions directly and need no file.
constexpr size_t kEntry = 520;

std::string entry(const std::u16string& text) {
    // Zero-filled, so a comparison also demands that the bytes behind a text are zero. The 520
    // bytes hold 260 UTF-16 units, 259 of text and a terminator.
    std::string bytes(kEntry, '\0');
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return bytes;
}

// The bytes of a history file: a count, then the texts.
std::string file_with_count(const std::vector<std::u16string>& texts, int32_t count) {
    // The count is four bytes in the host's order. A file of two texts is 4 + 2 times 520, or 1044
    // bytes.
    std::string bytes(reinterpret_cast<const char*>(&count), 4);
    for (const auto& t : texts) bytes += entry(t);
    return bytes;
}
std::string file_of(const std::vector<std::u16string>& texts) {
    return file_with_count(texts, int32_t(texts.size()));
}

class History : public ::testing::Test {
protected:
    // A file that does not exist reads as an empty string, which is how tests see that a history
    // was never written.
    std::string read(const char* name) {
        std::ifstream f(root.path(std::string("res/MIREL/") + name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    void add(const std::u16string& text, const char16_t* key = u"tidal_record") {
        // The null first argument means that no activity, and so no list on screen, takes part.
        ASSERT_EQ(qn_tidal_record_add(nullptr, key, text.c_str()), 0);
    }
    std::vector<std::u16string> shown(const char16_t* key = u"tidal_record") {
        return history_texts(key);
    }
    // GoogleTest builds a new fixture object for each test, so each starts with its own root.
    qn_test::temp_data_root root;
};

// The list goes from abc to xyz, abc and then to abc, xyz; the fourth search finds abc already in
// front and changes nothing.
TEST_F(History, ARepeatedSearchIsListedOnceAtTheFront) {
    add(u"abc");
    add(u"xyz");
    add(u"abc");
    add(u"abc");
    EXPECT_EQ(read("tidal_search_record"), file_of({u"abc", u"xyz"}));
    EXPECT_EQ(read("qobuz_search_record"), "") << "the other service's history is untouched";
}

TEST_F(History, SeventeenSearchesKeepTheSixteenNewest) {
    std::vector<std::u16string> newest;
    for (int i = 1; i <= 17; ++i) {
        std::u16string text = u"song ";
        for (char c : std::to_string(i)) text += char16_t(c);
        add(text);
        // Mirrors the expected order, newest first. After 17 rounds it runs from "song 17" down to
        // "song 1".
        newest.insert(newest.begin(), text);
    }
    // Drops "song 1", the oldest, leaving the sixteen that may stay.
    newest.pop_back();
    EXPECT_EQ(read("tidal_search_record"), file_of(newest));
}

TEST_F(History, RemovingAnEntryKeepsTheOthersInOrder) {
    for (const char16_t* t : {u"one", u"two", u"three", u"four"}) add(t);
    ASSERT_EQ(qn_tidal_record_remove_text(nullptr, u"tidal_record", u"two"), 0);
    EXPECT_EQ(read("tidal_search_record"), file_of({u"four", u"three", u"one"}));
    // A text that is not there changes nothing.
    ASSERT_EQ(qn_tidal_record_remove_text(nullptr, u"tidal_record", u"zzz"), 0);
    EXPECT_EQ(shown(), (std::vector<std::u16string>{u"four", u"three", u"one"}));
}

TEST_F(History, QobuzSearchesGoToTheirOwnFile) {
    add(u"jazz", u"qobuz_record");
    EXPECT_EQ(read("qobuz_search_record"), file_of({u"jazz"}));
    EXPECT_EQ(read("tidal_search_record"), "");
    EXPECT_EQ(shown(u"qobuz_record"), std::vector<std::u16string>{u"jazz"});
}

TEST_F(History, ADamagedCountReadsWhatTheFileHoldsAndRootTextIsDropped) {
    // The count says 1000, two entries follow, one of them the never-shown "root_text".
    root.write("res/MIREL/tidal_search_record", file_with_count({u"old", u"root_text"}, 1000));
    // The load stops at the two entries really there despite the count of 1000, and the add writes
    // the file anew with a true count of 2.
    add(u"new");
    EXPECT_EQ(read("tidal_search_record"), file_of({u"new", u"old"}));
    // A negative count lists nothing, even though two whole entries follow it.
    root.write("res/MIREL/tidal_search_record", file_with_count({u"a", u"b"}, -7));
    EXPECT_TRUE(shown().empty());
}

TEST_F(History, AFileThatCannotBeWrittenLeavesTheHistory) {
    add(u"kept");
    // The new file is written beside the old one first: a folder in its place stops the write.
    ASSERT_EQ(mkdir(root.path("res/MIREL/tidal_search_record.part").c_str(), 0755), 0);
    EXPECT_EQ(qn_tidal_record_add(nullptr, u"tidal_record", u"lost"), -1);
    // The failed add must leave the old file complete, not cut short or half replaced.
    EXPECT_EQ(read("tidal_search_record"), file_of({u"kept"}));
    EXPECT_EQ(qn_tidal_record_add(nullptr, u"tidal_record", u""), -1) << "no empty entries";
}

TEST(ResultKey, KindBackslashTextCutTo259Units) {
    // One unit more than the key's limit, for the terminator.
    char16_t key[qn_search::kResultKeyUnits + 1];
    qn_search::result_key("tidal_search_albums", u"abc", key);
    EXPECT_EQ(std::u16string(key), u"tidal_search_albums\\abc");
    const std::u16string long_text(300, u'x');
    qn_search::result_key("qobuz_search_tracks", long_text.c_str(), key);
    // The kind and the backslash take 20 units, so 239 of the 300 remain and the key is 259 long.
    EXPECT_EQ(std::u16string(key), u"qobuz_search_tracks\\" + std::u16string(259 - 20, u'x'));
}

// The rows round to the nearest second: 940 ms gives 00:01, and the 61499 ms past twelve hours
// count as 61 s, giving 12:01:01. The hours field appears from exactly 3600000 ms on.
TEST(Duration, MinutesUnderAnHourHoursFromIt) {
    const struct {
        int32_t ms;
        const char16_t* text;
    } rows[] = {{59 * 60000 + 59000, u"59:59"},
                {3600000, u"01:00:00"},
                {61000, u"01:01"},
                {3600000 * 12 + 61499, u"12:01:01"},
                {940, u"00:01"}};
    for (const auto& r : rows) {
        char16_t out[32];
        qn_tidal_duration_text(r.ms, out, 32);
        EXPECT_EQ(std::u16string(out), r.text) << r.ms;
    }
}

}  // namespace
