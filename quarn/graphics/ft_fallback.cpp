// Fallback faces: a character that none of the loaded faces has is looked for first among the
// player's own faces (the own-face list, the UI language's own face first, then every other font
// file of "z:\fonts\"), and only then among the fonts installed in the system's font folder
// (through fontconfig), before the missing-glyph box is drawn. So the same text draws the same on
// every machine as far as the player's faces reach. Among the installed fonts Noto families come
// first, sans before serif, the regular upright face before the others; colour and bitmap-only
// fonts are never taken. A face once taken in serves every later character it has; a character
// no installed font has is looked for only once.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "quarn/fs/fs.h"
#include "quarn/graphics/ft_render.h"
#include "quarn/system/utf.h"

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

constexpr const char16_t* kOwnFolderPattern = u"z:\\fonts\\*.*";
constexpr const char* kOwnFolder = "z:\\fonts\\";

// The own-face list and its generation, which every change advances (renderers compare theirs).
struct own_faces {
    std::mutex lock;
    std::vector<std::string> paths;
    std::atomic<uint32_t> generation{1};
};

own_faces& own() {
    static own_faces faces;
    return faces;
}

bool same_path(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool less_folded(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool font_file_name(std::string_view name) {
    for (std::string_view suffix : {".ttf", ".ttc", ".otf"}) {
        if (name.size() > suffix.size() &&
            same_path(name.substr(name.size() - suffix.size()), suffix)) {
            return true;
        }
    }
    return false;
}

// The player's own faces in search order: the list, then the folder's other font files in name
// order.
std::vector<std::string> own_face_paths() {
    std::vector<std::string> paths;
    {
        std::lock_guard<std::mutex> hold(own().lock);
        paths = own().paths;
    }
    std::vector<std::string> more;
    qf_find f{};
    if (qffindfirst(kOwnFolderPattern, &f, 0) == 0) {
        do {
            if (f.attrib & (QF_ATTR_HIDDEN | QF_ATTR_SYSTEM | QF_ATTR_DIRECTORY)) continue;
            char name[FT2_PATH_BYTES] = {};
            qn_utf16_to_utf8(f.name, name, int32_t(sizeof name));
            const std::string path = std::string(kOwnFolder) + name;
            if (font_file_name(name) && path.size() < FT2_PATH_BYTES) more.push_back(path);
        } while (qffindnext(&f) == 0);
        qffindclose(&f);
    }
    std::sort(more.begin(), more.end(), less_folded);
    for (const std::string& path : more) {
        const bool listed = std::any_of(paths.begin(), paths.end(),
                                        [&](const std::string& p) { return same_path(p, path); });
        if (!listed) paths.push_back(path);
    }
    return paths;
}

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

// Opens a font into the next fallback slot: an installed font by its host path, one of the
// player's own faces (`own`) by its device path through the file layer. False when it does not
// open. The slot's glyph-cache key is new for the renderer's faces until they end.
bool take_in(ft2_render* r, const char* path, int32_t index, bool own) {
    if (r->fallback_count >= FT2_MAX_FALLBACKS) return false;
    ft2_fallback& f = r->fallbacks[r->fallback_count];
    std::memset(&f, 0, sizeof f);
    FT_Face face = nullptr;
    if (own) {
        if (ft2_render_open_face(&r->library, &f.slot, path, index) != 0) return false;
        face = f.slot.face;
    } else if (FT_New_Face(r->library, path, index, &face) != 0) {
        return false;
    }
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        FT_Done_Face(face);
        f.slot.face = nullptr;
        return false;
    }
    f.slot.face = face;
    f.slot.charmap = FT_Get_Charmap_Index(face->charmap);
    std::snprintf(f.slot.path, sizeof f.slot.path, "%s", path);
    f.slot.font_id = FT2_FALLBACK_FONT_ID + r->fallback_count;
    f.size_mode = f.width = f.height = -1;  // no size yet
    f.own = own ? 1 : 0;
    ++r->fallback_count;
    return true;
}

bool loaded(const ft2_render* r, const std::string& path) {
    for (int32_t i = 0; i < r->loaded; ++i)
        if (same_path(r->slots[i].path, path)) return true;
    return false;
}

// Brings the renderer's own fallback faces in line with the current own-face list: every own face
// the loaded faces do not already hold is taken in (once) and they stand first, in the list's
// order, before the installed fonts. Faces keep their glyph-cache keys when they move.
void follow_own_faces(ft2_render* r) {
    const uint32_t generation = own().generation.load(std::memory_order_acquire);
    if (r->own_generation == generation) return;
    r->own_generation = generation;
    int32_t taken = 0;
    for (const std::string& path : own_face_paths()) {
        if (taken >= FT2_MAX_OWN_FALLBACKS) break;
        if (loaded(r, path)) continue;
        int32_t at = -1;
        for (int32_t i = taken; i < r->fallback_count && at < 0; ++i)
            if (r->fallbacks[i].own && same_path(r->fallbacks[i].slot.path, path)) at = i;
        if (at < 0) {
            if (!take_in(r, path.c_str(), 0, true)) continue;
            at = r->fallback_count - 1;
        }
        // Move it to position `taken`, the faces between shifting one place on.
        const ft2_fallback moved = r->fallbacks[at];
        std::memmove(&r->fallbacks[taken + 1], &r->fallbacks[taken],
                     sizeof(ft2_fallback) * size_t(at - taken));
        r->fallbacks[taken++] = moved;
    }
}

}  // namespace

void ft2_set_own_faces(const char* const* paths, int32_t count) {
    own_faces& o = own();
    std::lock_guard<std::mutex> hold(o.lock);
    o.paths.clear();
    for (int32_t i = 0; paths && i < count; ++i) {
        if (!paths[i] || !paths[i][0]) continue;
        const std::string path = paths[i];
        const bool listed = std::any_of(o.paths.begin(), o.paths.end(),
                                        [&](const std::string& p) { return same_path(p, path); });
        if (!listed && path.size() < FT2_PATH_BYTES) o.paths.push_back(path);
    }
    o.generation.fetch_add(1, std::memory_order_release);
}

const ft2_face_slot* ft2_render_fallback(ft2_render* r, char16_t character, uint32_t* glyph) {
    if (!r || !glyph || !r->library) return nullptr;
    *glyph = 0;
    follow_own_faces(r);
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
    if (!take_in(r, path, index, false)) return nullptr;
    ft2_fallback& f = r->fallbacks[r->fallback_count - 1];
    if ((*glyph = glyph_in(r, f, character)) != 0) return &f.slot;
    return nullptr;
}
