// The image decoder front end: one small `mp_image_*` interface over the PNG, JPEG and BMP
// decoders. The caller fills an `mp_image_stream` with byte-stream callbacks (a file of the file
// layer, a memory block, a region of a music file), names the output pixel format and lets the
// front end recognise the type from the first bytes. Rows come out top first, either all at once
// or one by one (the cover loader feeds them to the Lanczos resampler).
#pragma once

#include <cstddef>
#include <cstdint>

// Byte-stream callbacks filled by the caller; the front end and the decoders only call through
// them. A stream must survive being opened, read and closed more than once: recognition opens it
// once and the decoder opens it again.
typedef void* (*mp_stream_open_fn)(void* user_data, intptr_t open_arg);
typedef int32_t (*mp_stream_tell_fn)(void* handle);
typedef int32_t (*mp_stream_seek_fn)(void* handle, int32_t offset, int32_t whence);
typedef int32_t (*mp_stream_read_fn)(void* buffer, int32_t size, int32_t count, void* handle);
typedef int32_t (*mp_stream_write_fn)(const void* buffer, int32_t size, int32_t count,
                                      void* handle);
typedef int32_t (*mp_stream_close_fn)(void* handle);

struct mp_image_stream {
    void* user_data;    // what `open` opens: a path, a memory block, a region description
    intptr_t open_arg;  // the mode text "rb" for files, a pointer to the size for memory blocks
    void* handle;       // what the last `open` returned
    uint32_t flags;     // bits 0-2 the open flags, bits 3-5 the output mode
    mp_stream_open_fn open;
    mp_stream_tell_fn tell;
    mp_stream_seek_fn seek;    // whence 0 start, 1 current, 2 end; 0 on success
    mp_stream_read_fn read;    // answers whole elements read, as a buffered file read does
    mp_stream_write_fn write;  // only the JPEG compressor's destination writes; may be null
    mp_stream_close_fn close;
};

// Open flags: recognise the type from the data when the caller gives type 0; or take the
// caller's type (1 to 3) without looking at the data.
enum : uint32_t {
    MP_IMAGE_OPEN_PROBE = 1,
    MP_IMAGE_OPEN_TYPED = 2,
};

// Image types, the rows of the decoder table.
enum : int32_t {
    MP_IMAGE_TYPE_NONE = 0,
    MP_IMAGE_TYPE_PNG = 1,
    MP_IMAGE_TYPE_JPEG = 2,
    MP_IMAGE_TYPE_BMP = 3,
};

// Output modes are the bitmap formats: 0 and 1 the 32-bit word 0xAARRGGBB (alpha 255 where the
// image has none), 2 RGB565, 3 RGB555. Decoders read the mode back from the stream flags.
inline uint32_t mp_image_stream_mode(const mp_image_stream* s) { return (s->flags >> 3) & 7u; }
inline int32_t mp_image_mode_bytes(uint32_t mode) { return mode == 2 || mode == 3 ? 2 : 4; }

// One row of the decoder table: seven operations in slot order, the type and the extension.
struct mp_image_decoder {
    void* (*open)(mp_image_stream* stream);
    int32_t (*get_size)(void* context, int32_t* width, int32_t* height);
    int32_t (*read)(void* context, void* pixels, int32_t width, int32_t height);
    int32_t (*read_line)(void* context, void* row, int32_t line);
    int32_t (*reserved)(void* context, void* buffer, int32_t width, int32_t height);
    int32_t (*close)(void* context);
    int32_t (*set_scale)(void* context, int32_t kind, int32_t width, int32_t height);
    int32_t type;
    const char* extension;
    intptr_t zero;
};

// The handle between `mp_image_open` and `mp_image_close`: the decoder's context, a copy of its
// table row's operations and its extension. The stream stays the caller's and outlives it.
struct mp_image {
    void* context;
    void* (*open)(mp_image_stream* stream);
    int32_t (*get_size)(void* context, int32_t* width, int32_t* height);
    int32_t (*read)(void* context, void* pixels, int32_t width, int32_t height);
    int32_t (*read_line)(void* context, void* row, int32_t line);
    int32_t (*reserved)(void* context, void* buffer, int32_t width, int32_t height);
    int32_t (*close)(void* context);
    int32_t (*set_scale)(void* context, int32_t kind, int32_t width, int32_t height);
    const char* extension;
};

// Front end. Null or negative results as listed with each call.
mp_image* mp_image_open(mp_image_stream* stream, int32_t type, uint32_t mode, uint32_t flags);
int32_t mp_image_size(mp_image* image, int32_t* width, int32_t* height);
int32_t mp_image_read(mp_image* image, void* pixels, int32_t width, int32_t height);
int32_t mp_image_read_line(mp_image* image, void* row, int32_t line);
int32_t mp_image_reserved(mp_image* image, void* buffer, int32_t width, int32_t height);
// Kind 1: decode at a reduced size that still covers the target (JPEG only; others -1).
int32_t mp_image_set_scale(mp_image* image, int32_t kind, int32_t width, int32_t height);
void mp_image_close(mp_image* image);
// The type the first bytes announce (0 when none); the stream is opened and closed again.
int32_t mp_image_probe(mp_image_stream* stream);

// Stream operations through which the decoders and the JPEG library reach the stream.
int32_t mp_image_stream_open(mp_image_stream* stream);
int32_t mp_image_stream_tell(mp_image_stream* stream);
int32_t mp_image_stream_seek(mp_image_stream* stream, int32_t offset, int32_t whence);
int32_t mp_image_stream_read(mp_image_stream* stream, void* buffer, int32_t size, int32_t count);
int32_t mp_image_stream_write(mp_image_stream* stream, const void* buffer, int32_t size,
                              int32_t count);
int32_t mp_image_stream_close(mp_image_stream* stream);

// Every context, handle and buffer of the image code comes from the system heap.
void* mp_image_malloc(size_t size);
void mp_image_free(void* block);
