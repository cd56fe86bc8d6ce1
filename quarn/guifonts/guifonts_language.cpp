// The face order per language: the faces of a row are brought to the front one after the
// other, so the row's last face (the language's own) ends in front and is searched first for
// every glyph. A face is found by its path, the first of equal paths in the current order.
// The built-in faces of "z:\fonts\" stand in, in the same order, for a character none of the
// set's faces has (user faces from the memory card, a theme's faces), before any installed font.
#include <algorithm>

#include "quarn/guifonts/guifonts_private.h"

using namespace qn_guifonts;

namespace {

enum : int32_t {
    kSimplified = 0,
    kTraditional = 1,
    kEnglish = 2,
    kRussian = 4,
    kKorean = 5,
    kJapan = 6,
    kGermany = 7,
    kFrench = 17,
    kThai = 22,
    kDefault = QN_FONT_SLOT_DEFAULT,
};

struct language_row {
    int32_t language;  // -1: every other language
    int32_t order[10];
};

constexpr language_row kRows[] = {
    {kSimplified,
     {kRussian, kGermany, kFrench, kJapan, kEnglish, kTraditional, kThai, kKorean, kDefault,
      kSimplified}},
    {kTraditional,
     {kRussian, kGermany, kFrench, kJapan, kEnglish, kSimplified, kThai, kKorean, kDefault,
      kTraditional}},
    {kEnglish,
     {kRussian, kGermany, kFrench, kJapan, kTraditional, kThai, kKorean, kDefault, kSimplified,
      kEnglish}},
    {kRussian,
     {kGermany, kFrench, kJapan, kEnglish, kThai, kKorean, kTraditional, kDefault, kSimplified,
      kRussian}},
    {kKorean,
     {kRussian, kGermany, kFrench, kJapan, kEnglish, kThai, kTraditional, kDefault, kSimplified,
      kKorean}},
    {kJapan,
     {kRussian, kGermany, kFrench, kEnglish, kThai, kKorean, kTraditional, kDefault, kSimplified,
      kJapan}},
    {kGermany,
     {kRussian, kFrench, kJapan, kEnglish, kThai, kKorean, kTraditional, kDefault, kSimplified,
      kGermany}},
    {kFrench,
     {kRussian, kGermany, kJapan, kEnglish, kThai, kKorean, kTraditional, kDefault, kSimplified,
      kFrench}},
    {kThai,
     {kRussian, kGermany, kFrench, kJapan, kEnglish, kKorean, kTraditional, kDefault, kSimplified,
      kThai}},
    {-1,
     {kRussian, kGermany, kFrench, kJapan, kEnglish, kThai, kKorean, kTraditional, kDefault,
      kSimplified}},
};

const language_row& row_for(int32_t language) {
    const language_row* fallback = nullptr;
    for (const language_row& row : kRows) {
        if (row.language == -1) fallback = &row;
        if (row.language != language) continue;
        // A language whose own face is missing takes the common order.
        const qn_font_slot* own = qn_guimain_font_slot(language);
        if (own && !own->empty) return row;
    }
    return *fallback;
}

// The built-in faces in the order the row leaves the set's faces: front first.
void set_own_faces(const language_row& row) {
    std::vector<std::string> files;
    for (auto slot = std::rbegin(row.order); slot != std::rend(row.order); ++slot) {
        for (const std::string& file : builtin_faces(*slot))
            if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }
    std::vector<const char*> paths;
    for (const std::string& file : files) paths.push_back(file.c_str());
    ft2_set_own_faces(paths.data(), int32_t(paths.size()));
}

}  // namespace

void qn_guimain_load_language_fonts(qn_font* font, int32_t language) {
    if (!font) return;
    const language_row& row = row_for(language);
    for (int32_t slot : row.order) font->ops.prefer_font(font, qn_guimain_font_slot(slot)->path);
    set_own_faces(row);
}
