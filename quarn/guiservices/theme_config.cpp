// The theme configuration: lyric colours and sizes and the e-book colours of the current theme,
// read from its "config.ini" (the localised-text format). A missing key or file is not an
// error: each row carries the value of the row before it, starting from white and size 12.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "quarn/guiservices/sys_data.h"
#include "quarn/guiservices/text_res.h"
#include "quarn/guiservices/theme.h"
#include "quarn/system/system.h"

namespace {

constexpr int32_t kValueUnits = 128;
constexpr int32_t kFirstColor = 0xffffff;
constexpr int32_t kFirstSize = 12;

struct config_row {
    const char* key;  // null: the row is never read and stays 0
    int base;         // 16 for colours, 10 for sizes
};

constexpr config_row kRows[QN_THEME_CONFIG_ROWS] = {
    {.key = "lrc_color", .base = 16},
    {.key = "lrc_focus_color", .base = 16},
    {.key = "book_bg_color_0", .base = 16},
    {.key = "book_bg_color_1", .base = 16},
    {.key = "book_bg_color_2", .base = 16},
    {.key = "book_bg_color_3", .base = 16},
    {.key = "book_font_color_0", .base = 16},
    {.key = "book_font_color_1", .base = 16},
    {.key = "book_font_color_2", .base = 16},
    {.key = "book_font_color_3", .base = 16},
    {.key = nullptr, .base = 0},
    {.key = "lrc_size", .base = 10},
    {.key = "lrc_focus_size", .base = 10},
    {.key = nullptr, .base = 0},
    {.key = nullptr, .base = 0},
};

// Read by the lyric view and the e-book reader while a theme change may reload them.
std::atomic<int32_t> g_values[QN_THEME_CONFIG_ROWS];

// The number a value text holds; a text that is not a number reads as 0 and numbers beyond 32
// bits are clamped (a package's config.ini is outside input).
int32_t parse_number(const char16_t* text, int base) {
    char narrow[kValueUnits] = {};
    qn_utf16_to_utf8(text, narrow, int32_t(sizeof(narrow) - 1));
    long long v = std::strtoll(narrow, nullptr, base);
    if (v < INT32_MIN) v = INT32_MIN;
    if (v > int64_t(UINT32_MAX)) v = UINT32_MAX;
    return int32_t(uint32_t(v));  // colours like 0xffffffff keep their bits
}

void config_path(char* out, size_t size) {
    auto* ext = reinterpret_cast<const char16_t*>(sys_data_get(SYS_DATA_EXTERN_THEME_PATH));
    int32_t theme = int32_t(sys_data_get(SYS_DATA_THEME));
    if (ext && ext[0] && theme >= 2) {
        std::snprintf(out, size, "%s\\%s", "v0:\\theme", "config.ini");
    } else {
        std::snprintf(out, size, "%s%lld\\%s", "z:\\quarn\\theme", (long long)theme + 1,
                      "config.ini");
    }
}

}  // namespace

int32_t qn_theme_config_load(void) {
    char path[QN_THEME_PATH_BYTES];
    config_path(path, sizeof(path));
    int32_t value = 0;
    for (int32_t row = 0; row < QN_THEME_CONFIG_ROWS; ++row) {
        const config_row& r = kRows[row];
        if (!r.key) continue;
        if (row == 0) value = kFirstColor;
        if (row == QN_THEME_LRC_SIZE) value = kFirstSize;
        char16_t text[kValueUnits] = {};
        if (qn_get_text_from_ini(path, r.key, text, kValueUnits) == 0) {
            value = parse_number(text, r.base);
        }
        g_values[row].store(value, std::memory_order_relaxed);
    }
    return 0;
}

int32_t qn_theme_config_get(int32_t row) {
    if (row < 0 || row >= QN_THEME_CONFIG_ROWS) return 0;
    return g_values[row].load(std::memory_order_relaxed);
}
