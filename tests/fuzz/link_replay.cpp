// Replays the committed corpora of the device link's fuzz targets through their entry
// functions.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/link_fuzz_entry.h"

namespace {

TEST(LinkCorpus, FrameStreamsRunCleanly) {
    qn_fuzz_test::replay_corpus("link_frame", qn_link_frame_fuzz_one);
}
TEST(LinkCorpus, MessagesRunCleanly) {
    qn_fuzz_test::replay_corpus("link_message", qn_link_message_fuzz_one);
}
TEST(LinkCorpus, RequestsRunCleanly) {
    qn_fuzz_test::replay_corpus("link_request", qn_link_request_fuzz_one);
}

}  // namespace
