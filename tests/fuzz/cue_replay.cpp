// Replays the committed fuzz corpus of the CUE sheet reader.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/cue_fuzz_entry.h"

namespace {

TEST(CueCorpus, EveryInputRunsCleanly) { qn_fuzz_test::replay_corpus("cue", qn_cue_fuzz_one); }

}  // namespace
