// Benchmarks of the engine against the libraries it is built on, in the same run:
//  - a long FLAC decoded to the sink's PCM through the engine (silent sink, as fast as it
//    goes) against libavcodec decoding the same file alone;
//  - the tags of 1,000 files through sa_meta_* against TagLib reading them alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "audio/audio.h"
#include "tests/support/media_fixtures.h"

namespace {

// Each tag benchmark makes 10 rounds over these, so one iteration is 10 * 100 = 1,000 reads from
// 100 distinct files.
constexpr int kTagFiles = 100;  // read ten times over per iteration: 1,000 files

// Builds the files and loads the engine once for all benchmarks. Files written under root/sys are
// the ones the engine opens as "a:\", so both sides of each comparison read the same bytes.
struct bench_tree {
    bench_tree() {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/qn_engine_bench_XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root + "/sys");
        // Both variables are set before the library loads, so they are in place whenever it reads
        // them.
        setenv("QN_DATA_ROOT", root.c_str(), 1);
        setenv("QN_AUDIO_SINK", "silent", 1);
        qn_test::tone_spec tone;
        tone.seconds = 120.0;
        qn_test::write_tone(root + "/sys/long.flac", "flac", tone);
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
        // The engine is unloaded before its data directory is deleted.
        sa_library_unload();
        std::filesystem::remove_all(root);
    }
    std::string root;
};

bench_tree& tree() {
    // Built on the first call and destroyed at exit. Each benchmark calls tree() before its loop,
    // which keeps the writing of the files out of the measured time.
    static bench_tree t;
    return t;
}

// Atomic because the callback may run on a thread other than the one that waits.
std::atomic<bool> g_ended{false};
int32_t on_event(void*, int32_t code, int32_t, void*) {
    // An error ends the wait too; otherwise a file that fails during playback would leave the loop
    // below waiting forever.
    if (code == SA_NC_EOS || code == SA_NC_ERROR) g_ended = true;
    return 0;
}

void BM_EngineDecodesLongFlac(benchmark::State& state) {
    tree();
    av_set_notify(on_event, nullptr);
    for (auto _ : state) {
        // Cleared before av_open: clearing it afterwards could wipe out an end that had already
        // been reported.
        g_ended = false;
        av_render_options options{0, 0, -1};
        int32_t error = 0;
        av_open(u"a:\\long.flac", "file", &options, &error);
        while (!g_ended) std::this_thread::sleep_for(std::chrono::microseconds(200));
        av_close();
    }
}
BENCHMARK(BM_EngineDecodesLongFlac)->Unit(benchmark::kMillisecond);

void BM_LibavcodecAloneDecodesLongFlac(benchmark::State& state) {
    std::string path = tree().root + "/sys/long.flac";
    for (auto _ : state) {
        AVFormatContext* fmt = nullptr;
        avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
        avformat_find_stream_info(fmt, nullptr);
        // The fixture is a plain audio file, so its stream is the first one.
        const AVCodec* codec = avcodec_find_decoder(fmt->streams[0]->codecpar->codec_id);
        // The decoder is set up and freed in every iteration, to match the engine side, which
        // opens and closes the file each time.
        AVCodecContext* dec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec, fmt->streams[0]->codecpar);
        avcodec_open2(dec, codec, nullptr);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        while (av_read_frame(fmt, pkt) >= 0) {
            // One packet may give no frame or several, so frames are taken until the decoder has
            // none ready, and only then is the next packet read.
            avcodec_send_packet(dec, pkt);
            while (avcodec_receive_frame(dec, frame) >= 0) benchmark::DoNotOptimize(frame->data[0]);
            av_packet_unref(pkt);
        }
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&dec);
        avformat_close_input(&fmt);
    }
}
BENCHMARK(BM_LibavcodecAloneDecodesLongFlac)->Unit(benchmark::kMillisecond);

void BM_EngineReadsTagsOf1000Files(benchmark::State& state) {
    tree();
    for (auto _ : state) {
        for (int round = 0; round < 10; ++round) {
            for (int i = 0; i < kTagFiles; ++i) {
                std::string name = "a:\\t" + std::to_string(i) + ".flac";
                // Widening char by char is correct only because these names are plain ASCII.
                std::u16string path(name.begin(), name.end());
                intptr_t meta = sa_meta_start("file", path.c_str(), 0x80000000u);
                benchmark::DoNotOptimize(sa_meta_get(meta, SA_IMETA_TITLE, 4));
                benchmark::DoNotOptimize(sa_meta_get(meta, SA_IMETA_TRACK_GAIN, 4));
                // Ended before the next file is opened, so only one handle is open at a time.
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
                // The second argument asks TagLib to read the audio properties as well as the
                // tags.
                TagLib::FileRef f(path.c_str(), true);
                benchmark::DoNotOptimize(f.tag()->title());
                // Title and track gain, the same two values that the engine benchmark asks for.
                benchmark::DoNotOptimize(f.file()->properties()["REPLAYGAIN_TRACK_GAIN"]);
            }
        }
    }
}
BENCHMARK(BM_TagLibAloneReadsTagsOf1000Files)->Unit(benchmark::kMillisecond);

}  // namespace
