// Replays the committed fuzz corpus of the Bluetooth device files.
#include "tests/fuzz/bt_devices_fuzz_entry.h"
#include "tests/fuzz/corpus_replay.h"

namespace {

TEST(BtDevicesCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("bt_devices", qn_bt_devices_fuzz_one);
}

}  // namespace
