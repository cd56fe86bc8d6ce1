// Replays the committed fuzz corpus of the file headers.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/link_file_header_fuzz_entry.h"

namespace {

TEST(LinkFileHeaderCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("link_file_header", qn_link_file_header_fuzz_one);
}

}  // namespace
