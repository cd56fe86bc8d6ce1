// A 100,000-line playlist file naming library songs, imported into a playlist (every song taken
// from its library row, none probed), against reading the same 100,000 rows from the library with
// the paged read the lists use (pages of 512), in the same run. The import is to cost at most
// twice the read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/music/playlists.h"
#include "musicdb/musicdb.h"
#include "quarn/system/list.h"
#include "tests/musicdb/music_library_fixture.h"

namespace {

constexpr int32_t kSongs = 100000;
// 100,000 rows make 196 pages: 195 full ones (99,840 rows) and a last one of 160.
constexpr int32_t kPage = 512;
constexpr const char16_t* kList = u"a:\\lists\\big.m3u";
// The import looks the playlist up by this path, so it must name the list created as "big" in the
// benchmark below.
constexpr const char16_t* kPlaylist = u"a:\\playlist\\big.m3u";

// Builds the path used both for the library row and for the playlist line, so the two match
// exactly. Each folder takes 500 songs: 1234 gives "a:\music\Artist 002\Song 001234.flac".
std::string song_path(int32_t i) {
    char path[64];
    std::snprintf(path, sizeof path, "a:\\music\\Artist %03d\\Song %06d.flac", i / 500, i);
    return path;
}

// Builds the temporary data root, the library rows and the playlist file in one pass, and removes
// them when destroyed. The playlist stream closes as the constructor ends, so the file is complete
// before a benchmark opens it.
struct library {
    std::filesystem::path root;
    library() {
        // mkdtemp writes the unique name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/qn_m3ulist_bench_XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root / "res");
        std::filesystem::create_directories(root / "sys" / "lists");
        setenv("QN_DATA_ROOT", root.c_str(), 1);
        pinyin_rank_table_init();
        qn_music_db_init("MEMORY", 1024, "..\\..\\data\\res\\usrlocal_media.db");
        sqlite3* db = qn_get_music_db_connection();
        // One transaction spans all the inserts; without it SQLite would commit each row
        // separately.
        begin_transaction(db);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, musicdb_test::media_insert("MEDIA_TABLE").c_str(), -1, &s, nullptr);
        auto r = std::make_unique<qn_media_record>();
        std::ofstream list(root / "sys" / "lists" / "big.m3u", std::ios::binary);
        for (int32_t i = 0; i < kSongs; ++i) {
            *r = qn_media_record{};
            r->id = i + 1;
            const std::string path = song_path(i);
            // The copies write no terminator: the record cleared at the top of the loop supplies
            // it, and keeps no tail of a longer earlier name.
            std::copy(path.begin(), path.end(), r->path);
            const std::u16string name = musicdb_test::library_name(i);
            std::copy(name.begin(), name.end(), r->name);
            std::copy_n(u"Album", 5, r->album);
            std::copy_n(u"Artist", 6, r->artist);
            r->cue_id = -1;
            r->end_time = 180000;
            r->sample_rate = 44100;
            r->bit = 16;
            insert_into_full_data_table(s, r.get(), 100000 + i, 100000 + i);
            list << path << "\r\n";
        }
        sqlite3_finalize(s);
        // Both order tables are filled by selecting from MEDIA_TABLE, so they come after the last
        // row insert.
        sqlite3_exec(db, "INSERT INTO CTIME_TABLE SELECT id FROM MEDIA_TABLE ORDER BY ctime asc",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "INSERT INTO MTIME_TABLE SELECT id FROM MEDIA_TABLE ORDER BY mtime asc",
                     nullptr, nullptr, nullptr);
        insert_count_into_count_table(kSongs);
        commit_transaction(db);
    }
    ~library() {
        // The database is closed before its folder is deleted.
        qn_music_db_close();
        std::filesystem::remove_all(root);
    }
};

// Built on the first call and shared by both benchmarks, which call it ahead of their timed loops.
library& shared_library() {
    static library l;
    return l;
}

void BM_ReadLibraryRows(benchmark::State& state) {
    shared_library();
    qn_music_db_set_option(QN_SLOT_ALL, 0);
    qn_list* list = qn_list_create_default(kPage, sizeof(qn_media_record));
    int32_t read = 0;
    for (auto _ : state) {
        read = 0;
        for (int32_t offset = 0; offset < kSongs; offset += kPage) {
            // Rows are appended, so the list is emptied for each page and its count is that page's
            // alone.
            qn_list_clear(list);
            qn_select_music_db(list, offset, kPage, QN_SELECT_APPEND, u"all");
            read += list->count;
        }
        benchmark::DoNotOptimize(read);
    }
    if (read != kSongs) state.SkipWithError("wrong row count");
    qn_list_destroy(list);
}

void BM_ImportListOfLibrarySongs(benchmark::State& state) {
    shared_library();
    int32_t added = 0;
    for (auto _ : state) {
        // Recreating the playlist is left out of the timing. Each round then imports into a new
        // list, and the id is looked up again because the old one went with the deleted list.
        state.PauseTiming();
        qn_delete_playlist_table(kPlaylist);
        qn_m3ulist_create(QN_M3ULIST_PREFIX, u"big");
        const int32_t id = qn_get_playlist_id_by_path(kPlaylist);
        state.ResumeTiming();
        added = qn_m3ulist_import_to_playlist_table(kList, id);
        benchmark::DoNotOptimize(added);
    }
    // The count is that of the last round; a short import would make the time meaningless.
    if (added != kSongs) state.SkipWithError("wrong import count");
}

}  // namespace

BENCHMARK(BM_ReadLibraryRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportListOfLibrarySongs)->Unit(benchmark::kMillisecond);
