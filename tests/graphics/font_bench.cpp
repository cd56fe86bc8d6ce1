// Drawing one 40-character line of mixed scripts at 16 pixels with a warm glyph cache against a
// cold one. The counter "rasterised" is the glyphs FreeType loaded and rendered per line: one per
// distinct character cold, 0 warm, where every glyph is blitted from the cache.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "quarn/graphics/graphics.h"

namespace {

// Each character is a single UTF-16 unit, so size() is 40. The space occurs six times, which
// leaves 35 distinct characters.
const std::u16string kLine = u"Quartz Вальс 音乐播放器 음악 재생 เพลงไทย 0123456";

struct font_file {
    const char* name;
    const char* source;
};
// The faces are opened in this order, and the order gives them their slots and font ids.
constexpr font_file kFiles[] = {
    {"default.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"},
    {"msyh.ttf", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"},
    {"Korean.ttf", "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"},
    {"Thai.ttf", "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf"},
};

// A data tree whose "z:\fonts\" links to the system's font files, and a renderer over them.
class line_fixture {
public:
    line_fixture() : pixels_(360 * 40, 0xFF000000u) {
        char pattern[] = "/tmp/qn_font_bench_XXXXXX";
        // mkdtemp writes the final name into its argument, so the pattern has to be a writable
        // array.
        root_ = mkdtemp(pattern);
        std::filesystem::create_directories(root_ / "res/MIREL/fonts");
        for (const font_file& f : kFiles)
            std::filesystem::create_symlink(f.source, root_ / "res/MIREL/fonts" / f.name);
        // Paths under "z:\fonts\" are resolved below this directory, so the variable is set before
        // the first face is opened.
        setenv("QN_DATA_ROOT", root_.c_str(), 1);
        // The loop below uses loaded as the index of the next free slot, so it has to start from
        // 0.
        std::memset(&r_, 0, sizeof r_);
        ft2_render_init(&r_, 72, 72, FT2_TARGET_ARGB32, pixels_.data(), 360, 40);
        r_.cache = ft2_cache_create(500, 26);
        for (const font_file& f : kFiles) {
            ft2_face_slot& slot = r_.slots[r_.loaded];
            const std::string path = std::string("z:\\fonts\\") + f.name;
            // A face that fails to open leaves loaded as it was, so the next file reuses the slot
            // and ready() later sees fewer than four faces.
            if (ft2_render_open_face(&r_.library, &slot, path.c_str(), 0) != 0) continue;
            qn_font_choose_charmap(&slot, 1);
            slot.font_id = r_.loaded++;
        }
        const qn_font_attr attr = {.size_mode = -2,
                                   .width = 16,
                                   .height = 16,
                                   .color = int32_t(0xFFFFFFFF),
                                   .reserved1 = -1,
                                   .style = 0,
                                   .rotation = 0,
                                   .spacing = 0,
                                   .reserved2 = 0};
        // The size and colour are applied to the faces one by one, after the last has been opened.
        for (int32_t i = 0; i < r_.loaded; ++i) ft2_render_apply(&r_, &attr, &r_.slots[i]);
    }
    // The fixture created the cache itself and destroys it separately from the renderer.
    // remove_all deletes the links without following them, so the system's fonts stay, and the
    // error_code overload keeps a failed removal from throwing out of the destructor.
    ~line_fixture() {
        ft2_render_release(&r_);
        ft2_cache_destroy(r_.cache);
        unsetenv("QN_DATA_ROOT");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    bool ready() const { return r_.loaded == int32_t(std::size(kFiles)); }
    int32_t draw() {
        int32_t x = 0, y = 0;
        return ft2_render_draw(&r_, kLine.data(), int32_t(kLine.size()), &x, &y);
    }
    // The new cache gets the same arguments as the one in the constructor, so cold and warm runs
    // compare equal caches.
    void empty_cache() {
        ft2_cache_destroy(r_.cache);
        r_.cache = ft2_cache_create(500, 26);
    }
    uint32_t loads() const { return r_.glyph_loads; }

private:
    std::filesystem::path root_;
    std::vector<uint32_t> pixels_;
    ft2_render r_;
};

// kAvgIterations divides the total by the iteration count: 35 loads in each of 1000 lines add up
// to 35000 and are reported as 35.
void report(benchmark::State& state, line_fixture& f, uint32_t loads_before) {
    state.counters["rasterised"] =
        benchmark::Counter(double(f.loads() - loads_before), benchmark::Counter::kAvgIterations);
    state.counters["chars"] = double(kLine.size());
}

void BM_LineColdCache(benchmark::State& state) {
    line_fixture f;
    if (!f.ready()) {
        state.SkipWithError("font files missing");
        return;
    }
    const uint32_t before = f.loads();
    for (auto _ : state) {
        // Replacing the cache is kept out of the measured time; the time covers the draw that
        // refills it.
        state.PauseTiming();
        f.empty_cache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.draw());
    }
    report(state, f, before);
}

void BM_LineWarmCache(benchmark::State& state) {
    line_fixture f;
    if (!f.ready()) {
        state.SkipWithError("font files missing");
        return;
    }
    f.draw();  // every glyph of the line enters the cache
    // Taken after the warming draw, so the loads of that draw are not counted.
    const uint32_t before = f.loads();
    for (auto _ : state) benchmark::DoNotOptimize(f.draw());
    report(state, f, before);
}

BENCHMARK(BM_LineColdCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineWarmCache)->Unit(benchmark::kMicrosecond);

}  // namespace
