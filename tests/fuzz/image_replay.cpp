// Replays the committed corpus of every image decoder fuzz target through the same entry
// functions the libFuzzer programs call, so each run of the tests re-checks every input the
// fuzzers ever kept (under the sanitizers of the test build).
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/image_fuzz_entry.h"

namespace {

struct target {
    const char* corpus;
    int (*entry)(const uint8_t*, size_t);
};

const target kTargets[] = {
    {"png", qn_png_fuzz_one},
    {"jpeg", qn_jpeg_fuzz_one},
    {"bmp", qn_bmp_fuzz_one},
};

TEST(ImageFuzzReplay, EveryCorpusFileDecodesWithoutFault) {
    for (const target& t : kTargets) {
        SCOPED_TRACE(t.corpus);
        qn_fuzz::replay_corpus(t.corpus, t.entry);
    }
}

}  // namespace
