// Replays the committed fuzz corpus of the layout engine.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/layout_fuzz_entry.h"

TEST(LayoutCorpus, EveryInputRunsCleanly) { qn_fuzz::replay_corpus("layout", qn_layout_fuzz_one); }
