// Character sets and character maps. Character-set number n is served by a map whose platform
// and encoding give a mask holding 1 << n: 0 the 8-bit Latin set, 1 Unicode, 4 Japanese, 5 and 6
// Korean, 7 simplified and 8 traditional Chinese, 9 Greek, 11 Vietnamese, 12 Hebrew, 13 Arabic,
// 15 Cyrillic, 16 Thai.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <iterator>

#include "quarn/graphics/font.h"

namespace {

constexpr uint32_t kUnicode[] = {0x2, 0x2, 0x2, 0x2, 0, 0};
// Macintosh script ids up to 32; the ids not set here serve no set.
constexpr auto kMacintosh = [] {
    std::array<uint32_t, 33> m{};
    m[0] = 0x1;
    m[1] = 0x10;
    m[2] = 0x100;
    m[3] = 0x60;
    m[4] = 0x2000;
    m[5] = 0x1000;
    m[6] = 0x200;
    m[7] = 0x8000;
    m[21] = 0x10000;
    m[25] = 0x80;
    m[30] = 0x800;
    return m;
}();
constexpr uint32_t kIso[] = {0x1, 0x2, 0x1};
constexpr uint32_t kMicrosoft[] = {0, 0x2, 0x10, 0x80, 0x100, 0x20, 0x40, 0, 0, 0, 0};
constexpr uint32_t kAdobe[] = {0x2, 0x2, 0, 0x1, 0};

struct platform_row {
    int32_t platform;
    const uint32_t* masks;  // by encoding id
    int32_t count;
};

constexpr platform_row kPlatforms[] = {
    {.platform = 0, .masks = kUnicode, .count = int32_t(std::size(kUnicode))},
    {.platform = 1, .masks = kMacintosh.data(), .count = int32_t(kMacintosh.size())},
    {.platform = 2, .masks = kIso, .count = int32_t(std::size(kIso))},
    {.platform = 3, .masks = kMicrosoft, .count = int32_t(std::size(kMicrosoft))},
    {.platform = 7, .masks = kAdobe, .count = int32_t(std::size(kAdobe))},
};

bool serves(const FT_CharMapRec& map, uint32_t set_mask) {
    if (map.encoding == FT_ENCODING_NONE) return set_mask == 1;
    return (qn_font_charmap_mask(map.platform_id, map.encoding_id) & set_mask) != 0;
}

}  // namespace

uint32_t qn_font_charmap_mask(int32_t platform_id, int32_t encoding_id) {
    for (const platform_row& p : kPlatforms) {
        if (p.platform != platform_id) continue;
        return encoding_id >= 0 && encoding_id < p.count ? p.masks[encoding_id] : 0;
    }
    return 0;
}

int32_t qn_font_choose_charmap(ft2_face_slot* slot, int32_t charset) {
    if (!slot || !slot->face) return -1;
    // Numbers outside the 32 sets are served by no map.
    const uint32_t set_mask = charset >= 0 && charset < 32 ? 1u << charset : 0;
    FT_Face face = slot->face;
    for (int i = 0; i < face->num_charmaps; ++i) {
        if (set_mask != 0 && serves(*face->charmaps[i], set_mask)) {
            slot->charmap = i;
            return 0;
        }
    }
    return -1;
}
