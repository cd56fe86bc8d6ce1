// Replays the committed corpus of the tag and picture reader's fuzz target through the same
// entry function the libFuzzer program calls (under the sanitizers of the test build).
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/meta_fuzz_entry.h"

namespace {

TEST(MetaCorpus, EveryInputRunsCleanly) { qn_fuzz_test::replay_corpus("meta", qn_meta_fuzz_one); }

}  // namespace
