// Helpers for the widget tests: the widget classes registered once per program, a fake clock,
// a fake monospace font that records what it draws (so fitting rules can be checked to the
// character), a layer with a surface whose dirty rectangles the tests read back, canvases over
// plain pixel vectors, the fixture pictures, and a FreeType font over Debian's Noto Sans for
// reference pictures.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "quarn/activity/activity.h"
#include "quarn/graphics/font.h"
#include "quarn/widgets/widgets.h"
#include "tests/support/real_font.h"
#include "tests/support/rect_compare.h"
#include "tests/support/refimage.h"


namespace widget_test {

inline void register_classes() {
    qn_viewgroup_register();
    qn_imageview_register();
    qn_textview_register();
    qn_imagebutton_register();
    qn_progress_bar_register();
    qn_adjust_bar_register();
    qn_numview_register();
    qn_loadview_register();
}

template <typename T = qn_view>
T* make(const char* class_name, const char* name = "", int32_t x = 0, int32_t y = 0, int32_t w = 0,
        int32_t h = 0) {
    auto* v = static_cast<T*>(qn_class_create_object(QN_CLASS_VIEW, class_name));
    if (!v) return nullptr;
    auto* base = reinterpret_cast<qn_view*>(v);
    snprintf(base->name, sizeof base->name, "%s", name);
    qn_view_set_rect_xywh(base, x, y, w, h);
    return v;
}

inline void destroy(void* object) { qn_class_destroy_object(object); }

// The tick the widgets read.
struct fake_clock {
    static inline uint32_t now = 1000;
    static uint32_t tick() { return now; }
    fake_clock() {
        now = 1000;
        qn_set_tick_source(tick);
    }
    ~fake_clock() { qn_set_tick_source(nullptr); }
};

// Widths of the fake font: '.' and ' ' 4, ideographs 16, everything else 8; height as set.
inline int32_t fake_width(char16_t c) {
    if (c == u'.' || c == u' ') return 4;
    return c >= 0x2E80 ? 16 : 8;
}

struct drawn_run {
    int32_t x;
    int32_t y;
    std::u16string text;
};

struct fake_font {
    qn_font base;
    int32_t width = 16;
    int32_t height = 16;
    uint32_t color = 0;
    int32_t spacing = 0;
    wmt_rect clip = {};
    int32_t measures = 0;
    std::vector<drawn_run> runs;

    fake_font() : base{} {
        base.ops.set_size = [](qn_font* f, int32_t w, int32_t h) {
            self(f)->width = w;
            self(f)->height = h;
            return 0;
        };
        base.ops.set_color = [](qn_font* f, uint32_t c) {
            int32_t old = int32_t(self(f)->color);
            self(f)->color = c;
            return old;
        };
        base.ops.set_spacing = [](qn_font* f, int32_t s) {
            int32_t old = self(f)->spacing;
            self(f)->spacing = s;
            return old;
        };
        base.ops.set_clip = [](qn_font* f, int32_t x, int32_t y, int32_t w, int32_t h) {
            self(f)->clip = {x, y, w, h};
            return 0;
        };
        base.ops.measure = [](qn_font* f, const char16_t* text, int32_t count, int32_t* w,
                              int32_t* h) {
            ++self(f)->measures;
            int32_t sum = 0;
            for (int32_t i = 0; i < count && text[i]; ++i) sum += fake_width(text[i]);
            if (w) *w = sum;
            if (h) *h = count > 0 ? self(f)->height : 0;
            return count;
        };
        base.ops.draw = [](qn_font* f, int32_t x, int32_t y, const char16_t* text, int32_t count,
                           int32_t* ox, int32_t* oy) {
            std::u16string s;
            int32_t sum = 0;
            for (int32_t i = 0; i < count && text[i]; ++i) {
                s += text[i];
                sum += fake_width(text[i]);
            }
            self(f)->runs.push_back({x, y, s});
            if (ox) *ox = x + sum;
            if (oy) *oy = y;
            return count;
        };
    }
    static fake_font* self(qn_font* f) { return reinterpret_cast<fake_font*>(f); }
    qn_object* object() { return reinterpret_cast<qn_object*>(&base); }
};

// A 32-bit canvas over a pixel vector.
struct canvas_buffer {
    std::vector<uint32_t> pixels;
    qn_canvas canvas{};
    canvas_buffer(int32_t w, int32_t h, uint32_t fill = 0) : pixels(size_t(w) * h, fill) {
        snprintf(canvas.name, sizeof canvas.name, "canvas_test");
        canvas.pixels = pixels.data();
        canvas.stride = w;
        canvas.width = w;
        canvas.height = h;
    }
    uint32_t at(int32_t x, int32_t y) const {
        return pixels[size_t(y) * canvas.width + x] & 0xFFFFFF;
    }
    // The pixels as an opaque picture (the canvas keeps no alpha of its own).
    ::testing::AssertionResult matches(const std::string& name) const {
        std::vector<uint32_t> opaque(pixels);
        for (uint32_t& p : opaque) p |= 0xFF000000u;
        return qn_test::matches_reference(name, opaque.data(), canvas.width, canvas.height,
                                          canvas.width, 2, 0);
    }
};

// Draws a view tree into the whole canvas the way the activity's redraw does.
inline void draw_tree(qn_view* root, qn_canvas* canvas, wmt_view* layer = nullptr) {
    qn_draw_piece piece = {1, 0, 0, canvas->width, canvas->height, 0, 0, 0, canvas->height - 1};
    qn_activity_draw_tree(layer, &piece, nullptr, root, canvas);
}

struct bitmap_deleter {
    void operator()(qn_bitmap* b) const { qn_bitmap_free(b); }
};
using bitmap_ptr = std::unique_ptr<qn_bitmap, bitmap_deleter>;

inline std::string fixture_path(const std::string& name) {
    const char* src = std::getenv("QN_SOURCE_DIR");
    return std::string(src ? src : ".") + "/tests/fixtures/widgets/" + name;
}

// A fixture picture as a format 0 bitmap.
inline bitmap_ptr picture(const std::string& name) {
    qn_test::image img;
    if (!qn_test::read_png(fixture_path(name + ".png"), &img)) {
        ADD_FAILURE() << "missing fixture " << name;
        return nullptr;
    }
    bitmap_ptr b(qn_bitmap_create(img.width, img.height, QN_FORMAT_ARGB8888));
    std::copy(img.pixels.begin(), img.pixels.end(), static_cast<uint32_t*>(b->pixels));
    return b;
}

// A bitmap of one colour.
inline bitmap_ptr solid(int32_t w, int32_t h, uint32_t argb) {
    bitmap_ptr b(qn_bitmap_create(w, h, QN_FORMAT_ARGB8888));
    std::fill_n(static_cast<uint32_t*>(b->pixels), size_t(w) * h, argb);
    return b;
}

// A graphics-layer view with a surface, so invalidations are recorded as dirty rectangles.
struct test_layer {
    wmt_view* view = nullptr;
    explicit test_layer(const char* name, int32_t w = 360, int32_t h = 480) {
        wmt_init(0);
        wmt_view_desc d{};
        d.name = name;
        d.w = w;
        d.h = h;
        view = wmt_view_create(&d);
        wmt_surface_create(&view->surface, w, h, 0);
    }
    ~test_layer() { wmt_view_destroy(view); }
    std::vector<wmt_rect> take_dirty() {
        std::vector<wmt_rect> out;
        for (wmt_list* n = view->dirty; n; n = n->next) {
            out.push_back(*static_cast<wmt_rect*>(n->item));
        }
        wmt_list_free(view->dirty, 1);
        view->dirty = nullptr;
        return out;
    }
};

// A throw-away data tree (QN_DATA_ROOT) with Debian's Noto Sans as "z:\fonts\default.ttf".
class data_tree {
public:
    data_tree() {
        char pattern[] = "/tmp/qn_widgets_XXXXXX";
        const char* made = mkdtemp(pattern);
        root_ = made ? made : "/tmp";
        for (const char* d : {"sys", "usr", "otg", "smb", "res/MIREL/fonts"}) {
            std::filesystem::create_directories(root_ / d);
        }
        std::filesystem::create_symlink("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                                        root_ / "res/MIREL/fonts/default.ttf");
        setenv("QN_DATA_ROOT", root_.c_str(), 1);
    }
    ~data_tree() {
        unsetenv("QN_DATA_ROOT");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    const std::filesystem::path& root() const { return root_; }
    // Copies a fixture picture to a path below the root.
    void put(const std::string& fixture, const std::string& relative) const {
        std::filesystem::path target = root_ / relative;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(fixture_path(fixture + ".png"), target,
                                   std::filesystem::copy_options::overwrite_existing);
    }

private:
    std::filesystem::path root_;
};

using qn_test::real_font;

}  // namespace widget_test
