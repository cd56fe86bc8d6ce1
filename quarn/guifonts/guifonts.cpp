// Building and ending the GUI's font set, the font table handed out by number, and the flags the
// settings store reads when the language changes.
#include <string>

#include "quarn/fs/fs.h"
#include "quarn/guifonts/guifonts_private.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/platform/platform.h"

using namespace qn_guifonts;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr const char* kLogFontFace = "kai";

// Indexes into the shared font table, and so the numbers qn_guimain_get_font takes.
enum : int32_t { kLogFont = 0, kFreeTypeFont = 1 };

// Fills the FreeType font from the user's configuration or, without one, from the built-ins.
void fill_freetype_font(qn_font* font, int32_t language) {
    // A nonzero result selects the built-in set: the default slot's face is opened first, then one
    // built-in font is added for each slot before it.
    if (qn_guimain_read_font_config() != 0) {
        qn_font_slot& slot = shared().slots[QN_FONT_SLOT_DEFAULT];
        use_msyh_face(&slot);
        font->ops.open(font, nullptr, slot.path, kGlyphSize, kGlyphSize);
        for (int32_t i = 0; i < QN_FONT_SLOT_DEFAULT; ++i) qn_guimain_builtin_font(font, i);
    } else {
        qn_guimain_open_user_default_font(font);
        qn_guimain_add_user_fonts(font);
    }
    // Both branches end here, so the built-in and language fonts are added to a user-configured
    // font too.
    qn_guimain_fill_builtin_fonts(font);
    qn_guimain_load_language_fonts(font, language);
    font->ops.set_color(font, kWhite);
}

}  // namespace

namespace qn_guifonts {

// Constructed and zeroed at the first call, so it does not depend on the initialisation order of
// other files.
state& shared() {
    static state s{};
    return s;
}

}  // namespace qn_guifonts

// Overwrites the font pointers without destroying them, so an existing set has to go through
// qn_guimain_free_fonts first. Answers 0 even when a font object could not be created; its entry
// then stays null.
int32_t qn_guimain_init_fonts(void) {
    state& s = shared();
    for (qn_font*& f : s.fonts) f = nullptr;
    // No drawing runs while the faces change.
    qn_render_get_surface();
    const int32_t language = int32_t(sys_data_get(SYS_DATA_LANGUAGE));
    auto* freetype = static_cast<qn_font*>(qn_class_create_object(QN_CLASS_FONT, "qn_font_ft2"));
    if (freetype) {
        fill_freetype_font(freetype, language);
        s.fonts[kFreeTypeFont] = freetype;
    }
    // Created second because it is opened with the FreeType font as its argument, which is null if
    // that creation failed.
    auto* logical = static_cast<qn_font*>(qn_class_create_object(QN_CLASS_FONT, "qn_font_log"));
    if (logical) {
        logical->ops.open(logical, freetype, kLogFontFace, kGlyphSize, kGlyphSize);
        logical->ops.set_color(logical, kWhite);
        s.fonts[kLogFont] = logical;
    }
    // Pairs with the surface taken above; a return added in between would have to release it as
    // well.
    qn_render_release_surface();
    return 0;
}

// Clearing the entries makes qn_guimain_get_font answer null until the next init. Pointers fetched
// earlier must be fetched again.
int32_t qn_guimain_free_fonts(void) {
    state& s = shared();
    qn_class_destroy_object(s.fonts[kFreeTypeFont]);
    qn_class_destroy_object(s.fonts[kLogFont]);
    s.fonts[kFreeTypeFont] = nullptr;
    s.fonts[kLogFont] = nullptr;
    return 0;
}

qn_font* qn_guimain_get_font(int32_t index) {
    return index >= 0 && index < QN_GUI_FONT_COUNT ? shared().fonts[index] : nullptr;
}

// The user font flag is cleared between the free and the init, so its value afterwards comes from
// the new build alone. The font error flag is not reset.
int32_t qn_guimain_reload_fonts(void) {
    qn_guimain_free_fonts();
    qn_sleep(5);
    shared().user_fonts = 0;
    qn_log_debug(kTag, "-----------------------\n");
    return qn_guimain_init_fonts();
}

int32_t qn_guimain_user_font_enabled(void) { return shared().user_fonts; }

int32_t qn_guimain_get_font_error(void) { return shared().font_error; }

void qn_guimain_set_font_error(int32_t flag) { shared().font_error = flag != 0 ? 1 : 0; }

// Answers 0 when user fonts are off or each filled slot passes the access check, otherwise the
// first failing result. The default slot is not checked.
int32_t qn_guimain_user_font_missing(void) {
    if (!shared().user_fonts) return 0;
    for (int32_t i = 0; i < QN_FONT_SLOT_DEFAULT; ++i) {
        const qn_font_slot& slot = shared().slots[i];
        if (slot.empty) continue;
        // UTF-8 text never needs more UTF-16 units than it has bytes, so a size counted in path
        // bytes is enough.
        char16_t wide[QN_FONT_SLOT_PATH_BYTES] = {};
        qn_utf8_to_utf16(slot.path, wide, QN_FONT_SLOT_PATH_BYTES);
        const int32_t result = qfaccessW(wide, 0);
        if (result != 0) return result;
    }
    return 0;
}
