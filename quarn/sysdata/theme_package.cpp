// External theme packages: a ZIP file on the memory card mounted as "v0" while it is the active
// theme, and mounted as "v1" only for the moment its "version.txt" is checked. Package paths are
// UTF-8 on the host's file system. A package is outside input: its lines are read with a bound,
// and the check always unmounts "v1" before it answers.
#include <cstring>
#include <memory>

#include "quarn/fs/fs.h"
#include "quarn/host/host.h"
#include "quarn/sysdata/sysdata_private.h"
#include "quarn/unicode/unicode.h"

using namespace qn_sysdata;

namespace {

constexpr int32_t kPathBytes = 260;
constexpr int32_t kLineBytes = 4096;
constexpr int32_t kCodePageUtf8 = 3;
constexpr const char* kSystemThemeVersion = "1.0";
constexpr const char* kProduct = "Orlo MIREL";
constexpr const char* kProductKey = "product:";
constexpr const char* kVersionKey = "version:";

const char16_t* extern_theme_path() {
    return reinterpret_cast<const char16_t*>(sys_data_get(SYS_DATA_EXTERN_THEME_PATH));
}

// Returns 0 when the package is mounted, which is how the callers test it. The converted path has
// to fit kPathBytes.
int32_t mount_package(const char16_t* path, const char* name) {
    char host[kPathBytes] = {};
    qn_ucs2_to_mbcs(kCodePageUtf8, path, host, kPathBytes);
    return qfmount(host, name);
}

void set_text(uint32_t item, const char16_t* text) { sys_data_set(item, intptr_t(text)); }

bool begins_with(const char* text, const char* key) {
    return std::strncmp(text, key, std::strlen(key)) == 0;
}

// The flags one line of "version.txt" adds.
int32_t check_line(char* line) {
    if (begins_with(line, kProductKey)) {
        char expected[64] = {};
        std::strncpy(expected, kProduct, sizeof expected - 1);
        qn_app_str_upper(expected);
        // Both sides are upper-cased, the line in place, and only the start has to match, so text
        // after the name is ignored. The key keeps its case in the match, and a space after the
        // colon makes it fail.
        char* named = qn_app_str_upper(line + std::strlen(kProductKey));
        return begins_with(named, expected) ? SYS_DATA_THEME_PRODUCT_OK : 0;
    }
    if (begins_with(line, kVersionKey)) {
        const int32_t system = sys_data_version_number(kSystemThemeVersion);
        const int32_t package = sys_data_version_number(line + std::strlen(kVersionKey));
        // Stored before the comparison, so the number is there even for a package newer than the
        // system, which gets no flag.
        sys_data_set(SYS_DATA_THEME_VERSION, package);
        return package <= system ? SYS_DATA_THEME_VERSION_OK : 0;
    }
    return 0;
}

}  // namespace

// The return is -1 only when a failed mount turned theme 2 back to 1. No path, a good mount and a
// failed mount under another theme all give 0.
int32_t sys_data_theme_mount(void) {
    const char16_t* path = extern_theme_path();
    if (!path || !path[0]) return 0;
    if (mount_package(path, "v0") == 0) return 0;
    set_text(SYS_DATA_EXTERN_THEME_PATH, u"");
    if (sys_data_get(SYS_DATA_THEME) == 2) {
        sys_data_set(SYS_DATA_THEME, 1);
        return -1;
    }
    return 0;
}

int32_t sys_data_theme_unmount(void) {
    const char16_t* path = extern_theme_path();
    // The path stays set, so sys_data_theme_mount can mount the same package again.
    if (path && path[0]) qfunmount("v0");
    return 0;
}

int32_t sys_data_set_theme(int32_t theme) {
    qfunmount("v0");
    set_text(SYS_DATA_EXTERN_THEME_PATH, u"");
    sys_data_set(SYS_DATA_THEME, theme);
    reload_look();
    return 0;
}

int32_t sys_data_set_extern_theme(const char16_t* path, int32_t theme) {
    if (!path) return -1;
    qfunmount("v0");
    set_text(SYS_DATA_EXTERN_THEME_PATH, path);
    sys_data_set(SYS_DATA_THEME, theme);
    // A failed mount does not show in the return value: the path is cleared, theme 2 falls back to
    // 1, and the look is reloaded all the same.
    if (mount_package(path, "v0") != 0) {
        qn_log_debug(kTag, "set extern theme fail\n");
        set_text(SYS_DATA_EXTERN_THEME_PATH, u"");
        if (theme == 2) sys_data_set(SYS_DATA_THEME, 1);
    }
    reload_look();
    return 0;
}

// Collects the flags of all lines with OR, so a later line cannot take one away. A null path, a
// failed mount and a missing "version.txt" give 0 as well.
int32_t sys_data_check_theme_package(const char16_t* path) {
    if (!path) return 0;
    if (mount_package(path, "v1") != 0) return 0;
    // With nothrow a failed allocation gives null instead of an exception that would skip the
    // unmount of "v1".
    std::unique_ptr<char[]> line(new (std::nothrow) char[kLineBytes]);
    if (!line) {
        qfunmount("v1");
        return 0;
    }
    int32_t flags = 0;
    if (qf_file* f = qfopen("v1:\\version.txt", "rb")) {
        std::memset(line.get(), 0, kLineBytes);
        while (qfgets(line.get(), kLineBytes, f)) {
            flags |= check_line(line.get());
            std::memset(line.get(), 0, kLineBytes);
        }
        // The file lies on "v1", so it is closed before the unmount.
        qfclose(f);
    }
    qfunmount("v1");
    return flags;
}

// Gives 0 when the directory exists already and -1 when the drive cannot be reached; otherwise the
// answer is that of qfmkdir.
int32_t sys_data_make_theme_dir(void) {
    if (qfaccessW(u"a:\\", 0) != 0) return -1;
    if (qfaccessW(u"a:\\theme\\", 0) == 0) return 0;
    qn_log_debug(kTag, "create dir =%s\n", "a:\\theme\\");
    return qfmkdir(u"a:\\theme\\");
}
