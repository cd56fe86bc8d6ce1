// Replays the committed fuzz corpus of the radio list importers.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/radio_fuzz_entry.h"

namespace {

TEST(RadioCorpus, EveryInputRunsCleanly) { qn_fuzz_test::replay_corpus("radio", qn_radio_fuzz_one); }

}  // namespace
