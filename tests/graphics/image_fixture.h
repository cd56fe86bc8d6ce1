// Helpers for the image tests: committed fixture files (tests/fixtures/images) read into memory,
// decoders opened over memory streams, and whole pictures decoded into exact-size blocks, so
// AddressSanitizer sees any access past a row or a picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "quarn/graphics/graphics.h"

namespace img_test {

inline std::string fixture_path(const std::string& name) {
    const char* root = std::getenv("QN_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/fixtures/images/" + name;
}

inline std::vector<uint8_t> read_fixture(const std::string& name) {
    std::ifstream in(fixture_path(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing fixture " << name;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A memory stream over bytes it owns; the stream record stays at one address for the handle.
struct memory_image {
    std::vector<uint8_t> bytes;
    int32_t size = 0;
    mp_image_stream stream{};
    mp_image* image = nullptr;

    explicit memory_image(std::vector<uint8_t> data) : bytes(std::move(data)) {
        size = static_cast<int32_t>(bytes.size());
        mp_image_stream_init_memory(&stream, bytes.data(), &size);
    }
    memory_image(const memory_image&) = delete;
    ~memory_image() { mp_image_close(image); }

    mp_image* open(uint32_t mode, int32_t type = 0, uint32_t flags = MP_IMAGE_OPEN_PROBE) {
        image = mp_image_open(&stream, type, mode, flags);
        return image;
    }
};

inline std::unique_ptr<memory_image> open_fixture(const std::string& name, uint32_t mode) {
    auto m = std::make_unique<memory_image>(read_fixture(name));
    m->open(mode);
    return m;
}

// The whole picture in `mode`, as 32-bit words or as 16-bit values widened to 32 bits.
struct picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * width + x]; }
};

inline bool decode(mp_image* image, uint32_t mode, picture* out) {
    if (image == nullptr || mp_image_size(image, &out->width, &out->height) != 0) return false;
    size_t count = size_t(out->width) * out->height;
    int32_t bpp = mp_image_mode_bytes(mode);
    std::vector<uint8_t> block(count * bpp);
    if (mp_image_read(image, block.data(), out->width, out->height) != 0) return false;
    out->pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        out->pixels[i] = bpp == 4 ? reinterpret_cast<const uint32_t*>(block.data())[i]
                                  : reinterpret_cast<const uint16_t*>(block.data())[i];
    }
    return true;
}

inline picture decode_fixture(const std::string& name, uint32_t mode) {
    picture p;
    auto m = open_fixture(name, mode);
    EXPECT_NE(m->image, nullptr) << name;
    EXPECT_TRUE(decode(m->image, mode, &p)) << name;
    return p;
}

// Channels of a 32-bit word, for tolerant comparisons of lossy pictures.
inline bool near_rgb(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift <= 16; shift += 8) {
        int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d < -tolerance || d > tolerance) return false;
    }
    return true;
}

}  // namespace img_test
