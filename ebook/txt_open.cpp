// The "TXT" document driver: its one document record, opening with encoding detection (a
// byte-order mark, or the first bytes tested as UTF-8, else GBK), closing, the setters and the
// operation table the document-driver registry forwards to.
#include <cstdlib>
#include <cstring>

#include "ebook/txt_doc.h"

namespace ebook {

// Turns a text file into the state that line layout runs on, and keeps that state valid as a
// client changes settings. All opens share one static, reference-counted record, so it holds one
// document at a time. Opening fills it in order: buffers, file, font, size, encoding, decoder. The
// layout and seek functions then work from its position. A setter that changes how lines break
// empties the ring, and the next lines are laid out from the position; one that changes glyph
// widths also resets the width table. The last close releases everything the record owns.
txt_doc g_doc;
// txt_char_width calls this without a null test, so txt_set_width_measure puts the default in
// place of a null.
book_width_fn g_measure = book_char_width;

}  // namespace ebook

using ebook::g_doc;
using ebook::txt_doc;

namespace {

// Indexed by the TXT_CODEC_ values: codec_index picks the name handed to codec_open, so a changed
// order would open the wrong decoder. A name missing at the end would leave a null entry.
constexpr const char* kCodecNames[TXT_CODEC_COUNT] = {
    "WINDOWS874",  "WINDOWS1250", "WINDOWS1251", "WINDOWS1252", "WINDOWS1253",
    "WINDOWS1254", "WINDOWS1255", "WINDOWS1256", "WINDOWS1257", "WINDOWS1258",
    "IBM437",      "KOI8-R",      "KOI8-U",      "GBK",         "BIG5",
    "SHIFT_JIS",   "KS_C_-1987",  "UTF-16",      "UNICODEFFFE", "UTF-8",
};

constexpr int32_t kDetectWindow = 256;

// The fill works bytewise because a table entry is one byte; txt_char_width then measures each
// character again when it next meets it.
void forget_widths(txt_doc& d) {
    if (d.widths) std::memset(d.widths, ebook::kNotMeasured, ebook::kWidthEntries);
}

// Also copes with a record that txt_open filled only in part: handles are tested and free accepts
// null. Clearing the pointers keeps a later release from freeing them twice, and a null file makes
// txt_get_lines and txt_seek return early.
void release(txt_doc& d) {
    if (d.file) vfile_close(d.file);
    if (d.bookmarks) bmk_close(d.bookmarks);
    if (d.codec) codec_close(d.codec);
    if (d.font) font_close(d.font);
    std::free(d.read_buffer);
    std::free(d.chars);
    std::free(d.offsets);
    std::free(d.widths);
    std::free(d.ring_storage);
    d.file = nullptr;
    d.bookmarks = nullptr;
    d.codec = nullptr;
    d.font = nullptr;
    d.read_buffer = nullptr;
    d.chars = nullptr;
    d.offsets = nullptr;
    d.widths = nullptr;
    d.ring_storage = nullptr;
    for (auto& line : d.ring) line.text = nullptr;
}

// On failure the buffers already obtained stay in the record, and the caller must release them.
bool allocate(txt_doc& d) {
    using namespace ebook;
    d.read_buffer = static_cast<uint8_t*>(std::malloc(kChunkBytes));
    d.chars = static_cast<char16_t*>(std::malloc(kChunkChars * sizeof(char16_t)));
    d.offsets = static_cast<uint16_t*>(std::malloc(kChunkChars * sizeof(uint16_t)));
    // One entry for each char16_t value, so a character indexes the table without a range check.
    d.widths = static_cast<uint8_t*>(std::malloc(kWidthEntries));
    d.ring_storage =
        static_cast<char16_t*>(std::malloc(size_t(kRingLines) * kLineChars * sizeof(char16_t)));
    if (!d.read_buffer || !d.chars || !d.offsets || !d.widths || !d.ring_storage) return false;
    forget_widths(d);
    for (int32_t i = 0; i < kRingLines; ++i) d.ring[i] = {0, 0, 0, d.ring_storage + i * kLineChars};
    return true;
}

// The decoder index and mark length from the first bytes of the file.
void detect_encoding(txt_doc& d) {
    uint8_t head[3] = {};
    const int32_t got = vfile_read(d.file, head, 3);
    d.mark_length = 0;
    if (got < 2) {
        d.codec_index = TXT_CODEC_GBK;
    } else if (head[0] == 0xFF && head[1] == 0xFE) {
        d.codec_index = TXT_CODEC_UTF16LE;
        d.mark_length = 2;
    } else if (head[0] == 0xFE && head[1] == 0xFF) {
        d.codec_index = TXT_CODEC_UTF16BE;
        d.mark_length = 2;
    } else if (got == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        d.codec_index = TXT_CODEC_UTF8;
        d.mark_length = 3;
    } else {
        uint8_t window[kDetectWindow];
        // This read goes on after the three bytes already taken; a failed read counts as an empty
        // window.
        const int32_t n = got == 3 ? vfile_read(d.file, window, kDetectWindow) : 0;
        // A non-zero result means the bytes cannot be UTF-8. Plain ASCII passes, so it is opened
        // as UTF-8.
        d.codec_index = txt_utf8_check(window, n > 0 ? n : 0) ? TXT_CODEC_GBK : TXT_CODEC_UTF8;
    }
}

void* txt_open(const char* path, const char* mode, const char* font_path, int32_t font_size) {
    txt_doc& d = g_doc;
    // While the document is open, a further open only adds a reference: its path, mode and font
    // are ignored, and it needs a close of its own.
    if (d.refs++ != 0) return &d;
    // The file is opened only once the buffers exist, so a failed allocation leaves no file
    // behind.
    if (!allocate(d) || !(d.file = vfile_open(path, mode))) {
        release(d);
        d.refs = 0;
        return nullptr;
    }
    d.font = font_open(font_path, font_size);
    vfile_seek(d.file, 0, 2);
    d.text_length = vfile_tell(d.file);
    vfile_seek(d.file, 0, 0);
    detect_encoding(d);
    // Must follow the detection, which finds the mark. Lengths and positions count from after it:
    // a 1002-byte file with a 2-byte mark has a text length of 1000.
    d.text_length -= d.mark_length;
    d.codec = codec_open(kCodecNames[d.codec_index], "r");
    vfile_seek(d.file, d.mark_length, 0);
    // Settings start afresh with each first open, so nothing set on an earlier document carries
    // over.
    d.font_style = 0;
    d.text_size = 16;
    d.line_width = 350;
    d.param = 0;
    d.position = 0;
    ebook::ring_empty(d);
    return &d;
}

int32_t txt_close(void* doc) {
    auto* d = static_cast<txt_doc*>(doc);
    // A close without a matching open does nothing, which keeps the count from going below zero.
    if (!d || d->refs == 0) return 0;
    if (--d->refs == 0) release(*d);
    return 0;
}

// txt_get_lines lays lines out ahead without moving the position; handing a line out moves it to
// that line's end, so pending lines are not counted.
int32_t txt_tell(void* doc) { return static_cast<txt_doc*>(doc)->position; }
int32_t txt_control(void*, int32_t, int32_t) { return -1; }
int32_t txt_get_text_length(void* doc) { return static_cast<txt_doc*>(doc)->text_length; }

int32_t txt_set_font(void* doc, const char* path, int32_t size) {
    auto* d = static_cast<txt_doc*>(doc);
    if (d->font) font_close(d->font);
    d->font = font_open(path, size);
    // The stored widths belong to the old font, and the ring's lines were broken by them, so both
    // go.
    forget_widths(*d);
    ebook::ring_empty(*d);
    return 0;
}

int32_t txt_set_font_style(void* doc, int32_t value) {
    auto* d = static_cast<txt_doc*>(doc);
    const int32_t old = d->font_style;
    d->font_style = value;
    font_set_style(d->font, value);
    forget_widths(*d);
    ebook::ring_empty(*d);
    return old;
}

int32_t txt_get_font_style(void* doc) { return static_cast<txt_doc*>(doc)->font_style; }

int32_t txt_set_text_size(void* doc, int32_t value) {
    auto* d = static_cast<txt_doc*>(doc);
    const int32_t old = d->text_size;
    d->text_size = value;
    forget_widths(*d);
    ebook::ring_empty(*d);
    return old;
}

int32_t txt_get_text_size(void* doc) { return static_cast<txt_doc*>(doc)->text_size; }

int32_t txt_set_param(void* doc, int16_t value) {
    auto* d = static_cast<txt_doc*>(doc);
    const int32_t old = d->param;
    d->param = value;
    ebook::ring_empty(*d);
    return old;
}

int32_t txt_get_param(void* doc) { return static_cast<txt_doc*>(doc)->param; }

// Character widths do not depend on the line width, so the width table stays and only the laid-out
// lines are dropped.
int32_t txt_set_line_width(void* doc, int16_t width) {
    auto* d = static_cast<txt_doc*>(doc);
    const int32_t old = d->line_width;
    d->line_width = width;
    ebook::ring_empty(*d);
    return old;
}

int32_t txt_set_codec(void* doc, int32_t index) {
    auto* d = static_cast<txt_doc*>(doc);
    const int32_t old = d->codec_index;
    // An index outside the table changes nothing and gives the current one.
    if (index < 0 || index >= TXT_CODEC_COUNT) return old;
    d->codec_index = index;
    if (d->codec) codec_close(d->codec);
    d->codec = codec_open(kCodecNames[index], "r");
    // Position and mark length are byte counts and stay as they are; only the decoded lines are
    // void.
    ebook::ring_empty(*d);
    return old;
}

int32_t txt_get_codec(void* doc) { return static_cast<txt_doc*>(doc)->codec_index; }

// Control characters have no glyph; a tab is four spaces wide.
int32_t txt_glyph_metrics(void* doc, char16_t character, glyph_info* glyph) {
    auto* d = static_cast<txt_doc*>(doc);
    if (character > 31) return font_render_glyph(d->font, character, glyph);
    if (!glyph) return 0;
    glyph->width = glyph->rows = glyph->left = glyph->top = glyph->advance = 0;
    if (character == u'\t') {
        // Line layout reads this same table entry, so the advance given here agrees with the width
        // used for breaking lines. With a space 8 wide, the tab gets 32.
        uint8_t& tab = d->widths[u'\t'];
        if (tab == ebook::kNotMeasured) tab = uint8_t(4 * ebook::txt_char_width(*d, u' '));
        glyph->advance = tab;
    }
    return 0;
}

// The bookmark operations pass the record's store straight on. txt_open sets none, so the result
// is up to the bmk functions.
int32_t txt_bmk_read(void* doc, void* buffer, int32_t n) {
    return bmk_read(static_cast<txt_doc*>(doc)->bookmarks, buffer, n);
}
int32_t txt_bmk_write(void* doc, const void* buffer, int32_t n) {
    return bmk_write(static_cast<txt_doc*>(doc)->bookmarks, buffer, n);
}
int32_t txt_bmk_seek(void* doc, intptr_t n, int32_t whence) {
    return bmk_seek(static_cast<txt_doc*>(doc)->bookmarks, n, whence);
}
int32_t txt_bmk_tell(void* doc) { return bmk_tell(static_cast<txt_doc*>(doc)->bookmarks); }
int32_t txt_bmk_delete(void* doc, int32_t n) {
    return bmk_delete(static_cast<txt_doc*>(doc)->bookmarks, n);
}
int32_t txt_bmk_find(void* doc, intptr_t key, int32_t high, bmk_head* heads, int32_t unused) {
    return bmk_find(static_cast<txt_doc*>(doc)->bookmarks, key, high, heads, unused);
}
int32_t txt_bmk_set_max(void* doc, int32_t value) {
    return bmk_set_max(static_cast<txt_doc*>(doc)->bookmarks, value);
}
int32_t txt_bmk_get_max(void* doc) { return bmk_get_max(static_cast<txt_doc*>(doc)->bookmarks); }

}  // namespace

// The designators have to keep the order in which docdrv_ops declares its members.
const docdrv_ops txt_ops = {
    .open = txt_open,
    .close = txt_close,
    .get_lines = ebook::txt_get_lines,
    .seek = ebook::txt_seek,
    .tell = txt_tell,
    .control = txt_control,
    .set_font = txt_set_font,
    .set_font_style = txt_set_font_style,
    .get_font_style = txt_get_font_style,
    .set_text_size = txt_set_text_size,
    .get_text_size = txt_get_text_size,
    .glyph_metrics = txt_glyph_metrics,
    .set_param = txt_set_param,
    .get_param = txt_get_param,
    .set_line_width = txt_set_line_width,
    .get_text_length = txt_get_text_length,
    .set_codec = txt_set_codec,
    .get_codec = txt_get_codec,
    .bmk_read = txt_bmk_read,
    .bmk_write = txt_bmk_write,
    .bmk_seek = txt_bmk_seek,
    .bmk_tell = txt_bmk_tell,
    .bmk_delete = txt_bmk_delete,
    .bmk_find = txt_bmk_find,
    .bmk_set_max = txt_bmk_set_max,
    .bmk_get_max = txt_bmk_get_max,
};

int32_t txt_register(void) {
    // Drops all pointers and the reference count without releasing anything, so this has to run
    // while no document is open.
    g_doc = txt_doc{};
    return docdrv_register(&txt_ops, "TXT");
}

const char* txt_codec_name(int32_t index) {
    return index >= 0 && index < TXT_CODEC_COUNT ? kCodecNames[index] : nullptr;
}

// Release does not reset this, so after a close it still tells the mark length of the last
// document opened.
int32_t txt_mark_length(void) { return g_doc.mark_length; }

// Gives 0 when the bytes can be UTF-8 and 1 at the first that cannot. E4 B8 AD passes as one
// three-byte character; D6 D0 fails, since D0 is no continuation byte.
int32_t txt_utf8_check(const uint8_t* b, int32_t n) {
    for (int32_t i = 0; i < n;) {
        const uint8_t c = b[i];
        auto cont = [&](int32_t k) { return b[k] >= 0x80 && b[k] <= 0xBF; };
        if (c < 0x80) {
            i += 1;
        } else if (c < 0xC0 || c >= 0xF0) {
            return 1;
        } else if (c < 0xE0) {
            if (i + 1 >= n) return 0;
            if (!cont(i + 1)) return 1;
            i += 2;
        } else {
            // A character cut off by the end of the window is no error: with n = 256, a three-byte
            // lead at 254 would need byte 256. Testing this first also keeps cont within the
            // buffer.
            if (i + 2 >= n) return 0;
            if (!cont(i + 1) || !cont(i + 2)) return 1;
            i += 3;
        }
    }
    return 0;
}

void txt_set_width_measure(book_width_fn measure) {
    // Widths already in the table stay; the new function is asked about characters not measured
    // since the last reset.
    ebook::g_measure = measure ? measure : book_char_width;
}
