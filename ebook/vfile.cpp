// Virtual files: a registry of 8 backends and a table of 16 open files. Every path with a
// drive-like prefix ("a:\book\x.txt") goes to the backend named "file"; the built-in "FILE"
// backend is the file layer, so drive letters and packages are those of `qf*`.
#include <cstring>

#include "ebook/ebook_private.h"
#include "quarn/fs/fs.h"

namespace {

// vfile_register fills this table and vfile_open looks a backend up in it. An open record keeps a
// pointer into the table, so a backend has to stay registered for as long as files opened through
// it are in use.
vfile_backend g_backends[VFILE_BACKENDS];
// A slot is free exactly when its backend pointer is null. The pointers vfile_open hands out point
// into this array, so callers never free them.
vfile g_files[VFILE_OPEN_MAX];

void* file_open(const char* path, const char* mode) { return qfopen(path, mode); }
int32_t file_close(void* h) { return qfclose(static_cast<qf_file*>(h)); }
int32_t file_read(void* h, void* buffer, int32_t count) {
    return qfread(buffer, 1, count, static_cast<qf_file*>(h));
}
int32_t file_write(void* h, const void* buffer, int32_t count) {
    return qfwrite(buffer, 1, count, static_cast<qf_file*>(h));
}
int32_t file_seek(void* h, int32_t offset, int32_t whence) {
    return qfseek(static_cast<qf_file*>(h), offset, whence);
}
int32_t file_tell(void* h) { return qftell(static_cast<qf_file*>(h)); }
int32_t file_control(void*, int32_t, int32_t) { return -1; }

const vfile_ops kFileOps = {
    .open = file_open,
    .close = file_close,
    .read = file_read,
    .write = file_write,
    .seek = file_seek,
    .tell = file_tell,
    .control = file_control,
};

}  // namespace

// Wipes both tables before registering the built-in backend. Records are emptied without calling
// their close operation, so files still open have to be closed before this runs again.
int32_t vfile_init(void) {
    ebook::registry_clear(g_backends);
    for (vfile& f : g_files) f = vfile{};
    vfile_register(&kFileOps, "FILE");
    return 0;
}

int32_t vfile_register(const vfile_ops* ops, const char* name) {
    return ebook::registry_add(g_backends, ops, name);
}

int32_t vfile_unregister(const char* name) { return ebook::registry_remove(g_backends, name); }

// The free slot is only noted at first and is filled after the backend has opened the path, so a
// failure on the way leaves it free. With all slots taken the answer is null.
vfile* vfile_open(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    vfile* record = nullptr;
    for (vfile& f : g_files) {
        if (!f.backend) {
            record = &f;
            break;
        }
    }
    if (!record) return nullptr;
    const char* colon = std::strchr(path, ':');
    // A path without a colon is refused; a prefix of exactly EBOOK_NAME_MAX characters still
    // passes.
    if (!colon || colon - path > EBOOK_NAME_MAX) return nullptr;
    vfile_backend* backend = ebook::registry_find(g_backends, "file");
    if (!backend || !backend->ops.open) return nullptr;
    // The backend gets the whole path, prefix included.
    void* handle = backend->ops.open(path, mode);
    if (!handle) return nullptr;
    record->backend = backend;
    record->handle = handle;
    return record;
}

// Emptying the record frees the slot, so closing it again at once answers -1. The backend's own
// close result is dropped.
int32_t vfile_close(vfile* f) {
    if (!f || !f->backend) return -1;
    if (f->backend->ops.close) f->backend->ops.close(f->handle);
    *f = vfile{};
    return 0;
}

// A closed record, or a backend without a read operation, answers 0 bytes rather than an error.
int32_t vfile_read(vfile* f, void* buffer, int32_t count) {
    if (!f || !f->backend || !f->backend->ops.read) return 0;
    return f->backend->ops.read(f->handle, buffer, count);
}

int32_t vfile_write(vfile* f, const void* buffer, int32_t count) {
    if (!f || !f->backend || !f->backend->ops.write) return 0;
    return f->backend->ops.write(f->handle, buffer, count);
}

int32_t vfile_seek(vfile* f, int32_t offset, int32_t whence) {
    if (!f || !f->backend || !f->backend->ops.seek) return -1;
    return f->backend->ops.seek(f->handle, offset, whence);
}

// Failure reads as position 0 here, while a failed seek answers -1.
int32_t vfile_tell(vfile* f) {
    if (!f || !f->backend || !f->backend->ops.tell) return 0;
    return f->backend->ops.tell(f->handle);
}

int32_t vfile_control(vfile* f, int32_t a, int32_t b) {
    if (!f || !f->backend || !f->backend->ops.control) return -1;
    return f->backend->ops.control(f->handle, a, b);
}
