// Replays the committed fuzz corpus of the settings record's loader.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/sys_data_fuzz_entry.h"

namespace {

TEST(SysDataCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("sys_data", qn_sys_data_fuzz_one);
}

}  // namespace
