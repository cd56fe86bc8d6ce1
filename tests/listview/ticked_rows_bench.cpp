// The read-out of a bulk operation's ticked songs over a 50,000-song list, every song ticked
// ("select all"), against one plain read of the list (its records, a page of 512 at a time, as
// its worker reads them) in the same run:
// - BM_ConfirmPass: what the GUI thread does when the person confirms (the songs' keys and
//   places, under the database lock);
// - BM_OperationReads: the operation's own thread reading the records, a stretch at a time;
// - BM_SelectAll: the press of "select all" (the keys of every song the list holds);
// - BM_PlainRead: the baseline.
// Counters: "x_plain_read", the mean against the baseline's mean (measured first, in the same
// run); "peak_mb", the most heap (malloc, operator new and SQLite's, all through malloc here) the
// step held at once beyond what it began with; "held_mb", what it still holds when it is done
// (the ticked songs an operation keeps until it ends).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

#include "lists/listview/listview.h"
#include "lists/listview/song_dialogs_private.h"
#include "lists/listview/song_ops.h"
#include "lists/listview/ticked_rows.h"
#include "musicdb/music_db.h"
#include "musicdb/music_db_read.h"
#include "musicdb/musicdb.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/host/host.h"
#include "quarn/system/list.h"
#include "tests/musicdb/music_library_fixture.h"

// ---- The heap's high-water mark: every allocation of the process passes through here --------

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<int64_t> g_live{0}, g_peak{0};
void* counted(void* p) {
    if (p) {
        const int64_t now = g_live += int64_t(malloc_usable_size(p));
        for (int64_t peak = g_peak.load(); now > peak && !g_peak.compare_exchange_weak(peak, now);) {
        }
    }
    return p;
}
void uncount(void* p) {
    if (p) g_live -= int64_t(malloc_usable_size(p));
}
}  // namespace

extern "C" {
void* malloc(size_t n) { return counted(__libc_malloc(n)); }
void* calloc(size_t n, size_t size) { return counted(__libc_calloc(n, size)); }
void* realloc(void* p, size_t n) {
    uncount(p);
    return counted(__libc_realloc(p, n));
}
void free(void* p) {
    uncount(p);
    __libc_free(p);
}
void* memalign(size_t align, size_t n) { return counted(__libc_memalign(align, n)); }
void* aligned_alloc(size_t align, size_t n) { return counted(__libc_memalign(align, n)); }
int posix_memalign(void** out, size_t align, size_t n) {
    *out = counted(__libc_memalign(align, n));
    return *out ? 0 : ENOMEM;
}
}

namespace {

namespace fs = std::filesystem;
constexpr int32_t kSongs = 50000;
constexpr int32_t kPage = 512;

// The data tree and the library, made once; the list as far as its ticks need it.
struct env {
    qn_listview lv{};
    env() {
        setenv("QN_HOST", "null", 0);
        char pattern[] = "/tmp/qn_ticked_rows_bench_XXXXXX";
        const fs::path root = mkdtemp(pattern);
        setenv("QN_DATA_ROOT", root.c_str(), 1);
        for (const char* d : {"sys", "usr", "otg", "res/MIREL"}) fs::create_directories(root / d);
        qn_log_open("/dev/null");
        sys_data_init();
        pinyin_rank_table_init();
        qn_music_db_init("MEMORY", 1024, "..\\..\\data\\res\\usrlocal_media.db");
        musicdb_test::build_library(qn_get_music_db_connection(), kSongs);
        std::strcpy(lv.name, "vg_listview_all");
        std::u16string_view(u"all").copy(lv.key, 3);
        lv.multi_select = lv.multi_select_mode = 1;
        qn_listview_page_state_create(&lv);
        qn_listview_select_all_quiet(&lv, 1);
    }
};
env& E() {
    static env e;
    return e;
}

void plain_read() {
    qn_list* page = qn_list_create_default(kPage, int32_t(sizeof(qn_media_record)));
    for (int32_t first = 0;; first += kPage) {
        qn_list_clear(page);
        qn_select_music_db(page, first, kPage, QN_SELECT_APPEND, u"all");
        benchmark::DoNotOptimize(qn_list_get(page, 0));
        if (qn_list_get_count(page) < kPage) break;
    }
    qn_list_destroy(page);
}

void operation_reads(qn_ticked_rows* t) {
    std::vector<qn_ticked_row> stretch;
    t->read = 0;
    for (qn_ticked_rows_next(t, 0, &stretch); !stretch.empty(); qn_ticked_rows_next(t, 0, &stretch))
        benchmark::DoNotOptimize(stretch.data());
}

// The plain read's mean, the baseline of every ratio: the median of a few timed reads.
double plain_read_seconds() {
    static const double seconds = [] {
        E();
        std::vector<double> runs;
        for (int i = 0; i < 7; ++i) {
            const auto start = std::chrono::steady_clock::now();
            plain_read();
            runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    }();
    return seconds;
}

// Runs `step` once untimed for its memory: the peak beyond where it began, and what it still
// holds after (before `release`).
template <typename Step, typename Release>
void memory_counters(benchmark::State& state, Step step, Release release) {
    const int64_t start = g_live.load();
    g_peak = start;
    auto kept = step();
    state.counters["peak_mb"] = double(g_peak.load() - start) / (1 << 20);
    state.counters["held_mb"] = double(g_live.load() - start) / (1 << 20);
    release(kept);
}

void ratio(benchmark::State& state, double seconds) {
    state.counters["x_plain_read"] = seconds / double(state.iterations()) / plain_read_seconds();
}

void BM_PlainRead(benchmark::State& state) {
    plain_read_seconds();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        plain_read();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ratio(state, seconds);
    memory_counters(state, [] { plain_read(); return 0; }, [](int) {});
}

void BM_ConfirmPass(benchmark::State& state) {
    plain_read_seconds();
    qn_listview* lv = &E().lv;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        qn_ticked_rows* t = qn_listview_take_ticked(lv);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (!t || t->songs.size() != size_t(kSongs)) state.SkipWithError("not every song taken");
        qn_ticked_rows_free(t);
        state.ResumeTiming();
    }
    ratio(state, seconds);
    memory_counters(state, [lv] { return qn_listview_take_ticked(lv); }, qn_ticked_rows_free);
}

void BM_OperationReads(benchmark::State& state) {
    plain_read_seconds();
    qn_ticked_rows* t = qn_listview_take_ticked(&E().lv);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        operation_reads(t);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ratio(state, seconds);
    memory_counters(state, [t] { operation_reads(t); return 0; }, [](int) {});
    qn_ticked_rows_free(t);
}

void BM_SelectAll(benchmark::State& state) {
    plain_read_seconds();
    qn_listview* lv = &E().lv;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        qn_listview_select_all_quiet(lv, 1);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ratio(state, seconds);
    // The ticks replaced, as a press replaces those of an earlier one.
    memory_counters(state, [lv] { qn_listview_select_all_quiet(lv, 1); return 0; }, [](int) {});
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ConfirmPass)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OperationReads)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
