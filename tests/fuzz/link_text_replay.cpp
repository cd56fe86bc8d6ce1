// Replays the committed fuzz corpus of the link texts.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/link_text_fuzz_entry.h"

namespace {

TEST(LinkTextCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("link_text", qn_link_text_fuzz_one);
}

}  // namespace
