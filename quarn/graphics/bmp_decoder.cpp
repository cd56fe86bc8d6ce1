// The BMP row of the decoder table: uncompressed Windows bitmaps with the 40-byte info header at
// 1, 4, 8, 16, 24 or 32 bits per pixel. Every row is fetched by seeking to its place in the file,
// so rows may be asked for in any order. Bit-field masks are honoured for 16 and 32 bits;
// palettes are turned into 16-bit values once at open when a 16-bit output is asked for.
//
// The file is outside input (covers, theme packages): sizes, depths and compressions that this
// reader cannot honour are refused at open rather than drawn as garbage, and the row buffer is
// sized from the checked header, so a lying file can neither over-read nor over-write.
#include <cstring>

#include "quarn/graphics/image.h"
#include "quarn/graphics/image_decoders.h"
#include "quarn/graphics/image_private.h"

namespace {

constexpr char kSignatures[6][3] = {"BM", "BA", "CI", "CP", "IC", "PT"};
constexpr int32_t kFileHeaderSize = 14;
constexpr int32_t kInfoHeaderMax = 124;
constexpr int32_t kPaletteOffset = 54;

struct bmp_context {
    int32_t signature;
    uint8_t header[kFileHeaderSize + kInfoHeaderMax];
    mp_image_stream* stream;
    int32_t width;
    int32_t height;  // the row count
    int32_t bits;
    uint32_t data_offset;
    uint8_t* row;
    int32_t row_bytes;  // bytes of pixels in one stored row
    uint32_t stride;    // bytes from one stored row to the next
    int32_t top_down;
    uint32_t red_mask;
    uint32_t green_mask;
    uint32_t blue_mask;
    uint32_t* palette;  // 0x00RRGGBB entries, or 16-bit values for the 16-bit modes
    uint32_t mode;
};

uint32_t le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t le16(const uint8_t* p) { return p[0] | (p[1] << 8); }

int32_t bit_length(uint32_t v) {
    int32_t n = 0;
    while (v != 0) {
        ++n;
        v >>= 1;
    }
    return n;
}

// The channel's bits moved to the top of its byte in 0x00RRGGBB; low bits not replicated.
uint32_t mask_channel(uint32_t v, uint32_t mask, int32_t canonical_bits) {
    int32_t shift = canonical_bits - bit_length(mask);
    return shift >= 0 ? (v & mask) << shift : (v & mask) >> -shift;
}

uint32_t pack_565(uint32_t c) {
    return ((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F);
}
uint32_t pack_555(uint32_t c) {
    return ((c >> 19) & 0x1F) << 10 | ((c >> 11) & 0x1F) << 5 | ((c >> 3) & 0x1F);
}

// Writes one output pixel: 0x00RRGGBB (or a ready 16-bit value when `packed` is set) in `mode`.
void put_pixel(void* out, int32_t x, uint32_t mode, uint32_t c, bool packed) {
    if (mode == 0 || mode == 1) {
        static_cast<uint32_t*>(out)[x] = c | 0xFF000000u;
    } else if (mode == 2) {
        static_cast<uint16_t*>(out)[x] = static_cast<uint16_t>(packed ? c : pack_565(c));
    } else if (mode == 3) {
        static_cast<uint16_t*>(out)[x] = static_cast<uint16_t>(packed ? c : pack_555(c));
    }
}

uint32_t palette_index(const uint8_t* row, int32_t bits, int32_t x) {
    if (bits == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    if (bits == 4) return (x & 1) ? row[x >> 1] & 0x0Fu : row[x >> 1] >> 4;
    return row[x];
}

void convert_row(const bmp_context* c, void* out) {
    const uint8_t* row = c->row;
    for (int32_t x = 0; x < c->width; ++x) {
        uint32_t v;
        switch (c->bits) {
        case 1:
        case 4:
        case 8:
            put_pixel(out, x, c->mode, c->palette[palette_index(row, c->bits, x)], c->mode >= 2);
            continue;
        case 24:
            v = row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
            put_pixel(out, x, c->mode, v, false);
            continue;
        case 16:
            v = le16(row + 2 * x);
            break;
        default:
            v = le32(row + 4 * x);
            break;
        }
        uint32_t rgb = mask_channel(v, c->blue_mask, 8) | mask_channel(v, c->green_mask, 16) |
                       mask_channel(v, c->red_mask, 24);
        put_pixel(out, x, c->mode, rgb, false);
    }
}

void convert_palette(bmp_context* c) {
    int32_t entries = 1 << c->bits;
    for (int32_t i = 0; i < entries; ++i) {
        uint32_t e = c->palette[i];
        c->palette[i] = c->mode == 2
                            ? ((e & 0xF80000) >> 8) | ((e & 0xFC00) >> 5) | ((e & 0xF8) >> 3)
                            : ((e & 0xF80000) >> 9) | ((e & 0xF800) >> 6) | ((e & 0xF8) >> 3);
    }
}

bool load_palette(bmp_context* c) {
    int32_t entries = 1 << c->bits;
    // Zeroed, so that a palette cut short by the end of the file reads as black.
    c->palette = static_cast<uint32_t*>(mp_image_malloc(sizeof(uint32_t) * entries));
    if (c->palette == nullptr) return false;
    uint8_t raw[256 * 4] = {};
    mp_image_stream_seek(c->stream, kPaletteOffset, 0);
    mp_image_stream_read(c->stream, raw, 1, entries * 4);
    for (int32_t i = 0; i < entries; ++i) {
        c->palette[i] = raw[4 * i] | (raw[4 * i + 1] << 8) | (raw[4 * i + 2] << 16);
    }
    if (c->mode == 2 || c->mode == 3) convert_palette(c);
    return true;
}

void load_masks(bmp_context* c, uint32_t compression) {
    if (c->bits == 24 || (c->bits == 32 && compression == 0)) {
        c->red_mask = 0xFF0000;
        c->green_mask = 0x00FF00;
        c->blue_mask = 0x0000FF;
    } else if (c->bits == 16 && compression == 0) {
        c->red_mask = 0x7C00;
        c->green_mask = 0x03E0;
        c->blue_mask = 0x001F;
    } else if (compression == 3) {
        uint8_t raw[12] = {};
        mp_image_stream_seek(c->stream, kPaletteOffset, 0);
        mp_image_stream_read(c->stream, raw, 1, 12);
        c->red_mask = le32(raw);
        c->green_mask = le32(raw + 4);
        c->blue_mask = le32(raw + 8);
    }
}

bool supported_bits(int32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The layout fields that decide how much is read and written per row. Run-length data (1, 2)
// would be drawn as garbage, and a depth we cannot convert would leave the caller's pixels
// uninitialised, so both are refused like any other unsupported file.
bool check_layout(const bmp_context* c, int32_t raw_height, uint32_t compression) {
    if (!supported_bits(c->bits)) return false;
    if (compression == 1 || compression == 2) return false;
    if (c->width <= 0 || c->width > MP_IMAGE_MAX_DIMENSION) return false;
    if (raw_height == 0 || raw_height < -MP_IMAGE_MAX_DIMENSION ||
        raw_height > MP_IMAGE_MAX_DIMENSION) {
        return false;
    }
    return true;
}

void* fail_open(bmp_context* c) {
    mp_image_stream_close(c->stream);
    mp_image_free(c->palette);
    mp_image_free(c->row);
    mp_image_free(c);
    return nullptr;
}

// Reads and checks the file and info headers. False after printing why the file is refused.
bool read_headers(bmp_context* c) {
    uint8_t sig[2] = {};
    if (mp_image_stream_read(c->stream, sig, 1, 2) < 2) {
        mp_image_print("read head fail\n");
        return false;
    }
    c->signature = -1;
    for (int32_t i = 0; i < 6; ++i) {
        if (sig[0] == static_cast<uint8_t>(kSignatures[i][0]) &&
            sig[1] == static_cast<uint8_t>(kSignatures[i][1])) {
            c->signature = i;
            break;
        }
    }
    if (c->signature < 0) {
        mp_image_print("not bmp file or not support bmp type\n");
        return false;
    }
    mp_image_stream_seek(c->stream, 0, 0);
    if (mp_image_stream_read(c->stream, c->header, 1, kFileHeaderSize) < kFileHeaderSize) {
        mp_image_print("read head fail\n");
        return false;
    }
    mp_image_stream_read(c->stream, c->header + kFileHeaderSize, 1, kInfoHeaderMax);
    const uint8_t* info = c->header + kFileHeaderSize;
    if (le32(info) != 40) {
        mp_image_print("only support the i1 header\n");
        return false;
    }
    c->data_offset = le32(c->header + 10);
    c->width = static_cast<int32_t>(le32(info + 4));
    int32_t raw_height = static_cast<int32_t>(le32(info + 8));
    c->bits = static_cast<int32_t>(le16(info + 14));
    uint32_t compression = le32(info + 16);
    if (!check_layout(c, raw_height, compression)) {
        mp_image_print("not bmp file or not support bmp type\n");
        return false;
    }
    c->top_down = raw_height < 0;
    c->height = raw_height < 0 ? -raw_height : raw_height;
    load_masks(c, compression);
    return true;
}

}  // namespace

void* mp_bmp_open(mp_image_stream* stream) {
    uint32_t mode = mp_image_stream_mode(stream);
    auto* c = static_cast<bmp_context*>(mp_image_malloc(sizeof(bmp_context)));
    if (c == nullptr) {
        mp_image_print("image malloc fail\n");
        return nullptr;
    }
    memset(c, 0, sizeof *c);
    c->stream = stream;
    c->mode = mode;
    if (mp_image_stream_open(stream) != 0) {
        mp_image_print("open stream (0x%08x) fail\n", mp_image_addr32(stream));
        mp_image_free(c);
        return nullptr;
    }
    if (!read_headers(c)) return fail_open(c);
    // Bounded by the dimension cap, so no product below can overflow.
    int64_t bits_per_row = static_cast<int64_t>(c->width) * c->bits;
    c->row_bytes = static_cast<int32_t>((bits_per_row + 7) / 8);
    c->stride = static_cast<uint32_t>(((bits_per_row + 31) / 32) * 4);
    // Four spare bytes: converters may read the last pixel as a whole 32-bit word.
    c->row = static_cast<uint8_t*>(mp_image_malloc(c->stride + 4));
    if (c->row == nullptr) {
        mp_image_print("image malloc fail\n");
        return fail_open(c);
    }
    memset(c->row, 0, c->stride + 4);
    if (c->bits <= 8 && !load_palette(c)) {
        mp_image_print("image malloc fail\n");
        return fail_open(c);
    }
    return c;
}

int32_t mp_bmp_get_size(void* context, int32_t* width, int32_t* height) {
    auto* c = static_cast<bmp_context*>(context);
    if (c == nullptr || width == nullptr || height == nullptr) return -1;
    *width = c->width;
    *height = c->height;
    return 0;
}

int32_t mp_bmp_read_line(void* context, void* row, int32_t line) {
    auto* c = static_cast<bmp_context*>(context);
    if (c == nullptr || row == nullptr || line < 0 || line >= c->height) return -1;
    int64_t stored = c->top_down ? line : c->height - 1 - line;
    int64_t offset = c->data_offset + stored * c->stride;
    // A row beyond what a 32-bit seek can reach is past any file we read: it keeps the old bytes,
    // as a short read does.
    if (offset <= INT32_MAX) {
        mp_image_stream_seek(c->stream, static_cast<int32_t>(offset), 0);
        mp_image_stream_read(c->stream, c->row, 1, c->row_bytes);
    }
    convert_row(c, row);
    return 0;
}

int32_t mp_bmp_read(void* context, void* pixels, int32_t width, int32_t height) {
    auto* c = static_cast<bmp_context*>(context);
    if (c == nullptr || pixels == nullptr) return -1;
    // A row of the image must fit in the caller's row.
    if (width < c->width) return -1;
    int64_t row_bytes = static_cast<int64_t>(width) * mp_image_mode_bytes(c->mode);
    for (int32_t n = 0; n < height; ++n) {
        if (mp_bmp_read_line(c, static_cast<uint8_t*>(pixels) + n * row_bytes, n) != 0) return -1;
    }
    return 0;
}

int32_t mp_bmp_reserved(void*, void*, int32_t, int32_t) { return -1; }
int32_t mp_bmp_set_scale(void*, int32_t, int32_t, int32_t) { return -1; }

int32_t mp_bmp_close(void* context) {
    auto* c = static_cast<bmp_context*>(context);
    if (c == nullptr) return 0;
    mp_image_free(c->row);
    mp_image_free(c->palette);
    mp_image_stream_close(c->stream);
    mp_image_free(c);
    return 0;
}
