// Benchmarks of the engine against the libraries it is built on, in the same run:
//  - a 10-minute FLAC and a 10-minute MP3 played through the engine into the silent sink (as
//    fast as it goes) against a bare libavformat + libavcodec loop over the same files; both
//    count the CPU time of the whole process, every thread of the engine included;
//  - the tags of 1,000 files through sa_meta_* against TagLib reading them alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "audio/audio.h"
#include "tests/support/media_fixtures.h"

namespace {

constexpr int kTagFiles = 100;  // read ten times over per iteration: 1,000 files

struct bench_tree {
    bench_tree() {
        char pattern[] = "/tmp/qn_engine_bench_XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root + "/sys");
        setenv("QN_DATA_ROOT", root.c_str(), 1);
        setenv("QN_AUDIO_SINK", "silent", 1);
        qn_test::tone_spec tone;
        tone.seconds = 600.0;
        for (const char* kind : {"flac", "mp3"}) {
            if (!qn_test::write_tone(root + "/sys/long." + kind, kind, tone)) std::abort();
        }
        qn_test::tone_spec shorter;
        shorter.seconds = 0.2;
        qn_test::media_tags tags;
        tags.title = "Title";
        tags.artist = "Artist";
        tags.album = "Album";
        tags.track_gain = "-3.00 dB";
        for (int i = 0; i < kTagFiles; ++i) {
            std::string path = root + "/sys/t" + std::to_string(i) + ".flac";
            qn_test::write_tone(path, "flac", shorter);
            qn_test::write_tags(path, "flac", tags);
        }
        sa_library_load("./OrloMusicD.dll");
        sa_control(SA_CTRL_SINK_SPEED, 100000, nullptr);
    }
    ~bench_tree() {
        sa_library_unload();
        std::filesystem::remove_all(root);
    }
    std::string root;
};

bench_tree& tree() {
    static bench_tree t;
    return t;
}

std::mutex g_lock;
std::condition_variable g_changed;
int32_t g_end = 0;  // the event that ended the source

int32_t on_event(void*, int32_t code, int32_t, void*) {
    if (code == SA_NC_EOS || code == SA_NC_ERROR) {
        std::lock_guard<std::mutex> hold(g_lock);
        g_end = code;
        g_changed.notify_all();
    }
    return 0;
}

void engine_plays(benchmark::State& state, const char16_t* path) {
    tree();
    av_set_notify(on_event, nullptr);
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_end = 0;
        }
        av_render_options options{0, 0, -1};
        int32_t error = 0;
        av_open(path, "file", &options, &error);
        std::unique_lock<std::mutex> hold(g_lock);
        g_changed.wait(hold, [] { return g_end != 0; });
        if (g_end != SA_NC_EOS) state.SkipWithError("the source did not reach its end");
        hold.unlock();
        av_close();
    }
}

void bare_decode(benchmark::State& state, const char* name) {
    std::string path = tree().root + "/sys/" + name;
    for (auto _ : state) {
        AVFormatContext* fmt = nullptr;
        avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
        avformat_find_stream_info(fmt, nullptr);
        const AVCodec* codec = avcodec_find_decoder(fmt->streams[0]->codecpar->codec_id);
        AVCodecContext* dec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec, fmt->streams[0]->codecpar);
        avcodec_open2(dec, codec, nullptr);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        while (av_read_frame(fmt, pkt) >= 0) {
            avcodec_send_packet(dec, pkt);
            while (avcodec_receive_frame(dec, frame) >= 0) benchmark::DoNotOptimize(frame->data[0]);
            av_packet_unref(pkt);
        }
        avcodec_send_packet(dec, nullptr);
        while (avcodec_receive_frame(dec, frame) >= 0) benchmark::DoNotOptimize(frame->data[0]);
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&dec);
        avformat_close_input(&fmt);
    }
}

void BM_EnginePlaysLongFlac(benchmark::State& state) { engine_plays(state, u"a:\\long.flac"); }
void BM_BareLoopDecodesLongFlac(benchmark::State& state) { bare_decode(state, "long.flac"); }
void BM_EnginePlaysLongMp3(benchmark::State& state) { engine_plays(state, u"a:\\long.mp3"); }
void BM_BareLoopDecodesLongMp3(benchmark::State& state) { bare_decode(state, "long.mp3"); }
BENCHMARK(BM_EnginePlaysLongFlac)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_BareLoopDecodesLongFlac)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_EnginePlaysLongMp3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_BareLoopDecodesLongMp3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_EngineReadsTagsOf1000Files(benchmark::State& state) {
    tree();
    for (auto _ : state) {
        for (int round = 0; round < 10; ++round) {
            for (int i = 0; i < kTagFiles; ++i) {
                std::string name = "a:\\t" + std::to_string(i) + ".flac";
                std::u16string path(name.begin(), name.end());
                intptr_t meta = sa_meta_start("file", path.c_str(), 0x80000000u);
                benchmark::DoNotOptimize(sa_meta_get(meta, SA_IMETA_TITLE, 4));
                benchmark::DoNotOptimize(sa_meta_get(meta, SA_IMETA_TRACK_GAIN, 4));
                sa_meta_end(meta);
            }
        }
    }
}
BENCHMARK(BM_EngineReadsTagsOf1000Files)->Unit(benchmark::kMillisecond);

void BM_TagLibAloneReadsTagsOf1000Files(benchmark::State& state) {
    std::string root = tree().root;
    for (auto _ : state) {
        for (int round = 0; round < 10; ++round) {
            for (int i = 0; i < kTagFiles; ++i) {
                std::string path = root + "/sys/t" + std::to_string(i) + ".flac";
                TagLib::FileRef f(path.c_str(), true);
                benchmark::DoNotOptimize(f.tag()->title());
                benchmark::DoNotOptimize(f.file()->properties()["REPLAYGAIN_TRACK_GAIN"]);
            }
        }
    }
}
BENCHMARK(BM_TagLibAloneReadsTagsOf1000Files)->Unit(benchmark::kMillisecond);

}  // namespace
