// Theme paths and the theme configuration. Images of the look come from a built-in theme folder
// ("z:\quarn\theme1\" .. "theme6\") or, while an external theme package is active, from
// "v0:\theme\"; the theme's "config.ini" gives the lyric and e-book colours and sizes.
#pragma once

#include <cstdint>

enum : int32_t {
    QN_THEME_IMAGE_COUNT = 145,
    QN_THEME_CONFIG_ROWS = 15,
    QN_THEME_PATH_BYTES = 260,
};

// Rows of the theme configuration.
enum : int32_t {
    QN_THEME_LRC_COLOR = 0,
    QN_THEME_LRC_FOCUS_COLOR = 1,
    QN_THEME_BOOK_BG_COLOR_0 = 2,    // .. 5, one per reader colour choice
    QN_THEME_BOOK_FONT_COLOR_0 = 6,  // .. 9
    QN_THEME_LRC_SIZE = 11,
    QN_THEME_LRC_FOCUS_SIZE = 12,
};

// The theme-relative image names, numbered 0..144.
extern const char* const qn_theme_image[QN_THEME_IMAGE_COUNT];

// Writes the full path of a theme-relative name for the current theme into `path` (260 bytes):
// 0, or -1 (and an empty path) when it does not fit.
int32_t qn_theme_root(char* path, const char* name);
// The path of theme image 0..144 in `path` (260 bytes): `path`, or null for another number, a
// null buffer or a path that does not fit.
char* qn_theme_image_path(int32_t number, char* path);
// Start-up check: prints "lost path = %s, i=%d" for every image missing from the built-in
// themes that exist. Answers 0.
int32_t qn_theme_paths_init(void);
// Reads the current theme's "config.ini" into the configuration rows. Answers 0.
int32_t qn_theme_config_load(void);
// A configuration row's value; 0 for a row outside 0..14.
int32_t qn_theme_config_get(int32_t row);
