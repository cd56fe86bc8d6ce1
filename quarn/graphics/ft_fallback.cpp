// Fallback faces: a character that none of the loaded faces has is looked up among the fonts
// installed in the system's font folder (through fontconfig) before the missing-glyph box is
// drawn. Noto families come first, sans before serif, the regular upright face before the others;
// colour and bitmap-only fonts are never taken. A face once taken in serves every later
// character it has; a character no installed font has is looked for only once.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "quarn/graphics/ft_render.h"

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/";

// The system's font configuration, loaded at the first look-up and ended with the process.
struct config_holder {
    FcConfig* config = nullptr;
    std::once_flag once;
    ~config_holder() {
        if (config) FcConfigDestroy(config);
    }
};

FcConfig* font_config() {
    static config_holder holder;
    std::call_once(holder.once, [] { holder.config = FcInitLoadConfigAndFonts(); });
    return holder.config;
}

// Characters no font is asked for: controls, surrogate halves, private use, non-characters.
bool askable(char32_t c) {
    return c >= 0x20 && !(c >= 0x7F && c < 0xA0) && !(c >= 0xD800 && c <= 0xF8FF) &&
           c != 0xFFFE && c != 0xFFFF;
}

struct candidate {
    std::string file;
    int index = 0;
    std::string family;
    long rank = -1;
};

std::string text_of(FcPattern* p, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(p, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

int int_of(FcPattern* p, const char* object, int fallback) {
    int value = fallback;
    FcPatternGetInteger(p, object, 0, &value);
    return value;
}

// Higher is better: Noto, sans, regular weight, upright, normal width; ties go to the shorter
// family name and then to the file name, so the choice does not depend on the listing's order.
long rank_of(FcPattern* p, const std::string& family) {
    long rank = 0;
    if (family.rfind("Noto", 0) == 0) rank += 1000;
    if (family.rfind("Noto Sans", 0) == 0) rank += 500;
    if (family.find("Mono") == std::string::npos) rank += 100;
    const int weight = int_of(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
    rank += 50 - std::min(50, std::abs(weight - FC_WEIGHT_REGULAR) / 2);
    if (int_of(p, FC_SLANT, FC_SLANT_ROMAN) == FC_SLANT_ROMAN) rank += 60;
    if (int_of(p, FC_WIDTH, FC_WIDTH_NORMAL) == FC_WIDTH_NORMAL) rank += 30;
    return rank;
}

bool better(const candidate& a, const candidate& b) {
    if (a.rank != b.rank) return a.rank > b.rank;
    if (a.family.size() != b.family.size()) return a.family.size() < b.family.size();
    if (a.file != b.file) return a.file < b.file;
    return a.index < b.index;
}

}  // namespace

bool ft2_fallback_file(char32_t character, char* path, int32_t path_bytes, int32_t* face_index) {
    if (!path || path_bytes <= 0 || !face_index || !askable(character)) return false;
    FcConfig* config = font_config();
    if (!config) return false;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_WEIGHT, FC_SLANT,
                                            FC_WIDTH, FC_COLOR, nullptr);
    FcFontSet* fonts = nullptr;
    if (pattern && wanted && objects && FcCharSetAddChar(wanted, FcChar32(character))) {
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        fonts = FcFontList(config, pattern, objects);
    }
    candidate best;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern* p = fonts->fonts[i];
        FcBool color = FcFalse;
        if (FcPatternGetBool(p, FC_COLOR, 0, &color) == FcResultMatch && color) continue;
        candidate c;
        c.file = text_of(p, FC_FILE);
        if (c.file.rfind(kFontFolder, 0) != 0 || c.file.size() >= size_t(path_bytes)) continue;
        c.index = int_of(p, FC_INDEX, 0);
        c.family = text_of(p, FC_FAMILY);
        c.rank = rank_of(p, c.family);
        if (best.rank < 0 || better(c, best)) best = c;
    }
    if (fonts) FcFontSetDestroy(fonts);
    if (objects) FcObjectSetDestroy(objects);
    if (wanted) FcCharSetDestroy(wanted);
    if (pattern) FcPatternDestroy(pattern);
    if (best.rank < 0) return false;
    std::snprintf(path, size_t(path_bytes), "%s", best.file.c_str());
    *face_index = best.index;
    return true;
}

namespace {

// The fallback's glyph for the character, sized for the current attributes: 0 when it has none
// or cannot take the size.
uint32_t glyph_in(ft2_render* r, ft2_fallback& f, char16_t character) {
    const uint32_t glyph = ft2_render_glyph_index(&f.slot, &character, 0);
    if (glyph == 0) return 0;
    if (f.size_mode != r->attr.size_mode || f.width != r->attr.width ||
        f.height != r->attr.height) {
        const qn_font_attr attr = r->attr;
        if (ft2_render_apply(r, &attr, &f.slot) != 0) return 0;
        f.size_mode = attr.size_mode;
        f.width = attr.width;
        f.height = attr.height;
    }
    return glyph;
}

// Opens the installed font into the next fallback slot: false when it does not open.
bool take_in(ft2_render* r, const char* path, int32_t index) {
    if (r->fallback_count >= FT2_MAX_FALLBACKS) return false;
    ft2_fallback& f = r->fallbacks[r->fallback_count];
    std::memset(&f, 0, sizeof f);
    FT_Face face = nullptr;
    if (FT_New_Face(r->library, path, index, &face) != 0) return false;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        FT_Done_Face(face);
        return false;
    }
    f.slot.face = face;
    f.slot.charmap = FT_Get_Charmap_Index(face->charmap);
    std::snprintf(f.slot.path, sizeof f.slot.path, "%s", path);
    f.slot.font_id = FT2_FALLBACK_FONT_ID + r->fallback_count;
    f.size_mode = f.width = f.height = -1;  // no size yet
    ++r->fallback_count;
    return true;
}

}  // namespace

const ft2_face_slot* ft2_render_fallback(ft2_render* r, char16_t character, uint32_t* glyph) {
    if (!r || !glyph || !r->library) return nullptr;
    *glyph = 0;
    for (int32_t i = 0; i < r->fallback_count; ++i) {
        if ((*glyph = glyph_in(r, r->fallbacks[i], character)) != 0) return &r->fallbacks[i].slot;
    }
    uint8_t& tried = r->fallback_tried[character >> 3];
    const uint8_t bit = uint8_t(1u << (character & 7));
    if (tried & bit) return nullptr;
    tried |= bit;
    char path[FT2_PATH_BYTES];
    int32_t index = 0;
    if (!ft2_fallback_file(character, path, sizeof path, &index)) return nullptr;
    for (int32_t i = 0; i < r->fallback_count; ++i) {
        // Already taken in, yet without this glyph at this size.
        if (std::strcmp(r->fallbacks[i].slot.path, path) == 0) return nullptr;
    }
    if (!take_in(r, path, index)) return nullptr;
    ft2_fallback& f = r->fallbacks[r->fallback_count - 1];
    if ((*glyph = glyph_in(r, f, character)) != 0) return &f.slot;
    return nullptr;
}
