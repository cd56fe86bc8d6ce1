// Loading and building a page layout of about 100 elements (read, parse, widgets made and
// attached, text looked up) against cJSON's parse of the same text alone, in the same run.
#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "quarn/guiservices/guiservices.h"
#include "quarn/layout/layout.h"
#include "quarn/widgets/widgets.h"

namespace {

// Ten rows of a list page, each a group with a title, a subtitle, an icon, a number view, a
// progress bar and a few more views: 101 elements with the page's own group.
std::string page_text() {
    // The text is built as nested open objects: each group's children come first and its own
    // properties last, so every child ends with a comma and the group's closing brace is written
    // with its properties. Keys such as "textview" repeat inside one object on purpose; cJSON
    // keeps an object's members as a list, so the duplicates all survive.
    std::string t = R"({"viewgroup": {)";
    for (int row = 0; row < 10; ++row) {
        const std::string r = std::to_string(row);
        t += R"("viewgroup": {)";
        t += R"("textview": {"name": "tv_title_)" + r + R"(", "ini": "bench.ini", "text": "title",
                "type": "left", "color": "0xF2F2F2", "x": 64, "y": 6, "w": 240, "h": 24,
                "size": 16, "textview": true},)";
        t += R"("textview": {"name": "tv_sub_)" + r + R"(", "ini": "bench.ini", "text": "sub",
                "type": "left", "color": "0x9AA0AA", "x": 64, "y": 30, "w": 240, "h": 18,
                "size": 13, "textview": true},)";
        // The four pictures overlap: x is 8, 20, 32 and 44 while each is 40 wide.
        for (int i = 0; i < 4; ++i) {
            t += R"("imageview": {"name": "iv_)" + r + "_" + std::to_string(i) + R"(", "x": )" +
                 std::to_string(8 + i * 12) + R"(, "y": 8, "w": 40, "h": 40,
                 "touch_w": 44, "touch_h": 44, "imageview": true},)";
        }
        t += R"("numview": {"name": "nv_)" + r + R"(", "align_type": "right", "x": 300, "y": 8,
                "w": 50, "h": 20, "numview": true},)";
        t += R"("progress_bar": {"name": "pb_)" + r + R"(", "style": "horizon", "x": 64, "y": 50,
                "w": 240, "h": 6, "progress_bar": true},)";
        t += R"("textview": {"name": "tv_time_)" + r + R"(", "type": "right", "x": 300, "y": 30,
                "w": 50, "h": 18, "size": 13, "textview": true},)";
        // Rows are stacked 56 apart, so row 9 starts at y 504 and ends at 560, which is the page's
        // content_h below.
        t += R"("name": "vg_row_)" + r + R"(", "x": 0, "y": )" + std::to_string(row * 56) +
             R"(, "w": 360, "h": 56, "color": "0x1B1E24", "viewgroup": true},)";
    }
    // The scroll range follows from the row sizes: 560 of content in a view 480 high leaves 80 to
    // scroll, hence scroll_min_y -80. Changing the row count or height means changing both
    // numbers.
    t += R"("name": "vg_bench", "type": "wmt_view", "x": 0, "y": 0, "w": 360, "h": 480,
            "flag": "v_scroll|range", "content_h": 560, "scroll_min_y": -80, "scroll_max_y": 0,
            "viewgroup": true}, "add_layout": true})";
    return t;
}

class bench_tree {
public:
    bench_tree() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a string literal.
        char pattern[] = "/tmp/qn_layout_bench_XXXXXX";
        root_ = mkdtemp(pattern);
        setenv("QN_DATA_ROOT", root_.c_str(), 1);
        write("layout/theme1/main.json",
              R"({"layout": {"name": "layout_main", "w": 360, "h": 480, "wmtview": "bench.view",
                  "layout": true}})");
        write("layout/theme1/bench.view", page_text());
        std::u16string ini = u"\uFEFF<title>Blue in Green</title>\r\n<sub>Quiet Trio</sub>\r\n";
        // The texts are written as UTF-16 in the machine's byte order with the mark in front; the
        // size is doubled because size() counts two-byte units.
        write("str/english/bench.ini",
              std::string(reinterpret_cast<const char*>(ini.data()), ini.size() * 2));
        for (const char* d : {"sys", "usr", "otg"})
            std::filesystem::create_directories(root_ + "/" + d);
        sys_data_init();
        // Set after sys_data_init, as the value goes into the live settings record.
        sys_data_record()->words[2] = 2;  // English texts
        qn_viewgroup_register();
        qn_imageview_register();
        qn_textview_register();
        qn_progress_bar_register();
        qn_numview_register();
    }
    ~bench_tree() {
        sys_data_deinit();
        std::filesystem::remove_all(root_);
    }
    // Paths are relative to res/MIREL, the folder behind drive Z:, so "layout/theme1/main.json" is
    // what the benchmark opens as "z:\layout\theme1\main.json".
    void write(const std::string& z_relative, const std::string& bytes) {
        const std::filesystem::path p = root_ + "/res/MIREL/" + z_relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

private:
    std::string root_;
};

void BM_CjsonParseOnly(benchmark::State& state) {
    const std::string text = page_text();
    for (auto _ : state) {
        cJSON* root = cJSON_Parse(text.c_str());
        benchmark::DoNotOptimize(root);
        // Freeing the parsed tree is part of the measured time here, whereas the page benchmark
        // leaves its removal out.
        cJSON_Delete(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CjsonParseOnly);

void BM_LoadAndBuildPage(benchmark::State& state) {
    // Declared before the layout and destroyed after it, so the files and settings outlast every
    // layout call.
    bench_tree tree;
    qn_layout layout;
    qn_layout_init(&layout, "z:\\layout\\theme1\\main.json", 0);
    // The view file was built once by the init; each round removes the page and adds it again.
    qn_layout_remove_viewgroup(&layout, "vg_bench");
    const size_t bytes = page_text().size();
    for (auto _ : state) {
        qn_layout_add_file(&layout, "z:\\layout\\theme1\\bench.view", nullptr);
        // Only the add is timed. The untimed removal puts the layout back to having no "vg_bench",
        // so each round starts from the same state and pages don't pile up.
        state.PauseTiming();
        qn_layout_remove_viewgroup(&layout, "vg_bench");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    qn_layout_destroy(&layout);
}
BENCHMARK(BM_LoadAndBuildPage);

}  // namespace
