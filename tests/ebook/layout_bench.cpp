// Laying out a 5 MB book line by line, one line a call as the reader asks, against the baseline
// of decoding the same bytes with the decoder alone in the engine's 1 KB chunks. Both report
// bytes per second; the layout's cost over the baseline is reading, measuring and wrapping.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ebook/ebook.h"

namespace {

int32_t fixed_width(const char16_t* c) { return *c >= 0x2E80 ? 20 : 10; }

// A 5 MB UTF-8 book of mixed Chinese and Latin paragraphs on drive A of a private data tree.
class book_fixture {
public:
    book_fixture() {
        char pattern[] = "/tmp/qn_ebook_bench_XXXXXX";
        root_ = mkdtemp(pattern);
        std::filesystem::create_directories(root_ / "sys");
        setenv("QN_DATA_ROOT", root_.c_str(), 1);
        const std::string paragraph =
            "第一章 开始。这是一本用来测量排版速度的书，中文在任意两个字之间换行。"
            "Latin words wrap whole at the line width, and long ones split where they overflow.\n";
        while (bytes_.size() < 5 * 1024 * 1024) bytes_ += paragraph;
        std::ofstream(root_ / "sys/book.txt", std::ios::binary) << bytes_;
        txt_set_width_measure(fixed_width);
    }
    ~book_fixture() {
        txt_set_width_measure(nullptr);
        unsetenv("QN_DATA_ROOT");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::filesystem::path root_;
    std::string bytes_;
};

void BM_DecodeOnly(benchmark::State& state) {
    book_fixture book;
    std::vector<char16_t> chars(1024);
    std::vector<uint16_t> offsets(1024);
    for (auto _ : state) {
        codec_init();
        codec_slot* utf8 = codec_open("UTF-8", "r");
        const auto* in = reinterpret_cast<const uint8_t*>(book.bytes().data());
        const int32_t size = int32_t(book.bytes().size());
        for (int32_t at = 0; at < size;) {
            codec_convert r = {.in_length = std::min(1024, size - at),
                               .out_capacity = 2048,
                               .out_count = 0,
                               .in = in + at,
                               .out = chars.data(),
                               .out_offsets = offsets.data()};
            at += codec_decode(utf8, &r);
            benchmark::DoNotOptimize(chars.data());
        }
        codec_close(utf8);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(book.bytes().size()));
}

void BM_LayoutLineByLine(benchmark::State& state) {
    book_fixture book;
    doc_line line;
    doc_line_list list = {.capacity = 1, .lines = &line};
    int64_t lines = 0;
    for (auto _ : state) {
        vfile_init();
        codec_init();
        docdrv_init();
        docdrv_slot* doc = docdrv_open("a:\\book.txt", "rb", "a:\\msyh.ttf", 16);
        docdrv_set_line_width(doc, 340);
        while (docdrv_get_lines(doc, &list, 1) == 1) ++lines;
        docdrv_close(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(book.bytes().size()));
    state.counters["lines"] = benchmark::Counter(double(lines), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutLineByLine)->Unit(benchmark::kMillisecond);

}  // namespace
