// Replays the committed corpus of the theme package check.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/theme_fuzz_entry.h"

namespace {

TEST(ThemeVersionCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("theme", qn_theme_fuzz_one);
}

}  // namespace
