// Open entries of a package. `zfs_access` finds a name ignoring case, while `zfs_fopen` takes
// the first entry whose name is exactly the one asked for. A stored entry is read from the
// package file at every read; a deflated one is inflated whole when it opens. Entries with any
// method but stored (0) and deflated (8) are refused rather than read as garbage.
#include <algorithm>
#include <climits>
#include <cstring>

#include "quarn/fs/fs_private.h"
#include "quarn/fs/zfs_private.h"

using namespace zfs_internal;

namespace {

constexpr uint32_t kDirectoryAttributes = 0x41FF0010;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;

bool ends_with_slash(const char* name, size_t length) {
    return length > 0 && name[length - 1] == '/';
}

// The offset of the first directory item whose name is exactly `name`, or -1. (Every exact
// match is also a match ignoring case, so this is the first exact name at or after the first
// case-blind match.)
int64_t find_exact(zfs_package* package, const char* name) {
    const int32_t count = qn_list_get_count(package->directory);
    for (int32_t i = 0; i < count; ++i) {
        auto* item = static_cast<zfs_dir_item*>(qn_list_get(package->directory, i));
        if (std::strcmp(item->name, name) == 0) return item->offset;
    }
    return -1;
}

// Reads the local header and places the data; false when the entry's bytes do not lie inside
// the package file or cannot be inflated.
bool build_reader(zfs_package* package, zfs_file* f, bool* directory) {
    uint8_t h[kLocalHeaderSize];
    if (!read_at(package, f->local_header_offset, h, sizeof h)) return false;
    f->local_name_length = le16(h + 26);
    f->local_extra_length = le16(h + 28);
    f->data_offset = int64_t(f->local_header_offset) + kLocalHeaderSize + f->local_name_length +
                     f->local_extra_length;
    if (f->local_name_length > 0) {
        char last = 0;
        if (!read_at(package, f->data_offset - f->local_extra_length - 1, &last, 1)) return false;
        if (last == '/') *directory = true;
    }
    if (*directory) return true;
    if (f->method == kStored) {
        return f->size <= uint32_t(INT32_MAX) &&
               f->data_offset + int64_t(f->size) <= package->file_size;
    }
    if (f->data_offset + int64_t(f->compressed_size) > package->file_size) return false;
    // Deflate cannot expand data more than 1032 to 1; a larger claim is a lie.
    if (f->size > kMaxInflatedSize || f->size > uint64_t(f->compressed_size) * 1032 + 1024)
        return false;
    f->inflated = inflate_entry(package, f->data_offset, f->compressed_size, f->size);
    return f->inflated != nullptr;
}

// Copies up to `count` bytes at the read position; the bytes copied.
int64_t read_bytes(zfs_package* package, zfs_file* f, void* buffer, int64_t count) {
    count = std::min<int64_t>(count, int64_t(f->size) - f->position);
    if (count <= 0) return 0;
    if (f->inflated) {
        std::memcpy(buffer, f->inflated + f->position, size_t(count));
        return count;
    }
    std::lock_guard<std::mutex> lock(package->lock);
    if (fseeko(package->stream, off_t(f->data_offset + f->position), SEEK_SET) != 0) return 0;
    return int64_t(std::fread(buffer, 1, size_t(count), package->stream));
}

}  // namespace

zfs_file* zfs_fopen(zfs_package* package, const char* name, const char* /*mode*/) {
    if (!package || !name) return nullptr;
    std::lock_guard<std::mutex> lock(package->lock);
    const int64_t offset = find_exact(package, name);
    central_record c;
    if (offset < 0 || !read_central(package, offset, &c)) return nullptr;

    bool directory = ends_with_slash(c.name, c.name_length);
    if (directory) c.external_attributes = kDirectoryAttributes;
    directory =
        directory || c.external_attributes == 0x10 || c.external_attributes == kDirectoryAttributes;
    if (!directory && c.method != kStored && c.method != kDeflated) return nullptr;

    auto* f = static_cast<zfs_file*>(qn_malloc(sizeof(zfs_file)));
    if (!f) return nullptr;
    *f = zfs_file{};
    f->method = c.method;
    f->compressed_size = c.compressed_size;
    f->size = c.size;
    f->external_attributes = c.external_attributes;
    f->local_header_offset = c.local_header_offset;
    const bool readable = build_reader(package, f, &directory);
    if (directory) {
        f->has_reader = 0;
        f->size = std::min<uint32_t>(f->size, INT32_MAX);  // positions are 32-bit signed
        qn_free(f->inflated);
        f->inflated = nullptr;
        return f;
    }
    if (!readable) {
        qn_free(f->inflated);
        qn_free(f);
        return nullptr;
    }
    f->has_reader = 1;
    return f;
}

int32_t zfs_fclose(zfs_package* /*package*/, zfs_file* file) {
    if (!file) return 0;
    qn_free(file->inflated);
    qn_free(file);
    return 0;
}

int32_t zfs_fread(zfs_package* package, void* buffer, int32_t item_size, int32_t count,
                  zfs_file* file) {
    if (!package || !file || !buffer) return 0;
    if (!file->has_reader) {
        zfs_strerror(kNoReader);
        return -1;
    }
    if (item_size <= 0 || count <= 0) return 0;
    const int64_t got = read_bytes(package, file, buffer, int64_t(item_size) * count);
    file->position += int32_t(got);
    return int32_t(got);
}

int32_t zfs_fwrite(zfs_package* /*package*/, const void* /*data*/, int32_t /*item_size*/,
                   int32_t /*count*/, zfs_file* /*file*/) {
    return -1;
}

int32_t zfs_fseek(zfs_package* package, zfs_file* file, int32_t offset, int32_t origin) {
    if (!package || !file) return 0;
    int64_t target;
    switch (origin) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = int64_t(file->position) + offset;
        break;
    case SEEK_END:
        target = int64_t(file->size) + offset;
        break;
    default:
        return file->position;
    }
    if (target < 0) return file->position;
    file->position = int32_t(std::min<int64_t>(target, file->size));
    return file->position;
}

int32_t zfs_ftell(zfs_package* package, zfs_file* file) {
    if (!package || !file) return 0;
    return file->position;
}

int32_t zfs_feof(zfs_package* package, zfs_file* file) {
    if (!package || !file) return 0;
    return uint32_t(file->position) >= file->size ? 1 : 0;
}

char* zfs_fgets(zfs_package* package, char* buffer, int32_t size, zfs_file* file) {
    if (!package || !file || !buffer || size <= 0) return nullptr;
    if (!file->has_reader) {
        zfs_strerror(kNoReader);
        return nullptr;
    }
    if (uint32_t(file->position) >= file->size) return nullptr;
    int64_t got = read_bytes(package, file, buffer, size - 1);
    if (got <= 0 && size > 1) return nullptr;
    const void* line_end = std::memchr(buffer, '\n', size_t(got));
    if (line_end) got = static_cast<const char*>(line_end) - buffer + 1;
    buffer[got] = '\0';
    file->position += int32_t(got);
    return buffer;
}
