// Replays the committed fuzz corpus of the network shares' result files.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/smb_files_fuzz_entry.h"

namespace {

TEST(SmbFilesCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("smb_files", qn_smb_files_fuzz_one);
}

}  // namespace
