// Replays the committed corpus of every image decoder fuzz target.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/image_fuzz_entry.h"

namespace {

TEST(ImageFuzzReplay, EveryCorpusFileDecodesWithoutFault) {
    qn_fuzz_test::replay_corpus("png", qn_png_fuzz_one);
    qn_fuzz_test::replay_corpus("jpeg", qn_jpeg_fuzz_one);
    qn_fuzz_test::replay_corpus("bmp", qn_bmp_fuzz_one);
}

}  // namespace
