// Theme paths: a theme-relative name becomes root + folder + name. The root is the mounted
// external package ("v0:\") only when a package path is stored and theme 2 or above is chosen;
// the folder is the package's "theme\" whenever a package path is stored, else the built-in
// folder of the theme number. The start-up check reports missing images of the built-in themes.
#include <cstdio>
#include <iterator>
#include <string>

#include "quarn/fs/fs.h"
#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/theme.h"
#include "quarn/system/system.h"

namespace {

constexpr const char* kBuiltinRoot = "z:\\quarn\\";
constexpr const char* kExternRoot = "v0:\\";
constexpr const char* kExternFolder = "theme\\";
constexpr const char* kFolders[] = {"theme1\\", "theme2\\", "theme3\\",
                                    "theme4\\", "theme5\\", "theme6\\"};
constexpr int32_t kFolderCount = int32_t(std::size(kFolders));

bool extern_theme_stored() {
    auto* path = reinterpret_cast<const char16_t*>(sys_data_get(SYS_DATA_EXTERN_THEME_PATH));
    return path && path[0] != u'\0';
}

const char* theme_root() {
    bool external = extern_theme_stored() && int32_t(sys_data_get(SYS_DATA_THEME)) >= 2;
    return external ? kExternRoot : kBuiltinRoot;
}

const char* theme_folder() {
    if (extern_theme_stored()) return kExternFolder;
    int32_t theme = int32_t(sys_data_get(SYS_DATA_THEME));
    return theme >= 0 && theme < kFolderCount ? kFolders[theme] : kFolders[0];
}

// root + folder + name into a 260-byte buffer. A path that does not fit is refused rather than
// cut, since a cut path could name another file.
bool join(char* out, const char* root, const char* folder, const char* name) {
    int n = std::snprintf(out, QN_THEME_PATH_BYTES, "%s%s%s", root, folder, name);
    if (n < 0 || n >= QN_THEME_PATH_BYTES) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool device_path_exists(const std::string& path) {
    std::u16string wide(path.size() + 1, u'\0');
    if (qn_utf8_to_utf16(path.c_str(), wide.data(), int32_t(wide.size())) <= 0) return false;
    return qfaccessW(wide.c_str(), 0) == 0;
}

}  // namespace

int32_t qn_theme_root(char* path, const char* name) {
    if (!path) return -1;
    if (!name) name = "";
    return join(path, theme_root(), theme_folder(), name) ? 0 : -1;
}

char* qn_theme_image_path(int32_t number, char* path) {
    if (!path || number < 0 || number >= QN_THEME_IMAGE_COUNT) return nullptr;
    return join(path, theme_root(), theme_folder(), qn_theme_image[number]) ? path : nullptr;
}

int32_t qn_theme_paths_init(void) {
    int32_t present = 0;
    for (const char* folder : kFolders) {
        std::string dir = std::string(kBuiltinRoot) + folder;
        dir.resize(dir.rfind('\\'));  // the folder itself, without its closing backslash
        if (device_path_exists(dir)) ++present;
    }
    // The first `present` themes are checked, in order, whether or not each of them exists.
    for (int32_t t = 0; t < present; ++t) {
        for (int32_t i = 0; i < QN_THEME_IMAGE_COUNT; ++i) {
            std::string file = std::string(kBuiltinRoot) + kFolders[t] + qn_theme_image[i];
            if (!device_path_exists(file)) {
                std::printf("lost path = %s, i=%d\n", qn_theme_image[i], int(i));
            }
        }
    }
    std::fflush(stdout);
    return 0;
}
