// The GUI's fonts: one FreeType font object holding the faces the user configured on the memory
// card ("a:\font\"), completed by the built-in faces ("z:\fonts\", or "v0:\font\" under a custom
// theme) and ordered so that the current language's face is searched first; and a logical font
// over it. Built at GUI start-up, rebuilt on theme changes, reordered on language changes. Runs
// on the GUI thread only.
#pragma once

#include <cstdint>

#include "quarn/graphics/graphics.h"

enum : int32_t {
    QN_FONT_SLOTS = 27,  // 0..25 by language code, 26 the default face
    QN_FONT_SLOT_DEFAULT = 26,
    QN_FONT_SLOT_PATH_BYTES = 260,
    QN_GUI_FONT_COUNT = 3,  // 0 the logical font, 1 the FreeType font, 2 always null
};

struct qn_font_slot {
    char path[QN_FONT_SLOT_PATH_BYTES];  // UTF-8
    int32_t empty;
};

// The configuration key of each slot ("simplified_ch" .. "hebrew", "default_ft").
extern const char* const qn_font_slot_keys[QN_FONT_SLOTS];

#define QN_FONT_CONFIG_FILE "a:\\font\\custom_font_config.ini"
#define QN_FONT_ERROR_FILE "a:\\font\\ft_error_into.ini"

int32_t qn_guimain_init_fonts(void);
int32_t qn_guimain_free_fonts(void);
// 0 the logical font, 1 the FreeType font; null for 2 and any other index.
qn_font* qn_guimain_get_font(int32_t index);
int32_t qn_guimain_reload_fonts(void);
// Brings the faces of the language's row to the front, the language's own face last (first).
void qn_guimain_load_language_fonts(qn_font* font, int32_t language);
int32_t qn_guimain_user_font_enabled(void);
int32_t qn_guimain_get_font_error(void);
void qn_guimain_set_font_error(int32_t flag);
// With user fonts on: -1 when a configured face's file is gone, else 0.
int32_t qn_guimain_user_font_missing(void);

// The slot table (it lives for the whole run) and the steps of the set-up.
qn_font_slot* qn_guimain_font_slot(int32_t index);
int32_t qn_guimain_read_font_config(void);
void qn_guimain_open_user_default_font(qn_font* font);
void qn_guimain_add_user_fonts(qn_font* font);
void qn_guimain_fill_builtin_fonts(qn_font* font);
int32_t qn_guimain_builtin_font(qn_font* font, int32_t slot);
int32_t qn_guimain_log_font_error(const char* path, const char* mode);
