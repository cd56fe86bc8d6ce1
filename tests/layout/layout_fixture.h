// Helpers for the layout tests: a throw-away data tree (QN_DATA_ROOT) holding the fixture
// layouts under "z:\layout\", a settings record whose theme items the tests set, the theme
// pictures the layouts name (drawn here, so no binary fixtures are needed), the page texts, the
// widget classes, a layout that destroys itself, and a FreeType font for reference pictures.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program. It must stay outside the namespace to name the C
// library's variable; data_tree's destructor passes it to the rm process.
extern char** environ;

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quarn/graphics/graphics.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/layout/layout.h"
#include "quarn/widgets/widgets.h"
#include "tests/support/real_font.h"
#include "tests/support/rect_compare.h"
#include "tests/support/refimage.h"


namespace layout_test {

// Neither data_tree nor make_layout calls this, so a test registers the classes itself before it
// builds a layout.
inline void register_classes() {
    qn_viewgroup_register();
    qn_imageview_register();
    qn_textview_register();
    qn_progress_bar_register();
    qn_numview_register();
}

// Without QN_SOURCE_DIR the fixtures are looked up from the current directory, which works only
// when the tests run from the source root.
inline std::string source_dir() {
    const char* src = std::getenv("QN_SOURCE_DIR");
    return src ? src : ".";
}

// ---- pictures -------------------------------------------------------------------------------

constexpr uint32_t kAccent = 0xFF4C9EFF;
// Colours are 0xAARRGGBB, with alpha in the top byte.
constexpr uint32_t kInk = 0xFFF2F2F2;
constexpr uint32_t kTrack = 0xFF3A3E46;

// Pixels are stored row by row from the top left, so px always holds w * h values. The default
// fill of 0 is fully transparent, which leaves the area around a drawn shape see-through.
struct canvas_picture {
    int w, h;
    std::vector<uint32_t> px;
    canvas_picture(int w_, int h_, uint32_t fill = 0) : w(w_), h(h_), px(size_t(w_) * h_, fill) {}
    // Drops points outside the picture, so the shapes below may run over the edges. A pixel is
    // replaced and not blended with what was there, which makes the order of drawing matter.
    void put(int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = c;
    }
    // Colour with its alpha scaled by coverage 0..1.
    static uint32_t faded(uint32_t c, double cover) {
        // The clamp is needed because ring passes coverage well above 1 for pixels deep inside the
        // shape. Alpha 0x60 (96) at coverage 0.5 becomes 48, or 0x30; the colour bits stay as they
        // are.
        const uint32_t a = uint32_t(std::lround(((c >> 24) & 0xFF) * std::clamp(cover, 0.0, 1.0)));
        return (a << 24) | (c & 0xFFFFFF);
    }
    void rect(int x, int y, int rw, int rh, uint32_t c) {
        for (int j = y; j < y + rh; ++j)
            for (int i = x; i < x + rw; ++i) put(i, j, c);
    }
    // An anti-aliased ring between radii r0 and r1 around the centre (r0 = 0: a disc).
    void ring(double cx, double cy, double r0, double r1, uint32_t c) {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                // Distance is measured from the pixel's middle, hence the added 0.5.
                const double d = std::hypot(i + 0.5 - cx, j + 0.5 - cy);
                // Coverage falls from 1 to 0 over one pixel across each edge: with r1 = 12, a
                // pixel at distance 12.25 gets 0.25. For a disc, a whole-number centre keeps the
                // nearest pixel about 0.707 away, so the inner term is above 1 and the middle
                // comes out solid.
                const double cover = std::min(r1 - d + 0.5, d - r0 + 0.5);
                if (cover > 0) put(i, j, faded(c, cover));
            }
    }
    // The result is opaque whatever alpha the arguments carry, so callers pass plain 0xRRGGBB
    // values.
    void vertical_gradient(uint32_t top, uint32_t bottom) {
        for (int j = 0; j < h; ++j) {
            // Dividing by h - 1 makes the last row exactly the bottom colour; a picture one row
            // high takes the top colour and avoids a division by zero.
            const double t = h > 1 ? double(j) / (h - 1) : 0;
            uint32_t c = 0xFF000000;
            for (int s = 0; s < 24; s += 8) {
                // Each channel is mixed on its own. In the 56-row header red runs from 43 to 26,
                // so row 11 (t = 0.2) gets 39.6, rounded to 40.
                const double a = (top >> s) & 0xFF, b = (bottom >> s) & 0xFF;
                c |= uint32_t(std::lround(a + (b - a) * t)) << s;
            }
            for (int i = 0; i < w; ++i) put(i, j, c);
        }
    }
};

// A seven-segment digit (or a colon) of 12 x 20 in the ink colour.
inline canvas_picture digit_picture(char d) {
    canvas_picture p(12, 20);
    if (d == ':') {
        p.rect(5, 5, 2, 2, kInk);
        p.rect(5, 13, 2, 2, kInk);
        return p;
    }
    // Segments a..g as bits 0..6.
    static const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                          0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // The character indexes the ten entries directly, so it must be '0' to '9'; the colon has
    // already returned above.
    const uint8_t s = kSegments[d - '0'];
    // Bars are two pixels thick. The horizontal ones start at rows 0, 9 and 18, the upright ones
    // cover rows 1 to 9 and 10 to 18, so together they fill the 20-row picture.
    if (s & 0x01) p.rect(2, 0, 8, 2, kInk);
    if (s & 0x02) p.rect(10, 1, 2, 9, kInk);
    if (s & 0x04) p.rect(10, 10, 2, 9, kInk);
    if (s & 0x08) p.rect(2, 18, 8, 2, kInk);
    if (s & 0x10) p.rect(0, 10, 2, 9, kInk);
    if (s & 0x20) p.rect(0, 1, 2, 9, kInk);
    if (s & 0x40) p.rect(2, 9, 8, 2, kInk);
    return p;
}

// ---- the data tree --------------------------------------------------------------------------

class data_tree {
public:
    data_tree() {
        char pattern[] = "/tmp/qn_layout_XXXXXX";
        const char* made = mkdtemp(pattern);
        // EXPECT records the failure and carries on, so root_ still needs a usable value, which
        // the next line supplies.
        EXPECT_NE(made, nullptr);
        root_ = made ? made : "/tmp/qn_layout_fallback";
        for (const char* d : {"sys", "usr", "otg", "smb", "res/MIREL/fonts", "result"}) {
            std::filesystem::create_directories(root_ / d);
        }
        // The variable belongs to the whole process, so keep only one tree alive at a time: a
        // second would redirect the first, and the first destructor to run would unset it for
        // both.
        setenv("QN_DATA_ROOT", root_.c_str(), 1);
        sys_data_init();
        // The language and theme go into the live record, so they are set after sys_data_init.
        set_word(SYS_DATA_WORD_LANGUAGE, 2);  // English
        set_theme(0);
    }
    ~data_tree() {
        // The settings are closed while their directory still exists; the files go last.
        sys_data_deinit();
        unsetenv("QN_DATA_ROOT");
        // rm runs outside the sanitizers: a staged tree holds thousands of files.
        std::string where = root_.string();
        // argv takes non-const char pointers, so the words are writable arrays. The "--" stops rm
        // from reading the path as an option.
        char rm[] = "rm", flags[] = "-rf", end[] = "--";
        char* argv[] = {rm, flags, end, where.data(), nullptr};
        pid_t pid = 0;
        int status = 0;
        // The order of the tests matters: waitpid needs the pid from a successful spawn, and the
        // exit code means something only after a normal exit. If any step fails, remove_all does
        // the work, using its error_code form so that no exception leaves the destructor.
        if (posix_spawnp(&pid, rm, nullptr, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::error_code ignored;
            std::filesystem::remove_all(root_, ignored);
        }
    }
    // A copy would share the directory, and whichever object died first would delete it under the
    // other.
    data_tree(const data_tree&) = delete;
    data_tree& operator=(const data_tree&) = delete;

    // Relative to the top of the tree, unlike write and save_picture, which start at drive Z:.
    std::filesystem::path path(const std::string& relative) const { return root_ / relative; }
    // A file below drive Z: ("layout/theme1/a.view").
    void write(const std::string& z_relative, const std::string& bytes) const {
        std::filesystem::path p = root_ / "res/MIREL" / z_relative;
        std::filesystem::create_directories(p.parent_path());
        // The unnamed stream closes at the end of this statement, so the bytes are in the file
        // when write returns.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Adds the byte order mark itself, so the text is passed without one. Units are written in the
    // machine's byte order, two bytes each: a two-letter text gives a file of 6 bytes.
    void write_utf16(const std::string& z_relative, const std::u16string& text) const {
        std::u16string all = u"\uFEFF" + text;
        write(z_relative, std::string(reinterpret_cast<const char*>(all.data()), all.size() * 2));
    }
    void save_picture(const std::string& z_relative, const canvas_picture& p) const {
        std::filesystem::path target = root_ / "res/MIREL" / z_relative;
        std::filesystem::create_directories(target.parent_path());
        qn_test::image img;
        img.width = p.w;
        img.height = p.h;
        img.pixels = p.px;
        EXPECT_TRUE(qn_test::write_png(target.string(), img));
    }
    // The fixture layouts as "z:\layout\theme1\...".
    void copy_layouts() const {
        const std::filesystem::path from = source_dir() + "/tests/fixtures/layout/layout";
        // Existing files are overwritten, so a test that wants its own version of a fixture layout
        // must write it after this call.
        std::filesystem::copy(from, root_ / "res/MIREL/layout",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
    void link_font() const {
        // The link is made even if the font is not installed, so a missing font shows up only when
        // the file is opened. A second call on the same tree throws because the link already
        // exists.
        std::filesystem::create_symlink("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                                        root_ / "res/MIREL/fonts/default.ttf");
    }

    // Settings items the layout engine reads.
    enum : int32_t {
        // These are positions in the record's words array, not values. That the language's
        // position and the value for English are both 2 is a coincidence.
        SYS_DATA_WORD_LANGUAGE = 2,
        SYS_DATA_WORD_THEME = 7,
        SYS_DATA_WORD_THEME_VERSION = 436,
    };
    static void set_word(int32_t word, int32_t value) { sys_data_record()->words[word] = value; }
    static void set_theme(int32_t theme) { set_word(SYS_DATA_WORD_THEME, theme); }
    static void set_theme_version(int32_t version) {
        sys_data_record()->words[SYS_DATA_WORD_THEME_VERSION] = version;
    }
    static void set_external_path(const std::u16string& path) {
        auto* text = reinterpret_cast<char16_t*>(sys_data_get(SYS_DATA_EXTERN_THEME_PATH));
        // Clearing the whole field first removes the tail of a longer earlier path and leaves a
        // zero after the new one. The path must therefore be shorter than SYS_DATA_TEXT_UNITS.
        std::fill_n(text, SYS_DATA_TEXT_UNITS, u'\0');
        std::copy(path.begin(), path.end(), text);
    }

private:
    std::filesystem::path root_;
};

// The pictures and texts the fixture layouts name, in theme `folder` ("quarn/theme1/").
inline void make_theme_files(const data_tree& tree, const std::string& folder = "quarn/theme1/") {
    // File names are appended straight to the folder, so it must end with a slash.
    canvas_picture header(360, 56);
    header.vertical_gradient(0x2B3242, 0x1A1D24);
    tree.save_picture(folder + "page/header.png", header);

    canvas_picture menu(24, 24), menu_focus(24, 24);
    // Both pictures have the same three bars, at rows 5, 11 and 17, and differ only in colour, so
    // a focus change shows as a change of colour alone.
    for (int i = 0; i < 3; ++i) {
        menu.rect(3, 5 + i * 6, 18, 2, kInk);
        menu_focus.rect(3, 5 + i * 6, 18, 2, kAccent);
    }
    tree.save_picture(folder + "page/menu.png", menu);
    tree.save_picture(folder + "page/menu_focus.png", menu_focus);

    canvas_picture cover(140, 140);
    cover.vertical_gradient(0x3D5A80, 0x98C1D9);
    // Drawn from the large disc inwards, since later shapes replace earlier pixels. The last ring
    // has alpha 0x60 and replaces the dark disc beneath it, so the picture is translucent there.
    cover.ring(70, 70, 0, 44, 0xFF293241);
    cover.ring(70, 70, 0, 12, 0xFFE0FBFC);
    cover.ring(70, 70, 36, 38, 0x60E0FBFC);
    tree.save_picture(folder + "page/cover.png", cover);

    // The track and the fill have the same size, so they differ in colour alone.
    canvas_picture track(280, 4, kTrack), fill(280, 4, kAccent), knob(14, 14);
    knob.ring(7, 7, 0, 7, kInk);
    tree.save_picture(folder + "page/track.png", track);
    tree.save_picture(folder + "page/fill.png", fill);
    tree.save_picture(folder + "page/knob.png", knob);

    canvas_picture ring_track(110, 110), ring_fill(110, 110);
    ring_track.ring(55, 55, 47, 53, kTrack);
    ring_fill.ring(55, 55, 47, 53, kAccent);
    tree.save_picture(folder + "page/ring_track.png", ring_track);
    tree.save_picture(folder + "page/ring_fill.png", ring_fill);

    canvas_picture vtrack(6, 96, kTrack), vfill(6, 96, kAccent), vknob(14, 14);
    vknob.ring(7, 7, 0, 7, kInk);
    tree.save_picture(folder + "page/vtrack.png", vtrack);
    tree.save_picture(folder + "page/vfill.png", vfill);
    tree.save_picture(folder + "page/vknob.png", vknob);

    canvas_picture dot_on(8, 8), dot_off(8, 8);
    dot_on.ring(4, 4, 0, 4, kInk);
    // The same grey as kInk with alpha 0x70, so an "off" dot is a fainter "on" dot.
    dot_off.ring(4, 4, 0, 4, 0x70F2F2F2);
    tree.save_picture(folder + "page/dot_on.png", dot_on);
    tree.save_picture(folder + "page/dot_off.png", dot_off);

    for (char d : std::string("0123456789")) {
        tree.save_picture(folder + "digits/" + d + ".png", digit_picture(d));
    }
    tree.save_picture(folder + "digits/colon.png", digit_picture(':'));

    // This path does not depend on the folder, so a call for a second theme writes the same texts
    // again.
    tree.write_utf16("str/english/page.ini",
                     u"<page_title>Now Playing</page_title>\r\n"
                     u"<song>Blue in Green</song>\r\n"
                     u"<artist>Quiet Trio - Night Sessions</artist>\r\n"
                     u"<note>Lyrics wrap inside their box over several lines.</note>\r\n"
                     u"<page_one>Library</page_one>\r\n"
                     u"<page_two>Radio</page_two>\r\n");
}

// ---- layouts --------------------------------------------------------------------------------

struct layout_deleter {
    // qn_layout_destroy releases what the layout holds, then delete frees the struct that
    // make_layout created with new. Declare the data_tree before the layout_ptr, so that the
    // layout goes first while its files and settings still exist.
    void operator()(qn_layout* l) const {
        qn_layout_destroy(l);
        delete l;
    }
};
using layout_ptr = std::unique_ptr<qn_layout, layout_deleter>;

// A layout made from "z:\layout\theme<n>\main.json" (theme index 0 unless given).
inline layout_ptr make_layout(int32_t theme = 0, int32_t* result = nullptr) {
    layout_ptr layout(new qn_layout);
    char path[64];
    // Theme indexes start at 0 and folders at 1, so theme 0 loads from "theme1".
    std::snprintf(path, sizeof path, "z:\\layout\\theme%d\\main.json", theme + 1);
    const int32_t r = qn_layout_init(layout.get(), path, theme);
    // The layout is returned whatever the init reports, so a test that cares about failure must
    // pass result and check it.
    if (result) *result = r;
    return layout;
}

// The cast is unchecked: T has to be the struct that belongs to the given kind. A null result
// stays null.
template <typename T>
T* node(qn_layout* layout, const char* name, const char* kind) {
    return static_cast<T*>(qn_layout_find_node(layout, name, kind));
}

// A null view and a view without a child list both count as 0, so child_names returns an empty
// list for them and never calls child.
inline int32_t child_count(qn_view* v) { return v && v->children ? v->children->count : 0; }
inline qn_view* child(qn_view* v, int32_t i) { return qn_viewgroup_get_child(v, i); }

// Names of a group's children in order.
inline std::vector<std::string> child_names(qn_view* v) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < child_count(v); ++i) names.push_back(child(v, i)->name);
    return names;
}

// ---- fonts ----------------------------------------------------------------------------------

using qn_test::real_font;

}  // namespace layout_test
