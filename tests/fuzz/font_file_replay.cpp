// Replays the committed fuzz corpus of font files.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/font_file_fuzz_entry.h"

namespace {

TEST(FontFileCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("font_file", qn_font_file_fuzz_one);
}

}  // namespace
