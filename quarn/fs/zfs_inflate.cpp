// Raw-deflate inflation of a package entry with zlib (window bits -15). The whole entry is
// inflated at open into a block of its declared size, which makes reads, seeks backwards and
// line reads plain memory copies; the declared size is bounded by the caller.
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
    // Stops when the declared size is filled: bytes beyond it are never delivered anyway.
    while (z.stream.avail_out > 0 && result != Z_STREAM_END) {
        if (z.stream.avail_in == 0) {
            const int64_t n = std::min<int64_t>(kInputChunk, int64_t(compressed_size) - consumed);
            if (n <= 0 || !read_at(package, offset + consumed, input, n)) break;
            consumed += n;
            z.stream.next_in = input;
            z.stream.avail_in = uInt(n);
        }
        result = inflate(&z.stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) break;
    }
    if (z.stream.avail_out != 0) {
        qn_free(out);
        return nullptr;
    }
    return out;
}

}  // namespace zfs_internal
