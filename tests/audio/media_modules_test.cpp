// The "Dumper" filter and the "waveout" sink wired as an engine would: a stand-in upstream pin,
// the dumper, the sink. The dumper's formats and dump files, its call-back request, the sink's
// answers and playing times, and the modules' live counts.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio/audio.h"

namespace {

namespace fs = std::filesystem;

// Runs a dumper filter and a waveout sink as a small chain fed by a fake upstream pin, and checks
// what they answer to numbered requests. SetUp moves into a fresh folder, starts both modules and
// makes one element of each, still unconnected, so a test can check the answers without peers
// before it calls wire_up. Formats and buffers then enter at the dumper's input pin, are copied to
// its dump file and go on to the sink. Both elements have to be released before their modules can
// end.
qn_media_format_record upstream_format() {
    qn_media_format_record f{};
    f.type = 0x55;
    f.channels = 2;
    f.bits = 16;
    f.word = 77;
    f.rate = 44100;
    f.more[0] = 9;
    return f;
}

// The stand-in upstream pin answers the format request.
int32_t upstream_data(qn_media_pin*, int32_t code, intptr_t value, int32_t) {
    // Format request 1034 is the only one answered, and the value is the address to fill, passed
    // as an integer.
    if (code != 1034 || !value) return -1;
    const qn_media_format_record f = upstream_format();
    std::memcpy(reinterpret_cast<void*>(value), &f, sizeof f);
    return 0;
}

int32_t stop_with_five(qn_media_pin*, int32_t) { return 5; }
int32_t go_on(qn_media_pin*, int32_t) { return 0; }

std::vector<uint8_t> bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class MediaModules : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this array.
        char pattern[] = "/tmp/qn_media_modules_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        before = fs::current_path();
        fs::current_path(folder);  // the dumps go to the working folder
        // Both modules are started before any element of theirs is made.
        ASSERT_EQ(qn_dumper_module.init(), 0);
        ASSERT_EQ(qn_waveout_module.init(), 0);
        dumper = make(qn_dumper_module.classes[0]);
        sink = make(qn_waveout_module.classes[0]);
        upstream.data = upstream_data;
    }
    void TearDown() override {
        // A test that releases an element itself sets the pointer to null, and it is skipped here.
        if (dumper) release(dumper);
        if (sink) release(sink);
        // Leaves the folder before deleting it, so the next test's current_path call still finds a
        // directory that exists.
        fs::current_path(before);
        fs::remove_all(folder);
    }
    static qn_media_element* make(qn_media_element_class* cls) {
        auto* e = static_cast<qn_media_element*>(std::calloc(1, size_t(cls->instance_size)));
        // The copy also takes over the live_count pointer, so the instance and its class share one
        // counter and release can reach it through the instance.
        std::memcpy(e, cls, sizeof *cls);
        for (qn_media_pin& pin : e->cls.pins) pin.owner = e;
        ++*cls->live_count;
        e->cls.construct(e);
        return e;
    }
    static void release(qn_media_element* e) {
        e->cls.destruct(e);
        // The counter is reached through the instance, so it is lowered before the memory goes.
        --*e->cls.live_count;
        std::free(e);
    }
    // Pin 0 is the dumper's input and pin 1 its output. The link to the sink is set on both sides;
    // the upstream pin needs no way back, since it only answers.
    void wire_up() {
        dumper->cls.pins[0].peer = &upstream;
        dumper->cls.pins[1].peer = &sink->cls.pins[0];
        sink->cls.pins[0].peer = &dumper->cls.pins[1];
    }
    int32_t into_dumper(int32_t code, intptr_t value, int32_t size) {
        qn_media_pin& in = dumper->cls.pins[0];
        return in.data(&in, code, value, size);
    }
    int32_t into_sink(int32_t code, intptr_t value, int32_t size) {
        qn_media_pin& in = sink->cls.pins[0];
        return in.data(&in, code, value, size);
    }

    fs::path folder, before;
    qn_media_pin upstream{};
    qn_media_element* dumper = nullptr;
    qn_media_element* sink = nullptr;
};

TEST_F(MediaModules, TheDumperCopiesWhatPassesAndHandsItOn) {
    EXPECT_STREQ(dumper->cls.name, "ES Dumper");
    EXPECT_EQ(dumper->cls.kind, QN_ELEMENT_FILTER);
    qn_media_pin& out = dumper->cls.pins[1];
    EXPECT_EQ(dumper->cls.pins[0].format(&dumper->cls.pins[0], 0, 0), 10);
    EXPECT_EQ(out.format(&out, 0, 0), -9) << "no upstream pin yet";
    EXPECT_EQ(into_dumper(1024, 0, 0), -7) << "nothing downstream";
    fs::remove("DUMP.PCM");

    wire_up();
    ASSERT_EQ(out.format(&out, 0, 0), 0);
    EXPECT_TRUE(fs::exists("DUMP.ES"));
    // The dumper passes on a cleaned record, not the upstream one: channels, bits and rate are
    // kept, type 0x55 becomes 1, and word 77 and more[0] 9 become 0.
    qn_media_format_record kept{};
    ASSERT_EQ(out.data(&out, 1034, reinterpret_cast<intptr_t>(&kept), int32_t(sizeof kept)), 0);
    EXPECT_EQ(kept.type, 1);
    EXPECT_EQ(kept.channels, 2);
    EXPECT_EQ(kept.bits, 16);
    EXPECT_EQ(kept.rate, 44100u);
    EXPECT_EQ(kept.word, 0u);
    EXPECT_EQ(kept.more[0], 0u);

    // A new format reaches the sink through the dumper; then buffers are dumped and played.
    const qn_media_format_record f = upstream_format();
    EXPECT_EQ(into_dumper(1036, reinterpret_cast<intptr_t>(&f), int32_t(sizeof f)), 0);
    std::vector<uint8_t> buffer(352);
    // 7 is odd, so the byte values repeat only after 256 steps, and a shifted or repeated piece of
    // the dump would not match.
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint8_t(i * 7);
    EXPECT_EQ(into_dumper(1024, reinterpret_cast<intptr_t>(buffer.data()), int32_t(buffer.size())), 352);
    EXPECT_EQ(into_dumper(1024, reinterpret_cast<intptr_t>(buffer.data()), 100), 100);
    release(dumper);  // closes the dump
    dumper = nullptr;
    // The second call passed only the first 100 bytes, so the dump must hold 352 + 100 = 452.
    std::vector<uint8_t> expected = buffer;
    expected.insert(expected.end(), buffer.begin(), buffer.begin() + 100);
    EXPECT_EQ(bytes_of("DUMP.PCM"), expected);
}

TEST_F(MediaModules, TheCallBackRequestStopsOnANonZeroAnswer) {
    wire_up();
    // The value carries a function pointer. An answer of 5 ends the request and comes back to the
    // caller; 0 lets it go on.
    EXPECT_EQ(into_dumper(1033, reinterpret_cast<intptr_t>(stop_with_five), 4), 5);
    EXPECT_EQ(into_dumper(1033, reinterpret_cast<intptr_t>(go_on), 4), 0) << "passed on to the sink";
}

TEST_F(MediaModules, TheSinkAnswers) {
    EXPECT_STREQ(sink->cls.name, "Waveout");
    EXPECT_EQ(sink->cls.kind, QN_ELEMENT_SINK);
    EXPECT_EQ(sink->cls.run(sink, 514, 0, 0), -7) << "no peer";
    wire_up();
    uint8_t data[64] = {};
    // The order counts: a buffer is refused until format request 1036 has arrived, and after that
    // the same 64 bytes are taken in full.
    EXPECT_EQ(into_sink(1024, reinterpret_cast<intptr_t>(data), 64), -1) << "before a format";
    const qn_media_format_record f = upstream_format();
    ASSERT_EQ(into_sink(1036, reinterpret_cast<intptr_t>(&f), int32_t(sizeof f)), 0);
    EXPECT_EQ(into_sink(1024, 0, 64), -9) << "a buffer without data";
    EXPECT_EQ(into_sink(1024, reinterpret_cast<intptr_t>(data), 64), 64);
    EXPECT_EQ(into_sink(1032, 0, 0), -14);
    for (int32_t code : {513, 514, 515, 516, 768}) EXPECT_EQ(sink->cls.run(sink, code, 0, 0), 0) << code;
    // Starts at 3 so that the 0 must come from the request.
    int32_t state = 3;
    EXPECT_EQ(sink->cls.run(sink, 526, reinterpret_cast<intptr_t>(&state), 4), 0);
    EXPECT_EQ(state, 0);
    // A code the sink does not know gets -12, unlike the five plain ones above.
    EXPECT_EQ(sink->cls.run(sink, 999, 0, 0), -12);
}

TEST(WaveoutTime, PlayingTimeOfABuffer) {
    // The rate is first cut to whole units a millisecond: 44100 gives 44 * 2 * 2 = 176 bytes, and
    // 1760 / 176 = 10, where the exact 176.4 with the fraction dropped would give 9. For one-bit
    // audio, 2822 * 2 / 8 is 705 bytes, and 7055 / 705 is again 10. Four bits make zero whole
    // bytes a sample, which is answered with -1 like a missing rate.
    struct row {
        int32_t rate, bits, channels, bytes;
        int64_t ms;
    } const rows[] = {
        {44100, 16, 2, 1760, 10},     // 44 x 2 x 2 bytes a millisecond
        {48000, 24, 2, 2880, 10},
        {384000, 32, 2, 30720, 10},   // the highest PCM rate
        {2822400, 1, 2, 7055, 10},    // DSD64: bits, not bytes
        {0, 16, 2, 100, -1},          // no format yet
        {44100, 4, 2, 100, -1},       // under a byte a sample
    };
    for (const row& r : rows)
        EXPECT_EQ(qn_waveout_buffer_ms(r.rate, r.bits, r.channels, r.bytes), r.ms) << r.rate << " " << r.bits;
}

TEST_F(MediaModules, ModulesCannotEndWhileAnElementLives) {
    EXPECT_STREQ(qn_dumper_module.name, "Dumper");
    EXPECT_STREQ(qn_waveout_module.name, "waveout");
    // Each module refuses to end while its own element lives. The pointers are set to null after
    // the release so that TearDown does not release them twice.
    EXPECT_EQ(qn_dumper_module.done(), -1);
    EXPECT_EQ(qn_waveout_module.done(), -1);
    release(dumper);
    dumper = nullptr;
    release(sink);
    sink = nullptr;
    EXPECT_EQ(qn_dumper_module.done(), 0);
    EXPECT_EQ(qn_waveout_module.done(), 0);
}

}  // namespace
