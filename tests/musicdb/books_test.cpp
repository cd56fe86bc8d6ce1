// The book database beside the music database: book lists, bookmarks and reading positions,
// the step reader and removing a book.
#include <sqlite3.h>

#include <string>

#include "music_db_fixture.h"
#include "quarn/system/list.h"

using namespace musicdb_test;

namespace {

// Exercises the book tables through operations called by name with qn_book_op, counts and selects
// addressed by a text key, and the removal of a book from its list. Each test starts with the
// database opened by the fixture and a handle that is not null. The helpers build a record from a
// path and a time and wrap it in a request, and the tests then read the effect back through the
// key-based calls.
class Books : public MusicDb {
protected:
    void SetUp() override {
        MusicDb::SetUp();
        open();
        ASSERT_NE(db(), nullptr);
    }
    // The record starts zeroed, so fields a test does not set, such as cue_id and id, are 0.
    static qn_media_record book(std::u16string_view path, int32_t at = 0) {
        qn_media_record r{};
        copy16(r.path, path);
        copy16(r.name, u"text here");
        r.begin_time = at;
        return r;
    }
    // The request carries a pointer to item, which must stay alive during the call. For bookmark
    // inserts, mode 0 writes the reading position and mode 1 a bookmark.
    static int32_t op(const char* name, qn_media_record* item, int32_t mode = 0,
                      std::u16string_view key = u"", int32_t count = 100) {
        qn_book_request q{item, count, 0, mode, {}};
        copy16(q.key, key);
        return qn_book_op(name, &q);
    }
};

TEST_F(Books, BookmarksAndPositions) {
    EXPECT_TRUE(std::filesystem::exists(root_ / "res" / "book.db"));
    qn_media_record pos = book(u"a:\\books\\x.txt", 10);
    op("bookmark_table_insert", &pos, 0);
    pos.begin_time = 20;
    op("bookmark_table_insert", &pos, 0);
    qn_media_record mark = book(u"a:\\books\\x.txt", 30);
    EXPECT_EQ(op("bookmark_table_insert", &mark, 1), 0);
    EXPECT_NE(op("bookmark_table_insert", &mark, 1), 0);  // a duplicate is refused
    // The digit after the equals sign selects the mode and the path follows it directly, so the
    // same file is counted once as a bookmark and once as a position. A key without both parts
    // counts 0.
    EXPECT_EQ(qn_get_table_record_count(u"bookmark=1a:\\books\\x.txt"), 1);
    EXPECT_EQ(qn_get_table_record_count(u"bookmark=0a:\\books\\x.txt"), 1);
    EXPECT_EQ(qn_get_table_record_count(u"bookmark="), 0);

    qn_media_record read{};
    qn_select_music_db(&read, 0, 10, QN_SELECT_RECORD, u"bookmark=0a:\\books\\x.txt");
    EXPECT_EQ(read.begin_time, 20);  // one position row, the second value
    qn_select_music_db(&read, 0, 10, QN_SELECT_RECORD, u"bookmark=1a:\\books\\x.txt");
    EXPECT_EQ(read.begin_time, 30);
    qn_media_record by_id{};
    // Only the id is filled in, taken from the bookmark read last, so the deletion has to find its
    // row without a path.
    by_id.id = read.id;
    EXPECT_EQ(qn_delete_music_db(u"bookmark=", &by_id), 0);
    EXPECT_EQ(qn_get_table_record_count(u"bookmark=1a:\\books\\x.txt"), 0);

    qn_media_record none{};
    qn_select_music_db(&none, 0, 10, QN_SELECT_RECORD, u"bookmark=");  // too short: nothing
    EXPECT_EQ(none.path[0], 0);
    EXPECT_EQ(qn_book_op("no_such_operation", nullptr), 0);
}

TEST_F(Books, RecentMovesToTopAndRowsCarryTheirMark) {
    for (const char16_t* p : {u"a:\\b\\one.txt", u"a:\\b\\two.txt", u"a:\\b\\one.txt"}) {
        qn_media_record r = book(p);
        // Each visit takes an id one above the highest stored. The second visit to one.txt
        // therefore ranks above two.txt, and since its earlier row is gone, three inserts leave
        // two rows.
        r.id = qn_get_table_record_count(u"book_recent_max_id") + 1;
        op("book_recent_table_insert", &r);
    }
    EXPECT_EQ(qn_get_table_record_count(u"book_recent"), 2);
    qn_list* rows = qn_list_create(4, sizeof(qn_media_record), 4);
    qn_select_music_db(rows, 0, 10, QN_SELECT_APPEND, u"book_recent");
    ASSERT_EQ(qn_list_get_count(rows), 2);
    const auto* top = static_cast<qn_media_record*>(qn_list_get(rows, 0));
    EXPECT_EQ(std::u16string(top->path), u"a:\\b\\one.txt");
    // book leaves cue_id at 0, so the -4 is put in on the way through the database.
    EXPECT_EQ(top->cue_id, -4);
    EXPECT_EQ(top->has_child_file, 0);
    // top points into this list, so it is read before the list is destroyed.
    qn_list_destroy(rows);
    qn_media_record r = book(u"a:\\b\\one.txt");
    EXPECT_EQ(qn_check_data_is_in_table("book_collect", &r), 0);
}

TEST_F(Books, StepMaxOnAnEmptyTable) {
    qn_media_record r{};
    qn_select_music_db(&r, 0, 1, QN_SELECT_RECORD, u"step_max");
    // With no steps stored the record still comes back filled: its name repeats the key and
    // list_id is 0.
    EXPECT_EQ(std::u16string(r.name), u"step_max");
    EXPECT_EQ(r.list_id, 0);
}

TEST_F(Books, RemovalUnderADriveKeyTouchesOnlyItsList) {
    // Two lists are set up: one for the folder, holding the book, and one for the drive, holding
    // the folder's row.
    const int32_t folder = create_list_table();
    qn_media_record b = book(u"a:\\books\\gone.txt");
    b.cue_id = -4;
    qn_insert_list_table_records(folder, &b);
    qn_register_list(folder, u"a:\\books\\*", 1, 0);
    const int32_t parent = create_list_table();
    qn_media_record row = book(u"a:\\books");
    qn_insert_list_table_records(parent, &row);
    qn_register_list(parent, u"a:", 1, 0);
    EXPECT_EQ(qn_music_db_remove_book(&b, u"a:\\books\\*"), 0);
    // A negative id means the folder's list is no longer registered, while the parent list keeps
    // its one row.
    EXPECT_LT(qn_get_table_id_by_path(u"a:\\books\\*"), 0);
    EXPECT_EQ(qn_get_list_table_count(parent), 1);
    EXPECT_EQ(qn_music_db_remove_book(nullptr, u"a:"), -1);
}

}  // namespace
