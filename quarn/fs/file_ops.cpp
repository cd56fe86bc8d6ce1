// Open files of the file layer: a `qf_file` wraps either a host stream or an entry of a mounted
// package, and every stdio-like call goes to the one it holds. Package entries are read-only and
// answer in bytes where host streams answer in items (callers of both rely on that).
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "quarn/fs/fs_private.h"

using namespace qf_internal;

namespace {

qf_file* new_record() {
    auto* f = static_cast<qf_file*>(qn_malloc(sizeof(qf_file)));
    if (f) *f = qf_file{.entry = nullptr, .package = nullptr, .stream = nullptr};
    return f;
}

}  // namespace

qf_file* qfopen(const char* path, const char* mode) {
    qf_file* f = new_record();
    if (!f) return nullptr;
    narrow_target t = map_narrow(path);
    if (t.kind == target_kind::package) {
        qf_mount* m = qfmount_find(t.mount_name);
        if (m && m->package) {
            f->entry = zfs_fopen(m->package, t.entry.c_str(), mode);
            if (f->entry) f->package = m->package;
        }
    } else if (t.kind == target_kind::host && mode) {
        f->stream = open_host(t.host, mode);
    }
    if (!f->entry && !f->stream) {
        print_open_failure();
        qn_free(f);
        return nullptr;
    }
    return f;
}

qf_file* qfopenW(const char16_t* path, const char* mode) {
    qf_file* f = new_record();
    if (!f) return nullptr;
    host_path host;
    if (mode && map_wide(path, &host)) f->stream = open_host(host, mode);
    if (!f->stream) {
        qn_free(f);
        return nullptr;
    }
    return f;
}

int32_t qfclose(qf_file* file) {
    if (!file) return -1;
    int32_t result = 0;
    if (file->entry) {
        zfs_fclose(file->package, file->entry);
    } else if (file->stream) {
        result = std::fclose(file->stream);
    }
    qn_free(file);
    return result;
}

namespace {

std::u16string replacement_of(const char16_t* path) {
    return std::u16string(path) + u".new";
}

}  // namespace

qf_file* qfreplace_open(const char16_t* path) {
    if (!path) return nullptr;
    const std::u16string temp = replacement_of(path);
    qf_temp_noteW(temp.c_str());
    qfremove(temp.c_str());  // a link left there is replaced, never written through
    return qfopenW(temp.c_str(), "wb");
}

int32_t qfreplace_close(qf_file* file, const char16_t* path, int32_t keep) {
    if (!file) return -1;
    // Any write that failed on the way (a full card) leaves its mark on the stream.
    bool whole = keep && file->stream && std::fflush(file->stream) == 0 &&
                 !std::ferror(file->stream) && fsync(fileno(file->stream)) == 0;
    whole = qfclose(file) == 0 && whole;
    if (!path) return -1;
    const std::u16string temp = replacement_of(path);
    if (whole && qfrename(temp.c_str(), path) == 0) return 0;
    qfremove(temp.c_str());
    return -1;
}

int32_t qfread(void* buffer, int32_t item_size, int32_t count, qf_file* file) {
    if (!file || !buffer) return 0;
    if (file->entry) return zfs_fread(file->package, buffer, item_size, count, file->entry);
    if (!file->stream || item_size <= 0 || count <= 0) return 0;
    return int32_t(std::fread(buffer, size_t(item_size), size_t(count), file->stream));
}

int32_t qfwrite(const void* data, int32_t item_size, int32_t count, qf_file* file) {
    if (!file) return 0;
    if (file->entry) return zfs_fwrite(file->package, data, item_size, count, file->entry);
    if (!file->stream || !data || item_size <= 0 || count <= 0) return 0;
    return int32_t(std::fwrite(data, size_t(item_size), size_t(count), file->stream));
}

int32_t qfseek(qf_file* file, int32_t offset, int32_t origin) {
    if (!file) return -1;
    if (file->entry) return zfs_fseek(file->package, file->entry, offset, origin);
    if (!file->stream) return -1;
    return std::fseek(file->stream, offset, origin) == 0 ? 0 : -1;
}

int32_t qftell(qf_file* file) {
    if (!file) return -1;
    if (file->entry) return zfs_ftell(file->package, file->entry);
    if (!file->stream) return -1;
    return int32_t(std::ftell(file->stream));
}

int32_t qfeof(qf_file* file) {
    if (!file) return 1;
    if (file->entry) return zfs_feof(file->package, file->entry);
    if (!file->stream) return 1;
    return std::feof(file->stream);
}

char* qfgets(char* buffer, int32_t size, qf_file* file) {
    if (!file || !buffer || size <= 0) return nullptr;
    if (file->entry) return zfs_fgets(file->package, buffer, size, file->entry);
    if (!file->stream) return nullptr;
    return std::fgets(buffer, size, file->stream);
}

int64_t qfseeki64(qf_file* file, int32_t offset, int32_t origin) {
    if (!file) return -1;
    if (file->entry) return zfs_fseek(file->package, file->entry, offset, origin);
    if (!file->stream) return -1;
    return fseeko(file->stream, off_t(offset), origin) == 0 ? 0 : -1;
}

int32_t qfseek64(qf_file* file, int64_t offset, int32_t origin) {
    if (!file) return -1;
    if (file->entry) {
        // Package entries are smaller than 4 GiB: an offset beyond 32 bits cannot be in one.
        if (offset < INT32_MIN || offset > INT32_MAX) return -1;
        zfs_fseek(file->package, file->entry, int32_t(offset), origin);
        return 0;
    }
    if (!file->stream) return -1;
    return fseeko(file->stream, off_t(offset), origin) == 0 ? 0 : -1;
}

int64_t qftelli64(qf_file* file) {
    if (!file) return -1;
    if (file->entry) return zfs_ftell(file->package, file->entry);
    if (!file->stream) return -1;
    return int64_t(ftello(file->stream));
}

int64_t qflength(qf_file* file) {
    if (!file) return -1;
    if (file->entry) return file->entry->size;
    if (!file->stream) return -1;
    // One call, where a seek to the end and back costs a few and fills the stream's buffer.
    struct stat st;
    return fstat(fileno(file->stream), &st) == 0 ? int64_t(st.st_size) : -1;
}
