// Replays the committed fuzz corpus of the streaming services' replies.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/stream_reply_fuzz_entry.h"

namespace {

TEST(StreamReplyCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("stream_reply", qn_stream_reply_fuzz_one);
}

}  // namespace
