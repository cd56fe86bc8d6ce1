// The table helpers of the start-up upgrade on an in-memory database: the version row, a copy
// renumbering rows in source order with every field kept, and the all-data writer's answers.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <string>

#include "musicdb/musicdb.h"

namespace {

// Runs the table helpers against an in-memory SQLite database that each test gets fresh. The
// fixture's unique_ptr owns the connection and closes it through this deleter. Tests create tables
// with the helpers, fill them by plain SQL or the all-data writer, and read rows back with
// read_media_record. Each statement is finalized before the test ends, because sqlite3_close
// refuses a connection that still has open statements.
struct db_closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

class DbHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
        db_.reset(raw);
    }
    sqlite3* db() { return db_.get(); }
    // Returns -1 when the query gives no row, which includes a missing table: the prepare fails, s
    // stays null, and SQLite answers a step on null with an error and ignores the finalize. An
    // empty table gives 0, so the two can be told apart.
    int count(const char* table) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db(), (std::string("SELECT count(*) FROM ") + table).c_str(), -1, &s,
                           nullptr);
        const int n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
        sqlite3_finalize(s);
        return n;
    }
    std::unique_ptr<sqlite3, db_closer> db_;
};

// Fills one record with fixed values in the fields the copy test compares; only the id, the name
// and the path built from it vary.
qn_media_record song(int32_t id, const char16_t* name) {
    auto r = std::make_unique<qn_media_record>();
    std::memset(r.get(), 0, sizeof *r);
    r->id = id;
    std::u16string path = u"a:\\music\\";
    path += name;
    // The size counts the terminator and two bytes per char16_t; the 12 for the album below is
    // likewise five letters and a terminator.
    std::memcpy(r->path, path.c_str(), (path.size() + 1) * 2);
    std::memcpy(r->name, name, (std::char_traits<char16_t>::length(name) + 1) * 2);
    std::memcpy(r->album, u"Album", 12);
    std::strcpy(r->album_pic_path, "a:\\music\\cover.jpg");
    r->cue_id = -1;
    r->end_time = 1234;
    r->sample_rate = 96000;
    r->format = 0xF1AC;
    r->quality = 3;
    r->mqa = 1;
    // -6.5 is exact in binary, so the copy can be compared with plain equality.
    r->track_gain = -6.5;
    return *r;
}

TEST_F(DbHelpers, VersionRow) {
    // A missing table and a table without a row both read as version 0.
    EXPECT_EQ(qn_read_db_version(db()), 0) << "no table";
    ASSERT_EQ(qn_sqlite3_exec(db(),
                              "CREATE TABLE VERSION_TABLE( version_id INT,PRIMARY "
                              "KEY(version_id))"),
              SQLITE_OK);
    EXPECT_EQ(qn_read_db_version(db()), 0) << "no row";
    EXPECT_EQ(qn_write_db_version(db()), SQLITE_OK);
    // version_id is the primary key, so writing the same version twice works only if the old row
    // is removed first.
    EXPECT_EQ(qn_write_db_version(db()), SQLITE_OK) << "the old row goes first";
    EXPECT_EQ(qn_read_db_version(db()), 20181015);
    EXPECT_EQ(count("VERSION_TABLE"), 1);
}

TEST_F(DbHelpers, CopyRenumbersRowsAndKeepsTheirFields) {
    ASSERT_EQ(qn_create_temp_table(db(), "SRC"), SQLITE_OK);
    ASSERT_EQ(qn_create_temp_table(db(), "EMPTY"), SQLITE_OK);
    ASSERT_EQ(qn_create_temp_table(db(), "DST"), SQLITE_OK);
    // The copy of an empty table still commits.
    qn_copy_table(db(), "EMPTY", "DST");
    EXPECT_EQ(count("DST"), 0);
    // SQLite reports autocommit only while no transaction is open, so this shows that the copy
    // ended the one it began.
    EXPECT_TRUE(sqlite3_get_autocommit(db())) << "no transaction left open";

    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db(),
                                 "INSERT INTO SRC VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
                                 "?,?,?,?,?,?,?,?)",
                                 -1, &insert, nullptr),
              SQLITE_OK);
    const char16_t* names[] = {u"zebra", u"apple", u"mango"};
    // The ids and the names are both out of order, so a copy sorted by either would show. In
    // source order zebra becomes 0, apple 1 and mango 2.
    int32_t ids[] = {70, 5, 33};
    for (int i = 0; i < 3; ++i) {
        qn_media_record r = song(ids[i], names[i]);
        // One prepared statement serves all the rows, so the writer has to leave it ready for the
        // next call.
        EXPECT_EQ(insert_into_all_data_table(insert, &r), 0);
    }
    qn_media_record again = song(70, u"zebra");
    // The writer has three answers: 0 for a stored row, -1 when SQLite refuses it, and 1 when the
    // statement or the record is null.
    EXPECT_EQ(insert_into_all_data_table(insert, &again), -1) << "the key exists";
    EXPECT_EQ(insert_into_all_data_table(nullptr, &again), 1);
    EXPECT_EQ(insert_into_all_data_table(insert, nullptr), 1);
    sqlite3_finalize(insert);

    qn_copy_table(db(), "SRC", "DST");
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db(), "SELECT * FROM DST", -1, &s, nullptr);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        auto back = std::make_unique<qn_media_record>();
        read_media_record(s, back.get());
        // The expected record is built with the loop index as its id, the only field the copy is
        // meant to change.
        const qn_media_record want = song(i, names[i]);
        EXPECT_EQ(back->id, i);
        EXPECT_EQ(std::u16string(back->name), std::u16string(want.name));
        EXPECT_EQ(std::u16string(back->path), std::u16string(want.path));
        EXPECT_EQ(std::u16string(back->album), u"Album");
        EXPECT_STREQ(back->album_pic_path, want.album_pic_path);
        EXPECT_EQ(back->cue_id, -1);
        EXPECT_EQ(back->end_time, 1234);
        EXPECT_EQ(back->sample_rate, 96000);
        EXPECT_EQ(back->format, 0xF1AC);
        EXPECT_EQ(back->quality, 3);
        EXPECT_EQ(back->mqa, 1) << "the MQA flag survives a copy";
        EXPECT_EQ(back->track_gain, -6.5);
        // The index letter goes in as one character without a terminator.
        EXPECT_EQ(sqlite3_column_bytes16(s, 13), 2);
    }
    sqlite3_finalize(s);
}

// A failed statement names its source file as it stands in the tree, not the build machine's path.
TEST_F(DbHelpers, FailureLogNamesTheSourceRelativeToTheTree) {
    testing::internal::CaptureStdout();
    EXPECT_NE(qn_sqlite3_exec(db(), "SELECT * FROM no_such_table"), SQLITE_OK);
    const std::string log = testing::internal::GetCapturedStdout();
    // The closing bracket in the searched text has to stand directly before musicdb, so a longer
    // path in front of it would fail the check.
    EXPECT_NE(log.find(")musicdb/db_exec.cpp: "), std::string::npos) << log;
}

TEST_F(DbHelpers, QualityColumnSplitsClassAndMqaFlag) {
    ASSERT_EQ(qn_create_temp_table(db(), "T"), SQLITE_OK);
    // 18 is 16 + 2: the 16 reads back as the MQA flag and the 2 as the quality class.
    qn_sqlite3_exec(db(), "INSERT INTO T (id, quality) VALUES (1, 18)");
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db(), "SELECT * FROM T", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    auto r = std::make_unique<qn_media_record>();
    read_media_record(s, r.get());
    EXPECT_EQ(r->quality, 2);
    EXPECT_EQ(r->mqa, 1);
    sqlite3_finalize(s);
}

TEST_F(DbHelpers, FailuresAreLoggedWithSqlitesMessage) {
    testing::internal::CaptureStdout();
    EXPECT_NE(drop_table(db(), "NOPE"), SQLITE_OK);
    // The capture ends before the checks, so their own messages go to the normal output.
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("error!!! func:qn_sqlite3_exec line = "), std::string::npos) << log;
    EXPECT_NE(log.find("no such table: NOPE"), std::string::npos) << log;
    // A null handle is answered with 1 before any SQL could run.
    EXPECT_EQ(begin_transaction(nullptr), 1);
    EXPECT_EQ(commit_transaction(nullptr), 1);
    ASSERT_EQ(qn_create_temp_table(db(), "OLD"), SQLITE_OK);
    EXPECT_EQ(qn_rename_table(db(), "OLD", "NEW"), SQLITE_OK);
    // A count of 0 and not -1 shows that the table exists under its new name.
    EXPECT_EQ(count("NEW"), 0);
    const std::string long_name(1100, 'x');
    EXPECT_NE(drop_table(db(), long_name.c_str()), SQLITE_OK)
        << "a text over 1024 bytes runs nothing";
}

}  // namespace
