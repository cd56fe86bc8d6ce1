// Replays the committed fuzz corpus of the playlist file reader.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/m3u_fuzz_entry.h"

namespace {

TEST(M3uCorpus, EveryInputRunsCleanly) { qn_fuzz_test::replay_corpus("m3u", qn_m3u_fuzz_one); }

}  // namespace
