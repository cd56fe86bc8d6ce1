// Drives the layout engine over one untrusted layout file, the way a theme package's file reaches
// it: added to a layout built from a small valid main file (plain and with a name suffix), its
// elements looked up and its view groups removed, the layout destroyed; and read as a main file
// whose view files are the valid ones.
#include "tests/fuzz/layout_fuzz_entry.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "quarn/guiservices/guiservices.h"
#include "quarn/layout/layout.h"
#include "quarn/widgets/widgets.h"

namespace {

constexpr const char* kMainFile = "z:\\layout\\theme1\\main.json";
constexpr const char* kFuzzView = "z:\\layout\\theme1\\fuzz.view";
constexpr const char* kFuzzMain = "z:\\layout\\theme1\\fuzz.json";

constexpr const char* kMainText = R"({"layout": {"name": "layout_main", "x": 0, "y": 0,
    "w": 360, "h": 480, "wmtview": "home.view", "layout": true}})";

constexpr const char* kHomeText = R"({"viewgroup": {
    "imageview": {"name": "iv_home", "x": 4, "y": 4, "img_path": "page\\dot.bmp",
                  "imageview": true},
    "textview": {"name": "tv_home", "ini": "page.ini", "text": "title", "w": 100, "h": 20,
                 "size": 14, "textview": true},
    "name": "vg_home", "type": "wmt_view", "w": 360, "h": 456, "zorder": 1,
    "color": "0x15171C", "viewgroup": true},
  "add_layout": true})";

// A 2 x 2 BMP of 24 bits: the picture every layout file may name as "page\dot.bmp".
std::string tiny_bmp() {
    const uint8_t file_header[14] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
    const uint8_t info_header[40] = {40, 0, 0, 0, 2,  0, 0, 0, 2,    0,    0, 0, 1,    0,    24, 0,
                                     0,  0, 0, 0, 16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0,  0};
    std::string bytes(reinterpret_cast<const char*>(file_header), sizeof file_header);
    bytes.append(reinterpret_cast<const char*>(info_header), sizeof info_header);
    bytes += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00", 8);  // two pixels and padding
    bytes += std::string("\x00\x00\xFF\xFF\xFF\xFF\x00\x00", 8);
    return bytes;
}

// One private data tree per process, made the data root for its whole life and removed at exit,
// with the widget classes registered and the settings the engine reads.
class private_tree {
public:
    private_tree() {
        char pattern[] = "/tmp/qn_layout_fuzz_XXXXXX";
        root_ = mkdtemp(pattern) ? pattern : "/tmp/qn_layout_fuzz";
        for (const char* d : {"sys", "usr", "otg", "smb", "result", "res/MIREL/fonts"})
            std::filesystem::create_directories(root_ + "/" + d);
        setenv("QN_DATA_ROOT", root_.c_str(), 1);
        setenv("QN_HOST", "null", 0);
        write("layout/theme1/main.json", kMainText);
        write("layout/theme1/home.view", kHomeText);
        write("quarn/theme1/page/dot.bmp", tiny_bmp());
        const std::u16string ini = u"\uFEFF<title>Now Playing</title>\r\n";
        write("str/english/page.ini",
              std::string(reinterpret_cast<const char*>(ini.data()), ini.size() * 2));
        sys_data_init();
        sys_data_record()->words[2] = 2;  // English texts
        sys_data_record()->words[7] = 0;  // theme 1
        qn_viewgroup_register();
        qn_imageview_register();
        qn_textview_register();
        qn_progress_bar_register();
        qn_numview_register();
    }
    ~private_tree() {
        sys_data_deinit();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // A file below drive Z: ("layout/theme1/a.view").
    void write(const std::string& z_relative, const std::string& bytes) const {
        const std::filesystem::path p = root_ + "/res/MIREL/" + z_relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }

private:
    std::string root_;
};

const private_tree& tree() {
    static private_tree t;
    return t;
}

struct layout_deleter {
    void operator()(qn_layout* l) const {
        qn_layout_destroy(l);
        delete l;
    }
};
using layout_ptr = std::unique_ptr<qn_layout, layout_deleter>;

layout_ptr make_layout(const char* main_path) {
    layout_ptr layout(new qn_layout);
    qn_layout_init(layout.get(), main_path, 0);
    return layout;
}

const char* const kKinds[] = {QN_LAYOUT_KIND_VIEWGROUP, QN_LAYOUT_KIND_IMAGEVIEW,
                              QN_LAYOUT_KIND_TEXTVIEW, QN_LAYOUT_KIND_PROGRESS_BAR,
                              QN_LAYOUT_KIND_NUMVIEW};

struct record_ref {
    const void* record;
    std::string name;
    const char* kind;
};

// Every record of the five widget kinds with its name; the name field follows the kind.
std::vector<record_ref> records_of(qn_layout* layout) {
    std::vector<record_ref> out;
    auto walk = [&](int32_t list, const char* kind, auto name_of) {
        for (qn_dlist* n = layout->lists[list].next; n != &layout->lists[list]; n = n->next)
            out.push_back({n, name_of(n), kind});
    };
    walk(QN_LAYOUT_LIST_VIEWGROUP, kKinds[0], [](qn_dlist* n) {
        return std::string(reinterpret_cast<qn_layout_viewgroup_node*>(n)->name);
    });
    walk(QN_LAYOUT_LIST_IMAGEVIEW, kKinds[1], [](qn_dlist* n) {
        return std::string(reinterpret_cast<qn_layout_imageview_node*>(n)->name);
    });
    walk(QN_LAYOUT_LIST_TEXTVIEW, kKinds[2], [](qn_dlist* n) {
        return std::string(reinterpret_cast<qn_layout_textview_node*>(n)->name);
    });
    walk(QN_LAYOUT_LIST_PROGRESS_BAR, kKinds[3], [](qn_dlist* n) {
        return std::string(reinterpret_cast<qn_layout_progress_node*>(n)->name);
    });
    walk(QN_LAYOUT_LIST_NUMVIEW, kKinds[4], [](qn_dlist* n) {
        return std::string(reinterpret_cast<qn_layout_numview_node*>(n)->name);
    });
    return out;
}

void look_up(qn_layout* layout, const std::vector<record_ref>& added) {
    for (const char* name : {"layout_main", "vg_home", "iv_home", "tv_home"}) {
        qn_layout_find_node(layout, name, QN_LAYOUT_KIND_LAYOUT);
        for (const char* kind : kKinds) qn_layout_find_view(layout, name, kind);
    }
    for (const char* kind : kKinds) {
        qn_layout_last_node(layout, kind);
        qn_layout_find_node_like(layout, "##1", kind);
    }
    for (const record_ref& r : added) {
        qn_layout_find_view(layout, r.name.c_str(), r.kind);
        qn_layout_find_node_like(layout, r.name.substr(0, 3).c_str(), r.kind);
    }
}

// The input added to a valid layout, plain and with a suffix; the view groups it added are
// removed again by name (oldest namesake first, as a closing page does) before the destroy.
void add_to_valid_layout() {
    layout_ptr layout = make_layout(kMainFile);
    std::set<const void*> before;
    for (const record_ref& r : records_of(layout.get())) before.insert(r.record);
    qn_layout_add_file(layout.get(), kFuzzView, nullptr);
    qn_layout_add_file(layout.get(), kFuzzView, "##1");
    std::vector<record_ref> added;
    for (const record_ref& r : records_of(layout.get()))
        if (!before.count(r.record)) added.push_back(r);
    look_up(layout.get(), added);
    for (const record_ref& r : added)
        if (r.kind == kKinds[0]) qn_layout_remove_viewgroup(layout.get(), r.name.c_str());
    look_up(layout.get(), {});
}

// The input as the main file: its "layout" element and the view files it names.
void use_as_main_file() {
    layout_ptr layout = make_layout(kFuzzMain);
    qn_layout_add_file(layout.get(), "z:\\layout\\theme1\\home.view", "##2");
    qn_layout_remove_viewgroup(layout.get(), "vg_home##2");
    look_up(layout.get(), {});
}

}  // namespace

int qn_layout_fuzz_one(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    tree().write("layout/theme1/fuzz.view", bytes);
    tree().write("layout/theme1/fuzz.json", bytes);
    add_to_valid_layout();
    use_as_main_file();
    return 0;
}
