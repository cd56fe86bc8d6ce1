// Cover pictures from wherever they live: a picture file, a region inside a song file (an
// embedded picture), or bytes only the engine's byte reader gives out of a container. The
// region stream never reads past the region's end, so the audio data around an embedded
// picture is not touched; the decode goes row by row into the Lanczos scaler, straight into a
// target-sized RGB565 bitmap, so no full-size copy of a picture is ever held.
#include <array>
#include <cstring>
#include <memory>

#include "app/music/covers.h"
#include "audio/audio.h"
#include "quarn/fs/fs.h"
#include "quarn/graphics/bitmap.h"
#include "quarn/graphics/image.h"
#include "quarn/graphics/lanczos.h"

namespace {

// State of one open stream, made by region_open and freed by region_close. For a file, start,
// position and end are absolute offsets with start <= position; for the byte reader only bio is
// used and the other fields stay zero.
struct qn_image_stream {
    qf_file* file;  // null when the engine's byte reader is read
    intptr_t bio;
    int64_t start;
    int64_t position;
    int64_t end;
};

void* region_open(void* user_data, intptr_t) {
    auto* region = static_cast<qn_image_region*>(user_data);
    auto* s = static_cast<qn_image_stream*>(mp_image_malloc(sizeof(qn_image_stream)));
    if (s == nullptr) return nullptr;
    *s = qn_image_stream{};
    // The byte reader is rewound because an earlier user may have left it anywhere. It is not
    // bounded by the region's start and length.
    if (region->bio != 0) {
        s->bio = region->bio;
        sa_bio_seek(region->bio, 0, 0);
        return s;
    }
    s->file = region->path ? qfopenW(region->path, "rb") : nullptr;
    if (s->file == nullptr) {
        mp_image_free(s);
        return nullptr;
    }
    s->start = s->position = region->start;
    s->end = region->start + region->length;
    // Length 0 means up to the end of the file, so the end is measured here; the seek to the start
    // afterwards is needed because measuring leaves the file at its end.
    if (region->length == 0) {
        qfseek64(s->file, 0, 2);
        s->end = qftelli64(s->file);
    }
    qfseek64(s->file, s->start, 0);
    return s;
}

// Returns the number of bytes read. File reads are cut at the region's end: with 100 bytes left, a
// request for 4096 reads 100, and the next one returns 0.
int32_t region_read(void* buffer, int32_t size, int32_t count, void* handle) {
    auto* s = static_cast<qn_image_stream*>(handle);
    int64_t n = static_cast<int64_t>(size) * count;
    if (n <= 0) return 0;
    if (s->bio != 0) return sa_bio_read(s->bio, buffer, static_cast<int32_t>(n));
    if (s->position + n > s->end) n = s->end - s->position;
    if (n <= 0) return 0;
    const int32_t got = qfread(buffer, 1, static_cast<int32_t>(n), s->file);
    // Advances by what really arrived, so region_tell stays right after a short read.
    if (got > 0) s->position += got;
    return got;
}

// Offsets are relative to the region, so the decoder sees an embedded picture as if it were a file
// of its own. The target is clamped to the region, which keeps a bad offset inside a picture from
// reaching the audio data.
int32_t region_seek(void* handle, int32_t offset, int32_t origin) {
    auto* s = static_cast<qn_image_stream*>(handle);
    if (s->bio != 0) return static_cast<int32_t>(sa_bio_seek(s->bio, origin, offset));
    int64_t target = origin == 0   ? s->start + offset
                     : origin == 1 ? s->position + offset
                                   : s->end - offset;
    if (target < s->start) target = s->start;
    if (target > s->end) target = s->end;
    s->position = target;
    return qfseek64(s->file, target, 0);
}

// Counts from the region's start: with the region at 5000 and the file at 5120 the answer is 120.
int32_t region_tell(void* handle) {
    auto* s = static_cast<qn_image_stream*>(handle);
    if (s->bio != 0) return static_cast<int32_t>(sa_bio_tell(s->bio));
    return static_cast<int32_t>(s->position - s->start);
}

// Closes only the file this stream opened; the byte reader belongs to whoever supplied it and
// stays open.
int32_t region_close(void* handle) {
    auto* s = static_cast<qn_image_stream*>(handle);
    if (s->file) qfclose(s->file);
    mp_image_free(s);
    return 0;
}

struct image_closer {
    void operator()(mp_image* image) const { mp_image_close(image); }
};
struct bitmap_freer {
    void operator()(qn_bitmap* bitmap) const { qn_bitmap_free(bitmap); }
};

// The part of the source that fills the target: a centred band of rows when the picture is
// relatively taller than the target, else a centred band of columns.
struct crop {
    int32_t width, height, x0, y0;
};

// Compares the two reductions in 16.16 fixed point and keeps the whole of the side that shrinks
// less. For 600x800 into 300x300, rx is 131073 and ry 174763, so the height becomes 300 * 600 /
// 300 = 600 and y0 = (800 - 600) / 2 = 100. An 800x600 picture gives width 600 and x0 = 100
// instead. Sizes must be above zero, which qn_image_decode_fill checks.
crop crop_of(int32_t iw, int32_t ih, int32_t w, int32_t h) {
    const int64_t rx = static_cast<int64_t>(iw) * 65536 / w + 1;
    const int64_t ry = static_cast<int64_t>(ih) * 65536 / h + 1;
    crop c{iw, ih, 0, 0};
    if (rx < ry) {
        c.height = static_cast<int32_t>(static_cast<float>(h) * static_cast<float>(iw) * 1.0f /
                                        static_cast<float>(w));
        // The float division may round up past the picture; the clamp keeps the band inside it and
        // y0 from going negative.
        if (c.height > ih) c.height = ih;
        c.y0 = (ih - c.height) / 2;
    } else {
        c.width = static_cast<int32_t>(static_cast<float>(w) * static_cast<float>(ih) * 1.0f /
                                       static_cast<float>(h));
        if (c.width > iw) c.width = iw;
        c.x0 = (iw - c.width) / 2;
    }
    return c;
}

// Feeds the rows of the crop to the scaler; true when every row the crop needs arrived.
bool feed_rows(mp_image* image, struct mp_image_scaler* scaler, const crop& c, int32_t iw, int32_t ih,
               qn_image_cancel_fn cancel, void* user) {
    // One decoded row at two bytes per pixel, matching the RGB565 format the image was opened
    // with.
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[static_cast<size_t>(iw) * 2]);
    if (!row) return false;
    for (int32_t r = 0; r < ih; ++r) {
        if (cancel && cancel(user, r, ih) != 0) return false;
        // A column crop uses the full height, so every row is read and the scaler gets it from
        // column x0 on, two bytes per pixel.
        if (c.x0 > 0) {
            if (mp_image_read_line(image, row.get(), r) == -1) return false;
            scaler->push_row(scaler, row.get() + c.x0 * 2);
            continue;
        }
        if (r >= c.y0 + c.height) break;  // rows below the band are never decoded
        // Rows above the band are still decoded and then dropped, since the rows are read in
        // order. With 600x800 into a square, rows 0 to 99 are dropped, 100 to 699 pushed, and the
        // loop ends at 700.
        if (mp_image_read_line(image, row.get(), r) == -1) return false;
        if (r >= c.y0) scaler->push_row(scaler, row.get());
    }
    return true;
}

// Weighted brightness per byte value, so that a sample costs additions only. The RGB565 tables
// hold a quarter of the brightness, which qn_bitmap_average_luma multiplies back by 4; the other
// three hold full BT.601 shares.
struct luma_tables {
    std::array<uint8_t, 256> low565{}, high565{}, red{}, green{}, blue{};
    luma_tables() {
        for (int b = 0; b < 256; ++b) {
            // The low byte holds the lower three green bits and five blue bits. A green step is
            // worth 4 * 0.587 = 2.348 and a blue step 8 * 0.114 = 0.912; dividing by 4000 undoes
            // the factor 1000 and quarters the result.
            low565[b] = static_cast<uint8_t>((2348 * (b >> 5) + 912 * (b & 31)) / 4000);
            // The high byte holds five red bits and the upper three green bits, each of those
            // steps worth eight low ones: 8 * 2348 = 18784. For white, 0xFF gives 51 here and 11
            // in the low table, so (51 + 11) * 4 = 248.
            high565[b] = static_cast<uint8_t>((2392 * (b >> 3) + 18784 * (b & 7)) / 4000);
            red[b] = static_cast<uint8_t>(299 * b / 1000);
            green[b] = static_cast<uint8_t>(587 * b / 1000);
            blue[b] = static_cast<uint8_t>(114 * b / 1000);
        }
    }
};

const luma_tables& tables() {
    // Built on first use; C++ guarantees that threads arriving together initialise it once.
    static const luma_tables t;
    return t;
}

}  // namespace

void qn_image_region_stream_init(mp_image_stream* stream, qn_image_region* region) {
    *stream = mp_image_stream{.user_data = region,
                              .open_arg = 0,
                              .handle = nullptr,
                              .flags = 0,
                              .open = region_open,
                              .tell = region_tell,
                              .seek = region_seek,
                              .read = region_read,
                              .write = nullptr,
                              .close = region_close};
}

// Opens the picture, picks the crop, then lets feed_rows push rows into a scaler that writes
// straight into the new bitmap. The owning pointers free the image and target on each early
// return, so a cancelled or broken decode leaves no half-filled bitmap behind.
qn_bitmap* qn_image_decode_fill(mp_image_stream* stream, int32_t width, int32_t height,
                                qn_image_cancel_fn cancel, void* user) {
    if (stream == nullptr || width <= 0 || height <= 0) return nullptr;
    std::unique_ptr<mp_image, image_closer> image(mp_image_open(
        stream, MP_IMAGE_TYPE_NONE, qn_bitmap_format_of(QN_FORMAT_RGB565), MP_IMAGE_OPEN_PROBE));
    if (!image) return nullptr;
    // Asked for before the size is read, so the limit and the crop below work on the size the
    // decoder reports after this request.
    mp_image_set_scale(image.get(), 1, width, height);
    int32_t iw = 0, ih = 0;
    if (mp_image_size(image.get(), &iw, &ih) != 0 || iw <= 0 || ih <= 0) return nullptr;
    if (iw > QN_COVER_DECODE_MAX || ih > QN_COVER_DECODE_MAX) return nullptr;

    std::unique_ptr<qn_bitmap, bitmap_freer> target(
        qn_bitmap_create(width, height, QN_FORMAT_RGB565));
    if (!target) return nullptr;
    memset(target->pixels, 0, static_cast<size_t>(target->size));

    const crop c = crop_of(iw, ih, width, height);
    struct mp_image_scaler* scaler = mp_image_scaler(c.width, c.height, width, height,
                                              MP_SCALE_KIND_RGB565, target->pixels, 0);
    if (scaler == nullptr) return nullptr;
    const bool whole = feed_rows(image.get(), scaler, c, iw, ih, cancel, user);
    // The scaler holds a pointer to the target's pixels, so it is destroyed before the bitmap is
    // handed over or freed.
    scaler->destroy(scaler);
    return whole ? target.release() : nullptr;
}

// Joins the two halves of the start, so regions beyond 4 GB can be reached: high 1 and low 16 give
// 4294967312. Region and stream may live on the stack because the decode ends before this returns.
qn_bitmap* qn_image_stream_create(const char16_t* path, uint32_t start_low, uint32_t start_high,
                                  uint32_t length, int32_t width, int32_t height,
                                  qn_image_cancel_fn cancel, intptr_t bio, void* user) {
    qn_image_region region{
        .path = path,
        .bio = bio,
        .length = length,
        .start = static_cast<int64_t>((static_cast<uint64_t>(start_high) << 32) | start_low)};
    mp_image_stream stream;
    qn_image_region_stream_init(&stream, &region);
    return qn_image_decode_fill(&stream, width, height, cancel, user);
}

qn_bitmap* qn_cover_decode_file(const char16_t* path, int32_t width, int32_t height,
                                qn_image_cancel_fn cancel, void* user) {
    // The whole file: its size is taken by opening it, 0 (to the end) when it does not open.
    uint32_t size = 0;
    if (qf_file* f = qfopenW(path, "rb")) {
        qfseek64(f, 0, 2);
        const int64_t end = qftelli64(f);
        // A size that does not fit 32 bits also becomes 0, and region_open then measures the end
        // itself in 64 bits.
        size = end > 0 && end <= UINT32_MAX ? static_cast<uint32_t>(end) : 0;
        qfclose(f);
    }
    return qn_image_stream_create(path, 0, 0, size, width, height, cancel, 0, user);
}

// Takes every fourth pixel of every fourth row: 240x240 gives 60 * 60 = 3600 samples. A side under
// 4 pixels gives none, hence the 0 before the division. Rows are taken as packed, width times
// bytes per pixel; formats other than RGB565 are read as blue, green, red bytes.
int32_t qn_bitmap_average_luma(const qn_bitmap* bitmap) {
    if (bitmap == nullptr || bitmap->pixels == nullptr) return 0;
    const int32_t across = bitmap->width / 4, down = bitmap->height / 4;
    const int64_t samples = static_cast<int64_t>(across) * down;
    if (samples == 0) return 0;
    const luma_tables& t = tables();
    const auto* bytes = static_cast<const uint8_t*>(bitmap->pixels);
    const int32_t bpp = qn_bitmap_bytes_per_pixel(bitmap->format);
    const bool rgb565 = bitmap->format == QN_FORMAT_RGB565;
    int64_t sum = 0;
    for (int32_t y = 0; y < down; ++y) {
        const uint8_t* row = bytes + static_cast<size_t>(y) * 4 * bitmap->width * bpp;
        for (int32_t x = 0; x < across; ++x) {
            const uint8_t* p = row + static_cast<size_t>(x) * 4 * bpp;
            sum += rgb565 ? t.low565[p[0]] + t.high565[p[1]]
                          : t.red[p[2]] + t.green[p[1]] + t.blue[p[0]];
        }
    }
    return static_cast<int32_t>(rgb565 ? sum * 4 / samples : sum / samples);
}
