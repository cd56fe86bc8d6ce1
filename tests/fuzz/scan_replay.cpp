// Replays the committed fuzz corpus of the library scan's readers.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/scan_fuzz_entry.h"

namespace {

TEST(ScanCorpus, EveryInputRunsCleanly) { qn_fuzz_test::replay_corpus("scan", qn_scan_fuzz_one); }

}  // namespace
