// The two streams of the bitmap loader: device files through the file layer, and memory blocks.
// The memory stream keeps the player's seek rule: seeking to the end lands on the last byte.
#include <cstring>

#include "quarn/fs/fs.h"
#include "quarn/graphics/image.h"
#include "quarn/graphics/image_load.h"

namespace {

// Read cursor over a memory block for one open handle. Each open allocates its own, so type
// recognition and the decoder that opens the stream again both start at position 0. The bytes are
// borrowed from the caller, not copied, and must stay valid until the handle is closed.
struct memory_state {
    const uint8_t* data;
    int32_t position;
    int32_t size;
};

bool is_narrow(const void* path) { return static_cast<const char*>(path)[1] != '\0'; }

void* open_path(void* user_data, intptr_t open_arg) {
    const auto* path = static_cast<const char*>(user_data);
    const auto* mode = reinterpret_cast<const char*>(open_arg);
    // The empty path has to be refused before is_narrow runs, because that test reads the second
    // byte.
    if (path == nullptr || path[0] == '\0') return nullptr;
    if (is_narrow(path)) return qfopen(path, mode);
    return qfopenW(static_cast<const char16_t*>(user_data), mode);
}
int32_t tell_file(void* h) { return qftell(static_cast<qf_file*>(h)); }
int32_t seek_file(void* h, int32_t offset, int32_t whence) {
    return qfseek(static_cast<qf_file*>(h), offset, whence);
}
int32_t read_file(void* buffer, int32_t size, int32_t count, void* h) {
    return qfread(buffer, size, count, static_cast<qf_file*>(h));
}
int32_t write_file(const void* buffer, int32_t size, int32_t count, void* h) {
    return qfwrite(buffer, size, count, static_cast<qf_file*>(h));
}
int32_t close_file(void* h) { return qfclose(static_cast<qf_file*>(h)); }

void* open_memory(void* user_data, intptr_t open_arg) {
    auto* s = static_cast<memory_state*>(mp_image_malloc(sizeof(memory_state)));
    if (s == nullptr) return nullptr;
    s->data = static_cast<const uint8_t*>(user_data);
    s->position = 0;
    // The size is fetched through the pointer at each open, so the caller's variable must still
    // exist when the decoder reopens the stream.
    s->size = *reinterpret_cast<const int32_t*>(open_arg);
    // A negative size becomes an empty block, from which reads return 0.
    if (s->size < 0) s->size = 0;
    return s;
}
int32_t tell_memory(void* h) { return static_cast<memory_state*>(h)->position; }
int32_t seek_memory(void* h, int32_t offset, int32_t whence) {
    auto* s = static_cast<memory_state*>(h);
    // The sums are formed in 64 bits so that a large offset from a file header cannot overflow
    // before the clamping below.
    int64_t target;
    if (whence == 0) {
        target = offset;
    } else if (whence == 1) {
        target = static_cast<int64_t>(s->position) + offset;
    } else if (whence == 2) {
        // With 100 bytes, offset 0 gives 99 and offset -10 gives 89; a tell after seeking to the
        // end therefore answers size - 1, not the size.
        target = static_cast<int64_t>(offset) + s->size - 1;
    } else {
        // An unknown whence leaves the position alone and still reports success.
        return 0;
    }
    // An empty block has no last byte, so its position is held at 0. Out-of-range targets are
    // clamped rather than refused: with 100 bytes, 500 lands on 99.
    if (target < 0 || s->size == 0) target = 0;
    if (target > s->size - 1 && s->size > 0) target = s->size - 1;
    s->position = static_cast<int32_t>(target);
    return 0;
}
int32_t read_memory(void* buffer, int32_t size, int32_t count, void* h) {
    auto* s = static_cast<memory_state*>(h);
    int64_t want = static_cast<int64_t>(size) * count;
    // Reading through the last byte leaves position equal to size, a place no seek reaches; left
    // is then 0 and the next read returns 0.
    int64_t left = static_cast<int64_t>(s->size) - s->position;
    int64_t n = want < left ? want : left;
    if (n <= 0) return 0;
    memcpy(buffer, s->data + s->position, static_cast<size_t>(n));
    s->position += static_cast<int32_t>(n);
    return static_cast<int32_t>(n);
}
int32_t close_memory(void* h) {
    // Only the cursor is freed; the data block stays with the caller.
    mp_image_free(h);
    return 0;
}

}  // namespace

// The path pointer is stored as it is, so the text must outlive every open.
void mp_image_stream_init_path(mp_image_stream* stream, const void* path) {
    *stream = mp_image_stream{.user_data = const_cast<void*>(path),
                              .open_arg = reinterpret_cast<intptr_t>("rb"),
                              .handle = nullptr,
                              .flags = 0,
                              .open = open_path,
                              .tell = tell_file,
                              .seek = seek_file,
                              .read = read_file,
                              .write = write_file,
                              .close = close_file};
}

// Stores the address of the size, not its value; open_memory dereferences it later.
void mp_image_stream_init_memory(mp_image_stream* stream, const void* data, const int32_t* size) {
    *stream = mp_image_stream{.user_data = const_cast<void*>(data),
                              .open_arg = reinterpret_cast<intptr_t>(size),
                              .handle = nullptr,
                              .flags = 0,
                              .open = open_memory,
                              .tell = tell_memory,
                              .seek = seek_memory,
                              .read = read_memory,
                              .write = nullptr,
                              .close = close_memory};
}
