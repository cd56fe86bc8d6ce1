// The scanner's walk of a card that holds nothing new (2,000 songs in 40 folders, all older
// than the since-time) against a plain recursive listing of the same tree (the baseline), in
// the same run: the walk should pass over folders whose times show nothing changed.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/explorer/explorer.h"
#include "quarn/fs/fs.h"

namespace {

struct bench_tree {
    bench_tree() {
        char pattern[] = "/tmp/qn_scan_bench_XXXXXX";
        root = mkdtemp(pattern);
        setenv("QN_DATA_ROOT", root.c_str(), 1);
        for (int f = 0; f < 40; ++f) {
            const std::string dir = root + "/sys/artist" + std::to_string(f) + "/album";
            std::filesystem::create_directories(dir);
            for (int s = 0; s < 50; ++s)
                std::ofstream(dir + "/song" + std::to_string(s) + ".mp3") << "x";
        }
        qn_explorer_scan_set_test_hooks(nullptr, nullptr, 0);
        scanner = qn_explorer_scan_create(u"a:");
        // Every entry was made just now: a since-time a day ahead makes all of it old.
        qn_explorer_scan_set_since(scanner, int64_t(std::time(nullptr)) + 86400);
    }
    ~bench_tree() {
        qn_explorer_scan_destroy(scanner);
        std::filesystem::remove_all(root);
    }
    std::string root;
    qn_explorer_scan* scanner = nullptr;
};

bench_tree& tree() {
    static bench_tree t;
    return t;
}

int list_all(const std::u16string& folder) {
    qf_find f{};
    const std::u16string pattern = folder + u"\\*";
    if (qffindfirst(pattern.c_str(), &f, QF_FIND_TIMES) != 0) return 0;
    int entries = 0;
    do {
        const std::u16string_view name(f.name);
        if (name == u"." || name == u"..") continue;
        ++entries;
        if (f.attrib & QF_ATTR_DIRECTORY) entries += list_all(folder + u"\\" + f.name);
    } while (qffindnext(&f) == 0);
    qffindclose(&f);
    return entries;
}

void BM_RecursiveListing(benchmark::State& state) {
    tree();
    for (auto _ : state) benchmark::DoNotOptimize(list_all(u"a:"));
}
BENCHMARK(BM_RecursiveListing);

void BM_ScanNothingNew(benchmark::State& state) {
    qn_explorer_scan* s = tree().scanner;
    for (auto _ : state) benchmark::DoNotOptimize(scan_music_in_folder(u"a:", s));
}
BENCHMARK(BM_ScanNothingNew);

}  // namespace
