// Replays the committed corpus of the layout fuzz target through its entry function, so every
// input that once found a fault stays a regression test.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/layout_fuzz_entry.h"

namespace {

TEST(LayoutCorpus, EveryInputRunsCleanly) {
    testing::internal::CaptureStdout();  // the engine's messages about broken files
    qn_replay_corpus("layout", qn_layout_fuzz_one);
    testing::internal::GetCapturedStdout();
}

}  // namespace
