// Helpers for the text tests: a throw-away data tree whose "z:\fonts\" holds links to Debian's
// font files under the names the player uses, exact-size 32-bit targets (so AddressSanitizer
// sees any write past the last pixel), and FreeType font objects made through the registry.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "quarn/graphics/graphics.h"

namespace font_test {

// Device paths of the built-in faces and the Debian files behind them.
inline constexpr const char* kLatin = "z:\\fonts\\default.ttf";
inline constexpr const char* kCjk = "z:\\fonts\\msyh.ttf";
inline constexpr const char* kHangul = "z:\\fonts\\Korean.ttf";
inline constexpr const char* kThai = "z:\\fonts\\Thai.ttf";

struct font_file {
    const char* name;
    const char* source;
};
inline constexpr font_file kFontFiles[] = {
    {"default.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"},
    {"msyh.ttf", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"},
    {"Korean.ttf", "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"},
    {"Thai.ttf", "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf"},
};

class data_tree {
public:
    data_tree() {
        // mkdtemp overwrites the six X characters in place and returns this same buffer, so the
        // pattern has to be a writable array and not a pointer to a literal.
        char pattern[] = "/tmp/qn_font_XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        root_ = made ? made : "/tmp";
        std::filesystem::create_directories(root_ / "sys");
        std::filesystem::create_directories(root_ / "res/MIREL/fonts");
        // The font files are linked, not copied. A link is created even when its source is not
        // installed, so a missing font package shows up later, when the face is opened, and not
        // here.
        for (const font_file& f : kFontFiles)
            std::filesystem::create_symlink(f.source, root_ / "res/MIREL/fonts" / f.name);
        // The variable belongs to the whole process: the tree must exist before a "z:" path is
        // opened, and a second tree alive at the same time would take the root over and unset it
        // when it goes.
        setenv("QN_DATA_ROOT", root_.c_str(), 1);
    }
    ~data_tree() {
        unsetenv("QN_DATA_ROOT");
        std::error_code ignored;
        // Removing the tree deletes the links themselves, not the system fonts they point to. The
        // error_code form keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(root_, ignored);
    }
    data_tree(const data_tree&) = delete;
    data_tree& operator=(const data_tree&) = delete;

    // Writes bytes to a file below the root ("res/MIREL/fonts/bad.ttf").
    void write(const std::string& relative, const std::string& bytes) const {
        // Give a name that is not in kFontFiles: opening an existing link for writing would follow
        // it to the installed font.
        std::filesystem::path p = root_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Takes the real path of a file, not one below the root. A file that cannot be opened gives an
    // empty string and no failure, so a caller that cuts or alters the bytes depends on the font
    // being installed.
    std::string read_source(const char* source) const {
        std::ifstream in(source, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path root_;
};

// A 32-bit target of exact size.
struct target {
    int32_t width;
    int32_t height;
    std::vector<uint32_t> pixels;
    target(int32_t w, int32_t h, uint32_t fill = 0xFF000000u)
        : width(w), height(h), pixels(size_t(w) * h, fill) {}
    // Rows are stored one after another without padding; x and y are not checked against the size.
    uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * width + x]; }
    void clear(uint32_t fill = 0xFF000000u) { std::fill(pixels.begin(), pixels.end(), fill); }
    int32_t count_not(uint32_t value) const {
        int32_t n = 0;
        for (uint32_t p : pixels) n += p != value;
        return n;
    }
};

// A renderer set up on a target with the given faces, sized as attributes of `size` pixels.
class renderer {
public:
    // The renderer draws straight into the target's pixels, so the target must outlive it and its
    // vector must not be resized; clear() refills the same storage. The order of `faces` is the
    // order in which a character is looked for. An empty list is allowed and leaves an initialised
    // renderer without faces.
    renderer(target* t, std::initializer_list<const char*> faces, int32_t size = 16) : t_(t) {
        std::memset(&r_, 0, sizeof r_);
        EXPECT_EQ(
            ft2_render_init(&r_, 72, 72, FT2_TARGET_ARGB32, t->pixels.data(), t->width, t->height),
            0);
        r_.cache = ft2_cache_create(500, 26);
        for (const char* path : faces) {
            ft2_face_slot& slot = r_.slots[r_.loaded];
            EXPECT_EQ(ft2_render_open_face(&r_.library, &slot, path, 0), 0) << path;
            std::snprintf(slot.path, sizeof slot.path, "%s", path);
            slot.charmap = -1;
            qn_font_choose_charmap(&slot, 1);
            // The id is the slot's index: the first face gets 0 and leaves `loaded` at 1, which is
            // also the slot the next face goes into.
            slot.font_id = r_.loaded++;
        }
        attr_ = {.size_mode = -2,
                 .width = size,
                 .height = size,
                 .color = int32_t(0xFFFFFFFF),
                 .reserved1 = -1,
                 .style = 0,
                 .rotation = 0,
                 .spacing = 0,
                 .reserved2 = 0};
        apply();
    }
    ~renderer() {
        ft2_render_release(&r_);
        // The cache is made by this class and not by ft2_render_init, so it is destroyed
        // separately, once the release is done.
        ft2_cache_destroy(r_.cache);
    }
    renderer(const renderer&) = delete;
    renderer& operator=(const renderer&) = delete;

    // Has to follow every change made through attr(), which edits only the copy kept here. Each
    // loaded face is set, because a single run may take its glyphs from several of them.
    void apply() {
        for (int32_t i = 0; i < r_.loaded; ++i)
            EXPECT_EQ(ft2_render_apply(&r_, &attr_, &r_.slots[i]), 0);
    }
    qn_font_attr& attr() { return attr_; }
    ft2_render* get() { return &r_; }
    // Drops every cached glyph so the next run renders cold.
    void flush_cache() {
        // Only the cache is replaced; the faces, the attributes and the glyph_loads counter carry
        // on.
        ft2_cache_destroy(r_.cache);
        r_.cache = ft2_cache_create(500, 26);
    }

private:
    target* t_;
    ft2_render r_;
    qn_font_attr attr_{};
};

struct run_result {
    int32_t count;
    int32_t x;
    int32_t y;
    bool operator==(const run_result&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// run_result.
inline void PrintTo(const run_result& r, std::ostream* os) {
    *os << "{count " << r.count << ", x " << r.x << ", y " << r.y << "}";
}

// The pen goes in through out.x and out.y and comes back moved to the end of the run. The length
// is in UTF-16 units, and a negative count is an error code.
inline run_result measure(ft2_render* r, const std::u16string& text, int32_t x = 0, int32_t y = 0) {
    run_result out{0, x, y};
    out.count = ft2_render_measure(r, text.data(), int32_t(text.size()), &out.x, &out.y);
    return out;
}

inline run_result draw(ft2_render* r, const std::u16string& text, int32_t x = 0, int32_t y = 0) {
    run_result out{0, x, y};
    out.count = ft2_render_draw(r, text.data(), int32_t(text.size()), &out.x, &out.y);
    return out;
}

// Registers the three font classes for the life of a test suite.
struct font_classes {
    // make_font looks classes up by name, so an object of this type must be alive before the first
    // font is made and until the last one is destroyed.
    font_classes() {
        qn_font_log_register();
        qn_font_ft2_register();
        qn_font_def_register();
    }
    ~font_classes() {
        qn_font_log_unregister();
        qn_font_ft2_unregister();
        qn_font_def_unregister();
    }
};

inline qn_font* make_font(const char* class_name) {
    return static_cast<qn_font*>(qn_class_create_object(QN_CLASS_FONT, class_name));
}

// Runs f with stdout captured and returns what it printed. GoogleTest allows one stdout capture at
// a time, so f must not call logged() itself.
template <typename F>
std::string logged(F&& f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace font_test
