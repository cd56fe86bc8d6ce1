// Replays the committed fuzz corpus of the update service's replies.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/update_reply_fuzz_entry.h"

TEST(UpdateReplyCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("update_reply", qn_update_reply_fuzz_one);
}
