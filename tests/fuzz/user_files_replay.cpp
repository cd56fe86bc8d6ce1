// Replays the committed fuzz corpus of the user files' readers.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/user_files_fuzz_entry.h"

namespace {

TEST(UserFilesCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("user_files", qn_user_files_fuzz_one);
}

}  // namespace
