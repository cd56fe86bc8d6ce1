// A throw-away data tree with the music database open on it and the recording engine in place
// of the engine library (every file opens, with the meta items the test sets). Files are made
// below drive a: ("sys" in the tree) with chosen write times.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/explorer/explorer.h"
#include "app/music/music.h"
#include "musicdb/musicdb.h"
#include "audio/recorder.h"
#include "quarn/sysdata/sysdata.h"
#include "tests/guiservices/data_root.h"

namespace explorer_test {

inline std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class ExplorerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(tree.path("res"));
        static const qn_audio_recorder_meta kMeta[] = {
            {SA_IMETA_DURATION, -1, -1, {SA_ITEM_NUMBER, 0, 0, 0, 180000, 0}},
        };
        qn_audio_recorder_install();
        qn_audio_recorder_set_meta(kMeta, 1);
        sys_data_init();
        qn_music_db_set_scan_walk_mode(-1);
        qn_music_db_init("MEMORY", 1024, "..\\..\\data\\res\\usrlocal_media.db");
        ASSERT_NE(qn_get_music_db_connection(), nullptr);
    }
    void TearDown() override {
        qn_music_db_close();
        sys_data_deinit();
        qn_audio_recorder_remove();
    }
    // A file below drive a: ("music/x.mp3"), its write time set when `mtime` is not 0.
    void file(const std::string& relative, int64_t mtime = 0, const std::string& bytes = "x") {
        tree.write("sys/" + relative, bytes);
        if (mtime) set_time(relative, mtime);
    }
    void folder(const std::string& relative, int64_t mtime = 0) {
        std::filesystem::create_directories(tree.path("sys/" + relative));
        if (mtime) set_time(relative, mtime);
    }
    void set_time(const std::string& relative, int64_t mtime) {
        const timespec times[2] = {{time_t(mtime), 0}, {time_t(mtime), 0}};
        utimensat(AT_FDCWD, tree.path("sys/" + relative).c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(qn_get_music_db_connection(), sql.c_str(), -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto* t = static_cast<const char16_t*>(sqlite3_column_text16(s, 0));
            std::string narrow;
            for (; t && *t; ++t) narrow += char(*t);
            out.push_back(narrow);
        }
        sqlite3_finalize(s);
        return out;
    }

    qn_test::temp_data_root tree;
};

}  // namespace explorer_test
