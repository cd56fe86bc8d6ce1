// The one entry function of the download resume file fuzz target: libFuzzer calls it with each
// input, and the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// The input holds a resume file ("<name>_<ext>.fdl", as a card may carry one beside a download's
// target) and the raw reply a server gives every request of the download (the size probe and the
// transfer): byte 0 chooses the task's options, bytes 1-2 the resume file's length (little-endian,
// cut to what is there), then the resume file, then the reply. The download runs through the
// manager on a loopback server inside a network namespace of the process's own, to its end
// event; without such a namespace nothing is sent. Answers 0; a fault shows as a sanitizer
// report, a crash or a hang.
int qn_download_resume_fuzz_one(const uint8_t* data, size_t size);
