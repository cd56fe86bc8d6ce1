// Where a character the loaded faces lack comes from: the player's own faces of "z:\fonts\" (the
// own-face list first, then the folder's other faces in name order) before any installed font,
// even where an installed font has it too; the installed fonts serve only what none of the
// player's faces has. The program shows fontconfig a font set of its own (written here, before the
// first look-up): Noto and WenQuanYi Micro Hei, which has Hangul like the player's Korean face.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "font_fixture.h"
#include "quarn/graphics/graphics.h"

namespace {

using font_test::draw;
using font_test::renderer;
using font_test::target;

class FontFallback : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        conf_ = std::filesystem::temp_directory_path() /
                ("qn_fallback_fonts_" + std::to_string(getpid()) + ".conf");
        std::ofstream(conf_) << R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/noto</dir>
  <dir>/usr/share/fonts/truetype/wqy</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
</fontconfig>
)";
        setenv("FONTCONFIG_FILE", conf_.c_str(), 1);
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove(conf_, ignored);
    }
    void TearDown() override { ft2_set_own_faces(nullptr, 0); }

    // The pixels of `text` drawn by a renderer with these faces.
    static std::vector<uint32_t> drawn(std::initializer_list<const char*> faces,
                                       const std::u16string& text) {
        target t(64, 32);
        renderer r(&t, faces);
        EXPECT_EQ(draw(r.get(), text).count, int32_t(text.size()));
        return t.pixels;
    }

    static inline std::filesystem::path conf_;
    font_test::data_tree tree_;
};

TEST_F(FontFallback, ThePlayersOwnFaceComesBeforeAnInstalledFontWithTheSameCharacter) {
    // The installed set has this Hangul syllable (WenQuanYi Micro Hei), and so do two of the
    // player's faces: Korean.ttf comes first in name order.
    char path[FT2_PATH_BYTES];
    int32_t index = -1;
    ASSERT_TRUE(ft2_fallback_file(U'\uD55C', path, sizeof path, &index));
    EXPECT_STREQ(path, "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");

    const std::vector<uint32_t> hangul = drawn({font_test::kHangul}, u"\uD55C");
    const std::vector<uint32_t> cjk = drawn({font_test::kCjk}, u"\uD55C");
    ASSERT_NE(hangul, cjk);
    EXPECT_EQ(drawn({font_test::kLatin}, u"\uD55C"), hangul);

    // The own-face list (the UI language's face first) orders them.
    const char* chinese_first[] = {"z:\\fonts\\msyh.ttf"};
    ft2_set_own_faces(chinese_first, 1);
    EXPECT_EQ(drawn({font_test::kLatin}, u"\uD55C"), cjk);
}

TEST_F(FontFallback, ALiveRendererFollowsTheOwnFaceListAndInstalledFontsServeTheRest) {
    target t(64, 32);
    renderer r(&t, {font_test::kLatin});
    const std::vector<uint32_t> hangul = drawn({font_test::kHangul}, u"\uD55C");
    const std::vector<uint32_t> cjk = drawn({font_test::kCjk}, u"\uD55C");
    draw(r.get(), u"\uD55C");
    EXPECT_EQ(t.pixels, hangul);

    const char* order[] = {"z:\\fonts\\Thai.ttf", "z:\\fonts\\msyh.ttf", "z:\\fonts\\Korean.ttf"};
    ft2_set_own_faces(order, 3);
    t.clear();
    draw(r.get(), u"\uD55C");
    EXPECT_EQ(t.pixels, cjk);

    // Armenian: none of the player's faces has it, the installed Noto face does.
    t.clear();
    draw(r.get(), u"\u058E");
    const ft2_render& fallbacks = *r.get();
    ASSERT_EQ(fallbacks.fallback_count, 4);  // Thai, msyh, Korean, then Noto Sans Armenian
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(fallbacks.fallbacks[i].slot.path, order[i]);
        EXPECT_EQ(fallbacks.fallbacks[i].own, 1);
    }
    EXPECT_STREQ(fallbacks.fallbacks[3].slot.path,
                 "/usr/share/fonts/truetype/noto/NotoSansArmenian-Regular.ttf");
    EXPECT_EQ(fallbacks.fallbacks[3].own, 0);
}

}  // namespace
