/*
 * Turns a rendered pixel buffer into a pass or fail by comparing it with a stored PNG. The
 * comparison first packs the caller's buffer into an image without row padding, then either stores
 * that image as the new reference or reads the old one and compares channel by channel. Pixels
 * stay 0xAARRGGBB words in memory on both sides; only the PNG functions deal with the file's byte
 * order. The environment is read anew at each call, so nothing is kept between comparisons.
 */
#include "tests/support/refimage.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace qn_test {

namespace {

struct file_closer {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using file_ptr = std::unique_ptr<FILE, file_closer>;

// Unset, empty and exactly "0" count as off; any other text, even "false", is on.
bool env_flag(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::string(v) != "0";
}

}  // namespace

// Without QN_SOURCE_DIR the path is relative to the working directory.
std::string reference_dir() {
    const char* src = std::getenv("QN_SOURCE_DIR");
    return std::string(src ? src : ".") + "/tests/reference";
}

bool write_png(const std::string& path, const image& img) {
    file_ptr f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Covers a failure of either create call, as libpng's destroy function accepts a null struct.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Made before setjmp: libpng reports errors by longjmp, which must not skip the destructor of
    // an object made after it.
    std::vector<unsigned char> row(size_t(img.width) * 4);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            // The word is split by shifts, so the host's byte order does not matter: 0x80FF4020
            // becomes the bytes FF 40 20 80.
            uint32_t p = img.pixels[size_t(y) * img.width + x];
            row[x * 4 + 0] = (p >> 16) & 0xFF;
            row[x * 4 + 1] = (p >> 8) & 0xFF;
            row[x * 4 + 2] = p & 0xFF;
            row[x * 4 + 3] = (p >> 24) & 0xFF;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool read_png(const std::string& path, image* img) {
    png_image pi{};
    pi.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&pi, path.c_str())) return false;
    pi.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    // From here on the caller's image is overwritten, even if decoding the pixels then fails.
    img->width = int(pi.width);
    img->height = int(pi.height);
    img->pixels.assign(size_t(pi.width) * pi.height, 0);
    if (!png_image_finish_read(&pi, nullptr, img->pixels.data(), 0, nullptr)) {
        png_image_free(&pi);
        return false;
    }
    return true;
}

::testing::AssertionResult matches_reference(const std::string& name, const uint32_t* pixels,
                                             int width, int height, int stride_pixels,
                                             int tolerance, int max_bad_pixels) {
    image actual;
    actual.width = width;
    actual.height = height;
    actual.pixels.resize(size_t(width) * height);
    // Drops the stride: with width 3 and stride 4, pixel (1, 2) moves from index 9 to index 7.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            actual.pixels[size_t(y) * width + x] = pixels[size_t(y) * stride_pixels + x];

    std::string base = reference_dir() + "/" + name;
    // Returns before any comparison, so in this mode a test passes whenever its picture can be
    // written.
    if (env_flag("QN_UPDATE_REFERENCES")) {
        if (!write_png(base + ".png", actual))
            return ::testing::AssertionFailure() << "cannot write " << base << ".png";
        return ::testing::AssertionSuccess();
    }
    image expected;
    if (!read_png(base + ".png", &expected)) {
        write_png(base + ".actual.png", actual);
        return ::testing::AssertionFailure()
               << "no reference " << base << ".png (actual written to " << base
               << ".actual.png; run with QN_UPDATE_REFERENCES=1 to accept it)";
    }
    // Must come before the pixel loop, which uses one index for both pictures.
    if (expected.width != width || expected.height != height) {
        write_png(base + ".actual.png", actual);
        return ::testing::AssertionFailure()
               << name << ": size " << width << "x" << height << ", reference "
               << expected.width << "x" << expected.height;
    }
    image diff = actual;
    int bad = 0;
    for (size_t i = 0; i < actual.pixels.size(); ++i) {
        uint32_t a = actual.pixels[i], e = expected.pixels[i];
        // The largest difference of the four channels, alpha included, decides: 0xFF102030 against
        // 0xFF132030 gives 3, bad at a tolerance of 2. The casts to int keep the subtraction
        // signed.
        int worst = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            int d = std::abs(int((a >> shift) & 0xFF) - int((e >> shift) & 0xFF));
            if (d > worst) worst = d;
        }
        if (worst > tolerance) {
            ++bad;
            diff.pixels[i] = 0xFFFF0000;
        } else {
            // Dividing the sum of three channels by 6 gives half their mean; white gives 765 / 6 =
            // 127, so the grey always fits its byte.
            uint32_t g = (((a >> 16) & 0xFF) + ((a >> 8) & 0xFF) + (a & 0xFF)) / 6;
            diff.pixels[i] = 0xFF000000 | (g << 16) | (g << 8) | g;
        }
    }
    // A pass writes nothing and leaves pictures of an earlier failure in place.
    if (bad > max_bad_pixels) {
        write_png(base + ".actual.png", actual);
        write_png(base + ".diff.png", diff);
        return ::testing::AssertionFailure()
               << name << ": " << bad << " pixels differ by more than " << tolerance
               << " (see " << base << ".diff.png)";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace qn_test
