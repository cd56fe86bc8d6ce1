// Replays the committed fuzz corpus of the station-list reply scan.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/radio_update_fuzz_entry.h"

TEST(RadioUpdateCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("radio_update", qn_radio_update_fuzz_one);
}
