// A page of eight list-row covers served from the list loader's cache, against the same page
// decoded from the pictures embedded in the songs (the baseline), in the same run. Both call
// the loader's row lookup straight from the benchmark thread while the loader's own thread
// sleeps (no pass is woken), so the 10 ms pauses of the hand-back are not measured.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/music/cover_list_private.h"
#include "audio/audio.h"
#include "quarn/graphics/bitmap.h"
#include "tests/app/music/cover_fixture.h"
#include "tests/support/media_fixtures.h"

namespace {

constexpr int kRows = 8;

struct bench_page {
    bench_page() {
        char pattern[] = "/tmp/qn_cover_bench_XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root + "/sys/page");
        setenv("QN_DATA_ROOT", root.c_str(), 1);
        sa_library_load("./OrloMusicD.dll");
        qn_test::tone_spec tone;
        tone.seconds = 0.2;
        qn_test::media_tags tags;
        for (int i = 0; i < kRows; ++i) {
            // A 600 x 600 cover in each song, as taggers usually embed them.
            tags.cover = cover_test::jpeg_bytes(600, 600, [i](int x, int y) {
                return static_cast<uint32_t>(((x + i * 40) & 255) << 16 | (y & 255) << 8 | 128);
            });
            const std::string name = "S" + std::to_string(i) + ".flac";
            qn_test::write_tone(root + "/sys/page/" + name, "flac", tone);
            qn_test::write_tags(root + "/sys/page/" + name, "flac", tags);
            const std::string path = "a:\\page\\" + name;
            qn_cover_item row{};
            std::u16string(path.begin(), path.end()).copy(row.path, 259);
            rows.push_back(row);
        }
        templ = qn_bitmap_create(80, 80, QN_FORMAT_RGB565);
        loader = qn_cover_parser_init(nullptr, "music_listview", templ, kRows + 1);
        loader->running = 1;
        loader->folder = 0;
    }
    ~bench_page() {
        qn_cover_parser_free(loader);
        qn_bitmap_free(templ);
        sa_library_unload();
        std::filesystem::remove_all(root);
    }
    // Looks the page up; answers the covers found.
    int look_up_page() {
        int found = 0;
        for (int i = 0; i < kRows; ++i) {
            qn_cover_item row = rows[i];
            row.target = loader->targets[i];
            found += cover_list_lookup(loader, row) ? 1 : 0;
        }
        return found;
    }
    std::string root;
    std::vector<qn_cover_item> rows;
    qn_bitmap* templ = nullptr;
    qn_cover_parser* loader = nullptr;
};

bench_page& page() {
    static bench_page p;
    return p;
}

void BM_PageDecodedFromEmbeddedPictures(benchmark::State& state) {
    bench_page& p = page();
    for (auto _ : state) {
        p.loader->cache.clear();
        const int found = p.look_up_page();
        if (found != kRows) state.SkipWithError("an embedded cover was not found");
    }
}
BENCHMARK(BM_PageDecodedFromEmbeddedPictures)->Unit(benchmark::kMillisecond);

void BM_PageFromTheCache(benchmark::State& state) {
    bench_page& p = page();
    p.loader->cache.clear();
    p.look_up_page();
    for (auto _ : state) {
        const int found = p.look_up_page();
        if (found != kRows) state.SkipWithError("a cover was not cached");
    }
}
BENCHMARK(BM_PageFromTheCache)->Unit(benchmark::kMicrosecond);

}  // namespace
