// Replays the committed fuzz corpus of the download manager's resume files.
#include "tests/fuzz/corpus_replay.h"
#include "tests/fuzz/download_resume_fuzz_entry.h"

namespace {

TEST(DownloadResumeCorpus, EveryInputRunsCleanly) {
    qn_fuzz_test::replay_corpus("download_resume", qn_download_resume_fuzz_one);
}

}  // namespace
