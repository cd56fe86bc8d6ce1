// The recorder from the launcher: the record button starts a recording, the running time counts
// the device's seconds (its report of the third second is awaited, not a time), the button stops
// it, and the recording lies on the card under "record_operation" (MP3 by default) holding at
// least those three seconds of sound, and heads the recordings list. An earlier recording of
// 4.68 s is listed with its length to the nearest second, "00:00:05", as now playing shows it.
#include <cstdint>
#include <fstream>

#include "tests/journey/journey.h"
#include "tests/support/media_fixtures.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecordButton[] = {180, 188};
constexpr int kDuration[] = {0, 100, 360, 40};
constexpr const char* kEarlier = "2024-01-02_10-20-30.wav";  // listed as 2024-01-02 10:20:30
constexpr double kEarlierSeconds = 4.68;
constexpr int kFirstRowLength[] = {72, 280, 120, 22};  // the first recording's second line

uint32_t le(const std::vector<char>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | uint8_t(b[at + i]);
    return v;
}

// Seconds of sound in a PCM WAV file (the header's rate, channels and bits over its data chunk),
// or -1 when it is not one.
double wav_seconds(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 44 || std::string(b.data(), 4) != "RIFF" || std::string(b.data() + 8, 4) != "WAVE")
        return -1;
    uint32_t rate = 0, channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.data() + at, 4);
        const uint32_t size = le(b, at + 4, 4);
        if (id == "fmt " && at + 24 <= b.size()) {
            channels = le(b, at + 10, 2);
            rate = le(b, at + 12, 4);
            bits = le(b, at + 22, 2);
        } else if (id == "data") {
            if (!rate || !channels || !bits) return -1;
            const size_t bytes = std::min<size_t>(size, b.size() - at - 8);
            return double(bytes) / (rate * channels * (bits / 8));
        }
        at += 8 + size + (size & 1);
    }
    return -1;
}

// Seconds of sound in an MPEG layer III file: its frames counted by their headers (an ID3v2 tag
// before them passed over), or -1 when no frame is found.
double mp3_seconds(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    if (b.size() >= 10 && std::string(b.data(), 3) == "ID3")
        at = 10 + (size_t(b[6] & 0x7F) << 21 | size_t(b[7] & 0x7F) << 14 |
                   size_t(b[8] & 0x7F) << 7 | size_t(b[9] & 0x7F));
    static const int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000},
                                     {11025, 12000, 8000}};
    static const int kKbps[2][15] = {
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},  // MPEG-1
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};     // MPEG-2 and 2.5
    double seconds = 0;
    int frames = 0;
    while (at + 4 <= b.size()) {
        const uint8_t h1 = uint8_t(b[at + 1]), h2 = uint8_t(b[at + 2]);
        if (uint8_t(b[at]) != 0xFF || (h1 & 0xE0) != 0xE0 || (h1 & 0x06) != 0x02) break;
        const int version = (h1 >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        const int bitrate = h2 >> 4, rate = (h2 >> 2) & 3;
        if (version == 1 || bitrate == 0 || bitrate == 15 || rate == 3) break;
        const int row = version == 3 ? 0 : version == 2 ? 1 : 2;
        const int hz = kRates[row][rate];
        const int samples = version == 3 ? 1152 : 576;
        const size_t length =
            size_t(samples / 8 * kKbps[row == 0 ? 0 : 1][bitrate] * 1000 / hz + ((h2 >> 1) & 1));
        if (length < 4) break;
        seconds += double(samples) / hz;
        ++frames;
        at += length;
    }
    return frames > 0 ? seconds : -1;
}

}  // namespace

TEST(Journey, RecorderRecordsThreeSeconds) {
    qn_journey::tree tree("recorder");
    ASSERT_TRUE(tree.staged());
    const fs::path folder = tree.data("sys/record_operation");
    fs::create_directories(folder);
    qn_test::tone_spec tone;
    tone.seconds = kEarlierSeconds;
    ASSERT_TRUE(qn_test::write_tone((folder / kEarlier).string(), "wav", tone));
    fs::last_write_time(folder / kEarlier,
                        fs::file_time_type::clock::now() - std::chrono::hours(24));
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(qn_journey::choose_english(p));

    ASSERT_TRUE(qn_journey::open_launcher_second_page(p));
    p.shot("launcher_second_page");
    p.tap(qn_journey::kRecorderIcon[0], qn_journey::kRecorderIcon[1]);
    ASSERT_TRUE(p.wait_log("create wmtview=vg_record_orlo"));
    const qn_test::image idle = p.shot("recorder");
    const int* r = kFirstRowLength;
    EXPECT_TRUE(qn_test::matches_reference("journey_recording_length",
                                           idle.pixels.data() + r[1] * idle.width + r[0], r[2],
                                           r[3], idle.width))
        << "the 4.68-s recording is not listed as 00:00:05";

    p.tap(kRecordButton[0], kRecordButton[1]);
    ASSERT_TRUE(p.wait_log("recorded 1 s"));
    ASSERT_TRUE(p.wait_log("recorded 3 s"));
    const qn_test::image running = p.shot("recording", 100);
    EXPECT_GT(qn_journey::changed_pixels(idle, running, kDuration[0], kDuration[1], kDuration[2],
                                         kDuration[3]),
              20)
        << "the running time did not move";
    p.tap(kRecordButton[0], kRecordButton[1]);
    ASSERT_TRUE(p.wait_log("new record qn_path ="));
    p.shot("recorded");

    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().stem() != "record_temp_file" && e.path().filename() != kEarlier)
            files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u) << folder;
    const fs::path& made = files[0];
    SCOPED_TRACE(made.string());
    // The device wrote on until the stop: at least the three seconds it reported.
    const double seconds = made.extension() == ".wav"   ? wav_seconds(made)
                           : made.extension() == ".mp3" ? mp3_seconds(made)
                                                        : -1;
    EXPECT_GE(seconds, 3.0);
    EXPECT_LT(seconds, 60.0);
    EXPECT_EQ(p.quit(), 0);
}
