// The plain-text engine's one document record and the steps its files share.
//
//   file --1 KB chunk--> decoder --chars + byte offsets--> word wrap --lines--> ring (256)
//                                                                                 | pop
//                                                                      doc_line to the client
//
// Ring: indexes run modulo 256. [first, read) are lines handed out already (paging back needs
// no reading), [read, write) are laid out and pending. A push that makes write reach first drops
// the oldest line, so the ring holds at most 255 lines. Each entry owns one 512-unit buffer.
#pragma once

#include "ebook/ebook.h"

namespace ebook {

constexpr int32_t kChunkBytes = 1024;
constexpr int32_t kChunkChars = 1024;
constexpr int32_t kBlockBytes = 8192;
constexpr int32_t kRingLines = 256;
constexpr int32_t kLineChars = 512;
constexpr int32_t kWidthEntries = 65536;
constexpr uint8_t kNotMeasured = 255;
constexpr int32_t kNoLimit = 0x7FFFFFFF;

struct txt_line {
    uint16_t count;
    uint16_t bytes;  // bytes of the file the line covers, its line end included
    int32_t offset;  // text offset of its first byte
    char16_t* text;  // its own ring buffer
};

struct txt_doc {
    int32_t refs;
    vfile* file;
    bmk_store* bookmarks;  // never opened by this driver
    codec_slot* codec;
    font_slot* font;
    int32_t text_length;  // file size less the byte-order mark
    int32_t mark_length;  // 0, 2 or 3
    int32_t font_style;
    int32_t text_size;
    int16_t line_width;
    int16_t param;
    int32_t codec_index;
    int32_t position;  // where the next chunk is read, counted after the mark
    uint8_t* read_buffer;
    char16_t* chars;
    uint16_t* offsets;
    uint8_t* widths;
    int32_t read;
    int32_t first;
    int32_t write;
    char16_t* ring_storage;
    txt_line ring[kRingLines];
};

// Decoded characters of one piece of the file.
struct txt_chunk {
    const char16_t* chars;
    const uint16_t* offsets;
    int32_t count;     // characters decoded
    int32_t consumed;  // bytes they cover
    int32_t position;  // text offset of the piece
    int32_t placed;    // characters placed in pushed lines (set by txt_break_lines)

    // Byte offset of character i within the piece; the end for i == count.
    int32_t offset_of(int32_t i) const { return i < count ? offsets[i] : consumed; }
};

extern txt_doc g_doc;
extern book_width_fn g_measure;

inline int32_t ring_step(int32_t index, int32_t by) { return (index + by) & (kRingLines - 1); }
inline int32_t ring_pending(const txt_doc& d) { return ring_step(d.write, -d.read); }
inline int32_t ring_history(const txt_doc& d) { return ring_step(d.read, -d.first); }
inline void ring_empty(txt_doc& d) { d.read = d.first = d.write = 0; }

// Reads up to `length` bytes at the text position and decodes them. False when nothing was read
// or nothing decodes (the file ends inside a multi-byte unit, or there is no decoder).
bool txt_read_chunk(txt_doc& d, int32_t length, txt_chunk& chunk);
// Breaks a chunk into lines of the line width, pushing at most about `max` ring lines; sets
// chunk.placed. Gives the ring lines pushed.
int32_t txt_break_lines(txt_doc& d, txt_chunk& chunk, int32_t max);
// Pushes characters [a, b) of a chunk whose bytes end at byte offset `end`; a line longer than a
// ring buffer becomes several ring lines. Gives the ring lines pushed.
int32_t txt_push_range(txt_doc& d, const txt_chunk& chunk, int32_t a, int32_t b, int32_t end);
// Moves the text position by whole lines: 0, -1 at the start of the text, -2 past its end.
int32_t txt_move_lines(txt_doc& d, int32_t count);
int32_t txt_get_lines(void* doc, doc_line_list* list, int32_t max);
int32_t txt_seek(void* doc, int32_t count, int32_t whence);
// The width of a character, measured once per width-table reset.
int32_t txt_char_width(txt_doc& d, char16_t c);

}  // namespace ebook
