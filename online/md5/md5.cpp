// Buffering, padding and the hex helpers around nettle's MD5 compression. nettle's header
// defines macros named like our calls (md5_init and others), so it is included here only, and
// its macros are dropped before our definitions.
#include <nettle/md5.h>
#undef md5_init
#undef md5_update
#undef md5_digest

#include <cstdio>
#include <cstring>
#include <memory>

#include "online/md5/md5.h"

void md5_init(md5_state_t* context) {
    context->count[0] = context->count[1] = 0;
    context->abcd[0] = 0x67452301;
    context->abcd[1] = 0xefcdab89;
    context->abcd[2] = 0x98badcfe;
    context->abcd[3] = 0x10325476;
}

void md5_transform(md5_state_t* context, const uint8_t* block) {
    alignas(4) uint8_t aligned[64];
    if (reinterpret_cast<uintptr_t>(block) % 4 != 0) {
        std::memcpy(aligned, block, sizeof aligned);
        block = aligned;
    }
    nettle_md5_compress(context->abcd, block);
}

void md5_append(md5_state_t* context, const uint8_t* bytes, int32_t count) {
    if (count <= 0 || bytes == nullptr) return;
    uint32_t offset = (context->count[0] >> 3) & 63;
    uint32_t bits = uint32_t(count) << 3;
    context->count[1] += uint32_t(count) >> 29;
    context->count[0] += bits;
    if (context->count[0] < bits) ++context->count[1];

    size_t left = size_t(count);
    if (offset != 0) {
        size_t take = std::min<size_t>(left, 64 - offset);
        std::memcpy(context->buf + offset, bytes, take);
        if (offset + take < 64) return;
        md5_transform(context, context->buf);
        bytes += take;
        left -= take;
    }
    for (; left >= 64; bytes += 64, left -= 64) md5_transform(context, bytes);
    if (left > 0) std::memcpy(context->buf, bytes, left);
}

void md5_finish(md5_state_t* context, uint8_t digest[16]) {
    static const uint8_t pad[64] = {0x80};
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = uint8_t(context->count[i >> 2] >> ((i & 3) * 8));
    // Pad to 56 bytes modulo 64, then the 64-bit bit length, low byte first.
    uint32_t used = (context->count[0] >> 3) & 63;
    md5_append(context, pad, int32_t(((55 - used) & 63) + 1));
    md5_append(context, length, 8);
    for (int i = 0; i < 16; ++i) digest[i] = uint8_t(context->abcd[i >> 2] >> ((i & 3) * 8));
}

namespace {

void to_hex(const uint8_t digest[16], char* out) {
    for (int i = 0; i < 16; ++i) std::snprintf(out + 2 * i, 3, "%.2x", digest[i]);
}

struct file_closer {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

int32_t md5_file_hex(const char* path, char* out) {
    if (path == nullptr) return -1;
    std::unique_ptr<FILE, file_closer> file(std::fopen(path, "rb"));
    if (!file) return -2;
    md5_state_t context;
    md5_init(&context);
    uint8_t chunk[1024];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        md5_append(&context, chunk, int32_t(got));
    uint8_t digest[16];
    md5_finish(&context, digest);
    to_hex(digest, out);
    return 0;
}

int32_t md5_string_hex(const char* text, char* out) {
    md5_state_t context;
    md5_init(&context);
    // Appended in pieces that fit the count's type, so a text of any length is digested whole.
    size_t left = text == nullptr ? 0 : std::strlen(text);
    for (const auto* p = reinterpret_cast<const uint8_t*>(text); left > 0;) {
        int32_t piece = int32_t(std::min<size_t>(left, 1u << 30));
        md5_append(&context, p, piece);
        p += piece;
        left -= size_t(piece);
    }
    uint8_t digest[16];
    md5_finish(&context, digest);
    to_hex(digest, out);
    return 0;
}
