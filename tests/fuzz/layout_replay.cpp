// Replays the committed fuzz corpus of the layout engine.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/layout_fuzz_entry.h"

namespace {

TEST(LayoutCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("layout", qn_layout_fuzz_one);
}

}  // namespace
