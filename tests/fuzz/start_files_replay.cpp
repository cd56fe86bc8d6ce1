// Replays the committed fuzz corpus of the start-up files' readers.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/start_files_fuzz_entry.h"

namespace {

TEST(StartFilesCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("start_files", qn_start_files_fuzz_one);
}

}  // namespace
