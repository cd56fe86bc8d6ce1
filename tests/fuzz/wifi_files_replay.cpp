// Replays the committed fuzz corpus of the Wi-Fi answer files.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/wifi_files_fuzz_entry.h"

namespace {

TEST(WifiFilesCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("wifi_files", qn_wifi_files_fuzz_one);
}

}  // namespace
