// Replays the committed fuzz corpus of the ZIP reader.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/zip_fuzz_entry.h"

TEST(ZipCorpus, EveryInputRunsCleanly) { qn_fuzz::replay_corpus("zip", qn_zip_fuzz_one); }
