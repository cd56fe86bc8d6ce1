// Raw-deflate inflation of a package entry with zlib (window bits -15). The whole entry is
// inflated at open into a block of its declared size, which makes reads, seeks backwards and
// line reads plain memory copies; the declared size is bounded by the caller, and a stream
// that inflates past it is cut there and refused.
#include <zlib.h>

#include <algorithm>

#include "quarn/fs/zfs_private.h"

namespace zfs_internal {
namespace {

constexpr int64_t kInputChunk = 16 * 1024;

struct inflate_guard {
    z_stream stream{};
    bool open = false;
    ~inflate_guard() {
        if (open) inflateEnd(&stream);
    }
};

}  // namespace

uint8_t* inflate_entry(zfs_package* package, int64_t offset, uint32_t compressed_size,
                       uint32_t size) {
    auto* out = static_cast<uint8_t*>(qn_malloc(std::max<size_t>(size, 1)));
    if (!out) return nullptr;
    if (size == 0) return out;

    inflate_guard z;
    z.open = inflateInit2(&z.stream, -15) == Z_OK;
    if (!z.open) {
        qn_free(out);
        return nullptr;
    }
    z.stream.next_out = out;
    z.stream.avail_out = size;
    uint8_t input[kInputChunk];
    int64_t consumed = 0;
    int result = Z_OK;
    // Inflates until the output space is full, the stream ends, or the data runs out or breaks.
    auto run = [&] {
        while (z.stream.avail_out > 0 && result != Z_STREAM_END) {
            if (z.stream.avail_in == 0) {
                const int64_t n =
                    std::min<int64_t>(kInputChunk, int64_t(compressed_size) - consumed);
                if (n <= 0 || !read_at(package, offset + consumed, input, n)) return;
                consumed += n;
                z.stream.next_in = input;
                z.stream.avail_in = uInt(n);
            }
            result = inflate(&z.stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END) return;
        }
    };
    run();
    bool whole = z.stream.avail_out == 0;
    if (whole && result != Z_STREAM_END) {
        // The declared size is filled; a stream that still yields a byte lies about its size.
        uint8_t past = 0;
        z.stream.next_out = &past;
        z.stream.avail_out = 1;
        run();
        whole = z.stream.avail_out == 1;
    }
    if (!whole) {
        qn_free(out);
        return nullptr;
    }
    return out;
}

}  // namespace zfs_internal
