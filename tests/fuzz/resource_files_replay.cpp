// Replays the committed fuzz corpus of the resource files' readers.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/resource_files_fuzz_entry.h"

namespace {

TEST(ResourceFilesCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("resource_files", qn_resource_files_fuzz_one);
}

}  // namespace
