// Moving through a text: handing out lines, moving by lines forward (laying out chunks) and
// backward (re-laying out blocks of 8 KB that end where the move starts), and the seeks by
// lines, bytes and ten-thousandths of the text.
#include <algorithm>
#include <cstring>

#include "ebook/txt_doc.h"

namespace ebook {

namespace {

// A pending line is written to the client's entry; the text position moves to its end.
void pop_line(txt_doc& d, doc_line& out) {
    const txt_line& line = d.ring[d.read];
    out = doc_line{.tag = 1000,
                   .offset = line.offset,
                   .count = line.count,
                   .bytes = line.bytes,
                   .text = line.text,
                   .next = nullptr};
    d.position = line.offset + line.bytes;
    d.read = ring_step(d.read, 1);
}

int32_t move_forward(txt_doc& d, int32_t count) {
    int32_t lines = 0;
    while (lines < count) {
        txt_chunk chunk;
        if (!txt_read_chunk(d, kChunkBytes, chunk)) return -2;
        int32_t n = txt_break_lines(d, chunk, count - lines);
        if (n == 0) {
            n = txt_push_range(d, chunk, 0, chunk.count, chunk.consumed);
            d.position += chunk.consumed;
        } else if (chunk.placed == chunk.count) {
            d.position += chunk.consumed;
        } else {
            d.position += chunk.offset_of(chunk.placed);  // the rest is read again
        }
        lines += n;
    }
    d.read = d.write;
    if (lines > count) {
        d.read = ring_step(d.write, -std::min(lines - count, ring_step(d.write, -d.first)));
        d.position = d.ring[d.read].offset;
    }
    return 0;
}

// Bytes to skip from `position` so that a block of `block` bytes starts at a line start: just
// past its first line end, 0 when it has none.
int32_t skip_to_line_start(txt_doc& d, int32_t position, int32_t block) {
    const bool le = d.codec_index == TXT_CODEC_UTF16LE, be = d.codec_index == TXT_CODEC_UTF16BE;
    for (int32_t done = 0; done < block;) {
        const int32_t piece = std::min(kChunkBytes, block - done);
        vfile_seek(d.file, position + done + d.mark_length, 0);
        std::memset(d.read_buffer, 0, kChunkBytes);
        const int32_t got = vfile_read(d.file, d.read_buffer, piece);
        if (got <= 0) return 0;
        const uint8_t* b = d.read_buffer;
        for (int32_t k = 0; k < got; k += (le || be) ? 2 : 1) {
            const bool end = le   ? k + 1 < got && b[k] == 0x0A && b[k + 1] == 0
                             : be ? k + 1 < got && b[k] == 0 && b[k + 1] == 0x0A
                                  : b[k] == 0x0A;
            if (!end) continue;
            const int32_t skip = done + k + ((le || be) ? 2 : 1);
            return skip < block ? skip : 0;
        }
        done += piece;
    }
    return 0;
}

// Lays out a block that starts at a line start, in pieces of up to 1 KB, until `limit` lines
// are laid out; gives the ring lines.
int32_t layout_block(txt_doc& d, int32_t block, int32_t limit) {
    int32_t total = 0;
    for (int32_t done = 0; done < block && total < limit;) {
        const int32_t piece = std::min(kChunkBytes, block - done);
        const bool last = done + piece >= block;
        txt_chunk chunk;
        if (!txt_read_chunk(d, piece, chunk)) {  // nothing decodes: step over the piece
            d.position += piece;
            done += piece;
            continue;
        }
        int32_t n = txt_break_lines(d, chunk, limit - total);
        if (n == 0) {
            n = txt_push_range(d, chunk, 0, chunk.count, chunk.consumed);
            d.position += chunk.consumed;
            done += last ? piece : chunk.consumed;
        } else if (chunk.placed == chunk.count) {
            d.position += chunk.consumed;
            done += chunk.consumed;
        } else if (last) {
            n += txt_push_range(d, chunk, chunk.placed, chunk.count, chunk.consumed);
            d.position += chunk.consumed;
            done += piece;
        } else {
            const int32_t rest = chunk.offset_of(chunk.placed);
            d.position += rest;
            done += rest;
        }
        total += n;
    }
    return total;
}

int32_t move_backward(txt_doc& d, int32_t n) {
    int32_t found = 0, total = 0, start = 0, block = 0;
    while (found < n) {
        ring_empty(d);
        if (d.position > kBlockBytes) {
            block = kBlockBytes;
            d.position -= kBlockBytes;
        } else {
            block = d.position;
            d.position = 0;
        }
        if (block <= 0) return -1;
        if (d.position > 0) {
            const int32_t skip = skip_to_line_start(d, d.position, block);
            d.position += skip;
            block -= skip;
        }
        start = d.position;
        total = layout_block(d, block, kNoLimit);
        found += total;
        d.position = start;
    }
    // The wanted line lies `back` lines before the end of the last block. When the block had
    // more lines than the ring keeps, it is laid out again only up to that line.
    int32_t back = n - (found - total);
    if (back > ring_step(d.write, -d.first)) {
        const int32_t index = total - back;
        ring_empty(d);
        back = layout_block(d, block, index + 1) - index;
        d.position = start;
    }
    d.read = ring_step(d.write, -back);
    d.position = d.ring[d.read].offset;
    return 0;
}

}  // namespace

int32_t txt_move_lines(txt_doc& d, int32_t count) {
    return count >= 0 ? move_forward(d, count) : move_backward(d, -count);
}

int32_t txt_get_lines(void* doc, doc_line_list* list, int32_t max) {
    auto* d = static_cast<txt_doc*>(doc);
    if (!d || !d->file || !list || !list->lines) return 0;
    const int32_t limit = std::min(max, list->capacity);
    int32_t handed = 0;
    while (handed < limit) {
        if (ring_pending(*d) > 0) {
            pop_line(*d, list->lines[handed++]);
            continue;
        }
        txt_chunk chunk;
        if (!txt_read_chunk(*d, kChunkBytes, chunk)) break;
        // The ring is empty here; staying below its size keeps every pushed line pending.
        const int32_t room = std::min(limit - handed, kRingLines - 2);
        if (txt_break_lines(*d, chunk, room) == 0)
            txt_push_range(*d, chunk, 0, chunk.count, chunk.consumed);
    }
    return handed;
}

namespace {

// Lines from the current line; the pending and handed-out lines of the ring serve first.
int32_t seek_lines_from_current(txt_doc& d, int32_t count) {
    if (count >= 0) {
        const int32_t pending = ring_pending(d);
        if (pending >= count) {
            d.read = ring_step(d.read, count);
            return 0;
        }
        count -= pending;
        if (pending > 0) {
            const txt_line& last = d.ring[ring_step(d.write, -1)];
            d.position = last.offset + last.bytes;
        }
        return txt_move_lines(d, count);
    }
    int32_t back = -count;
    const int32_t history = ring_history(d);
    if (history >= back) {
        d.read = ring_step(d.read, -back);
        return 0;
    }
    back -= history;
    if (history > 0) d.position = d.ring[d.first].offset;
    return txt_move_lines(d, -back);
}

}  // namespace

int32_t txt_seek(void* doc, int32_t count, int32_t whence) {
    auto* d = static_cast<txt_doc*>(doc);
    if (!d || !d->file) return -1;
    const int32_t before = d->position;
    int32_t result = 0;
    switch (whence) {
    case DOC_SEEK_LINES:
        if (count < 0) return -1;
        if (count > d->text_length) return -2;
        d->position = 0;
        ring_empty(*d);
        result = txt_move_lines(*d, count);
        break;
    case DOC_SEEK_LINES_CUR:
        result = seek_lines_from_current(*d, count);
        break;
    case DOC_SEEK_LINES_END:
        if (count > 0) return -2;
        d->position = d->text_length;
        ring_empty(*d);
        result = txt_move_lines(*d, count);
        break;
    case DOC_SEEK_BYTES:
        if (count < 0) return -1;
        if (count > d->text_length) return -2;
        vfile_seek(d->file, count + d->mark_length, 0);
        d->position = count;
        ring_empty(*d);
        return 0;
    case DOC_SEEK_PER_10000: {
        if (count < 0) return -1;
        if (count > 10000) return -2;
        ring_empty(*d);
        d->position = int32_t(int64_t(count) * d->text_length / 10000) & ~1;
        if (d->position <= 0 || d->position >= d->text_length) return 0;
        // Only the position counts: the line laid out last is cut where the move started.
        result = txt_move_lines(*d, -1);
        ring_empty(*d);
        return result;
    }
    default:
        return 0;
    }
    if (result < 0) {
        d->position = before;
        ring_empty(*d);
    }
    return result;
}

}  // namespace ebook
