// Opening a CUE sheet: the whole file is read and decoded to UTF-16 before it is parsed. Sheets
// come in UTF-16 with a byte-order mark, in UTF-8 with or without one, or in the legacy code page
// of the user's language (GBK sheets are common); the UTF-8 check tells the last two apart.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "musicdb/musicdb.h"
#include "quarn/fs/fs.h"
#include "quarn/unicode/unicode.h"

namespace {

struct free_deleter {
    void operator()(void* p) const { std::free(p); }
};
struct file_closer {
    void operator()(qf_file* f) const { qfclose(f); }
};

bool is_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The size of the open file in bytes, the file left at its start; -1 when unknown.
int32_t file_size(qf_file* file) {
    if (qfseek(file, 0, SEEK_END) != 0) return -1;
    const int32_t size = qftell(file);
    if (qfseek(file, 0, SEEK_SET) != 0) return -1;
    return size;
}

// Decodes `size` bytes into `text`, which has room for size + 1 units: no form yields more
// characters than bytes, so the terminator always fits.
void decode(const uint8_t* bytes, int32_t size, char16_t* text) {
    const bool little = size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    const bool big = size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    if (little || big) {
        // An odd last byte is half a unit, not a character: it is dropped.
        for (int32_t k = 0; k < size / 2; ++k) {
            const uint8_t lo = bytes[2 * k + (big ? 1 : 0)], hi = bytes[2 * k + (big ? 0 : 1)];
            text[k] = char16_t(lo | (hi << 8));
        }
        return;
    }
    // Both decoders read up to the 0 byte that follows the data, stop at an embedded one,
    // and leave the zeroed text empty when they cannot decode at all.
    const char* source = reinterpret_cast<const char*>(bytes);
    if (cue_sheet_is_utf8(bytes, size) == 0) {
        qn_utf8_to_ucs2(source, text, size + 1);  // a leading EF BB BF becomes U+FEFF
    } else {
        qn_mbcs_to_ucs2(QN_CP_DEFAULT, source, text, size + 1);
    }
}

}  // namespace

int32_t cue_sheet_is_utf8(const uint8_t* bytes, int32_t length) {
    for (int32_t i = 0; i < length;) {
        const uint8_t lead = bytes[i];
        int32_t trail;
        if (lead < 0x80) {
            trail = 0;
        } else if (lead < 0xC0 || lead >= 0xF0) {
            return 1;  // a stray continuation byte, or a four-byte form (not accepted)
        } else {
            trail = lead < 0xE0 ? 1 : 2;
        }
        for (int32_t k = 1; k <= trail; ++k) {
            if (i + k >= length) return 0;  // cut off by the end of the data
            if (!is_continuation(bytes[i + k])) return 1;
        }
        i += 1 + trail;
    }
    return 0;
}

int32_t cue_sheet_load(qn_cue_sheet* sheet, const char16_t* path) {
    if (!sheet || !path) return -1;
    sheet->wide = 0;
    std::unique_ptr<qf_file, file_closer> file(qfopenW(path, "rb"));
    if (!file) return -1;
    const int32_t size = file_size(file.get());
    if (size <= 0) return -1;
    // One byte more than the data, so that the byte decoders find a terminator.
    std::unique_ptr<uint8_t, free_deleter> bytes(
        static_cast<uint8_t*>(std::calloc(size_t(size) + 1, 1)));
    std::unique_ptr<char16_t, free_deleter> text(
        static_cast<char16_t*>(std::calloc(size_t(size) + 1, sizeof(char16_t))));
    if (!bytes || !text) return -1;
    if (qfread(bytes.get(), 1, size, file.get()) != size) return -1;
    decode(bytes.get(), size, text.get());
    std::free(sheet->text);
    sheet->text = text.release();
    sheet->wide = 1;
    return 0;
}

qn_cue_sheet* cue_sheet_open(const char16_t* path) {
    auto* sheet = static_cast<qn_cue_sheet*>(std::calloc(1, sizeof(qn_cue_sheet)));
    if (!sheet) return nullptr;
    if (cue_sheet_load(sheet, path) != 0) {
        cue_sheet_free(sheet);
        return nullptr;
    }
    cue_sheet_parse(sheet);
    std::free(sheet->text);
    sheet->text = nullptr;
    return sheet;
}
