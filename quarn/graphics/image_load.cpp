// The bitmap loader: every image enters the system here. A file or memory block goes through the
// decoder front end straight into the pixel block of a new bitmap of the caller's format; theme
// images then take the theme tint unless the active theme exempts them.
#include "quarn/graphics/image_load.h"

#include <cstring>

#include "quarn/graphics/image.h"
#include "quarn/graphics/image_ops.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/host/host.h"
#include "quarn/system/utf.h"

namespace {

constexpr const char* kTag = "qn_image_bitmap";

bool is_wide(const void* path) {
    const auto* p = static_cast<const char*>(path);
    return p[0] != '\0' && p[1] == '\0';
}

// The path as UTF-8 text in `out` (a wide path is converted).
void narrow_path(const void* path, char* out, int32_t room) {
    out[0] = '\0';
    if (is_wide(path)) {
        qn_utf16_to_utf8(static_cast<const char16_t*>(path), out, room);
        out[room - 1] = '\0';
    } else {
        strncpy(out, static_cast<const char*>(path), static_cast<size_t>(room) - 1);
        out[room - 1] = '\0';
    }
}

void log_open_failure(const void* source, int32_t size) {
    if (size > 0) {
        qn_log_error(kTag, "open image file 0x%08x fail\n",
                     static_cast<uint32_t>(reinterpret_cast<uintptr_t>(source)));
        return;
    }
    char path[260];
    narrow_path(source, path, sizeof path);
    qn_log_error(kTag, "open image file %s fail\n", path);
}

// Decodes an opened image into a new bitmap; the handle is closed on every path.
qn_bitmap* decode(mp_image* image, uint32_t format) {
    int32_t width = 0, height = 0;
    if (mp_image_size(image, &width, &height) != 0) {
        qn_log_error(kTag, "mp_image_size fail\n");
        mp_image_close(image);
        return nullptr;
    }
    if (width > QN_BITMAP_LOAD_MAX || height > QN_BITMAP_LOAD_MAX) {
        mp_image_close(image);
        return nullptr;
    }
    qn_bitmap* bitmap = qn_bitmap_create(width, height, format);
    if (bitmap == nullptr) {
        qn_log_error(kTag, "new the bitmap fail\n");
        mp_image_close(image);
        return nullptr;
    }
    if (mp_image_read(image, bitmap->pixels, width, height) != 0) {
        qn_log_error(kTag, "mp_image_read fail\n");
        qn_bitmap_free(bitmap);
        mp_image_close(image);
        return nullptr;
    }
    mp_image_close(image);
    return bitmap;
}

}  // namespace

qn_bitmap* qn_bitmap_load(const void* source, int32_t size, uint32_t format) {
    if (source == nullptr) return nullptr;
    mp_image_stream stream;
    if (size > 0) {
        mp_image_stream_init_memory(&stream, source, &size);
    } else {
        mp_image_stream_init_path(&stream, source);
    }
    mp_image* image = mp_image_open(&stream, MP_IMAGE_TYPE_NONE, qn_bitmap_format_of(format),
                                    MP_IMAGE_OPEN_PROBE);
    if (image == nullptr) {
        log_open_failure(source, size);
        return nullptr;
    }
    return decode(image, format);
}

qn_bitmap* qn_bitmap_load_path(const void* path, uint32_t format, int32_t dither) {
    qn_bitmap* bitmap = qn_bitmap_load(path, 0, format);
    if (bitmap != nullptr) bitmap->dither = dither;
    return bitmap;
}

qn_bitmap* qn_bitmap_load_mem(const void* data, int32_t size) {
    return qn_bitmap_load(data, size, QN_FORMAT_ARGB8888);
}

qn_bitmap* qn_bitmap_load_block(const void* data, int32_t size) {
    return qn_bitmap_load_mem(data, size);
}

qn_bitmap* qn_bitmap_load_theme(const void* path, uint32_t format, int32_t dither) {
    qn_bitmap* bitmap = qn_bitmap_load_path(path, format, dither);
    if (bitmap == nullptr || sys_data_get(SYS_DATA_COLOR) != 1) return bitmap;
    char root[QN_THEME_PATH_BYTES];
    if (qn_theme_root(root, "") != 0) root[0] = '\0';
    // The relative name skips as many characters as the root has; the path is not compared with
    // the root, and a path shorter than the root leaves an empty name.
    char full[QN_THEME_PATH_BYTES];
    narrow_path(path, full, sizeof full);
    size_t skip = strlen(root);
    const char* relative = full + (skip < strlen(full) ? skip : strlen(full));
    if (qn_skin_list_find(relative) == -1) {
        qn_bitmap_adjust_hsl(bitmap, static_cast<int32_t>(sys_data_get(SYS_DATA_COLOR_HUE)),
                             static_cast<int32_t>(sys_data_get(SYS_DATA_COLOR_SATURATION)));
    }
    return bitmap;
}
