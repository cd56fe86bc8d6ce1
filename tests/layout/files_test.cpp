// Where layout files come from and what a bad file does: the theme 3 -> 2 -> 1 fallback with its
// log lines, the external theme package with the change list, invalid JSON, the failures of the
// main file, image fallbacks, and files that ask for more than the engine allows.
#include <algorithm>
#include <cstring>
#include <string>

#include "quarn/fs/fs.h"
#include "tests/fs/zip_builder.h"
#include "tests/layout/layout_fixture.h"

namespace {

using namespace layout_test;

// The name is pasted into the JSON as it is, so it must not contain a quote or a backslash. The
// "add_layout" at the end attaches the group to the root.
std::string view_with_group(const std::string& name) {
    return R"({"viewgroup": {"name": ")" + name + R"(", "w": 10, "h": 10, "viewgroup": true},
              "add_layout": true})";
}

// Tests compare whole lines, so the prefix and the line end must match the engine's output to the
// character. layout_lines looks for the same prefix.
std::string log_line(const std::string& text) { return "(GUI:E)Layout: " + text + "\n"; }
// A fallback that finds the file is a debug line, not an error.
std::string debug_line(const std::string& text) { return "(GUI:D)Layout: " + text + "\n"; }

// The engine's own error lines of some output (the file layer logs its failed opens too).
std::string layout_lines(const std::string& out) {
    // Cuts the output at its line ends and keeps the lines with the engine's error or debug
    // prefix, each with its line end.
    std::string kept;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        // The last line may lack a line end. Adding 1 to npos would wrap round to 0 and start the
        // loop again from the front, so that case takes the end of the text instead.
        end = end == std::string::npos ? out.size() : end + 1;
        // 15 is the length of either prefix, with the space after the colon. Near the end of the
        // text compare works on the shorter rest and simply does not match.
        if (out.compare(start, 15, "(GUI:E)Layout: ") == 0 || out.compare(start, 15, "(GUI:D)Layout: ") == 0)
            kept += out.substr(start, end - start);
        start = end;
    }
    return kept;
}

// Prepares the files but builds no layout, so that a test can change the files before the main one
// is read.
class LayoutFiles : public ::testing::Test {
protected:
    void SetUp() override {
        register_classes();
        tree.copy_layouts();
        make_theme_files(tree);
    }
    data_tree tree;
};

TEST_F(LayoutFiles, FallsBackFromTheme3ToTheme2ToTheme1WithItsLogLines) {
    // The path asked for. Its debug line names the file that was not found, whereas the line for
    // theme 2 already names the theme 1 path that is tried next.
    const std::string path = "z:\\layout\\theme3\\x.view";
    const std::string theme1 = "z:\\layout\\theme1\\x.view";
    struct row {
        std::vector<int> copies;  // theme folders holding x.view
        const char* found;        // the group of the copy read, null when none
        std::string log;
    } rows[] = {
        {{3, 2, 1}, "vg_theme3", ""},
        {{2, 1}, "vg_theme2", debug_line("no find theme 3 " + path)},
        {{1},
         "vg_theme1",
         debug_line("no find theme 3 " + path) + debug_line("no find theme 2 " + theme1)},
        {{},
         nullptr,
         debug_line("no find theme 3 " + path) + debug_line("no find theme 2 " + theme1) +
             log_line("no find theme 1 " + theme1)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.found ? r.found : "none");
        // Removes what the row before left behind. Removing a file that does not exist is no
        // error, so the first row passes here too.
        for (int t : {1, 2, 3}) {
            std::filesystem::remove(
                tree.path("res/MIREL/layout/theme" + std::to_string(t) + "/x.view"));
        }
        for (int t : r.copies) {
            // The group is named after its folder, so the name found later tells which copy was
            // read.
            tree.write("layout/theme" + std::to_string(t) + "/x.view",
                       view_with_group("vg_theme" + std::to_string(t)));
        }
        // A fresh layout for each row, or groups of earlier rows would still be found. It is built
        // before the capture starts, so the main file's own lines stay out of the comparison.
        layout_ptr layout = make_layout();
        ::testing::internal::CaptureStdout();
        const int32_t result = qn_layout_add_file(layout.get(), path.c_str(), nullptr);
        const std::string out = layout_lines(::testing::internal::GetCapturedStdout());
        EXPECT_EQ(out, r.log);
        // Falling back to another theme is still a success; only a file that no theme has gives
        // -1.
        EXPECT_EQ(result, r.found ? 0 : -1);
        // Looks for all three names, so a row also fails if a second copy was read besides the
        // expected one.
        for (const char* name : {"vg_theme1", "vg_theme2", "vg_theme3"}) {
            const bool expected = r.found && std::string(name) == r.found;
            EXPECT_EQ(qn_layout_find_view(layout.get(), name, "viewgroup") != nullptr, expected)
                << name;
        }
    }
}

TEST_F(LayoutFiles, MissingMainFileFailsButTheLayoutStillTakesFiles) {
    // The tree has no other copy to fall back to, so the main file cannot be read at all.
    std::filesystem::remove(tree.path("res/MIREL/layout/theme1/main.json"));
    // Starts as the success value, so the -1 below must have been written by the call.
    int32_t result = 0;
    ::testing::internal::CaptureStdout();
    layout_ptr layout = make_layout(0, &result);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, -1);
    EXPECT_NE(out.find("no find theme 1 z:\\layout\\theme1\\main.json"), std::string::npos);
    EXPECT_EQ(qn_layout_find_node(layout.get(), "layout_main", "layout"), nullptr);

    // Without a root the page's elements are still built and found.
    ::testing::internal::CaptureStdout();
    // Works on the same layout whose main file failed: its lists are set up even so.
    EXPECT_EQ(qn_layout_add_file(layout.get(), "z:\\layout\\theme1\\page.view", nullptr), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(qn_layout_find_view(layout.get(), "iv_cover", "imageview"), nullptr);
    EXPECT_NE(qn_layout_find_view(layout.get(), "vg_page", "viewgroup"), nullptr);
}

TEST_F(LayoutFiles, MainFileFailuresPrintTheirReason) {
    // The first text has a doubled comma, and cJSON's error text is what follows it. The second is
    // valid JSON but gives the layout no "h", so it gets past the parser and fails later, with the
    // other reason.
    struct row {
        const char* main;
        const char* printed;  // what cJSON's error text starts with, or empty
        const char* reason;
    } rows[] = {
        {R"({"layout": {"name": "layout_main", "w": 360,, "layout": true}})", " \"layout\": true}}",
         "layout parse fail"},
        {R"({"layout": {"name": "layout_main", "w": 360, "layout": true}})", "", "view parse fail"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.reason);
        tree.write("layout/theme1/main.json", r.main);
        int32_t result = 0;
        ::testing::internal::CaptureStdout();
        layout_ptr layout = make_layout(0, &result);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, -1);
        // rfind with position 0 tests whether the output starts with the text. The empty text of
        // the second row fits any output.
        EXPECT_EQ(out.rfind(r.printed, 0), 0u) << out;
        EXPECT_NE(out.find(std::string(",reason:") + r.reason + "\n"), std::string::npos) << out;
        EXPECT_NE(out.find("file:"), std::string::npos);
        EXPECT_NE(out.find(" line:"), std::string::npos);
    }
}

TEST_F(LayoutFiles, AnInvalidAddedFileIsReadButAddsNothing) {
    layout_ptr layout = make_layout();
    ::testing::internal::CaptureStdout();
    // The result tells that the file was found and read, not that its JSON was valid or that it
    // added anything.
    EXPECT_EQ(qn_layout_add_file(layout.get(), "z:\\layout\\theme1\\broken.view", nullptr), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("\n    \"viewgroup\": true", 0), 0u) << out;  // cJSON's error position
    EXPECT_EQ(qn_layout_find_node(layout.get(), "vg_broken", "viewgroup"), nullptr);
    // The newest group is still the main file's last one, so the broken file left no unnamed
    // record behind either.
    EXPECT_EQ(qn_layout_last_node(layout.get(), "viewgroup"),
              qn_layout_find_node(layout.get(), "vg_status", "viewgroup"));
}

TEST_F(LayoutFiles, MainFileBuildsTheRootAndItsViewFiles) {
    int32_t result = -1;
    layout_ptr layout = make_layout(0, &result);
    ASSERT_EQ(result, 0);
    auto* record = node<qn_layout_record>(layout.get(), "layout_main", "layout");
    ASSERT_NE(record, nullptr);
    // The record refers to the layout's own screen, whose width was set from the same keys.
    EXPECT_EQ(record->screen, layout->screen);
    EXPECT_EQ(record->root, (wmt_rect{0, 0, 360, 480}));
    EXPECT_EQ(layout->screen->w, 360);
    qn_view* root = qn_layout_find_view(layout.get(), "layout_main", "viewgroup");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(child_names(root), (std::vector<std::string>{"vg_home", "vg_status"}));
    // Child 1 is vg_status, the second view file of the main one; its clock hangs in it and not in
    // the root.
    EXPECT_EQ(child_names(child(root, 1)), (std::vector<std::string>{"tv_status_clock"}));
}

class ExternalTheme : public LayoutFiles {
protected:
    void SetUp() override {
        // Comes first because the package below takes its picture from the tree that this call
        // fills.
        LayoutFiles::SetUp();
        ASSERT_NE(qfmount_table_create(), nullptr);
        // The package holds its own main file, one view file and one picture. Its layout folder
        // has no theme number, and the picture is a copy of a built-in one, so it can be decoded.
        const std::string zip = qf_test::build_zip({
            {.name = "layout/main.json",
             .data = R"({"layout": {"name": "layout_main", "w": 360, "h": 480,
                          "wmtview": "x.view", "layout": true}})"},
            {.name = "layout/x.view",
             .data = R"({"imageview": {"name": "iv_ext", "img_path": "page\\knob.png",
                          "imageview": true}, "add_layout": true})"},
            {.name = "theme/page/knob.png",
             .data = read_host(tree.path("res/MIREL/quarn/theme1/page/knob.png"))},
        });
        std::filesystem::create_directories(tree.path("sys/theme"));
        // The temporary stream is closed at the end of this statement, so the archive is complete
        // on disk before it is mounted.
        std::ofstream(tree.path("sys/theme/t.zip"), std::ios::binary) << zip;
        ASSERT_EQ(qfmount("a:\\theme\\t.zip", "v0"), 0);
        // The built-in file has the same name but another element name, so a test can see which of
        // the two was read.
        tree.write("layout/theme1/x.view",
                   R"({"imageview": {"name": "iv_builtin", "img_path": "page\\knob.png",
                       "imageview": true}, "add_layout": true})");
        data_tree::set_theme(2);
        data_tree::set_external_path(u"a:\\theme\\t.zip");
    }
    void TearDown() override {
        // Asks for the table again to reach its slots. Each package still open is closed first,
        // because freeing the table gives up the pointers to them.
        qf_mount* table = qfmount_table_create();
        for (int i = 0; i < QF_MOUNT_SLOTS; ++i)
            if (table[i].package) zfs_close(table[i].package);
        qfmount_table_free();
    }
    // Reads the bytes unchanged, which a picture needs. A file that cannot be opened gives an
    // empty string.
    static std::string read_host(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(ExternalTheme, PackageSuppliesLayoutsAndImagesUnlessTheChangeListSaysOtherwise) {
    // One change to x.view, made in version 0.9, with the line end of a Windows text file.
    tree.write("diff_layout.txt", "0.9,x.view\r\n");
    int32_t result = -1;
    ::testing::internal::CaptureStdout();
    layout_ptr layout = make_layout(2, &result);
    std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(result, 0) << out;
    // Only the package's main file leads to this element, so main file and view file both came
    // from there.
    auto* ext = node<qn_layout_imageview_node>(layout.get(), "iv_ext", "imageview");
    ASSERT_NE(ext, nullptr);
    EXPECT_STREQ(ext->image_paths[0], "v0:\\theme\\page\\knob.png");
    EXPECT_NE(ext->images[0], nullptr);
    EXPECT_EQ(layout->image_failure, 0);

    struct row {
        int32_t version;  // of the package
        const char* added;
        const char* image_path;
    } rows[] = {
        {100, "iv_ext", "v0:\\theme\\page\\knob.png"},  // not older than ours: the package
        {0, "iv_ext", "v0:\\theme\\page\\knob.png"},    // unknown version: the package
        {80, "iv_builtin", "z:\\quarn\\theme3\\page\\knob.png"},  // listed change: built-in
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.version);
        // The version is in hundredths: 80 means 0.8, which is older than the 0.9 on the list, so
        // the package lacks that change and the built-in file is used. With 100 it already has it.
        data_tree::set_theme_version(r.version);
        ::testing::internal::CaptureStdout();
        ASSERT_EQ(qn_layout_add_file(layout.get(), "z:\\layout\\theme3\\x.view", "##1"), 0);
        out = ::testing::internal::GetCapturedStdout();
        const std::string name = std::string(r.added) + "##1";
        // Rows can add the same name again, so the element is fetched as the newest of its kind
        // and its name is checked afterwards.
        auto* added =
            static_cast<qn_layout_imageview_node*>(qn_layout_last_node(layout.get(), "imageview"));
        ASSERT_NE(added, nullptr);
        EXPECT_STREQ(added->name, name.c_str());
        // Follows the file just added, so it can change from one add to the next within the same
        // layout.
        EXPECT_EQ(layout->external, std::string(r.added) == "iv_ext" ? 1 : 0);
        // Theme 3 has no pictures: the built-in path falls back to theme 2, then is given up.
        if (std::string(r.added) == "iv_builtin") {
            // The doubled backslash is what the theme 2 rewrite makes of a path with a numbered
            // theme folder.
            EXPECT_STREQ(added->image_paths[0], "z:\\quarn\\theme2\\\\page\\knob.png");
            EXPECT_EQ(layout->image_failure, 2);
            EXPECT_NE(out.find("no find theme 1 " + std::string(r.image_path)), std::string::npos);
        } else {
            EXPECT_STREQ(added->image_paths[0], r.image_path);
        }
        // Without this, a row that added nothing would find the element of the row before and
        // could pass.
        qn_layout_remove_view(layout.get(), added->view);
    }
}

TEST(LayoutDiffList, LineRules) {
    data_tree tree;
    layout_ptr layout(new qn_layout);
    // The main file does not exist, so this call fails, but it leaves the layout usable for the
    // checks below.
    qn_layout_init(layout.get(), "z:\\layout\\theme1\\none.json", 0);  // only the set-up matters
    // Set by hand because no package is mounted here; the list only matters for a layout from a
    // package.
    layout->external = 1;
    // Stands for 0.5. A line counts when its version is above this, not above ours, and its
    // pattern occurs in the path: 0.9 with "menu" does, 0.4 is already in the package, and 1.1
    // lies beyond the built-in version.
    data_tree::set_theme_version(50);
    struct row {
        const char* line;
        const char* path;
        int32_t outdated;
    } rows[] = {
        {"0.9,menu", "z:\\layout\\theme3\\menu.view", 1},
        {"0.9,menu\r", "z:\\layout\\theme3\\menu.view", 1},
        {"0.9,menu", "z:\\layout\\theme3\\home.view", 0},  // pattern not in the path
        {"1.1,menu", "z:\\layout\\theme3\\menu.view", 0},  // newer than ours
        {"0.4,menu", "z:\\layout\\theme3\\menu.view", 0},  // the package has it already
        {"1.0,", "z:\\layout\\theme3\\menu.view", 0},      // empty pattern
        {"1.0,menu,notes", "z:\\layout\\theme3\\menu.view", 1},
        {"1.0 menu", "z:\\layout\\theme3\\menu.view", 0},  // no comma
        {"0.4,menu\n0.9,theme3", "z:\\layout\\theme3\\menu.view", 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        // Written anew for each row, so the check has to read the file on every call. The last row
        // shows that a line which does not count does not end the search, and that the pattern may
        // match a folder name.
        tree.write("diff_layout.txt", r.line);
        EXPECT_EQ(qn_layout_diff_check(layout.get(), r.path), r.outdated);
    }
    data_tree::set_theme_version(0);
    // Version 0 means unknown and marks nothing outdated, although the file still holds the last
    // row, which matched this very path a moment ago.
    EXPECT_EQ(qn_layout_diff_check(layout.get(), "z:\\layout\\theme3\\menu.view"), 0);
    // With the package version known again, the built-in layout alone is reason enough to answer
    // 0.
    layout->external = 0;
    data_tree::set_theme_version(50);
    EXPECT_EQ(qn_layout_diff_check(layout.get(), "z:\\layout\\theme3\\menu.view"), 0);
}

TEST_F(LayoutFiles, MissingImagesFallBackToTheme2ThenLeaveTheSlotEmpty) {
    // Theme 2 gets the same pictures, then knob.png is removed from theme 1. So knob.png exists
    // only in theme 2 and gone.png in neither.
    make_theme_files(tree, "quarn/theme2/");
    std::filesystem::remove(tree.path("res/MIREL/quarn/theme1/page/knob.png"));
    tree.write("layout/theme1/img.view",
               R"({"imageview": {"name": "iv_two", "img_path": "page\\knob.png", "imageview": true},
                   "imageview": {"name": "iv_none", "img_path": "page\\gone.png", "imageview": true},
                   "add_layout": true})");
    layout_ptr layout = make_layout();
    ::testing::internal::CaptureStdout();
    qn_layout_add_file(layout.get(), "z:\\layout\\theme1\\img.view", nullptr);
    const std::string out = ::testing::internal::GetCapturedStdout();
    auto* two = node<qn_layout_imageview_node>(layout.get(), "iv_two", "imageview");
    auto* none = node<qn_layout_imageview_node>(layout.get(), "iv_none", "imageview");
    ASSERT_TRUE(two && none);
    EXPECT_NE(two->images[0], nullptr);
    // The path that worked replaces the one from the file, so the record always shows where its
    // picture was last looked for.
    EXPECT_STREQ(two->image_paths[0], "z:\\quarn\\theme2\\\\page\\knob.png");
    EXPECT_EQ(none->images[0], nullptr);
    // Not a running total: three tries fail here, knob.png in theme 1 and gone.png in both themes,
    // and the value is 2.
    EXPECT_EQ(layout->image_failure, 2);
    EXPECT_NE(out.find("load fail img_path=z:\\quarn\\theme1\\page\\gone.png\n"),
              std::string::npos);
    EXPECT_NE(out.find("load fail img_path=z:\\quarn\\theme2\\\\page\\gone.png\n"),
              std::string::npos);
    EXPECT_EQ(none->view->rect, (wmt_rect{0, 0, 0, 0}));  // no image, no "w": no rect at all
}

TEST(LayoutTheme2Path, Rewrites) {
    // The results follow one rule: everything up to "theme" and the one character after it becomes
    // "z:\quarn\theme2\". After "theme1" the rest still starts with a backslash, hence the doubled
    // one; in "v0:\theme\page" the character skipped is the backslash itself. A path without
    // "theme" is left alone.
    struct row {
        const char* in;
        const char* out;
    } rows[] = {
        {"z:\\quarn\\theme1\\page\\a.png", "z:\\quarn\\theme2\\\\page\\a.png"},
        {"v0:\\theme\\page\\a.png", "z:\\quarn\\theme2\\page\\a.png"},
        {"z:\\quarn\\other\\a.png", "z:\\quarn\\other\\a.png"},
        {"z:\\theme", "z:\\quarn\\theme2\\"},
    };
    for (const row& r : rows) {
        // The path is rewritten in place and can grow, as the "v0:" row does, so the buffer needs
        // the full size and not just room for the input.
        char path[QN_LAYOUT_PATH_SIZE] = {};
        std::snprintf(path, sizeof path, "%s", r.in);
        ::testing::internal::CaptureStdout();
        qn_layout_theme2_path(nullptr, path);
        // The line names the path as it was before the rewrite.
        EXPECT_EQ(layout_lines(::testing::internal::GetCapturedStdout()),
                  log_line(std::string("no find theme 1 ") + r.in));
        EXPECT_STREQ(path, r.out);
    }
}

// ---- files that ask for too much --------------------------------------------------------------

std::string many_imageviews(int count, bool attach = true) {
    // Every element repeats the key "imageview", which cJSON keeps as separate members in file
    // order. Each one ends with a comma, so a last member has to follow; "end" with the value 0
    // fills that place when nothing is to be attached.
    std::string text = "{";
    for (int i = 0; i < count; ++i) {
        text += R"("imageview": {"name": "iv_)" + std::to_string(i) + R"(", "imageview": true},)";
    }
    return text + (attach ? R"("add_layout": true})" : R"("end": 0})");
}

// Walks one of the layout's rings until it is back at the head, which is not a record; an empty
// list gives 0.
int32_t count_records(qn_layout* layout, int32_t list) {
    int32_t n = 0;
    for (qn_dlist* d = layout->lists[list].next; d != &layout->lists[list]; d = d->next) ++n;
    return n;
}

TEST_F(LayoutFiles, HostileFilesAreCutShort) {
    layout_ptr layout = make_layout();
    // The main file already made some groups, so the checks below compare with this number and not
    // with 0.
    const int32_t groups = count_records(layout.get(), QN_LAYOUT_LIST_VIEWGROUP);

    // Nesting deeper than the bound: refused whole, before anything is built.
    std::string deep = R"({"viewgroup": {"name": "vg_deep", "x": )";
    // 40 brackets inside two objects, well past the bound of 32. They stand in the value of "x",
    // so the group around them would be built if the file were accepted.
    for (int i = 0; i < 40; ++i) deep += "[";
    for (int i = 0; i < 40; ++i) deep += "]";
    deep += R"(, "viewgroup": true}, "add_layout": true})";
    tree.write("layout/theme1/deep.view", deep);
    ::testing::internal::CaptureStdout();
    // The file was found and read, so the result is 0; the parser's refusal shows only in the log
    // and in the unchanged number of groups.
    EXPECT_EQ(qn_layout_add_file(layout.get(), "z:\\layout\\theme1\\deep.view", nullptr), 0);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("nested deeper than 32"),
              std::string::npos);
    EXPECT_EQ(count_records(layout.get(), QN_LAYOUT_LIST_VIEWGROUP), groups);

    // Larger than the bound: not read at all.
    std::string big = view_with_group("vg_big");
    // Spaces after the closing brace keep the JSON valid, so its size is the only reason to refuse
    // it.
    big.append(QN_LAYOUT_MAX_FILE_BYTES, ' ');
    tree.write("layout/theme1/big.view", big);
    ::testing::internal::CaptureStdout();
    // Unlike the file nested too deeply, this one counts as not read, and the caller is told so.
    EXPECT_EQ(qn_layout_add_file(layout.get(), "z:\\layout\\theme1\\big.view", nullptr), -1);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("layout file refused"),
              std::string::npos);
    EXPECT_EQ(qn_layout_find_node(layout.get(), "vg_big", "viewgroup"), nullptr);

    // More elements than one file may make: the first ones are built, the rest ignored.
    tree.write("layout/theme1/many.view", many_imageviews(QN_LAYOUT_MAX_FILE_ELEMENTS + 50));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_layout_add_file(layout.get(), "z:\\layout\\theme1\\many.view", nullptr), 0);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("more than 1024 elements"),
              std::string::npos);
    EXPECT_EQ(count_records(layout.get(), QN_LAYOUT_LIST_IMAGEVIEW), QN_LAYOUT_MAX_FILE_ELEMENTS);
    // Names count from 0, so iv_1023 is the 1024th element and the last one built.
    EXPECT_NE(qn_layout_find_node(layout.get(), "iv_1023", "imageview"), nullptr);
    EXPECT_EQ(qn_layout_find_node(layout.get(), "iv_1024", "imageview"), nullptr);
    // Cutting the file short must still take its frames off the stack, or later files would get a
    // wrong parent.
    EXPECT_EQ(qn_list_get_count(layout->frame_stack), 1);  // only the "layout" frame stays
}

TEST_F(LayoutFiles, TrueMembersOfOtherKeysCountAgainstTheFilesBound) {
    layout_ptr layout = make_layout();
    // Elements are counted in a list of their own, whatever their kind, and the main file has
    // already filled part of it.
    const int32_t elements = count_records(layout.get(), QN_LAYOUT_LIST_ELEMENT);
    std::string text = "{";
    // Runs 1025 times because of the <=, so even one counted member in each pass is over the bound
    // of 1024 before iv_late is reached.
    for (int i = 0; i <= QN_LAYOUT_MAX_FILE_ELEMENTS; ++i)
        text += R"("x": true, "add_layout": true,)";
    text += R"("imageview": {"name": "iv_late", "imageview": true}, "add_layout": true})";
    tree.write("layout/theme1/junk.view", text);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(qn_layout_add_file(layout.get(), "z:\\layout\\theme1\\junk.view", nullptr), 0);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("more than 1024 elements"),
              std::string::npos);
    EXPECT_EQ(count_records(layout.get(), QN_LAYOUT_LIST_ELEMENT),
              elements + QN_LAYOUT_MAX_FILE_ELEMENTS);
    // A well-formed element, left out only because the members before it had used up the file's
    // share.
    EXPECT_EQ(qn_layout_find_node(layout.get(), "iv_late", "imageview"), nullptr);
}

TEST_F(LayoutFiles, OneLayoutHoldsABoundedNumberOfElements) {
    layout_ptr layout = make_layout();
    // Without "add_layout": attaching thousands of namesakes is quadratic and not the point here.
    tree.write("layout/theme1/many.view", many_imageviews(QN_LAYOUT_MAX_FILE_ELEMENTS, false));
    // The records of the main file count towards the same bound, so they are subtracted at the
    // end.
    const int32_t others = layout->records;
    // The division drops a remainder and the + 1 makes up for it, so the adds together always ask
    // for more records than the layout may hold.
    const int32_t adds = QN_LAYOUT_MAX_RECORDS / QN_LAYOUT_MAX_FILE_ELEMENTS + 1;
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < adds; ++i) {
        // A new suffix for every pass keeps the names apart, such as iv_0#0 and iv_0#1, although
        // the file is the same.
        const std::string suffix = "#" + std::to_string(i);
        qn_layout_add_file(layout.get(), "z:\\layout\\theme1\\many.view", suffix.c_str());
    }
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("no more are made"), std::string::npos);
    EXPECT_EQ(layout->records, QN_LAYOUT_MAX_RECORDS);
    // Pictures fill exactly the room that the main file's records left, so the last add was cut
    // off partway or not begun.
    EXPECT_EQ(count_records(layout.get(), QN_LAYOUT_LIST_IMAGEVIEW),
              QN_LAYOUT_MAX_RECORDS - others);
}

TEST_F(LayoutFiles, ViewFileNamesStayInTheMainFilesFolder) {
    // Six names, of which only home.view is a plain file name. The others hold a backslash, a
    // slash or a colon, are "..", or are empty.
    tree.write("layout/theme1/main.json",
               R"({"layout": {"name": "layout_main", "w": 360, "h": 480,
                   "wmtview": "..\\..\\sys\\evil.view", "wmtview": "sub/evil.view",
                   "wmtview": "a:evil.view", "wmtview": "..", "wmtview": "",
                   "wmtview": "home.view", "layout": true}})");
    // Files with a group really exist in the subfolder and, below, in the other drive's folder. A
    // missing vg_evil therefore means the name was refused, not that nothing was there to read.
    tree.write("layout/theme1/sub/evil.view", view_with_group("vg_evil"));
    std::filesystem::create_directories(tree.path("sys"));
    std::ofstream(tree.path("sys/evil.view")) << view_with_group("vg_evil");
    int32_t result = -1;
    ::testing::internal::CaptureStdout();
    layout_ptr layout = make_layout(0, &result);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Refused names are skipped one by one and do not make the main file fail.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(qn_list_get_count(layout->view_files), 1);
    EXPECT_NE(out.find("wmtview name refused: ..\\..\\sys\\evil.view"), std::string::npos);
    EXPECT_NE(out.find("wmtview name refused: sub/evil.view"), std::string::npos);
    EXPECT_EQ(qn_layout_find_node(layout.get(), "vg_evil", "viewgroup"), nullptr);
    EXPECT_NE(qn_layout_find_node(layout.get(), "vg_home", "viewgroup"), nullptr);
}

TEST_F(LayoutFiles, LongValuesAreCutToTheirFields) {
    const std::string long_name(200, 'n');
    // Longer than a path field even before the theme folder is put in front of it.
    const std::string long_path(400, 'p');
    std::string text =
        R"({"imageview": {"name": ")" + long_name + R"(", "visible": "hidden_long",)";
    // Nine numbered paths, 0 to 8, one more than the record has slots for.
    for (int i = 0; i < 9; ++i) {
        text +=
            R"("img_path)" + std::to_string(i) + R"(": "page\\)" + std::to_string(i) + R"(.png",)";
    }
    text += R"("img_focus_path": ")" + long_path + R"(", "imageview": true}, "add_layout": true})";
    tree.write("layout/theme1/long.view", text);
    layout_ptr layout = make_layout();
    ::testing::internal::CaptureStdout();
    qn_layout_add_file(layout.get(), "z:\\layout\\theme1\\long.view", "##7");
    ::testing::internal::GetCapturedStdout();
    // Fetched as the newest element, because the stored name is not the one written in the file.
    auto* iv =
        static_cast<qn_layout_imageview_node*>(qn_layout_last_node(layout.get(), "imageview"));
    ASSERT_NE(iv, nullptr);
    // 63 characters and the terminator fill the field. Two such names that differ only in their
    // suffix end up equal, so instances with names this long cannot be told apart by a lookup.
    EXPECT_EQ(std::string(iv->name), long_name.substr(0, 63));  // the suffix is cut off too
    // Seven characters are left of "hidden_long".
    EXPECT_STREQ(iv->visible, "hidden_");
    // 259 characters plus the terminator, after the folder in front has taken its share of the
    // field.
    EXPECT_EQ(std::strlen(iv->focus_paths[0]), 259u);
    // None of the pictures exists, so each path went to theme 2; the ninth was ignored.
    EXPECT_STREQ(iv->image_paths[7], "z:\\quarn\\theme2\\\\page\\7.png");
    // Counts the slots in use: paths 0 to 7 fill them all, and the focus path lies in an array of
    // its own.
    EXPECT_EQ(std::count_if(std::begin(iv->image_paths), std::end(iv->image_paths),
                            [](const char* p) { return p[0] != '\0'; }),
              8);
}

}  // namespace
