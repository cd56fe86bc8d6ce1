// Drives the player's FreeType font over a font file from the input: the face opened through
// the file layer's stream, its character map chosen, glyphs measured and drawn (cached and
// again), in a style and at a rotation the input picks.
#include "tests/fuzz/font_file_fuzz_entry.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quarn/graphics/graphics.h"
#include "tests/fuzz/private_tree.h"

namespace {

constexpr int32_t kW = 200, kH = 120;
constexpr char16_t kText[] = u"Ag\u00C5\u00DF\u03A9\u0416\u0639\u0644\u0E01\u0E34\uAC00\u4E2D"
                             u"\u6587e\u0301\u2026 \uFFFD\U0001F600";

struct world {
    qn_fuzz::private_tree tree{"qn_font_file_fuzz"};
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kW) * kH);
    qn_canvas canvas{};
    world() {
        std::error_code ec;
        std::filesystem::create_directories(tree.root + "/sys/font", ec);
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

}  // namespace

int qn_font_file_fuzz_one(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    world& w = the_world();
    const uint8_t options = data[0];
    std::ofstream(w.tree.root + "/sys/font/user.ttf", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));

    auto* font = static_cast<qn_font*>(qn_class_create_object(QN_CLASS_FONT, "qn_font_ft2"));
    if (!font) return 0;
    const int32_t pixels = 8 + (options & 0x1F) * 2;  // 8 .. 70
    if (font->ops.open(font, nullptr, "a:\\font\\user.ttf", pixels, pixels) == 0) {
        font->ops.set_canvas(font, &w.canvas);
        font->ops.set_color(font, 0xFFFFFFFFu);
        font->ops.set_clip(font, 0, 0, kW, kH);
        font->ops.set_style(font, (options >> 5) & 3);
        font->ops.set_rotation(font, (options & 0x80) ? 90 : 0);
        const int32_t count = int32_t(std::char_traits<char16_t>::length(kText));
        for (int32_t pass = 0; pass < 2; ++pass) {  // the second from the glyph cache
            int32_t width = 0, height = 0, x = 0, y = 0;
            font->ops.measure(font, kText, count, &width, &height);
            font->ops.draw(font, 2, kH / 2, kText, count, &x, &y);
        }
        font->ops.set_size(font, pixels / 2 + 1, pixels);
        int32_t x = 0, y = 0;
        font->ops.draw(font, 0, 0, kText, count, &x, &y);
        font->ops.close(font);
    }
    qn_class_destroy_object(font);
    return 0;
}
