// The renderer's settings: sizes and rotation applied to a face, the clip rectangle, the
// character-to-glyph step that every run uses, and the fixed-width measure.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "quarn/graphics/ft_render.h"

namespace {

// Glyph sizes beyond this many square pixels are refused: larger glyphs cost more to rasterise
// than any screen of the player needs.
constexpr int64_t kMaxGlyphArea = 76800;

// cos and sin of a reduced angle (0..359) in 16.16, read from the quarter-wave table.
struct quadrant_rule {
    int32_t upto;      // the rule serves angles up to this one
    int32_t cos_base;  // cos a = cos_sign x S[|cos_base - a|]
    int32_t cos_sign;
    int32_t sin_base;  // sin a = sin_sign x S[|sin_base - a|]
    int32_t sin_sign;
};

constexpr quadrant_rule kQuadrants[] = {
    {.upto = 90, .cos_base = 90, .cos_sign = 1, .sin_base = 0, .sin_sign = 1},
    {.upto = 180, .cos_base = 90, .cos_sign = -1, .sin_base = 180, .sin_sign = 1},
    {.upto = 270, .cos_base = 270, .cos_sign = -1, .sin_base = 180, .sin_sign = -1},
    {.upto = 360, .cos_base = 270, .cos_sign = 1, .sin_base = 360, .sin_sign = -1},
};

int32_t reduce_angle(int32_t degrees) {
    int32_t a = degrees % 360;
    return a < 0 ? a + 360 : a;
}

void set_rotation_matrix(ft2_render* render, int32_t rotation) {
    if (rotation == 0) {
        render->matrix[0] = 0x10000;
        render->matrix[1] = 0;
        render->matrix[2] = 0;
        render->matrix[3] = 0x10000;
        return;
    }
    const int32_t a = reduce_angle(rotation);
    const quadrant_rule* q = &kQuadrants[0];
    while (a > q->upto) ++q;
    const int32_t c = q->cos_sign * ft2_degree_sine_table[std::abs(q->cos_base - a)];
    const int32_t s = q->sin_sign * ft2_degree_sine_table[std::abs(q->sin_base - a)];
    render->matrix[0] = c;
    render->matrix[1] = -s;
    render->matrix[2] = s;
    render->matrix[3] = c;
}

// The face's size for the attributes: 0, or -3 when the size is refused.
int32_t apply_size(const ft2_render* render, const qn_font_attr* attr, FT_Face face) {
    if (attr->size_mode >= 0) return FT_Select_Size(face, attr->size_mode) ? -3 : 0;
    if (attr->width < 0 || attr->height < 0) return -3;
    if (attr->size_mode == -1) {
        if (int64_t{attr->width} * attr->height > kMaxGlyphArea) return -3;
        return FT_Set_Pixel_Sizes(face, FT_UInt(attr->width), FT_UInt(attr->height)) ? -3 : 0;
    }
    const int64_t area =
        int64_t{attr->width} * render->hres / 72 * attr->height * render->vres / 72;
    if (area > kMaxGlyphArea) return -3;
    FT_Set_Char_Size(face, FT_F26Dot6(attr->width) * 64, FT_F26Dot6(attr->height) * 64,
                     FT_UInt(render->hres), FT_UInt(render->vres));
    return 0;
}

}  // namespace

// Entry i is 65536 x sin(i degrees), rounded.
const int32_t ft2_degree_sine_table[91] = {
    0,     1144,  2287,  3430,  4572,  5712,  6850,  7987,  9121,  10252, 11380, 12505, 13626,
    14742, 15855, 16962, 18064, 19161, 20252, 21336, 22415, 23486, 24550, 25607, 26656, 27697,
    28729, 29753, 30767, 31772, 32768, 33754, 34729, 35693, 36647, 37590, 38521, 39441, 40348,
    41243, 42126, 42995, 43852, 44695, 45525, 46341, 47143, 47930, 48703, 49461, 50203, 50931,
    51643, 52339, 53020, 53684, 54332, 54963, 55578, 56175, 56756, 57319, 57865, 58393, 58903,
    59396, 59870, 60326, 60764, 61183, 61584, 61966, 62328, 62672, 62997, 63303, 63589, 63856,
    64104, 64332, 64540, 64729, 64898, 65048, 65177, 65287, 65376, 65446, 65496, 65526, 65536,
};

int32_t ft2_render_apply(ft2_render* render, const qn_font_attr* attr, ft2_face_slot* slot) {
    if (!render || !slot || !attr) return -1;
    if (!render->library || !slot->face) return -2;
    if (apply_size(render, attr, slot->face) != 0) return -3;
    set_rotation_matrix(render, attr->rotation);
    render->attr = *attr;
    render->attr.rotation = reduce_angle(attr->rotation);
    return 0;
}

int32_t ft2_render_set_clip(ft2_render* render, int32_t left, int32_t right, int32_t top,
                            int32_t bottom) {
    if (!render || right < 0 || bottom < 0) return -1;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, render->width);
    bottom = std::min(bottom, render->height);
    if (right < left || bottom < top) return -2;
    render->clip_left = left;
    render->clip_right = right;
    render->clip_top = top;
    render->clip_bottom = bottom;
    return 0;
}

uint32_t ft2_render_glyph_index(const ft2_face_slot* slot, const char16_t* text, int32_t position) {
    if (!slot || !slot->face || !text || position < 0) return 0;
    FT_Face face = slot->face;
    if (face->num_charmaps <= 0) return text[position];
    const int32_t k = std::clamp(slot->charmap, 0, face->num_charmaps - 1);
    uint32_t code = text[position];
    // An Apple Roman map reads the run as 8-bit characters.
    if (slot->charmap >= 0 && face->charmaps[k]->encoding == FT_ENCODING_APPLE_ROMAN)
        code = reinterpret_cast<const uint8_t*>(text)[position];
    if (face->charmap && slot->charmap >= 0) return FT_Get_Char_Index(face, code);
    return code;
}

int32_t ft2_render_fixed_width(ft2_render* render, int32_t count, int32_t* width, int32_t* height) {
    if (!render || !width || !height) return -1;
    FT_Face face = render->slots[0].face;
    if (!render->library || !face) return -2;
    *height = int32_t(face->size->metrics.height / 64);
    if (count <= 0) {
        *width = 0;
        return 0;
    }
    if (!FT_IS_FIXED_WIDTH(face)) return -3;
    int64_t advance = face->size->metrics.max_advance;
    if (render->attr.style & QN_FONT_BOLD) advance = advance * 300 / 256;
    advance += int64_t{render->attr.spacing} * 64;
    int64_t total = advance * count;
    if (render->attr.style & QN_FONT_ITALIC) total += face->size->metrics.max_advance / 4;
    *width = int32_t(total / 64);
    return *width;
}
