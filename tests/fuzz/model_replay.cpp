// Replays the committed fuzz corpus of the model readers.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/model_fuzz_entry.h"

TEST(ModelCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("model", qn_model_fuzz_one);
}
