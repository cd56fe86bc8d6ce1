// Theme packages: the check of "version.txt" in packages built by the tests' ZIP writer, the
// switch to a package and back to a built-in theme, and the mount at start-up dropping a
// package that is gone.
#include "quarn/fs/fs.h"
#include "sysdata_fixture.h"
#include "tests/fs/zip_builder.h"

namespace {

using qn_test::g_calls;
using Calls = std::vector<std::string>;

// Compared with the whole of g_calls, so a missing, extra or reordered reload fails. Switching to
// a package, returning from it and a failed switch must all leave this sequence.
const Calls kLookReloaded = {"skin_list_free()", "skin_list_load()", "theme_config_load()",
                             "reload_fonts()"};

class ThemePackage : public qn_test::settings_store {
protected:
    // A package on the memory card with the given "version.txt" (none for a null text).
    std::u16string package(const std::string& file, const char* version_txt) {
        std::vector<qf_test::zip_entry> entries = {{.name = "theme/bg.png", .data = "png"}};
        if (version_txt)
            entries.push_back({.name = "version.txt", .data = version_txt, .method = 8});
        root_.write("sys/theme/" + file, qf_test::build_zip(entries));
        return u"a:\\theme\\" + std::u16string(file.begin(), file.end());
    }
    // The setting carries a pointer as an integer; copying the text into a string makes the tests
    // compare content, not addresses.
    static std::u16string extern_path() {
        return reinterpret_cast<const char16_t*>(sys_data_get(SYS_DATA_EXTERN_THEME_PATH));
    }
};

TEST_F(ThemePackage, CheckAnswersProductAndVersionFlags) {
    struct row {
        const char* what;
        const char* version_txt;  // null: the package has none
        // Two independent bits: 0x01 for a matching product, 0x10 for an accepted version. Version
        // 1.1 with the right product gives 0x01; another product with 1.0 gives 0x10.
        int32_t flags;
        // The version times 100, so 0.9 becomes 90. It is stored even when the version is refused:
        // 1.1 gives 110.
        int32_t theme_version;  // -1: unchanged (0)
    };
    // Must outlive the rows, which keep a bare pointer into it. The filler comes first, so the
    // reader has to get past it to find product and version.
    const std::string long_line =
        "info:" + std::string(5000, 'x') + "\nproduct:Orlo MIREL\nversion:1.0\n";
    const row rows[] = {
        {"1.0", "product:Orlo MIREL\nversion:1.0\n", 0x11, 100},
        {"1.1 is too new", "product:Orlo MIREL\nversion:1.1\n", 0x01, 110},
        {"0.9", "product:Orlo MIREL\r\nversion:0.9\r\n", 0x11, 90},
        {"another product", "product:Other Player\nversion:1.0\n", 0x10, 100},
        {"a blank after the colon", "product: Orlo MIREL\nversion:1.0\n", 0x10, 100},
        {"case does not matter", "product:orlo mirel\nversion:1.0\n", 0x11, 100},
        {"a longer name begins with it", "product:ORLO MIRELS\nversion:1.0", 0x11, 100},
        {"other lines are ignored", "info:x\ncomment:y\nunknow:z\nversion:1.0\n", 0x10, 100},
        {"a line beyond the buffer", long_line.c_str(), 0x11, 100},
        {"no version.txt", nullptr, 0, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Without this reset the last row, which expects no change, would see the 100 left by the
        // row before it.
        sys_data_set(SYS_DATA_THEME_VERSION, 0);
        const std::u16string path = package("check.zip", r.version_txt);
        EXPECT_EQ(sys_data_check_theme_package(path.c_str()), r.flags);
        EXPECT_EQ(sys_data_get(SYS_DATA_THEME_VERSION), r.theme_version < 0 ? 0 : r.theme_version);
        EXPECT_EQ(qfmount_find("v1"), nullptr) << "v1 is always unmounted";
    }
    EXPECT_EQ(sys_data_check_theme_package(u"a:\\theme\\missing.zip"), 0);
    EXPECT_EQ(sys_data_check_theme_package(nullptr), 0);
    EXPECT_EQ(qfmount_find("v1"), nullptr);
}

TEST_F(ThemePackage, SwitchingToAPackageAndBack) {
    const std::u16string path = package("good.zip", "product:Orlo MIREL\nversion:1.0\n");
    g_calls.clear();
    EXPECT_EQ(sys_data_set_extern_theme(path.c_str(), 2), 0);
    EXPECT_EQ(sys_data_get(SYS_DATA_THEME), 2);
    EXPECT_EQ(extern_path(), path);
    EXPECT_NE(qfmount_find("v0"), nullptr);
    EXPECT_EQ(g_calls, kLookReloaded);
    qf_file* f = qfopen("v0:\\theme\\bg.png", "rb");
    EXPECT_NE(f, nullptr);
    if (f) qfclose(f);

    g_calls.clear();
    EXPECT_EQ(sys_data_set_theme(3), 0);
    EXPECT_EQ(sys_data_get(SYS_DATA_THEME), 3);
    EXPECT_EQ(extern_path(), u"");
    EXPECT_EQ(qfmount_find("v0"), nullptr);
    EXPECT_EQ(g_calls, kLookReloaded);
    // A null path is refused with -1 and leaves theme 3 in place, unlike a path to a missing file,
    // which falls back to theme 1.
    EXPECT_EQ(sys_data_set_extern_theme(nullptr, 2), -1);
    EXPECT_EQ(sys_data_get(SYS_DATA_THEME), 3);
}

TEST_F(ThemePackage, AFailingSwitchLeavesThemeOneAndAnEmptyPath) {
    g_calls.clear();
    testing::internal::CaptureStdout();
    // The answer is 0 although the package is missing; the failure shows in the printed text,
    // theme 1 and the empty path.
    EXPECT_EQ(sys_data_set_extern_theme(u"a:\\theme\\gone.zip", 2), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("set extern theme fail"),
              std::string::npos);
    EXPECT_EQ(sys_data_get(SYS_DATA_THEME), 1);
    EXPECT_EQ(extern_path(), u"");
    EXPECT_EQ(g_calls, kLookReloaded);
}

TEST_F(ThemePackage, StartUpMountDropsAPackageThatIsGone) {
    // There is no product line here, so the mount does not depend on a matching product.
    const std::u16string path = package("kept.zip", "version:1.0\n");
    sys_data_set(SYS_DATA_EXTERN_THEME_PATH, intptr_t(path.c_str()));
    sys_data_set(SYS_DATA_THEME, 2);
    EXPECT_EQ(sys_data_theme_mount(), 0);
    EXPECT_NE(qfmount_find("v0"), nullptr);
    // Unmounting keeps the stored path and theme, so the next mount tries the package again and
    // can fail.
    EXPECT_EQ(sys_data_theme_unmount(), 0);
    EXPECT_EQ(qfmount_find("v0"), nullptr);

    std::filesystem::remove(root_.path("sys/theme/kept.zip"));
    forget_file();
    EXPECT_EQ(sys_data_theme_mount(), -1);
    EXPECT_EQ(sys_data_get(SYS_DATA_THEME), 1);
    EXPECT_EQ(extern_path(), u"");
    EXPECT_EQ(file_word(7), 1) << "the drop is saved";

    // The failed mount cleared the path, so the -1 is not repeated on the next call.
    EXPECT_EQ(sys_data_theme_mount(), 0) << "nothing to mount";
}

TEST_F(ThemePackage, ThemeFolderIsMadeOnce) {
    EXPECT_EQ(sys_data_make_theme_dir(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(root_.path("sys/theme")));
    // A folder that already exists counts as success.
    EXPECT_EQ(sys_data_make_theme_dir(), 0);
}

}  // namespace
