// A 64 MiB loopback download through the manager (probe, resume file, worker, rename) against
// the baseline of one plain libcurl easy transfer of the same file into a host file, in the same
// run, from the same loopback server.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "online/config/config.h"
#include "online/download/download.h"
#include "tests/support/http_test_server.h"

namespace {

// Times two ways of fetching the same 64 MiB file and reports both as bytes per second. Both
// benchmarks share one lazily built tree with the data folders, the served file and the server.
// The manager works on a thread of its own and reports through `on_event`, so that benchmark polls
// an atomic for the end, while the plain transfer simply blocks.
constexpr size_t kBytes = 64u << 20;

struct bench_tree {
    bench_tree() {
        // A value from the environment wins; the path derived from this source file is only the
        // fallback.
        if (getenv("QN_SOURCE_DIR") == nullptr) {
            // This file lies in tests/online/download of the source tree.
            const auto source = std::filesystem::path(__FILE__).parent_path() / "../../..";
            setenv("QN_SOURCE_DIR", std::filesystem::weakly_canonical(source).c_str(), 1);
        }
        char pattern[] = "/tmp/qn_download_bench_XXXXXX";
        root = mkdtemp(pattern);
        for (const char* dir : {"sys", "usr", "res/MIREL", "served"})
            std::filesystem::create_directories(root + "/" + dir);
        setenv("QN_DATA_ROOT", root.c_str(), 1);
        std::ofstream out(root + "/served/big.bin", std::ios::binary);
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 131 + 7);
        // 64 blocks of 1 MiB add up to kBytes, the figure both benchmarks report.
        for (size_t i = 0; i < kBytes / block.size(); ++i) out << block;
        // Closing flushes the last bytes, so the file is whole before the server starts.
        out.close();
        server = std::make_unique<qn_test::HttpTestServer>(root + "/served");
        url = server->url("/big.bin");
        online_settings s;
        s.connect_timeout_s = 60;
        s.low_speed_time_s = 60;
        online_settings_set(s);
    }
    ~bench_tree() {
        // The server stops before the folder it serves is removed.
        server.reset();
        std::filesystem::remove_all(root);
    }
    std::string root;
    std::string url;
    std::unique_ptr<qn_test::HttpTestServer> server;
};

// Built on the first call and then shared. Both benchmarks call it ahead of their timed loop, so
// the setup is not measured.
bench_tree& tree() {
    static bench_tree t;
    return t;
}

// Set from the manager's callback and polled by the benchmark thread, hence atomic; 0 means still
// running.
std::atomic<int32_t> finished{0};

int32_t on_event(int32_t event, intptr_t, void*) {
    if (event == DL_NC_FINISHED || event == DL_NC_ERROR) finished = event;
    return event;
}

void BM_ManagerDownload(benchmark::State& state) {
    const std::string& url = tree().url;
    for (auto _ : state) {
        finished = 0;
        qn_download_manager* m = qn_download_create();
        qn_download_control(m, QN_DL_CMD_CALLBACK, on_event, nullptr);
        // Overwrite is on so that each iteration replaces the same file; without it later ones
        // would be saved under numbered names.
        const qn_download_task task{.id = nullptr,
                                    .url = url.c_str(),
                                    .path = u"b:\\big.bin",
                                    .md5 = nullptr,
                                    .start_now = 1,
                                    .overwrite = 1,
                                    .storage_check = 0,
                                    .rate_limit = 0};
        qn_download_start(m, &task);
        while (finished == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        qn_download_destroy(m);
        if (finished != DL_NC_FINISHED) state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

// fwrite counts items, libcurl expects bytes, hence the product. A short write returns less than
// was offered and makes libcurl abort the transfer.
size_t write_file(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

void BM_PlainEasyTransfer(benchmark::State& state) {
    const std::string& url = tree().url;
    const std::string target = tree().root + "/usr/plain.bin";
    for (auto _ : state) {
        FILE* file = std::fopen(target.c_str(), "wb");
        CURL* h = curl_easy_init();
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_file);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, file);
        const CURLcode rc = curl_easy_perform(h);
        curl_easy_cleanup(h);
        std::fclose(file);
        if (rc != CURLE_OK) state.SkipWithError("transfer failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

}  // namespace

// Wall time is the fair measure: the manager's work runs on another thread, which the CPU time of
// the benchmark thread would miss.
BENCHMARK(BM_PlainEasyTransfer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ManagerDownload)->Unit(benchmark::kMillisecond)->UseRealTime();
