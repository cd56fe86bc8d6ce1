// State shared by the files of the GUI font set: the slot table and the two flags, which carry
// over from one initialisation to the next within a run.
#pragma once

#include <string>
#include <vector>

#include "quarn/guifonts/guifonts.h"

namespace qn_guifonts {

inline constexpr const char* kTag = "qn_guimain";
inline constexpr int32_t kGlyphSize = 16;

struct state {
    qn_font_slot slots[QN_FONT_SLOTS];
    qn_font* fonts[QN_GUI_FONT_COUNT];
    int32_t user_fonts;  // 1 once a user font from "a:\font\" has loaded
    int32_t font_error;  // 1 once a user font failed to load
};

state& shared();

// Gives the default slot its second built-in face and marks it used.
void use_msyh_face(qn_font_slot* slot);

// The resource drive's files ("z:\fonts\...") of a slot's built-in faces, the default slot's
// msyh face first; none for a slot without one.
std::vector<std::string> builtin_faces(int32_t slot);

}  // namespace qn_guifonts
