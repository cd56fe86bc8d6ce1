// Replays the committed fuzz corpus of the ZIP reader.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/zip_fuzz_entry.h"

namespace {

TEST(ZipCorpus, EveryInputRunsCleanly) { qn_fuzz_test::replay_corpus("zip", qn_zip_fuzz_one); }

}  // namespace
