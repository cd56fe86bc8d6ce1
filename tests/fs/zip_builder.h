// A small ZIP writer for package tests: stored and raw-deflated entries, directory entries,
// an archive comment, and overrides that make a package lie about its offsets and sizes or
// point many central records at one entry's bytes.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qf_test {

struct zip_entry {
    std::string name = {};
    std::string data = {};
    uint16_t method = 0;  // 0 stored, 8 deflated; any other is written stored under that id
    bool raw = false;     // write `data` as it is, whatever the method says
    uint32_t external_attributes = 0;
    // Lies told by the central record (-1: the truth).
    int64_t central_compressed_size = -1;
    int64_t central_size = -1;
    int64_t central_local_offset = -1;
    // Only a central record, no local header or data of its own (give the offset and sizes).
    bool central_only = false;
};

struct zip_options {
    std::string comment = {};
    int64_t total_entries = -1;     // -1: the number of entries
    int64_t directory_offset = -1;  // -1: where the directory really starts
    int64_t directory_size = -1;
    std::string trailing = {};  // bytes after the comment
};

inline void put16(std::string* s, uint32_t v) {
    s->push_back(char(v & 0xFF));
    s->push_back(char((v >> 8) & 0xFF));
}
inline void put32(std::string* s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

inline std::string deflate_raw(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(data.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::string build_zip(const std::vector<zip_entry>& entries, const zip_options& o = {}) {
    std::string file, central;
    for (const zip_entry& e : entries) {
        const std::string body = (e.method == 8 && !e.raw) ? deflate_raw(e.data) : e.data;
        const uint32_t crc =
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
        const uint32_t local_offset = uint32_t(file.size());
        if (!e.central_only) {
            put32(&file, 0x04034b50);
            put16(&file, 20);
            put16(&file, 0);
            put16(&file, e.method);
            put32(&file, 0);
            put32(&file, crc);
            put32(&file, uint32_t(body.size()));
            put32(&file, uint32_t(e.data.size()));
            put16(&file, uint32_t(e.name.size()));
            put16(&file, 0);
            file += e.name;
            file += body;
        }

        put32(&central, 0x02014b50);
        put16(&central, 20);
        put16(&central, 20);
        put16(&central, 0);
        put16(&central, e.method);
        put32(&central, 0);
        put32(&central, crc);
        put32(&central, uint32_t(e.central_compressed_size >= 0 ? e.central_compressed_size
                                                                : int64_t(body.size())));
        put32(&central, uint32_t(e.central_size >= 0 ? e.central_size : int64_t(e.data.size())));
        put16(&central, uint32_t(e.name.size()));
        put16(&central, 0);
        put16(&central, 0);
        put16(&central, 0);
        put16(&central, 0);
        put32(&central, e.external_attributes);
        put32(&central, uint32_t(e.central_local_offset >= 0 ? e.central_local_offset
                                                             : int64_t(local_offset)));
        central += e.name;
    }
    const uint32_t directory_offset = uint32_t(file.size());
    file += central;
    const uint32_t n = uint32_t(o.total_entries >= 0 ? o.total_entries : int64_t(entries.size()));
    put32(&file, 0x06054b50);
    put16(&file, 0);
    put16(&file, 0);
    put16(&file, n);
    put16(&file, n);
    put32(&file, uint32_t(o.directory_size >= 0 ? o.directory_size : int64_t(central.size())));
    put32(&file,
          uint32_t(o.directory_offset >= 0 ? o.directory_offset : int64_t(directory_offset)));
    put16(&file, uint32_t(o.comment.size()));
    file += o.comment;
    file += o.trailing;
    return file;
}

// Inflation bombs. `records` central records all point at one deflated stream of `size` zero
// bytes, each claiming the whole stream.
inline std::string overlapping_records_zip(int records, uint32_t size) {
    const std::string stream = deflate_raw(std::string(size, '\0'));
    std::vector<zip_entry> e = {
        {.name = "r0", .data = stream, .method = 8, .raw = true, .central_size = size}};
    for (int i = 1; i < records; ++i) {
        e.push_back({.name = "r" + std::to_string(i),
                     .method = 8,
                     .raw = true,
                     .central_compressed_size = int64_t(stream.size()),
                     .central_size = size,
                     .central_local_offset = 0,
                     .central_only = true});
    }
    return build_zip(e);
}

// `entries` entries of their own, each a deflated stream of `size` zero bytes.
inline std::string many_large_entries_zip(int entries, uint32_t size) {
    const std::string stream = deflate_raw(std::string(size, '\0'));
    std::vector<zip_entry> e;
    for (int i = 0; i < entries; ++i) {
        e.push_back({.name = "e" + std::to_string(i),
                     .data = stream,
                     .method = 8,
                     .raw = true,
                     .central_size = size});
    }
    return build_zip(e);
}

// One deflated entry of `size` bytes whose records claim only `declared`.
inline std::string understated_entry_zip(uint32_t size, uint32_t declared) {
    return build_zip(
        {{.name = "under", .data = std::string(size, 'u'), .method = 8, .central_size = declared}});
}

}  // namespace qf_test
