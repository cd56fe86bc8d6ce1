// Replays the committed fuzz corpus of the ZIP reader through the fuzz target's own entry
// function, so every input that once found a fault stays a regression test.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/zip_fuzz_entry.h"

namespace {

TEST(ZipCorpus, EveryInputRunsCleanly) { qn_fuzz::replay_corpus("zip", qn_zip_fuzz_one); }

}  // namespace
