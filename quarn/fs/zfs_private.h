// Internals of the ZIP package layer: byte-order helpers, bounded reads from the package file
// and the inflation of deflated entries. A package is outside input, so every offset and size
// read from it is checked against the file before it is used.
#pragma once

#include <cstdint>

#include "quarn/fs/fs.h"

namespace zfs_internal {

enum : int32_t {
    kFileNotFound = -1,
    kOutOfMemory = -2,
    kNoReader = -3,
    kNoEndRecord = -4,
    kUnsoundPackage = -5,  // entries overlap, or claim more than kMaxPackageInflatedSize
};

constexpr int64_t kLocalHeaderSize = 30;
constexpr int64_t kCentralHeaderSize = 46;
// A deflated entry is inflated whole into memory at open; larger claims are refused so that a
// small hostile package cannot make the player allocate without bound.
constexpr uint32_t kMaxInflatedSize = 32u * 1024u * 1024u;
// The declared uncompressed sizes of all entries of one package together; a package claiming
// more is refused at open, so reading every entry of it stays bounded too.
constexpr uint64_t kMaxPackageInflatedSize = 1024ull * 1024u * 1024u;

inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Reads exactly `count` bytes at `offset`; false when they do not all lie inside the file or
// the read fails. The caller holds the package lock.
bool read_at(zfs_package* package, int64_t offset, void* buffer, int64_t count);

// Inflates `compressed_size` bytes of raw deflate data at `offset` into a new block of exactly
// `size` bytes (at least one byte is allocated); null when the data is corrupt, ends early or
// goes on past `size`.
// The caller holds the package lock; the block is freed with qn_free.
uint8_t* inflate_entry(zfs_package* package, int64_t offset, uint32_t compressed_size,
                       uint32_t size);

// The central directory file header fields an open entry needs.
struct central_record {
    uint16_t method;
    uint32_t compressed_size;
    uint32_t size;
    uint16_t name_length;
    uint32_t external_attributes;
    uint32_t local_header_offset;
    char name[160];
};

// Reads the central record at `offset`; false when it does not lie inside the file.
bool read_central(zfs_package* package, int64_t offset, central_record* out);

}  // namespace zfs_internal
