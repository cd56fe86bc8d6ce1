// Opening a ZIP package: the end-of-central-directory record is searched in the last 277 bytes
// (22 bytes of record and a comment of up to 255), then the central directory is read once into
// a list of (index, header offset, name) items. A directory cut short keeps the items read so
// far; records, offsets and sizes that point outside the file are never followed.
//
// A package whose entries overlap one another, or whose entries together claim more than
// kMaxPackageInflatedSize, is refused whole: many records pointing at one deflated stream would
// otherwise make each a fresh full-size inflation, and reading them one by one would take
// minutes. Well-formed packages never overlap.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "quarn/fs/fs_private.h"
#include "quarn/fs/zfs_private.h"

using namespace zfs_internal;

namespace {

constexpr int64_t kEndSearchWindow = 277;
constexpr int64_t kEndRecordSize = 22;
constexpr uint32_t kEndSignature = 0x504B0506;  // 'P' 'K' 5 6 as read into a shift register

// The host path of a package file: drive A, or no drive at all. Any other drive gives no path.
bool package_host_path(const char* path, qf_internal::host_path* out) {
    if (!path || !*path) return false;
    const char* rest = path;
    if (path[1] == ':') {
        if (path[0] != 'a' && path[0] != 'A') return false;
        rest = path + 2;
    }
    while (*rest == '\\' || *rest == '/') ++rest;
    std::string r = rest;
    for (char& c : r)
        if (c == '\\') c = '/';
    if (qf_internal::climbs_out(r)) return false;
    out->base = qf_internal::data_root() + "sys/";
    out->rest = r;
    return true;
}

// Fills the end-record fields from the 18 bytes after the signature; false when the record
// cannot describe this file (a directory past the record, or a multi-disk package).
bool take_end_record(zfs_package* p, const uint8_t* f, int64_t record_offset) {
    p->this_disk = le16(f + 0);
    p->directory_disk = le16(f + 2);
    p->entries_on_disk = le16(f + 4);
    p->total_entries = le16(f + 6);
    p->directory_size = le32(f + 8);
    p->directory_offset = le32(f + 12);
    p->comment_length = le16(f + 16);
    if (p->this_disk != 0 || p->directory_disk != 0) return false;
    return int64_t(p->directory_offset) + int64_t(p->directory_size) <= record_offset;
}

// Finds the end record; its offset, or -1. Bytes enter a 32-bit shift register from the
// window's start; a match whose fields cannot be right is passed over, so a stray "PK\5\6"
// inside the last entry or the comment does not hide the real record.
int64_t find_end_record(zfs_package* p) {
    const int64_t start = p->file_size > kEndSearchWindow ? p->file_size - kEndSearchWindow : 0;
    uint8_t window[kEndSearchWindow];
    const int64_t length = p->file_size - start;
    if (!read_at(p, start, window, length)) return -1;
    uint32_t shift = 0;
    for (int64_t i = 0; i < length; ++i) {
        shift = (shift << 8) | window[i];
        if (shift != kEndSignature) continue;
        const int64_t fields = i + 1;  // the 18 field bytes follow the signature
        if (fields + (kEndRecordSize - 4) > length) break;
        if (take_end_record(p, window + fields, start + i - 3)) return start + i - 3;
    }
    return -1;
}

// The bytes an entry takes in the package: its local header, name, extra field and data, as
// the reader would place them. False when the local header does not lie inside the file (such
// an entry never opens, so it takes nothing).
bool entry_range(zfs_package* p, const uint8_t* central, std::pair<int64_t, int64_t>* out) {
    const int64_t local = le32(central + 42);
    uint8_t h[kLocalHeaderSize];
    if (!read_at(p, local, h, sizeof h)) return false;
    const uint16_t method = le16(central + 10);
    const int64_t data_length = method == 0 ? le32(central + 24) : le32(central + 20);
    out->first = local;
    out->second = local + kLocalHeaderSize + le16(h + 26) + le16(h + 28) + data_length;
    return true;
}

// Whether no two ranges share a byte.
bool disjoint(std::vector<std::pair<int64_t, int64_t>>* ranges) {
    std::sort(ranges->begin(), ranges->end());
    for (size_t i = 1; i < ranges->size(); ++i) {
        if ((*ranges)[i].first < (*ranges)[i - 1].second) return false;
    }
    return true;
}

// Reads the central directory items; stops at the first record that does not lie wholly
// before the end record. False when the records read overlap or claim too much in total.
bool read_directory(zfs_package* p, int64_t end_record) {
    std::vector<std::pair<int64_t, int64_t>> ranges;
    uint64_t claimed = 0;
    bool sound = true;
    int64_t offset = p->directory_offset;
    for (uint32_t index = 0; index < p->total_entries; ++index) {
        uint8_t h[kCentralHeaderSize];
        if (offset + kCentralHeaderSize > end_record || !read_at(p, offset, h, sizeof h)) break;
        const uint16_t name_length = le16(h + 28);
        const int64_t next =
            offset + kCentralHeaderSize + name_length + le16(h + 30) + le16(h + 32);
        if (next > end_record) break;
        claimed += le32(h + 24);
        if (claimed > kMaxPackageInflatedSize) {
            sound = false;
            break;
        }
        std::pair<int64_t, int64_t> range;
        if (entry_range(p, h, &range)) ranges.push_back(range);
        zfs_dir_item item{};
        item.index = index;
        item.offset = uint32_t(offset);
        // Names of 160 bytes or more, or with a zero byte inside, would be cut into a different
        // name; such entries are left out of the directory.
        if (name_length < sizeof item.name &&
            read_at(p, offset + kCentralHeaderSize, item.name, name_length) &&
            std::memchr(item.name, 0, name_length) == nullptr) {
            item.name[name_length] = '\0';
            if (qn_list_append(p->directory, &item) < 0) break;
        }
        offset = next;
    }
    return sound && disjoint(&ranges);
}

}  // namespace

namespace zfs_internal {

bool read_at(zfs_package* package, int64_t offset, void* buffer, int64_t count) {
    if (offset < 0 || count < 0 || offset > package->file_size - count) return false;
    if (count == 0) return true;
    if (fseeko(package->stream, off_t(offset), SEEK_SET) != 0) return false;
    return std::fread(buffer, 1, size_t(count), package->stream) == size_t(count);
}

bool read_central(zfs_package* package, int64_t offset, central_record* out) {
    uint8_t h[kCentralHeaderSize];
    if (!read_at(package, offset, h, sizeof h)) return false;
    out->method = le16(h + 10);
    out->compressed_size = le32(h + 20);
    out->size = le32(h + 24);
    out->name_length = le16(h + 28);
    out->external_attributes = le32(h + 38);
    out->local_header_offset = le32(h + 42);
    if (out->name_length >= sizeof out->name) return false;
    if (!read_at(package, offset + kCentralHeaderSize, out->name, out->name_length)) return false;
    out->name[out->name_length] = '\0';
    return true;
}

}  // namespace zfs_internal

void zfs_strerror(int32_t code) {
    const char* text = code == kFileNotFound     ? "zfs file not found!"
                       : code == kOutOfMemory    ? "zfs out of memory!"
                       : code == kUnsoundPackage ? "zfs entries overlap or claim too much!"
                                                 : "unknown error code!";
    std::printf("%s\n", text);
    std::fflush(stdout);
}

zfs_package* zfs_open(const char* path) {
    auto* p = new (std::nothrow) zfs_package{};
    if (!p) {
        zfs_strerror(kOutOfMemory);
        return nullptr;
    }
    qf_internal::host_path host;
    if (package_host_path(path, &host)) p->stream = qf_internal::open_host(host, "rb");
    if (!p->stream) {
        zfs_strerror(kFileNotFound);
        delete p;
        return nullptr;
    }
    if (fseeko(p->stream, 0, SEEK_END) == 0) p->file_size = ftello(p->stream);
    p->directory = qn_list_create(800, int32_t(sizeof(zfs_dir_item)), 64);
    const int64_t end_record = p->directory ? find_end_record(p) : -1;
    if (end_record < 0) {
        zfs_strerror(p->directory ? kNoEndRecord : kOutOfMemory);
        zfs_close(p);
        return nullptr;
    }
    if (!read_directory(p, end_record)) {
        zfs_strerror(kUnsoundPackage);
        zfs_close(p);
        return nullptr;
    }
    return p;
}

int32_t zfs_close(zfs_package* package) {
    if (!package) return -1;
    qn_list_destroy(package->directory);
    if (package->stream) std::fclose(package->stream);
    delete package;
    return 0;
}

int32_t zfs_access(zfs_package* package, const char* name, int32_t /*mode*/) {
    if (!package || !name) return -1;
    std::lock_guard<std::mutex> lock(package->lock);
    const int32_t count = qn_list_get_count(package->directory);
    for (int32_t i = 0; i < count; ++i) {
        auto* item = static_cast<zfs_dir_item*>(qn_list_get(package->directory, i));
        if (qf_internal::equal_ignore_case(item->name, name)) return 0;
    }
    return -1;
}

int32_t zfs_name_match(const char* pattern, const char* name) {
    if (!pattern || !name) return 0;
    if (std::strcmp(pattern, "*.*") == 0) return 1;
    if (pattern[0] == '*' && std::strpbrk(pattern + 1, "*?") == nullptr)
        return std::strstr(name, pattern + 1) != nullptr;
    if (std::strpbrk(pattern, "*?") == nullptr)
        return qf_internal::equal_ignore_case(pattern, name);
    return qf_internal::wildcard_match(pattern, name);
}
