// Line layout of the plain-text engine: decoding a chunk, the word-wrap rule and the ring of
// laid-out lines. Word characters are ASCII letters and digits; every other character (CJK
// ideographs, punctuation, spaces) stands alone and a line may break at it. A line exactly as
// wide as the line width stays; U+000A ends a line and belongs to it without being one of its
// characters; U+000D is an ordinary character. A closing mark (、。，）」 and the like) never
// starts a line: the character before it goes down with it; nor does a space: it ends the line
// it does not fit on, with every space after it. (A line after a line end keeps its indent.)
#include <algorithm>
#include <cstring>

#include "ebook/txt_doc.h"
#include "quarn/system/utf.h"

namespace ebook {

namespace {

bool is_word_char(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The first character at or after `i` that is no space.
int32_t end_of_spaces(const txt_chunk& chunk, int32_t i) {
    while (i < chunk.count && chunk.chars[i] == u' ') ++i;
    return i;
}

void ring_put(txt_doc& d, const char16_t* text, int32_t count, int32_t bytes, int32_t offset) {
    txt_line& line = d.ring[d.write];
    line.count = uint16_t(count);
    line.bytes = uint16_t(bytes);
    line.offset = offset;
    std::memcpy(line.text, text, size_t(count) * sizeof(char16_t));
    d.write = ring_step(d.write, 1);
    if (d.write == d.first) d.first = ring_step(d.first, 1);
}

}  // namespace

int32_t txt_char_width(txt_doc& d, char16_t c) {
    uint8_t& entry = d.widths[c];
    if (entry == kNotMeasured) entry = uint8_t(g_measure(&c));
    return entry;
}

bool txt_read_chunk(txt_doc& d, int32_t length, txt_chunk& chunk) {
    vfile_seek(d.file, d.position + d.mark_length, 0);
    std::memset(d.read_buffer, 0, kChunkBytes);
    const int32_t got = vfile_read(d.file, d.read_buffer, std::min(length, kChunkBytes));
    if (got <= 0) return false;
    codec_convert request = {
        .in_length = got,
        .out_capacity = kChunkChars * 2,
        .out_count = 0,
        .in = d.read_buffer,
        .out = d.chars,
        .out_offsets = d.offsets,
    };
    const int32_t consumed = codec_decode(d.codec, &request);
    chunk = txt_chunk{.chars = d.chars,
                      .offsets = d.offsets,
                      .count = request.out_count,
                      .consumed = consumed,
                      .position = d.position,
                      .placed = 0};
    return chunk.count > 0;
}

int32_t txt_push_range(txt_doc& d, const txt_chunk& chunk, int32_t a, int32_t b, int32_t end) {
    // A line that covers no character and no byte would hand out nothing and never move on.
    if (a == b && end == chunk.offset_of(a)) return 0;
    int32_t pushed = 0;
    while (b - a > kLineChars) {
        const int32_t m = a + kLineChars;
        ring_put(d, chunk.chars + a, kLineChars, chunk.offset_of(m) - chunk.offset_of(a),
                 chunk.position + chunk.offset_of(a));
        a = m;
        ++pushed;
    }
    ring_put(d, chunk.chars + a, b - a, end - chunk.offset_of(a),
             chunk.position + chunk.offset_of(a));
    return pushed + 1;
}

int32_t txt_break_lines(txt_doc& d, txt_chunk& chunk, int32_t max) {
    const int32_t width = d.line_width;
    int32_t line_start = 0, word_start = 0, line_w = 0, word_w = 0, lines = 0;
    bool in_word = false;
    // Pushes [a, b) ending at byte `end`; true when the line limit is reached.
    auto push = [&](int32_t a, int32_t b, int32_t end) {
        lines += txt_push_range(d, chunk, a, b, end);
        return lines >= max;
    };
    auto line = [&](int32_t a, int32_t b) { return push(a, b, chunk.offset_of(b)); };

    for (int32_t i = 0; i < chunk.count; ++i) {
        const char16_t c = chunk.chars[i];
        const int32_t w = txt_char_width(d, c);
        if (is_word_char(c)) {
            if (!in_word) {
                in_word = true;
                word_start = i;
            }
            word_w += w;
            if (word_w > width) {  // the word alone is too wide: split it here
                if (line_w + word_w - w > width) {
                    const bool stop = line(line_start, word_start);
                    line_start = word_start;
                    if (stop) break;
                }
                const bool stop = line(line_start, i);
                line_start = i;
                word_start = i;
                word_w = w;
                line_w = 0;
                if (stop) break;
            }
            continue;
        }
        if (in_word) {  // the word ends here: it moves whole to the next line if it overflows
            line_w += word_w;
            const int32_t committed = word_w;
            in_word = false;
            word_w = 0;
            if (line_w > width) {
                const bool stop = line(line_start, word_start);
                line_start = word_start;
                line_w = committed;
                if (stop) break;
            }
        }
        if (c == u'\n') {
            // A CRLF file's line ends without its CR (its bytes still count to the line).
            const int32_t end = i > line_start && chunk.chars[i - 1] == u'\r' ? i - 1 : i;
            const bool stop = push(line_start, end, chunk.offset_of(i + 1));
            line_start = i + 1;
            line_w = 0;
            if (stop) break;
            continue;
        }
        line_w += w;
        if (line_w > width && c == u' ' && i > line_start) {
            // A space where the line is full ends it rather than starting the next one, and so
            // do the spaces after it, however many: the next line starts at what follows them.
            const int32_t after = end_of_spaces(chunk, i);
            // A run reaching the end of the piece may go on in the next one: the line is laid
            // out again from its start there, unless it is all this piece has to give.
            if (after == chunk.count && line_start > 0) break;
            // The spaces beyond what a ring line holds are covered by its bytes, not its text.
            const int32_t text_end = std::max(i + 1, std::min(after, line_start + kLineChars));
            const bool stop = push(line_start, text_end, chunk.offset_of(after));
            line_start = after;
            i = after - 1;
            line_w = 0;
            if (stop) break;
            continue;
        }
        if (line_w > width) {
            // A closing mark never starts a line: the character before it (a whole word, and
            // the closing marks it follows) goes down with it, unless that would empty the line.
            int32_t at = i;
            if (qn_utf16_closes_line(c)) {
                int32_t k = i;
                while (k > line_start && qn_utf16_closes_line(chunk.chars[k - 1])) --k;
                while (k > line_start && chunk.chars[k - 1] == u' ') --k;  // nor a space
                if (k > line_start) {
                    --k;
                    while (k > line_start && is_word_char(chunk.chars[k]) &&
                           is_word_char(chunk.chars[k - 1]))
                        --k;
                }
                if (k > line_start) at = k;
            }
            const bool stop = line(line_start, at);
            line_start = at;
            line_w = 0;
            for (int32_t j = at; j <= i; ++j) line_w += txt_char_width(d, chunk.chars[j]);
            if (stop) break;
        }
    }
    chunk.placed = line_start;
    return lines;
}

}  // namespace ebook
