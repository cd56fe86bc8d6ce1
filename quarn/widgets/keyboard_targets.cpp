// Where the keyboard finds what it edits: the bound text view, cursor image and view group by
// their element names in the running activity's layout, the view group's graphics-layer view
// among the activity's shown layers, and GUI font 0 for measuring.
#include "quarn/guifonts/guifonts.h"
#include "quarn/widgets/ui_frame.h"
#include "quarn/widgets/keyboard_private.h"

namespace qn_kbd {

bool resolve(const qn_keyboardview* kb, targets* out) {
    *out = {};
    qn_ui_frame* frame = qn_ui_current();
    if (!kb || !frame) return false;
    out->text_view =
        reinterpret_cast<qn_textview*>(qn_ui_find_element(frame, kb->text_view, "textview"));
    out->layer = qn_ui_find_layer(frame, kb->view_group);
    if (!out->text_view || !out->layer) return false;
    out->group = qn_ui_find_element(frame, kb->view_group, "viewgroup");
    out->cursor =
        reinterpret_cast<qn_imageview*>(qn_ui_find_element(frame, kb->cursor_view, "imageview"));
    out->font = qn_guimain_get_font(0);
    return true;
}

}  // namespace qn_kbd
