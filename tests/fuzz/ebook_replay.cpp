// Replays the committed fuzz corpus of the e-book engine through the fuzz target's own entry
// function, so every input that once found a fault stays a regression test.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/ebook_fuzz_entry.h"

namespace {

TEST(EbookCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("ebook", qn_ebook_fuzz_one);
}

}  // namespace
