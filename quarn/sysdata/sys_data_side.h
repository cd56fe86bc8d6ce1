// Services kept beside the settings: the external theme package (mounted as "v0", checked as
// "v1"), the built-in theme switch, the tuning preset file, the region file, the language list,
// the layout path and font-size step.
#pragma once

#include <cstdint>

#include "quarn/system/system.h"

struct sqlite3;

// The result flags of a package check: the product matches, the version is supported.
enum : int32_t {
    SYS_DATA_THEME_PRODUCT_OK = 0x01,
    SYS_DATA_THEME_VERSION_OK = 0x10,
};

// One saved tuning preset, as "z:\vsef_list" stores it after its count.
struct qn_vsef_preset {
    int32_t values[10];  // the ten slider values
    int32_t range;       // 40, 80 or 200
    char16_t name[64];   // NUL-terminated
};
static_assert(sizeof(qn_vsef_preset) == 172, "a preset is 172 bytes in the preset file");

int32_t sys_data_theme_mount(void);    // 0, or -1 when the external theme was dropped
int32_t sys_data_theme_unmount(void);  // 0
int32_t sys_data_set_theme(int32_t theme);
int32_t sys_data_set_extern_theme(const char16_t* path, int32_t theme);  // -1 for a null path
int32_t sys_data_check_theme_package(const char16_t* path);              // SYS_DATA_THEME_* flags
int32_t sys_data_make_theme_dir(void);

int32_t sys_data_vsef_list_count(void);
// Appends every preset of the file to `list` (items of 172 bytes).
void sys_data_vsef_list_read(qn_list* list);
// Rewrites the file from `list`; with `flag` 0 the list's first row is a placeholder, skipped.
void sys_data_vsef_list_write(qn_list* list, int32_t flag);

void sys_data_write_region(int32_t language);
// The language code at a position of the language list, after loading its fonts.
int32_t sys_data_language_from_index(int32_t index);
int32_t sys_data_language_to_index(int32_t language);    // 0 when no position has the code
const int32_t* sys_data_language_table(int32_t* count);  // 12 codes

// "z:\layout\theme<n>\<name>" into `destination` (at least 260 bytes): its length, or 0 with
// nothing written for a null pointer or a path that does not fit.
int32_t sys_data_layout_path(char* destination, const char* name);
int32_t sys_data_font_offset(void);  // 0, 4 or 8

float sys_data_text_to_float(const char* text);
