// The bookmark store: a file of 256-byte records created on first open, the write limit, seeks
// that clamp, finds by id range and by name, the shared count of opens, and delete.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ebook/ebook.h"
#include "tests/fs/data_tree.h"

namespace {

class Bookmarks : public qf_test::DataTree {
protected:
    void SetUp() override {
        qf_test::DataTree::SetUp();
        vfile_init();
        bmk_init();
    }
    // A record whose head holds an id and a name; the client part repeats the id's low byte.
    static std::vector<uint8_t> record(int32_t id, const char* name) {
        std::vector<uint8_t> r(BMK_RECORD, uint8_t(id));
        bmk_head head{};
        head.id = id;
        std::strncpy(head.name, name, sizeof head.name - 1);
        std::memcpy(r.data(), &head, sizeof head);
        return r;
    }
};

TEST_F(Bookmarks, CreatesWritesSeeksAndFinds) {
    bmk_store* s = bmk_open("a:\\marks.bmk");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count, 0);
    EXPECT_EQ(bmk_get_max(s), 128);
    EXPECT_TRUE(exists("sys/marks.bmk"));

    std::vector<uint8_t> three;
    for (int32_t id : {10, 20, 30}) {
        auto r = record(id, id == 20 ? "twenty" : "other");
        three.insert(three.end(), r.begin(), r.end());
    }
    EXPECT_EQ(bmk_write(s, three.data(), 3), 3);
    EXPECT_EQ(s->count, 3);
    EXPECT_EQ(bmk_tell(s), 3);

    const struct {
        intptr_t n;
        int32_t whence, result, current;
    } seeks[] = {
        {-1, 0, -1, 0}, {10, 0, -1, 3}, {1, 0, 0, 1},    {1, 1, 0, 2},
        {-1, 2, 0, 2},  {20, 10, 0, 1}, {99, 10, -1, 1}, {7, 42, -1, 1},
    };
    for (const auto& row : seeks) {
        SCOPED_TRACE(testing::Message() << row.n << " whence " << row.whence);
        EXPECT_EQ(bmk_seek(s, row.n, row.whence), row.result);
        EXPECT_EQ(bmk_tell(s), row.current);
    }
    EXPECT_EQ(bmk_seek(s, reinterpret_cast<intptr_t>("twenty"), 11), 0);
    EXPECT_EQ(bmk_tell(s), 1);
    EXPECT_EQ(bmk_seek(s, reinterpret_cast<intptr_t>("Twenty"), 11), -1);  // case counts
    std::vector<uint8_t> got(BMK_RECORD * 3);
    EXPECT_EQ(bmk_read(s, got.data(), 3), 2);  // records 1 and 2
    EXPECT_EQ(got[100], 20);
    EXPECT_EQ(got[BMK_RECORD + 100], 30);

    bmk_head heads[3];
    EXPECT_EQ(bmk_find(s, -1, 0, heads, 0), 3);
    EXPECT_EQ(bmk_find(s, 15, 30, heads, 0), 2);
    EXPECT_EQ(heads[0].id, 20);
    EXPECT_EQ(bmk_find(s, reinterpret_cast<intptr_t>("other"), -1, heads, 0), 2);
    EXPECT_EQ(heads[1].id, 30);
    // Finding leaves the current record as it was, and reading goes on from it.
    bmk_seek(s, 1, 0);
    EXPECT_EQ(bmk_find(s, -1, 0, heads, 0), 3);
    EXPECT_EQ(bmk_read(s, got.data(), 1), 1);
    EXPECT_EQ(got[100], 20);

    // The maximum stops writes.
    EXPECT_EQ(bmk_set_max(s, 3), 128);
    bmk_seek(s, 0, 2);
    EXPECT_EQ(bmk_write(s, three.data(), 1), 0);
    EXPECT_EQ(s->count, 3);

    // Delete moves the later records up and marks the freed ones.
    bmk_seek(s, 0, 0);
    EXPECT_EQ(bmk_delete(s, 1), 1);
    EXPECT_EQ(bmk_find(s, -1, 0, heads, 0), 3);
    EXPECT_EQ(heads[0].id, 20);
    EXPECT_EQ(heads[1].id, 30);
    EXPECT_EQ(heads[2].id, -1);
    EXPECT_EQ(bmk_delete(s, 0), 0);
    bmk_seek(s, 2, 0);
    EXPECT_EQ(bmk_delete(s, 5), 1);  // cut to the records left
    EXPECT_EQ(bmk_close(s), 0);
    EXPECT_EQ(read("sys/marks.bmk").size(), 3u * BMK_RECORD);
}

TEST_F(Bookmarks, OpensAreCountedAndNullIsRefused) {
    write("sys/old.bmk", std::string(2 * BMK_RECORD + 7, '\0'));
    bmk_store* s = bmk_open("a:\\old.bmk");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count, 2);  // the loose bytes are no record
    EXPECT_EQ(bmk_open("a:\\other.bmk"), s);
    EXPECT_EQ(bmk_close(s), 0);
    EXPECT_NE(s->file, nullptr);
    EXPECT_EQ(bmk_close(s), 0);
    EXPECT_EQ(s->file, nullptr);
    EXPECT_EQ(s->max, 0);
    EXPECT_EQ(bmk_close(s), 0);  // already closed: no effect
    EXPECT_EQ(bmk_open("q:\\no\\such\\folder\\x.bmk"), nullptr);
    EXPECT_EQ(s->refs, 0);
    char buffer[BMK_RECORD];
    EXPECT_EQ(bmk_close(nullptr), -1);
    EXPECT_EQ(bmk_read(nullptr, buffer, 1), 0);
    EXPECT_EQ(bmk_write(nullptr, buffer, 1), 0);
    EXPECT_EQ(bmk_seek(nullptr, 0, 0), -1);
    EXPECT_EQ(bmk_tell(nullptr), -1);
    EXPECT_EQ(bmk_find(nullptr, -1, 0, nullptr, 0), 0);
    EXPECT_EQ(bmk_set_max(nullptr, 1), -1);
    EXPECT_EQ(bmk_get_max(nullptr), -1);
    EXPECT_EQ(bmk_delete(nullptr, 1), 0);
}

}  // namespace
