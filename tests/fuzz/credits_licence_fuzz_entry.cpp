// Drives the readers of the credits and the licence text and draws what they read.
#include "tests/fuzz/credits_licence_fuzz_entry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/about/about.h"
#include "lists/listview/small_lists.h"
#include "lists/listview/touch_listview.h"
#include "musicdb/musicdb.h"
#include "quarn/fs/fs.h"
#include "quarn/graphics/graphics.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/system/list.h"
#include "tests/fuzz/private_tree.h"

namespace {

constexpr int32_t kW = 360, kH = 480;

// One data tree, the settings and one face for the whole run.
struct world {
    qn_fuzz::private_tree tree{"qn_credits_licence_fuzz"};
    // The canvas keeps a raw pointer into this buffer, so it must keep its size of 360 * 480
    // pixels for as long as the world lives.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kW) * kH);
    qn_canvas canvas{};
    qn_font* font = nullptr;
    world() {
        std::error_code ec;
        std::filesystem::create_directories(tree.root + "/res/MIREL/eula", ec);
        std::filesystem::create_directories(tree.root + "/res/MIREL/fonts", ec);
        std::filesystem::create_symlink("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                                        tree.root + "/res/MIREL/fonts/default.ttf", ec);
        sys_data_init();
        qn_font_ft2_register();
        font = static_cast<qn_font*>(qn_class_create_object(QN_CLASS_FONT, "qn_font_ft2"));
        // Errors from the directory and symlink calls above land in `ec` and are not looked at, so
        // a face that can't be opened stops the run here. A null font is let through instead, and
        // draw_line then draws nothing.
        if (font && font->ops.open(font, nullptr, "z:\\fonts\\default.ttf", 16, 16) != 0)
            std::abort();
        canvas.pixels = pixels.data();
        canvas.width = canvas.stride = kW;
        canvas.height = kH;
        if (font) {
            font->ops.set_canvas(font, &canvas);
            font->ops.set_color(font, 0xFFFFFFFFu);
            font->ops.set_clip(font, 0, 0, kW, kH);
        }
    }
    // Gives an empty string when the device path can't be mapped; the entry function aborts on
    // that.
    std::string host(const char* device_path) const {
        char out[1024];
        return qf_map_host_path(out, device_path, sizeof out) == 0 ? out : "";
    }
};

world& the_world() {
    static world w;
    return w;
}

// A line as the credits screen draws it: measured, then centred on the screen.
void draw_line(world& w, const char16_t* text, int32_t length, int32_t y) {
    if (!w.font || length <= 0) return;
    int32_t width = 0, height = 0;
    w.font->ops.measure(w.font, text, length, &width, &height);
    int32_t x = 0, end_y = 0;
    w.font->ops.draw(w.font, (kW - width) / 2, y, text, length, &x, &end_y);
}

}  // namespace

int qn_credits_licence_fuzz_one(const uint8_t* data, size_t size) {
    world& w = the_world();
    const char* licence = qn_eula_file(int32_t(sys_data_get(SYS_DATA_LANGUAGE)));
    // Both files take the same bytes and are truncated first, so nothing of a longer earlier input
    // stays behind. The licence path is looked up on each call because it depends on the language
    // setting.
    for (const std::string& path : {w.host("z:\\credits.txt"), w.host(licence)}) {
        if (path.empty()) std::abort();
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }

    const std::vector<std::u16string> lines = qn_staff_read_lines(u"z:\\credits.txt");
    int32_t y = 0;
    for (const std::u16string& line : lines) {
        // The wrap keeps the start of each line on the canvas however many there are: y = 486
        // draws at 6.
        draw_line(w, line.c_str(), int32_t(line.size()), y % kH);
        y += line.empty() ? 10 : 18;
    }

    qn_touch_listview view{};
    qn_list* page = nullptr;
    int32_t total = 0;
    // `page` may still be null after the load, hence the checks below; when set, it is destroyed
    // here.
    qn_eula_load(&view, &page, 10, &total);
    for (int32_t i = 0; page && i < qn_list_get_count(page); ++i) {
        const auto* row = static_cast<const qn_media_record*>(qn_list_get(page, i));
        // The terminator must lie within the first 260 units of the name. This is checked before
        // length(), which would otherwise read on past them.
        if (!row || !std::char_traits<char16_t>::find(row->name, 260, u'\0')) std::abort();
        const int32_t length = int32_t(std::char_traits<char16_t>::length(row->name));
        // Rows are 18 pixels apart and wrap as the credits do, so row 27 lands at 486 % 480 = 6.
        draw_line(w, row->name, length, (i * 18) % kH);
    }
    if (page) qn_list_destroy(page);
    return 0;
}
