// Replays the committed fuzz corpus of the lyric parser.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/lyric_fuzz_entry.h"

namespace {

TEST(LyricCorpus, EveryInputRunsCleanly) { qn_fuzz_test::replay_corpus("lyric", qn_lyric_fuzz_one); }

}  // namespace
