// A music database on a fresh data root for each test: the root is a temporary folder named by
// QN_DATA_ROOT, the database opened as the player opens it, the log read from standard output.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "musicdb/musicdb.h"

namespace musicdb_test {

inline constexpr const char* kDbPath = "..\\..\\data\\res\\usrlocal_media.db";

class MusicDb : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qn_musicdb_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        std::filesystem::create_directories(root_ / "res");
        write_texts();
        setenv("QN_DATA_ROOT", root_.c_str(), 1);
        qn_music_db_set_scan_walk_mode(-1);
    }
    void TearDown() override {
        qn_music_db_close();
        std::filesystem::remove_all(root_);
        unsetenv("QN_DATA_ROOT");
    }
    // The localised texts for songs without tags, in the UTF-16 form the program reads.
    void write_texts() {
        const auto folder = root_ / "res" / "MIREL" / "str" / "simplified_chinese";
        std::filesystem::create_directories(folder);
        const std::u16string text =
            u"\uFEFF<unknow_text>Unknown</unknow_text>\n<unknow_album>No album</unknow_album>\n"
            u"<unknow_artist>No artist</unknow_artist>\n<unknow_genre>No genre</unknow_genre>\n";
        std::FILE* f = std::fopen((folder / "exception.ini").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 2, text.size(), f);
        std::fclose(f);
    }
    std::string file() const { return (root_ / "res" / "usrlocal_media.db").string(); }

    // Opens the database and answers what it logged.
    std::string open() {
        ::testing::internal::CaptureStdout();
        qn_music_db_init("MEMORY", 1024, kDbPath);
        return ::testing::internal::GetCapturedStdout();
    }
    sqlite3* db() { return qn_get_music_db_connection(); }

    // What a crash at this moment leaves on the disk, kept aside under `name`: the database
    // file, its write-ahead log and the journal of the deletions under way (what is committed,
    // and what was noted). Nothing may write meanwhile.
    void crash_snapshot(const std::string& name) {
        namespace fs = std::filesystem;
        const fs::path aside = root_ / ("crash_" + name);
        fs::create_directories(aside);
        for (const char* tail : {"", "-wal", "-removals"}) {
            const fs::path from = file() + tail;
            fs::remove(aside / from.filename());
            if (fs::exists(from)) fs::copy_file(from, aside / from.filename());
        }
    }
    // The start after that crash: the database closed, its files as the crash left them, and
    // opened again; what the open logged.
    std::string restart_after(const std::string& name) {
        namespace fs = std::filesystem;
        qn_music_db_close();
        const fs::path aside = root_ / ("crash_" + name);
        for (const char* tail : {"", "-wal", "-shm", "-removals"}) {
            const fs::path to = file() + tail;
            fs::remove(to);
            if (fs::exists(aside / to.filename())) fs::copy_file(aside / to.filename(), to);
        }
        return open();
    }
    bool journal_left() const { return std::filesystem::exists(file() + "-removals"); }

    // The first column of the first row of `sql` on `connection` as an integer (-1: no row).
    static int64_t value(sqlite3* connection, const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(connection, sql.c_str(), -1, &s, nullptr);
        const int64_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        return v;
    }
    int64_t value(const std::string& sql) { return value(db(), sql); }
    static std::string text(sqlite3* connection, const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(connection, sql.c_str(), -1, &s, nullptr);
        std::string t;
        if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
            t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        return t;
    }

    std::filesystem::path root_;
};

template <int32_t N>
void copy16(char16_t (&field)[N], std::u16string_view text) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min<size_t>(text.size(), N - 1) * 2);
}

inline qn_media_record song(int32_t id, std::u16string_view name, std::u16string_view artist = u"",
                            std::u16string_view album = u"") {
    auto r = std::make_unique<qn_media_record>();
    std::memset(r.get(), 0, sizeof *r);
    r->id = id;
    copy16(r->path, std::u16string(u"a:\\music\\") + std::u16string(name) + u".flac");
    copy16(r->name, name);
    copy16(r->artist, artist);
    copy16(r->album, album);
    r->cue_id = -1;
    return *r;
}

// The named tables, row by row and in stored order, as text; the stamps by path (they are
// looked up by it: their order is no part of the library).
inline std::string tables_text(sqlite3* db, std::initializer_list<const char*> tables) {
    std::string out;
    for (const char* table : tables) {
        out += std::string(table) + "\n";
        const std::string order =
            std::strcmp(table, "FILE_STAMP_TABLE") == 0 ? " ORDER BY path" : " ORDER BY rowid";
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, ("SELECT * FROM " + std::string(table) + order).c_str(), -1, &s,
                           nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const auto* t = sqlite3_column_text(s, c);
                out += t ? std::string(reinterpret_cast<const char*>(t)) : "NULL";
                out += '|';
            }
            out += '\n';
        }
        sqlite3_finalize(s);
    }
    return out;
}

// Every table the library scan writes.
inline std::string library_tables(sqlite3* db) {
    return tables_text(
        db, {"MEDIA_TABLE", "ALBUM_TABLE", "ARTIST_TABLE", "GENRE_TABLE", "FORMAT_TABLE",
             "COUNT_TABLE", "CTIME_TABLE", "MTIME_TABLE", "FILE_STAMP_TABLE", "ALBUM2_TABLE",
             "ARTIST2_TABLE", "GENRE2_TABLE", "FORMAT2_TABLE", "MEDIA2_TABLE", "M3U_TABLE"});
}

}  // namespace musicdb_test
