// Where layout files come from: the external theme package ("v0:\layout\...") while it is in
// force, otherwise the path as given, then the same path in theme 2 and theme 1; the change
// list "z:\diff_layout.txt" that sends outdated external layouts back to the built-in ones; and
// the theme 2 rewrite of an image path that did not load.
#include <string>

#include "quarn/fs/fs.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/layout/layout_private.h"

using namespace qn_layout_impl;

namespace {

constexpr const char* kTheme = "theme";
constexpr size_t kThemeLength = 5;

// Reads a whole open file into a new zero-terminated text, or null (the file is closed).
char* read_whole(qf_file* file, const char* path) {
    int64_t size = -1;
    if (qfseeki64(file, 0, SEEK_END) >= 0) size = qftelli64(file);
    qfseeki64(file, 0, SEEK_SET);
    if (size < 0 || size > QN_LAYOUT_MAX_FILE_BYTES) {
        qn_log_error(kTag, "layout file refused, %lld bytes: %s\n", (long long)size, path);
        qfclose(file);
        return nullptr;
    }
    auto* text = static_cast<char*>(qn_malloc(size_t(size) + 1));
    if (!text) {
        qfclose(file);
        return nullptr;
    }
    const int32_t got = size > 0 ? qfread(text, 1, int32_t(size), file) : 0;
    qfclose(file);
    text[got > 0 && got <= size ? got : 0] = '\0';
    return text;
}

char* open_and_read(const std::string& path) {
    qf_file* file = qfopen(path.c_str(), "rb");
    return file ? read_whole(file, path.c_str()) : nullptr;
}

// The same for a file a theme may rightly lack: one that is not there is not opened, so the
// file layer's error line is left for files that are there and fail.
char* read_if_there(const std::string& path) {
    return qfaccess(path.c_str(), 0) == 0 ? open_and_read(path) : nullptr;
}

// The path with the character after its first "theme" replaced; unchanged without "theme".
std::string with_theme_digit(std::string path, char digit) {
    const size_t at = path.find(kTheme);
    if (at != std::string::npos && at + kThemeLength < path.size()) path[at + kThemeLength] = digit;
    return path;
}

std::string cut(const char* text, size_t n) { return std::string(text, strnlen(text, n)); }

}  // namespace

char* qn_layout_read_file(qn_layout* layout, const char* path) {
    if (!layout || !path) return nullptr;
    std::string first = path;
    if (layout->external == 1) {
        // z:\layout\theme3\main.json is v0:\layout\main.json in the package: the digit after
        // "theme" is dropped.
        const size_t at = first.find(kTheme);
        if (at != std::string::npos) {
            const size_t rest = std::min(first.size(), at + kThemeLength + 1);
            first = "v0:\\layout" + first.substr(rest);
        }
    }
    if (char* text = read_if_there(first)) return text;

    // A theme that lacks a file falls back to the themes below it: only a file no theme has is
    // an error.
    qn_log_debug(kTag, "no find theme 3 %s\n", path);
    const std::string given = cut(path, QN_LAYOUT_PATH_SIZE - 1);
    if (given.find(kTheme) == std::string::npos) return nullptr;
    if (char* text = read_if_there(with_theme_digit(given, '2'))) return text;
    const std::string theme1 = with_theme_digit(given, '1');
    qn_log_debug(kTag, "no find theme 2 %s\n", theme1.c_str());
    if (char* text = open_and_read(theme1)) return text;
    qn_log_error(kTag, "no find theme 1 %s\n", theme1.c_str());
    return nullptr;
}

int32_t qn_layout_diff_check(qn_layout* layout, const char* path) {
    if (!layout || !path || layout->external != 1) return 0;
    const int32_t external_version = int32_t(sys_data_get(SYS_DATA_THEME_VERSION));
    if (external_version == 0) return 0;
    const int32_t own_version = sys_data_version_number(QN_LAYOUT_VERSION);
    if (external_version >= own_version) return 0;

    qf_file* file = qfopen(QN_LAYOUT_DIFF_FILE, "rb");
    if (!file) return 0;
    int32_t outdated = 0;
    char line[1024];
    while (qfgets(line, sizeof line, file)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        const char* comma = std::strchr(line, ',');
        if (!comma) continue;
        const std::string version = cut(line, std::min<size_t>(size_t(comma - line), 31));
        const char* pattern_start = comma + 1;
        const char* end = std::strchr(pattern_start, ',');
        const size_t pattern_length =
            end ? size_t(end - pattern_start) : std::strlen(pattern_start);
        const std::string pattern = cut(pattern_start, std::min<size_t>(pattern_length, 259));
        const int32_t v = sys_data_version_number(version.c_str());
        if (external_version < v && v <= own_version && !pattern.empty() &&
            std::strstr(path, pattern.c_str())) {
            outdated = 1;
        }
    }
    qfclose(file);
    return outdated;
}

int32_t qn_layout_theme2_path(qn_layout* /*layout*/, char* path) {
    if (!path) return 0;
    qn_log_error(kTag, "no find theme 1 %s\n", path);
    const char* at = std::strstr(path, kTheme);
    if (!at) return 0;
    // The rest begins six characters after "theme": past "theme1" of a built-in path (keeping
    // its backslash) or past "theme\" of an external one.
    const size_t start = std::min(std::strlen(path), size_t(at - path) + 6);
    const std::string rest = path + start;
    std::snprintf(path, QN_LAYOUT_PATH_SIZE, QN_LAYOUT_IMAGE_FORMAT_BUILTIN, 2, rest.c_str());
    return 0;
}
