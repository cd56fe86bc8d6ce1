// The "pinyin" collation inside SQLite: an ORDER BY over mixed Chinese and Latin names gives the
// order of the comparison. In a UTF-16 database the texts reach the callback straight from the
// table's records, each followed by the next value's bytes rather than a 0, so a callback that
// read past a text's length would see the names run on into their neighbours.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "musicdb/musicdb.h"

namespace {

struct db_closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct stmt_finalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using db_ptr = std::unique_ptr<sqlite3, db_closer>;
using stmt_ptr = std::unique_ptr<sqlite3_stmt, stmt_finalizer>;

stmt_ptr prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    return stmt_ptr(s);
}

// Prefixes of one another and names that differ only beyond a shorter neighbour's end, so that
// reading past a length changes the order; each row's second column follows its name directly.
const std::u16string kNames[] = {
    u"ab",           u"abc",           u"\u963F\u4E09", u"b",
    u"\u516B\u6708", u"\u4E2D\u6587",  u"zoo",          u"track10",
    u"track2",       u"01 intro.flac", u"1 intro.mp3",  u"a.mp3",
    u"ab.mp3",       u"\u2605fav",     u"\u2606later",  u"Zebra",
    u"\u5F20\u4E09", u"Yesterday",     u"\u4E00\u4E2A", u"a-b",
};

std::vector<std::u16string> sorted_by_sqlite(const char* encoding) {
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    db_ptr db(raw);
    EXPECT_EQ(sqlite3_exec(db.get(), encoding, nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(
        sqlite3_create_collation(db.get(), "pinyin", SQLITE_UTF16, nullptr, qn_pinyin_collate),
        SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db.get(), "CREATE TABLE songs (name TEXT, tail TEXT)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    stmt_ptr insert = prepare(db.get(), "INSERT INTO songs (name, tail) VALUES (?, 'zzzz')");
    for (const std::u16string& name : kNames) {
        sqlite3_bind_text16(insert.get(), 1, name.data(), int(name.size() * 2), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert.get()), SQLITE_DONE);
        sqlite3_reset(insert.get());
    }
    stmt_ptr select = prepare(db.get(), "SELECT name FROM songs ORDER BY name COLLATE pinyin");
    std::vector<std::u16string> out;
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(select.get(), 0));
        out.emplace_back(text, size_t(sqlite3_column_bytes16(select.get(), 0) / 2));
    }
    return out;
}

TEST(PinyinCollation, SqliteSortsByTheComparison) {
    pinyin_rank_table_init();
    std::vector<std::u16string> expected(std::begin(kNames), std::end(kNames));
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return qn_pinyin_compare(a.c_str(), b.c_str()) < 0;
    });
    // The comparison's own order, spelled out for the names that matter most: an extension
    // beginning sorts first, then the shorter text; an ideograph after the Latin letters of its
    // index letter; digits after letters; the star marks last.
    const std::u16string head[] = {u"a.mp3", u"ab.mp3",       u"ab", u"abc",
                                   u"a-b",   u"\u963F\u4E09", u"b"};
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), expected.begin()));
    EXPECT_EQ(expected[expected.size() - 4], u"01 intro.flac");
    EXPECT_EQ(expected.back(), u"\u2606later");
    for (const char* encoding : {"PRAGMA encoding = 'UTF-16le'", "PRAGMA encoding = 'UTF-8'"}) {
        EXPECT_EQ(sorted_by_sqlite(encoding), expected) << encoding;
    }
}

}  // namespace
