// Replays the committed fuzz corpus of the credits and licence texts.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/credits_licence_fuzz_entry.h"

namespace {

TEST(CreditsLicenceCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("credits_licence", qn_credits_licence_fuzz_one);
}

}  // namespace
