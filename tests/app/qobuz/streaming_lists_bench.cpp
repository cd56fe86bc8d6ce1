// Storing a fetched 1000-track Tidal answer into its list table (rows built from the model
// objects, batches of 256, the key registered) against the baseline: plain prepared inserts of
// the same rows, built beforehand, in one transaction, into a table of the same shape, in the
// same run. "x_plain" is the store's mean as a multiple of the baseline's.
#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/qobuz/lists_private.h"
#include "app/qobuz/qobuz.h"
#include "musicdb/musicdb.h"
#include "online/model/model.h"
#include "online/value/value.h"
#include "lists/listthread/listthread.h"
#include "quarn/system/list.h"

namespace {

// The ids of the generated answer, its items and the check in BM_StoreAnswer follow this count,
// but the answer's "limit" and "totalNumberOfItems" are written out as 1000, so they have to
// change with it.
constexpr int kTracks = 1000;
// Written by BM_PlainInserts and read by BM_StoreAnswer. Zero means that no baseline was measured,
// for example when a filter leaves it out, and then no ratio is reported.
double g_plain_ns = 0;

// Tracks are numbered from 1 and differ only in id and title. All are marked streamable, so that
// the store keeps every one and its result can be compared with kTracks.
std::string answer_json() {
    std::string items;
    for (int i = 1; i <= kTracks; ++i) {
        if (i > 1) items += ",";
        items += "{\"id\":" + std::to_string(i) + ",\"title\":\"Track " + std::to_string(i) +
                 "\",\"duration\":200,\"allowStreaming\":1,\"streamReady\":1,"
                 "\"audioQuality\":\"LOSSLESS\",\"artists\":[{\"id\":1,\"name\":\"Ann\"}],"
                 "\"album\":{\"id\":31,\"title\":\"Album\",\"cover\":\"cover-31\"}}";
    }
    return "{\"limit\":1000,\"offset\":0,\"totalNumberOfItems\":1000,\"items\":[" + items + "]}";
}

// Holds what both benchmarks share: the parsed answer, the rows built from it and a worker record
// for the loader. Both sides start from the same model objects, which is what makes their times
// comparable.
struct world {
    std::filesystem::path root;
    tidal_paged_list* answer = nullptr;
    std::vector<qn_media_record> rows;
    qn_list_thread worker{};
    world() {
        char pattern[] = "/tmp/qn_stream_bench_XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root / "res");
        // The data root has to be set before the database is opened, so that the path given there
        // leads into the temporary directory.
        setenv("QN_DATA_ROOT", root.c_str(), 1);
        qn_music_db_init("MEMORY", 1024, "..\\..\\data\\res\\usrlocal_media.db");
        cJSON* json = cJSON_Parse(answer_json().c_str());
        answer = static_cast<tidal_paged_list*>(obj_new(&tidal_paged_list_class, &tidal_track_class));
        // The model is filled from the JSON tree, which is deleted straight after; from here on
        // only the model objects are used.
        answer->from_json(answer, json);
        cJSON_Delete(json);
        // Builds the baseline's rows with the store's own row builder, leaving out elements it
        // refuses, so the cost of building is not part of the baseline's time.
        for (obj_list_node* n = answer->items->head; n; n = n->next) {
            qn_media_record r;
            if (streaming_row_of(false, ROWS_TRACKS, n->element, 0, &r)) rows.push_back(r);
        }
        // No thread is started: the worker is only a lock and an empty request queue, so no newer
        // request can cut a store short.
        worker.queue_lock = qn_mutex_create(1);
        worker.requests = qn_list_create(2, int32_t(sizeof(qn_listblock_req)), 2);
    }
    // The database is closed before its directory is removed.
    ~world() {
        obj_delete(answer);
        qn_list_destroy(worker.requests);
        qn_mutex_destroy(worker.queue_lock);
        qn_music_db_close();
        std::filesystem::remove_all(root);
    }
};

world& w() {
    static world instance;
    return instance;
}

// Zero iterations give 0 instead of a division by zero, and a baseline of 0 also switches the
// ratio off.
double mean_ns(benchmark::State& state, std::chrono::nanoseconds total) {
    return state.iterations() ? double(total.count()) / double(state.iterations()) : 0;
}

void BM_PlainInserts(benchmark::State& state) {
    sqlite3* db = qn_get_music_db_connection();
    qn_create_media_shaped_table("bench_rows_", 1);
    std::chrono::nanoseconds total{0};
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied while the clock is paused, so each iteration inserts into an empty table and the
        // deletion is not counted.
        sqlite3_exec(db, "DELETE FROM bench_rows_1", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        // A stopwatch of its own is kept beside the library's timing because the mean is needed in
        // code for the ratio. It covers preparing, inserting, committing and finalizing.
        const auto start = std::chrono::steady_clock::now();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO bench_rows_1 (id,path,name,album,artist,genre,year,dis_id,"
                           "ck_id,has_child_file,begin_time,end_time,cue_id,character,size,"
                           "sample_rate,bit_rate,bit,channel,format,quality,album_pic_path,"
                           "lrc_path,track_gain,track_peak,ctime,mtime) VALUES "
                           "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &s, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const qn_media_record& r : w().rows) insert_into_all_data_table(s, &r);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(s);
        total += std::chrono::steady_clock::now() - start;
    }
    // The library may call this function several times while it settles the iteration count; the
    // last call's mean is the one that stays.
    g_plain_ns = mean_ns(state, total);
}

void BM_StoreAnswer(benchmark::State& state) {
    std::chrono::nanoseconds total{0};
    for (auto _ : state) {
        state.PauseTiming();
        // The list stored by the previous iteration is removed off the clock, so that every
        // iteration stores it anew.
        qn_delete_folder_list(u"tidal_collect_tracks");
        qn_listblock_req r{};
        // copy() writes no terminator; the zeroed request supplies it.
        std::u16string(u"tidal_collect_tracks").copy(r.key, 259);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const int32_t stored = qn_tidal_item_list_load(&w().worker, w().answer, &r, r.key);
        total += std::chrono::steady_clock::now() - start;
        // A store that kept fewer rows would look faster than it is, so a short count is reported
        // as an error.
        if (stored != kTracks) state.SkipWithError("not every row was stored");
    }
    // A value of 1.5 means that the store took half as long again as the plain inserts.
    if (g_plain_ns > 0) state.counters["x_plain"] = mean_ns(state, total) / g_plain_ns;
}

// The baseline runs first: the store's ratio needs its mean.
BENCHMARK(BM_PlainInserts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreAnswer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
