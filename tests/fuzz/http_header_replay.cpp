// Replays the committed fuzz corpus of the HTTP header parse.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/http_header_fuzz_entry.h"

TEST(HttpHeaderCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("http_header", qn_http_header_fuzz_one);
}
