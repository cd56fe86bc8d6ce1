// Drives the plain-text engine over one book: every seek origin with arbitrary counts, line
// widths (zero and negative included), decoder changes and re-registrations, and line requests
// of any size, checking after every call that handed-out lines stay inside the text and their
// ring buffers.
#include "tests/fuzz/ebook_fuzz_entry.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ebook/ebook.h"
#include "tests/fuzz/private_tree.h"

namespace {

std::string book_file() {
    static const qn_fuzz::private_tree tree("qn_ebook_fuzz");
    return tree.drive_a("fuzz.txt");
}

int32_t g_pattern = 0;

// Character widths: a realistic table, nothing at all (no font), or widths scattered by code.
int32_t width_of(const char16_t* c) {
    switch (g_pattern % 3) {
    case 0:
        return *c >= 0x2E80 ? 20 : 10;
    case 1:
        return 0;
    default:
        return int32_t((*c * 2654435761u) >> 24) % 255;
    }
}

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void get_lines(docdrv_slot* doc, int32_t n) {
    std::vector<doc_line> lines(static_cast<size_t>(n));
    doc_line_list list = {.capacity = n, .lines = lines.data()};
    const int32_t got = docdrv_get_lines(doc, &list, n);
    check(got >= 0 && got <= n);
    const int32_t length = docdrv_get_text_length(doc);
    for (int32_t i = 0; i < got; ++i) {
        const doc_line& l = lines[size_t(i)];
        check(l.tag == 1000 && l.count >= 0 && l.count <= 512 && l.bytes >= 0);
        check(l.offset >= 0 && l.offset + l.bytes <= length);
        uint32_t sum = 0;  // every character is readable
        for (int32_t k = 0; k < l.count; ++k) sum += l.text[k];
        (void)sum;
    }
}

}  // namespace

int qn_ebook_fuzz_one(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int16_t width = int16_t(data[0] | data[1] << 8);
    g_pattern = data[2];
    size_t ops = data[3];
    if (4 + ops * 5 > size) ops = 0;  // a script that does not fit: the rest is all book
    size_t at = 4;
    const size_t book = at + ops * 5;
    {
        std::ofstream out(book_file(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + book), std::streamsize(size - book));
    }
    txt_set_width_measure(width_of);
    vfile_init();
    codec_init();
    docdrv_init();
    docdrv_slot* doc = docdrv_open("a:\\fuzz.txt", "rb", "a:\\msyh.ttf", 16);
    if (!doc) return 0;
    docdrv_set_line_width(doc, width);
    const int32_t length = docdrv_get_text_length(doc);
    for (size_t i = 0; i < ops; ++i, at += 5) {
        const uint8_t op = data[at];
        int32_t arg;
        std::memcpy(&arg, data + at + 1, 4);
        const uint32_t u = uint32_t(arg);
        switch (op % 12) {
        case 0:
            get_lines(doc, int32_t(u % 300) + 1);
            break;
        case 1:
            docdrv_seek(doc, int32_t(u % uint32_t(length + 2)), DOC_SEEK_LINES);
            break;
        case 2:
            docdrv_seek(doc, int16_t(arg), DOC_SEEK_LINES_CUR);
            break;
        case 3:
            docdrv_seek(doc, -int32_t(u % 1000), DOC_SEEK_LINES_END);
            break;
        case 4:
            docdrv_seek(doc, int32_t(u % uint32_t(length + 2)), DOC_SEEK_BYTES);
            break;
        case 5:
            docdrv_seek(doc, int32_t(u % 10002), DOC_SEEK_PER_10000);
            break;
        case 6:
            docdrv_set_line_width(doc, int16_t(arg));
            break;
        case 7:
            docdrv_set_codec(doc, int32_t(u % 21));
            break;
        case 8:
            codec_init();
            break;
        case 9: {
            glyph_info glyph = {};
            docdrv_glyph_metrics(doc, char16_t(u % 40), &glyph);
            break;
        }
        case 10:
            docdrv_set_text_size(doc, arg);
            docdrv_set_param(doc, int16_t(arg));
            break;
        default:
            docdrv_seek(doc, arg, int32_t(u % 13));
            break;
        }
        const int32_t position = docdrv_tell(doc);
        check(position >= 0 && position <= length);
    }
    get_lines(doc, 20);
    docdrv_close(doc);
    txt_set_width_measure(nullptr);
    return 0;
}
