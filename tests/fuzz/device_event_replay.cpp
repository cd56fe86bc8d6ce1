// Replays the committed fuzz corpus of the device event texts.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/device_event_fuzz_entry.h"

namespace {

TEST(DeviceEventCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("device_event", qn_device_event_fuzz_one);
}

}  // namespace
