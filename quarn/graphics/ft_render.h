// The FreeType text renderer: one FreeType library instance reaching font files through the file
// layer and memory through the heap, up to twelve loaded faces searched in order for every
// character, the text attributes, and a target pixel buffer with a clip rectangle. It measures
// and draws runs of 16-bit characters; small anti-aliased glyphs go through the glyph cache.
// The font objects (font.h) own it and serialise every use of it with their lock.
#pragma once

#include <cstdint>

#include "quarn/graphics/glyph_cache.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_MemoryRec_* FT_Memory;

// Text attributes, nine signed words in this order.
struct qn_font_attr {
    int32_t size_mode;  // >= 0 a fixed strike; -1 pixel sizes; other negatives nominal points
    int32_t width;
    int32_t height;  // also fixes the baseline, 0.83125 x height below y
    int32_t color;   // 0xAARRGGBB
    int32_t reserved1;
    int32_t style;     // QN_FONT_* flags
    int32_t rotation;  // degrees, counter-clockwise
    int32_t spacing;   // extra pixels added to every advance
    int32_t reserved2;
};

enum : int32_t {
    QN_FONT_BOLD = 0x01,
    QN_FONT_ITALIC = 0x02,
    QN_FONT_UNDERLINE = 0x04,
    QN_FONT_MONO = 0x40,
    QN_FONT_WHOLE_GLYPHS = 0x80,  // a glyph that would pass the clip's right edge ends the run
};

enum : int32_t {
    FT2_MAX_FACES = 12,
    FT2_MAX_FALLBACKS = 12,      // faces taken in for characters no loaded face has
    FT2_MAX_OWN_FALLBACKS = 8,   // of them the player's own faces (the rest installed fonts)
    FT2_FALLBACK_FONT_ID = 256,  // glyph-cache font key of the first fallback face
    FT2_PATH_BYTES = 256,
    FT2_TARGET_RGB565 = 1,
    FT2_TARGET_RGB24 = 3,  // rows stored bottom row first
    FT2_TARGET_ARGB32 = 4,
};

// One loaded font file.
struct ft2_face_slot {
    FT_Face face;     // null when the slot is empty
    int32_t charmap;  // index of the character map chosen for the character set, -1 none
    char path[FT2_PATH_BYTES];
    int32_t font_id;  // load number; the glyph cache's font key
};

// A face taken in for characters the loaded faces lack: one of the player's own faces or one
// found among the system's installed fonts, with the size last applied to it (applied again only
// when the attributes change).
struct ft2_fallback {
    ft2_face_slot slot;
    int32_t size_mode;
    int32_t width;
    int32_t height;
    int32_t own;  // 1: one of the player's own faces
};

struct ft2_render {
    FT_Library library;
    qn_font_attr attr;                   // as last applied
    ft2_face_slot slots[FT2_MAX_FACES];  // 0 .. loaded - 1 in use, slot 0 searched first
    int32_t loaded;
    int32_t preferred;  // slot last found by the font's preference call
    ft2_cache* cache;
    int32_t matrix[4];  // xx, xy, yx, yy in 16.16
    int32_t hres;
    int32_t vres;
    int32_t target_type;
    uint8_t* pixels;  // null: drawing changes nothing
    int32_t stride;   // bytes per row
    int32_t width;
    int32_t height;
    int32_t clip_left;
    int32_t clip_right;  // exclusive
    int32_t clip_top;
    int32_t clip_bottom;  // exclusive
    uint32_t color_table[256];
    FT_Memory memory;      // the heap bridge the library was made with
    uint32_t glyph_loads;  // glyphs FreeType loaded and rasterised since set-up
    // 0 .. fallback_count - 1 in use, searched in this order: the player's own faces first, in
    // the order of the own-face list, then the installed fonts in the order they were taken in.
    ft2_fallback fallbacks[FT2_MAX_FALLBACKS];
    int32_t fallback_count;
    uint32_t own_generation;       // of the own-face list the fallbacks follow; 0 not yet
    uint8_t fallback_tried[8192];  // one bit a character: already looked for among the fonts
};

extern const int32_t ft2_degree_sine_table[91];

// A FreeType library whose memory comes from the heap: FreeType's result, 0 done. End releases
// the library (and so its faces) and the memory record; both are left null.
int32_t ft2_library_start(FT_Library* library, FT_Memory* memory);
void ft2_library_end(FT_Library* library, FT_Memory* memory);

int32_t ft2_render_init(ft2_render* render, int32_t hres, int32_t vres, int32_t target_type,
                        void* pixels, int32_t width, int32_t height);
int32_t ft2_render_close_faces(ft2_render* render);
void ft2_render_release(ft2_render* render);
int32_t ft2_render_open_face(FT_Library* library, ft2_face_slot* slot, const char* path,
                             int32_t face_index);
int32_t ft2_render_apply(ft2_render* render, const qn_font_attr* attr, ft2_face_slot* slot);
int32_t ft2_render_set_clip(ft2_render* render, int32_t left, int32_t right, int32_t top,
                            int32_t bottom);
uint32_t ft2_render_glyph_index(const ft2_face_slot* slot, const char16_t* text, int32_t position);
// Both answer the characters processed; -1 for null arguments, -2 without a library or face.
int32_t ft2_render_measure(ft2_render* render, const char16_t* text, int32_t count, int32_t* x,
                           int32_t* y);
int32_t ft2_render_draw(ft2_render* render, const char16_t* text, int32_t count, int32_t* x,
                        int32_t* y);
int32_t ft2_render_fixed_width(ft2_render* render, int32_t count, int32_t* width, int32_t* height);

// The face for a character that none of the loaded faces has: first the player's own faces (the
// own-face list below, then every other font file in "z:\fonts\"), then an installed font
// already taken in, then the best installed font that has it (Noto families first, from the
// system's font folder), opened and sized now. The installed fonts serve only what none of the
// player's faces has. Null when no face has it; each character is looked for once among the
// installed fonts. *glyph receives the glyph index.
const ft2_face_slot* ft2_render_fallback(ft2_render* render, char16_t character, uint32_t* glyph);
// The file (and face index) of the installed font chosen for a character: false when none.
bool ft2_fallback_file(char32_t character, char* path, int32_t path_bytes, int32_t* face_index);
// The player's own faces in the order they stand in for a character the loaded faces lack
// (device paths, the UI language's own face first); every other font file of "z:\fonts\" follows
// them in name order. Process-wide; each renderer follows a new list from its next look-up.
void ft2_set_own_faces(const char* const* paths, int32_t count);

// Pixel work, shared by the run: a coverage bitmap (one byte a pixel, `pitch` bytes a row)
// blended in the text colour with its top-left pixel at (left, top), cut to the clip.
void ft2_render_blit(ft2_render* render, int32_t rows, int32_t width, int32_t pitch,
                     const uint8_t* coverage, int32_t left, int32_t top);
// Three coverage bytes a pixel, red first; `width` counts subpixels.
void ft2_render_blit_lcd(ft2_render* render, int32_t rows, int32_t width, int32_t pitch,
                         const uint8_t* coverage, int32_t left, int32_t top);
// Underlines the pen's way from (x0, y0) to (x1, y1), 1/64 pixel, y upwards from the bottom.
void ft2_render_underline(ft2_render* render, FT_Face face, int64_t x0, int64_t y0, int64_t x1,
                          int64_t y1);
