// Directory listings: order, attributes, sizes, times and the wildcard rules of the device.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "quarn/fs/fs.h"
#include "tests/fs/data_tree.h"

namespace {

// Keeps the low byte of each unit, which is exact for the ASCII names used here.
std::string narrow(const char16_t* s) {
    std::string out;
    for (; *s; ++s) out.push_back(char(*s));
    return out;
}

class Listing : public qf_test::DataTree {
protected:
    void SetUp() override {
        // The base runs first because it creates the root folder that write() needs.
        DataTree::SetUp();
        write("sys/book/b.TXT", "bb");
        write("sys/book/a.txt", "a");
        write("sys/book/C.mp3", "ccc");
        write("sys/book/.hidden", "");
        std::filesystem::create_directories(root_ / "sys/book/sub");
    }

    std::vector<std::string> names(const char16_t* pattern) {
        std::vector<std::string> out;
        qf_find f{};
        // A missing folder and a pattern without matches both end here with an empty list, and no
        // search is left to close.
        if (qffindfirst(pattern, &f, 0) != 0) return out;
        do out.push_back(narrow(f.name));
        while (qffindnext(&f) == 0);
        EXPECT_EQ(qffindclose(&f), 0);
        return out;
    }
};

using V = std::vector<std::string>;

TEST_F(Listing, WildcardsFollowTheDeviceRules) {
    struct row {
        const char16_t* pattern;
        V expected;
    };
    // Order and matching both ignore case, so "C.mp3" follows "b.TXT". "*.*" and "sub.*" also
    // match a name without a dot, while an empty pattern matches nothing.
    const row rows[] = {
        {u"a:\\book\\*", {".", "..", ".hidden", "a.txt", "b.TXT", "C.mp3", "sub"}},
        {u"a:\\book\\*.*", {".", "..", ".hidden", "a.txt", "b.TXT", "C.mp3", "sub"}},
        {u"a:\\book\\*.TXT", {"a.txt", "b.TXT"}},
        {u"a:\\book\\?.mp3", {"C.mp3"}},
        {u"a:\\book\\sub.*", {"sub"}},
        {u"a:\\book\\B.txt", {"b.TXT"}},
        {u"A:\\BOOK\\*.mp3", {"C.mp3"}},  // the folder itself is found ignoring case
        {u"a:\\book\\*.wav", {}},
        {u"a:\\nothere\\*", {}},
        {u"a:\\book\\", {}},
    };
    for (const row& r : rows) EXPECT_EQ(names(r.pattern), r.expected) << narrow(r.pattern);
}

TEST_F(Listing, RecordsCarryAttributesAndSizes) {
    qf_find f{};
    ASSERT_EQ(qffindfirst(u"a:\\book\\*", &f, 0), 0);
    std::vector<std::pair<std::string, uint32_t>> attrs;
    int64_t size_of_c = -1;
    do {
        attrs.emplace_back(narrow(f.name), f.attrib);
        if (narrow(f.name) == "C.mp3") size_of_c = f.size;
    } while (qffindnext(&f) == 0);
    // An exhausted search keeps failing but still has to be closed; a second close is refused.
    EXPECT_LT(qffindnext(&f), 0);
    EXPECT_EQ(qffindclose(&f), 0);
    EXPECT_EQ(qffindclose(&f), -1);
    // 0x10 marks a folder and 0x02 a name with a leading dot, so "." and ".." carry both: 0x12.
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {".", 0x12},  {"..", 0x12}, {".hidden", 0x02}, {"a.txt", 0},
        {"b.TXT", 0}, {"C.mp3", 0}, {"sub", 0x10}};
    EXPECT_EQ(attrs, expected);
    EXPECT_EQ(size_of_c, 3);
}

TEST_F(Listing, TimesComeForEveryEntryOnlyWhenAsked) {
    // Two days back, so the creation time of the files just made cannot pass for the write time.
    const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    for (const char* n : {"a.txt", "b.TXT", "C.mp3"})
        std::filesystem::last_write_time(root_ / "sys/book" / n, when);
    // The file clock may count from another epoch, so the time is converted to system time before
    // it is cut to whole seconds.
    const int64_t expected = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::file_clock::to_sys(when).time_since_epoch())
                                 .count();

    qf_find f{};
    ASSERT_EQ(qffindfirst(u"a:\\book\\*.*", &f, QF_FIND_TIMES), 0);
    int with_times = 0;
    do {
        // In a do-while loop, continue jumps to the condition, so the search still advances.
        if (f.attrib & QF_ATTR_DIRECTORY || f.name[0] == u'.') continue;
        EXPECT_EQ(f.time_write, expected) << narrow(f.name);
        EXPECT_GT(f.time_create, 0);
        ++with_times;
    } while (qffindnext(&f) == 0);
    qffindclose(&f);
    // Proves that the checks ran for all three files and were not skipped.
    EXPECT_EQ(with_times, 3);

    // Without the option the first entry still has its times; later ones leave the fields.
    ASSERT_EQ(qffindfirst(u"a:\\book\\a.txt", &f, 0), 0);
    EXPECT_EQ(f.time_write, expected);
    qffindclose(&f);
    ASSERT_EQ(qffindfirst(u"a:\\book\\*.TXT", &f, 0), 0);
    // A marker: the next entry, "b.TXT", has a real write time of `expected`, so a surviving 7
    // shows that the field was not touched.
    f.time_write = 7;
    ASSERT_EQ(qffindnext(&f), 0);
    EXPECT_EQ(f.time_write, 7);
    qffindclose(&f);
}

}  // namespace
