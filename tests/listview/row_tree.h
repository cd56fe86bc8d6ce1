// The part of a data tree that drawing "vg_listview_all" needs, copied from the source tree into
// a test's or benchmark's own: the committed list layout and the first theme's row pictures, a
// main layout over one empty view, and Noto Sans as "z:\fonts\default.ttf".
#pragma once

#include <filesystem>
#include <fstream>

namespace listview_test {

// `z` is the tree's drive Z: folder (".../res/MIREL"), `source` the source tree's.
inline void stage_row_tree(const std::filesystem::path& z, const std::filesystem::path& source) {
    namespace fs = std::filesystem;
    fs::create_directories(z / "layout/theme1/listview");
    fs::create_directories(z / "quarn/theme1");
    fs::create_directories(z / "fonts");
    fs::copy(source / "quarn/theme1/listview", z / "quarn/theme1/listview", fs::copy_options::recursive);
    fs::copy_file(source / "layout/theme1/listview/vg_listview_all.listview",
                  z / "layout/theme1/listview/vg_listview_all.listview");
    fs::create_symlink("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", z / "fonts/default.ttf");
    std::ofstream(z / "layout/theme1/main.json")
        << R"({"layout": {"name": "layout_main", "w": 360, "h": 480, "wmtview": "empty.view", "layout": true}})";
    std::ofstream(z / "layout/theme1/empty.view")
        << R"({"viewgroup": {"name": "vg_empty", "w": 360, "h": 480, "viewgroup": true}, "add_layout": true})";
}

}  // namespace listview_test
