// Drives the player's FreeType font over a font file from the input: the face opened through
// the file layer's stream (a file on the card, or a deflated entry of a theme package mounted on
// drive V), its character map chosen, glyphs measured and drawn (cached and again), in a style
// and at a rotation the input picks.
#include "tests/fuzz/font_file_fuzz_entry.h"

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quarn/fs/fs.h"
#include "quarn/graphics/graphics.h"
#include "tests/fuzz/private_tree.h"

namespace {

constexpr int32_t kW = 200, kH = 120;
constexpr char16_t kText[] =
    u"Ag\u00C5\u00DF\u03A9\u0416\u0639\u0644\u0E01\u0E34\uAC00\u4E2D"
    u"\u6587e\u0301\u2026 \uFFFD\U0001F600";

// Built once and shared by every input. Member order matters: the tree must exist before the
// constructor creates folders under its root, and the canvas borrows the vector's storage, so the
// vector must not be resized.
struct world {
    qn_fuzz::private_tree tree{"qn_font_file_fuzz"};
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kW) * kH);
    qn_canvas canvas{};
    world() {
        std::error_code ec;
        std::filesystem::create_directories(tree.root + "/sys/font", ec);
        qfmount_table_create();
        // Registers the class that the entry function later creates by the name "qn_font_ft2".
        qn_font_ft2_register();
        canvas.pixels = pixels.data();
        canvas.width = canvas.stride = kW;
        canvas.height = kH;
    }
};

world& the_world() {
    static world w;
    return w;
}

// Low byte first, as ZIP fields are stored: put32 of 0x04034b50 appends the bytes 50 4B 03 04.
void put16(std::string& out, uint32_t v) { out.append({char(v), char(v >> 8)}); }
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A theme package holding the font as its one deflated entry "font/user.ttf".
std::string package_of(const uint8_t* data, size_t size) {
    // Leaves room for the worst-case expansion, because the single deflate call below must finish
    // without a second output buffer.
    std::string packed(compressBound(uLong(size)) + 64, '\0');
    z_stream z{};
    // Negative window bits give a raw deflate stream without the zlib wrapper, which is the form a
    // ZIP entry holds.
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    // The checksum covers the font's original bytes, not the packed ones.
    const uint32_t crc = uint32_t(crc32(0, data, uInt(size)));
    const char name[] = "font/user.ttf";
    const uint32_t name_size = sizeof name - 1;
    std::string zip;
    put32(zip, 0x04034b50);
    for (uint32_t v : {20u, 0u, 8u, 0u, 0u}) put16(zip, v);
    put32(zip, crc);
    put32(zip, uint32_t(packed.size()));
    put32(zip, uint32_t(size));
    put16(zip, name_size);
    put16(zip, 0);
    zip += name;
    zip += packed;
    // The central directory starts right after the packed data: 30 header bytes, 13 name bytes and
    // the packed size. The end record needs this offset, so it is taken before anything more is
    // appended.
    const uint32_t directory = uint32_t(zip.size());
    put32(zip, 0x02014b50);
    for (uint32_t v : {20u, 20u, 0u, 8u, 0u, 0u}) put16(zip, v);
    put32(zip, crc);
    put32(zip, uint32_t(packed.size()));
    put32(zip, uint32_t(size));
    put16(zip, name_size);
    for (int i = 0; i < 4; ++i) put16(zip, 0);
    put32(zip, 0);
    // The local header's offset is zero because the entry opens the archive.
    put32(zip, 0);
    zip += name;
    const uint32_t directory_size = uint32_t(zip.size()) - directory;
    put32(zip, 0x06054b50);
    for (uint32_t v : {0u, 0u, 1u, 1u}) put16(zip, v);
    put32(zip, directory_size);
    put32(zip, directory);
    put16(zip, 0);
    return zip;
}

}  // namespace

int qn_font_file_fuzz_one(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    world& w = the_world();
    const uint8_t options = data[0];
    const bool packaged = options & 0x10;
    if (packaged) {
        // The temporary stream closes at the end of this statement, so the package is completely
        // written before it is mounted.
        std::ofstream(w.tree.root + "/sys/theme.zip", std::ios::binary | std::ios::trunc)
            << package_of(data + 1, size - 1);
        if (qfmount("a:\\theme.zip", "v0") != 0) return 0;
    } else {
        std::ofstream(w.tree.root + "/sys/font/user.ttf", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }

    auto* font = static_cast<qn_font*>(qn_class_create_object(QN_CLASS_FONT, "qn_font_ft2"));
    // Bits 0-3 set the size, bit 4 the package, bits 5-6 the style and bit 7 the rotation. For
    // example, 0xB3 gives 20 pixels, packaged, style 1, turned by 90.
    const int32_t pixels = 8 + (options & 0x0F) * 4;  // 8 .. 68
    const char* path = packaged ? "v0:\\font\\user.ttf" : "a:\\font\\user.ttf";
    if (font && font->ops.open(font, nullptr, path, pixels, pixels) == 0) {
        font->ops.set_canvas(font, &w.canvas);
        font->ops.set_color(font, 0xFFFFFFFFu);
        font->ops.set_clip(font, 0, 0, kW, kH);
        font->ops.set_style(font, (options >> 5) & 3);
        font->ops.set_rotation(font, (options & 0x80) ? 90 : 0);
        // Counts UTF-16 units, so the final character, a surrogate pair, adds two.
        const int32_t count = int32_t(std::char_traits<char16_t>::length(kText));
        for (int32_t pass = 0; pass < 2; ++pass) {  // the second from the glyph cache
            int32_t width = 0, height = 0, x = 0, y = 0;
            font->ops.measure(font, kText, count, &width, &height);
            font->ops.draw(font, 2, kH / 2, kText, count, &x, &y);
        }
        // Changes the open font to unequal width and height, such as 11 by 20 after 20 by 20, then
        // draws again.
        font->ops.set_size(font, pixels / 2 + 1, pixels);
        int32_t x = 0, y = 0;
        font->ops.draw(font, 0, 0, kText, count, &x, &y);
        font->ops.close(font);
    }
    // Destroyed even when the open failed, whereas close runs only after a successful open.
    if (font) qn_class_destroy_object(font);
    // Unmounted last, since the font reads from this drive while open, and the next packaged input
    // mounts under the same name.
    if (packaged) qfunmount("v0");
    return 0;
}
