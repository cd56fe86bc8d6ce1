// Replays the committed fuzz corpus of the DLNA bridge's command texts.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/dlna_command_fuzz_entry.h"

namespace {

TEST(DlnaCommandCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("dlna_command", qn_dlna_command_fuzz_one);
}

}  // namespace
