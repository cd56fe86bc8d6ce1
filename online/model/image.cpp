// The picture classes of both families: bytes as the service sent them, the uuid and size they
// were asked with, and the save to a file. A save that can't write every byte removes what it
// wrote and answers 5, so a cut-off cover never passes for a saved one.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "online/model/model_private.h"

size_t model_write_pieces(const uint8_t* data, size_t size, FILE* file, model_writer write) {
    size_t done = 0;
    while (done < size) {
        const size_t piece = size - done < 1024 ? size - done : 1024;
        const size_t wrote = write(data + done, 1, piece, file);
        done += wrote;
        if (wrote != piece) break;
    }
    return done;
}

namespace {

template <typename T>
int32_t image_set_data(T* self, const void* bytes, int32_t count) {
    std::free(self->data);
    self->data = nullptr;
    self->dataSize = 0;
    const size_t n = count > 0 ? size_t(count) : 0;
    auto* copy = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    if (copy == nullptr) return ENOMEM;
    if (bytes != nullptr && n > 0) std::memcpy(copy, bytes, n);
    self->data = copy;
    self->dataSize = int32_t(n);
    return 0;
}

template <typename T>
void image_set_uuid(T* self, const char* text) {
    std::free(self->uuid);
    self->uuid = model_copy_text(text);
}

template <typename T>
void image_set_size(T* self, int32_t width, int32_t height) {
    self->width = width;
    self->height = height;
}

template <typename T>
int32_t image_save(T* self, const char* path, int32_t overwrite) {
    if (self->data == nullptr || path == nullptr) return EFAULT;
    if (overwrite == 0) {
        if (FILE* existing = std::fopen(path, "r")) {
            std::fclose(existing);
            return 0;
        }
    }
    FILE* file = std::fopen(path, "w+b");
    if (file == nullptr) return EIO;
    const size_t size = size_t(self->dataSize > 0 ? self->dataSize : 0);
    const bool whole = model_write_pieces(self->data, size, file, std::fwrite) == size;
    // The close flushes the last buffered piece; a full disk may only show there.
    const bool closed = std::fclose(file) == 0;
    if (whole && closed) return 0;
    std::remove(path);
    return EIO;
}

template <typename T>
void* image_construct(void* self, va_list*) {
    auto* image = static_cast<T*>(self);
    image->set_data = image_set_data<T>;
    image->set_uuid = image_set_uuid<T>;
    image->set_size = image_set_size<T>;
    image->save = image_save<T>;
    return self;
}

template <typename T>
void* image_destruct(void* self) {
    auto* image = static_cast<T*>(self);
    std::free(image->uuid);
    std::free(image->data);
    image->uuid = nullptr;
    image->data = nullptr;
    return self;
}

template <typename T>
void* image_clone(const void* self) {
    const auto* image = static_cast<const T*>(self);
    auto* copy = static_cast<T*>(obj_new(image->cls));
    if (copy == nullptr) return nullptr;
    copy->uuid = model_copy_text(image->uuid);
    copy->width = image->width;
    copy->height = image->height;
    if (image->data != nullptr && copy->set_data(copy, image->data, image->dataSize) != 0) {
        obj_delete(copy);
        return nullptr;
    }
    return copy;
}

// Two pictures are the same when they are of one class and size; uuid and bytes don't count.
template <typename T>
int32_t image_differ(const void* self, const void* other) {
    if (other == nullptr || !obj_is_exactly(other, *static_cast<const obj_class* const*>(self)))
        return 1;
    const auto* a = static_cast<const T*>(self);
    const auto* b = static_cast<const T*>(other);
    return a->width == b->width && a->height == b->height ? 0 : 1;
}

template <typename T>
constexpr obj_class image_class() {
    return {sizeof(T),      image_construct<T>, image_destruct<T>,
            image_clone<T>, image_differ<T>,    obj_is_exactly};
}

}  // namespace

const obj_class tidal_image_class = image_class<tidal_image>();
const obj_class qobuz_image_class = image_class<qobuz_image>();
