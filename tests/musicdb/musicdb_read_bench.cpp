// Pages of a 50,000-song library read with qn_select_music_db, against the bare SQLite
// statement of the same text prepared once and stepped over the same rows with plain column
// reads, in the same run. Arguments: order (0 name, 1 ctime), page rows, offset. Also the count
// of "all" and one position.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "music_library_fixture.h"
#include "musicdb/music_db_read.h"
#include "quarn/system/list.h"

namespace {

// The row checks and the deep-page arithmetic in sql_for both use this number, so it must equal
// the rows the fixture builds.
constexpr int32_t kSongs = 50000;

struct library {
    std::filesystem::path root;
    library() {
        // mkdtemp writes the chosen name over the X's in place, so this has to be a writable
        // array.
        char pattern[] = "/tmp/qn_musicdb_bench_XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root / "res");
        setenv("QN_DATA_ROOT", root.c_str(), 1);
        pinyin_rank_table_init();
        qn_music_db_init("MEMORY", 1024, "..\\..\\data\\res\\usrlocal_media.db");
        musicdb_test::build_library(qn_get_music_db_connection(), kSongs);
    }
    ~library() {
        // The database is closed first, so its directory is not removed under an open connection.
        qn_music_db_close();
        std::filesystem::remove_all(root);
    }
};

// The static is built on the first call. Every benchmark calls this before its timing loop, which
// keeps the build out of the measured time, and all share one connection.
library& shared_library() {
    static library l;
    return l;
}

// The statement text the paged read runs for this order and offset, with its bound values.
struct page_sql {
    const char* text;
    int32_t limit, offset;
};
// Deep name-order pages are counted from the end of the table. With rowids 1 to 50000, offset
// 49950 and 48 rows give skip 2 and limit 48, hence rowids 49951 to 49998. With 512 rows the skip
// is held at 0 and the limit drops to the 50 rows left; a limit of 512 would also take rows before
// the offset.
page_sql sql_for(bool ctime, int32_t rows, int32_t offset) {
    if (ctime) return {"select * from MEDIA_TABLE order by ctime asc limit ? offset ?", rows, offset};
    if (offset <= 5000) return {"SELECT * FROM MEDIA_TABLE limit ? offset ?", rows, offset};
    const int32_t skip = std::max(0, kSongs - offset - rows);
    return {"SELECT * FROM MEDIA_TABLE WHERE rowid IN(SELECT rowid FROM MEDIA_TABLE ORDER BY "
            "rowid desc limit ? offset ?)",
            std::min(rows, kSongs - offset), skip};
}

void BM_SelectMusicDb(benchmark::State& state) {
    shared_library();
    const bool ctime = state.range(0) == 1;
    const int32_t rows = int32_t(state.range(1)), offset = int32_t(state.range(2));
    // The option outlives a run, so each run sets the order it needs.
    qn_music_db_set_option(QN_SLOT_ALL, ctime ? QN_SORT_CTIME_ASC : 0);
    qn_list* list = qn_list_create_default(rows, sizeof(qn_media_record));
    for (auto _ : state) {
        // The check after the loop expects a single page, so the list is emptied before each
        // append.
        qn_list_clear(list);
        qn_select_music_db(list, offset, rows, QN_SELECT_APPEND, u"all");
        benchmark::DoNotOptimize(list->count);
    }
    if (list->count != std::min(rows, kSongs - offset)) state.SkipWithError("wrong row count");
    qn_list_destroy(list);
}

void BM_BareStatement(benchmark::State& state) {
    shared_library();
    const bool ctime = state.range(0) == 1;
    const int32_t rows = int32_t(state.range(1)), offset = int32_t(state.range(2));
    const page_sql q = sql_for(ctime, rows, offset);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(qn_get_music_db_connection(), q.text, -1, &s, nullptr);
    int64_t sum = 0;
    for (auto _ : state) {
        sqlite3_bind_int(s, 1, q.limit);
        sqlite3_bind_int(s, 2, q.offset);
        while (sqlite3_step(s) == SQLITE_ROW) {
            // These indexes follow the column order of MEDIA_TABLE and must change with it.
            for (int32_t c = 0; c < 25; ++c) {
                if (c == 13) continue;
                if (c >= 1 && c <= 5)
                    benchmark::DoNotOptimize(sqlite3_column_text16(s, c));
                else if (c == 21 || c == 22)
                    benchmark::DoNotOptimize(sqlite3_column_text(s, c));
                else
                    sum += sqlite3_column_int(s, c);
            }
        }
        // SQLite refuses new bindings on a stepped statement until it is reset.
        sqlite3_reset(s);
    }
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(s);
}

void pages(benchmark::internal::Benchmark* b) {
    // Offset 49950 leaves 50 rows, so 48 fit and 512 are cut short.
    for (int64_t order : {0, 1})
        for (int64_t rows : {48, 512})
            for (int64_t offset : {0, 25000, 49950}) b->Args({order, rows, offset});
}

void BM_CountAll(benchmark::State& state) {
    shared_library();
    for (auto _ : state) benchmark::DoNotOptimize(qn_get_table_record_count(u"all"));
}

void BM_Position(benchmark::State& state) {
    shared_library();
    // The last BM_SelectMusicDb runs leave ctime order set.
    qn_music_db_set_option(QN_SLOT_ALL, 0);
    static qn_media_record song;
    qn_select_record_by_id(&song, 37000, u"all");
    for (auto _ : state) benchmark::DoNotOptimize(qn_get_record_position(u"all", &song));
}

}  // namespace

BENCHMARK(BM_SelectMusicDb)->Apply(pages);
BENCHMARK(BM_BareStatement)->Apply(pages);
BENCHMARK(BM_CountAll);
BENCHMARK(BM_Position);
BENCHMARK_MAIN();
