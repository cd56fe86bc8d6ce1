// Replays the committed fuzz corpus of the layout engine through the fuzz target's own entry
// function, so every input that once found a fault stays a regression test.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/layout_fuzz_entry.h"

namespace {

// The engine prints messages about broken files; they are swallowed.
TEST(LayoutCorpus, EveryInputRunsCleanly) {
    qn_fuzz::replay_corpus("layout", qn_layout_fuzz_one, true);
}

}  // namespace
