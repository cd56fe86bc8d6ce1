// Drawing the rows of "vg_listview_all" over a 50,000-song library on the null host, against one
// full-screen flush with its flip in the same run: a page bind (the list area redrawn, every
// visible row bound, then flushed) and one frame of a 3000 px/s fling from mid-list (the rows at
// the new offset bound, the look ahead that asks the list's worker for the next page, the
// flush), with the worst frame. Each reports "x_flush", its mean as a multiple of the baseline's
// (measured in the run when the baseline benchmark was filtered out); the fling also its worst
// frame, the worst of the frames that did not follow a page read, the pages its worker loaded
// and the mean of the frames that asked for none.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "musicdb/music_db.h"
#include "musicdb/musicdb.h"
#include "quarn/graphics/graphics.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/layout/layout.h"
#include "lists/listthread/listthread.h"
#include "quarn/activity/activity.h"
#include "lists/listview/library_lists.h"
#include "lists/listview/listview.h"
#include "lists/listview/loaders.h"
#include "lists/listview/operations.h"
#include "lists/listview/registry.h"
#include "lists/listview/rows.h"
#include "quarn/system/system.h"
#include "quarn/widgets/widgets.h"
#include "tests/listview/row_tree.h"
#include "tests/musicdb/music_library_fixture.h"

namespace {

namespace fs = std::filesystem;
constexpr int32_t kSongs = 50000;
constexpr int32_t kW = 360, kH = 480;
// Frames after a page came in that still pay for the caches the read emptied.
constexpr int32_t kSettleFrames = 4;

struct registry {
    qn_listview_entry head{&head, &head, nullptr};
    std::mutex lock;
} g_registry;
qn_activity* activity() { return reinterpret_cast<qn_activity*>(&g_registry); }
qn_layout* g_layout = nullptr;

// The data tree, the library, the layout, the list and a frame buffer, made once.
struct env {
    fs::path root;
    std::unique_ptr<qn_layout> layout = std::make_unique<qn_layout>();
    qn_listview* lv = nullptr;
    qn_list_thread worker{};
    std::vector<uint32_t> frame = std::vector<uint32_t>(size_t(kW) * kH, 0xFF111317u);
    qn_canvas canvas{};
    qn_font* font = nullptr;
    qn_font* face = nullptr;
    int32_t list_y = 0, list_h = 0;
    int64_t loads = 0;

    env() {
        setenv("QN_HOST", "null", 0);
        char pattern[] = "/tmp/qn_listview_bench_XXXXXX";
        root = mkdtemp(pattern);
        setenv("QN_DATA_ROOT", root.c_str(), 1);
        listview_test::stage_row_tree(root / "res/MIREL", fs::path(QN_SOURCE_DIR) / "data/res/MIREL");
        for (const char* d : {"sys", "usr", "otg"}) fs::create_directories(root / d);
        qn_window_init(kW, kH);
        sys_data_init();
        sys_data_record()->words[7] = 0;  // the first theme
        pinyin_rank_table_init();
        qn_music_db_init("MEMORY", 1024, "..\\..\\data\\res\\usrlocal_media.db");
        musicdb_test::build_library(qn_get_music_db_connection(), kSongs);
        qn_class_init();
        qn_viewgroup_register();
        qn_imageview_register();
        qn_textview_register();
        qn_touch_listview_register();
        static const qn_listview_registry_hooks hooks = {
            .head = [](qn_activity*) { return &g_registry.head; },
            .lock = [](qn_activity*) -> int32_t {
                g_registry.lock.lock();
                return 0;
            },
            .unlock = [](qn_activity*) -> int32_t {
                g_registry.lock.unlock();
                return 0;
            },
        };
        qn_listview_registry_set_hooks(&hooks);
        qn_layout_init(layout.get(), "z:\\layout\\theme1\\main.json", 0);
        g_layout = layout.get();
        static qn_listview_hooks list_hooks{};
        list_hooks.activity_layout = [](qn_activity*) { return g_layout; };
        qn_listview_set_hooks(&list_hooks);
        lv = qn_listview_create(activity(), "vg_listview_all", u"all");
        // Its worker marks it ready after the first load; until then rows show the spinner.
        for (int32_t i = 0; i < 500 && !qn_list_is_ready(lv->root); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        worker.owner = activity();
        worker.queue_lock = qn_mutex_create(1);
        qn_font_log_register();
        qn_font_ft2_register();
        face = static_cast<qn_font*>(qn_class_create_object(QN_CLASS_FONT, "qn_font_ft2"));
        font = static_cast<qn_font*>(qn_class_create_object(QN_CLASS_FONT, "qn_font_log"));
        face->ops.open(face, nullptr, "z:\\fonts\\default.ttf", 16, 16);
        font->ops.open(font, face, "", 16, 16);
        list_y = 72;
        list_h = kH - list_y;
        canvas.pixels = frame.data() + size_t(list_y) * kW;
        canvas.stride = canvas.width = kW;
        canvas.height = list_h;
        font->ops.set_canvas(font, &canvas);
        canvas.font = reinterpret_cast<qn_object*>(font);
    }

    // The rows of the list area at scroll offset y that meet the band [from, from + h) of the
    // content, as a redraw binds them (the canvas covers the list area from y).
    void bind(int32_t y, int32_t from, int32_t h) {
        canvas.first_row = y;
        canvas.origin_y = -y;
        const wmt_rect band = {0, from, kW, h};
        const wmt_rect clear = {0, from - y, kW, h};
        qn_draw_fill_rect(&canvas, &clear, 0xFF111317u);
        qn_view* rows = lv->touch->inner;
        rows->on_draw_rect(nullptr, rows, &canvas, &band);
    }
    // A request of the list for rows start .. start + count.
    qn_listblock_req request(int32_t start, int32_t count) {
        qn_listblock_req r{};
        std::snprintf(r.list_name, sizeof r.list_name, "%s", lv->name);
        std::memcpy(r.key, lv->key, sizeof lv->key);
        r.start = start;
        r.count = count;
        r.page_size = lv->touch->page_size;
        r.total = lv->touch->row_count;
        r.listview = lv;
        r.touch = lv->touch;
        return r;
    }
    // Loads the page holding the rows at offset y when they are not all loaded (set-up only).
    void load_for(int32_t y) {
        qn_listblock_req r = request(y / lv->row_height, list_h / lv->row_height + 1);
        if (qn_listblock_needs_load(&worker, &r, lv->touch) == 1) {
            qn_listblock_load_db(&worker, &r);
            ++loads;
        }
    }
    void flush() {
        qn_blit_rect r{};
        r.width = kW;
        r.height = kH;
        r.pixels = frame.data();
        r.stride = kW * 4;
        qn_display_flush(0, 1, &r);
    }
};

env& shared() {
    static env e;
    return e;
}

double g_flush_ns = 0;

// The CPU time of the calling thread: a frame's own work, without the time the OS gave to the
// list's worker or to other processes while the frame was on the clock.
double thread_cpu_ns() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

// Worst against mean of a series of frame times.
struct spread {
    double total = 0, worst = 0;
    int64_t n = 0;
    void add(double ns) {
        total += ns;
        worst = std::max(worst, ns);
        ++n;
    }
    double worst_x_mean() const { return n && total > 0 ? worst / (total / double(n)) : 0; }
};

// QN_FLING_TRACE=<file> writes one line per fling frame, to find what the slow ones did.
FILE* open_trace() {
    const char* path = getenv("QN_FLING_TRACE");
    FILE* f = path && *path ? std::fopen(path, "w") : nullptr;
    if (f)
        std::fprintf(f, "frame wall_ns cpu_ns band_px asked page_in since_load bind_ns plan_ns "
                        "post_ns\n");
    return f;
}

// The baseline of a run that filtered BM_FlushBaseline out: the mean of a few hundred flushes.
double flush_baseline_ns(env& e) {
    if (g_flush_ns > 0) return g_flush_ns;
    constexpr int32_t kFlushes = 500;
    const auto t0 = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < kFlushes; ++i) e.flush();
    g_flush_ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / kFlushes;
    return g_flush_ns;
}

double mean_ns(const benchmark::State& state, double total_ns) {
    return state.iterations() ? total_ns / double(state.iterations()) : 0;
}

void BM_FlushBaseline(benchmark::State& state) {
    env& e = shared();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        e.flush();
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    g_flush_ns = mean_ns(state, total);
}
BENCHMARK(BM_FlushBaseline);

void BM_PageBind(benchmark::State& state) {
    env& e = shared();
    const int32_t y = (kSongs / 2) * e.lv->row_height;
    e.load_for(y);
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        e.bind(y, y, e.list_h);
        e.flush();
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["x_flush"] = mean_ns(state, total) / flush_baseline_ns(e);
}
BENCHMARK(BM_PageBind);

// One rendered frame of a fling: 3000 px/s at 60 frames a second, slowing by 5 % a frame, from
// mid-list downwards; a fling that has come to rest is followed by the next from where it
// stopped, so the list walks on through its pages. As in the scene, the layer's surface moves
// and only the rows the move uncovers are bound; the frame then looks ahead as the GUI thread
// does after a draw and asks the list's worker for a page it will need; as at the end of the
// loop's turn, the worker is woken after the flush. The page is read on the worker between
// frames (while the GUI thread waits for the next vsync), never in the frame.
// "page_loads" counts the pages the worker swapped in, "ask_frames" the frames that asked for
// one, "blank_rows" the rows drawn before their page was in. The worker finds a page from where
// the last one ended; a read that walked far through the table would leave the frame buffers
// out of the caches, so the frames just after a page came in are watched apart, and
// "settled_worst_x_flush" is the worst of the others. "worst_x_mean" is the worst frame against
// the fling's own mean frame; "flush_worst_x_mean" the same ratio for as many bare flushes run
// right after, the floor this machine sets for it. The same by the thread's CPU time, which
// leaves out the time the OS gave the worker or other processes (not the time a hypervisor takes
// the processor away, which the guest cannot see): "cpu_worst_x_mean", "flush_cpu_worst_x_mean",
// and "load_cpu_worst_x_mean" for the frames that asked for a page or came within
// kSettleFrames after one, against the mean of all frames.
void BM_FlingFrame(benchmark::State& state) {
    env& e = shared();
    qn_listview* lv = e.lv;
    double y = (kSongs / 2) * lv->row_height, v = 3000.0, total = 0, worst = 0;
    double quiet = 0;  // frames that asked for no page
    int64_t quiet_frames = 0, asks = 0, blank = 0;
    double settled_worst = 0;
    int32_t since_load = kSettleFrames;  // frames since a page came in
    e.load_for(int32_t(y));
    e.bind(int32_t(y), int32_t(y), e.list_h);
    e.loads = 0;
    int32_t page = lv->touch->page_start;
    int32_t waiting_for = -1;  // a row asked of the worker
    spread cpu;
    double load_cpu_worst = 0;  // of the frames that asked for a page or came just after one
    FILE* trace = open_trace();
    int64_t frame = 0;
    for (auto _ : state) {
        qn_activity_turn_begin();  // as the loop's turn: the worker is woken after the flush
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = thread_cpu_ns();
        const int32_t before = int32_t(y);
        y += v / 60.0;
        v *= 0.95;
        const int32_t now = int32_t(y);
        lv->blank_first = lv->blank_end = 0;
        e.bind(now, before + e.list_h, now - before);
        const auto t_bound = std::chrono::steady_clock::now();
        qn_listblock_req r{};
        bool asked = false;
        const bool ahead = qn_listview_plan_ahead(lv, now, e.list_h, &r) == 1;
        const auto t_ahead = std::chrono::steady_clock::now();
        if (ahead && waiting_for < 0) {
            qn_listblock_req ask = e.request(r.start, r.count);
            ask.keep = r.keep;
            asked = qn_list_thread_try_post(lv->own_thread, &ask) == 0;
            if (asked) waiting_for = r.start;
        }
        const auto t_planned = std::chrono::steady_clock::now();
        e.flush();
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        const double cpu_ns = thread_cpu_ns() - c0;
        cpu.add(cpu_ns);
        qn_activity_turn_end();
        total += ns;
        worst = std::max(worst, ns);
        if (since_load >= kSettleFrames) settled_worst = std::max(settled_worst, ns);
        if (asked || since_load < kSettleFrames) load_cpu_worst = std::max(load_cpu_worst, cpu_ns);
        ++since_load;
        blank += std::max(0, lv->blank_end - lv->blank_first);
        if (asked) {
            ++asks;
        } else {
            quiet += ns;
            ++quiet_frames;
        }
        // The rest of the frame period: the worker reads the page asked for and ends its turn.
        qn_media_record row{};
        while (waiting_for >= 0 && (qn_listview_get_item(lv, &row, waiting_for) != 0 ||
                                    qn_list_get_count(lv->own_thread->work) != 0))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        waiting_for = -1;
        const bool page_in = lv->touch->page_start != page;
        if (trace)
            std::fprintf(trace, "%lld %.0f %.0f %d %d %d %d %.0f %.0f %.0f\n",
                         static_cast<long long>(frame), ns, cpu_ns, now - before, int(asked),
                         int(page_in), since_load,
                         std::chrono::duration<double, std::nano>(t_bound - t0).count(),
                         std::chrono::duration<double, std::nano>(t_ahead - t_bound).count(),
                         std::chrono::duration<double, std::nano>(t_planned - t_ahead).count());
        ++frame;
        if (page_in) {
            page = lv->touch->page_start;
            ++e.loads;
            since_load = 0;
        }
        if (v < 30) v = 3000.0;
    }
    const double flush_ns = flush_baseline_ns(e);
    // The machine's own floor for a worst frame: as many bare flushes as the fling had frames,
    // their worst against their mean. A fling frame cannot be steadier than the flush inside it.
    if (trace) std::fclose(trace);
    double bare_total = 0, bare_worst = 0;
    spread bare_cpu;
    const int64_t frames = std::max<int64_t>(1, int64_t(state.iterations()));
    for (int64_t i = 0; i < frames; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = thread_cpu_ns();
        e.flush();
        bare_cpu.add(thread_cpu_ns() - c0);
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        bare_total += ns;
        bare_worst = std::max(bare_worst, ns);
    }
    state.counters["x_flush"] = mean_ns(state, total) / flush_ns;
    state.counters["worst_x_mean"] = state.iterations() ? worst / mean_ns(state, total) : 0;
    state.counters["flush_worst_x_mean"] = bare_worst / (bare_total / double(frames));
    state.counters["cpu_worst_x_mean"] = cpu.worst_x_mean();
    state.counters["flush_cpu_worst_x_mean"] = bare_cpu.worst_x_mean();
    if (cpu.total > 0) state.counters["load_cpu_worst_x_mean"] = load_cpu_worst / (cpu.total / double(cpu.n));
    state.counters["worst_x_flush"] = worst / flush_ns;
    state.counters["settled_worst_x_flush"] = settled_worst / flush_ns;
    state.counters["page_loads"] = double(e.loads);
    state.counters["ask_frames"] = double(asks);
    state.counters["blank_rows"] = double(blank);
    if (quiet_frames) state.counters["no_load_x_flush"] = quiet / double(quiet_frames) / flush_ns;
}
BENCHMARK(BM_FlingFrame);

}  // namespace
