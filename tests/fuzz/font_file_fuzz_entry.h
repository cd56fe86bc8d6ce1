// The one entry function of the font file fuzz target: libFuzzer calls it with each input, and
// the replay test calls it with every file of the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 chooses the size, style and rotation text is drawn with, and where the font lies: the
// rest of the input is a font file as the font configuration names one on the card
// ("a:\font\"), or (bit 4) as a theme package carries one, a deflated entry of a package mounted
// on drive V. The file is opened as the player's FreeType font and a text of Latin, Greek,
// Cyrillic, Arabic, Thai, Hangul and ideographs with combining marks is measured and drawn with
// it. Answers 0; a fault shows as a sanitizer report, a crash or a hang.
int qn_font_file_fuzz_one(const uint8_t* data, size_t size);
