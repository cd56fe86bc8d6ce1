// Where the keyboard finds what it edits: the bound text view, cursor image and view group by
// their element names in the running activity's layout, the view group's graphics-layer view
// among the activity's shown layers, and GUI font 0 for measuring.
#include "quarn/activity/activity.h"
#include "quarn/guifonts/guifonts.h"
#include "quarn/layout/layout.h"
#include "quarn/widgets/keyboard_private.h"

namespace qn_kbd {

bool resolve(const qn_keyboardview* kb, targets* out) {
    *out = {};
    qn_activity* activity = qn_activity_mng_current();
    if (!kb || !activity) return false;
    qn_layout* layout = activity->layout;
    out->text_view = reinterpret_cast<qn_textview*>(
        qn_layout_find_view(layout, kb->text_view, QN_LAYOUT_KIND_TEXTVIEW));
    out->layer = qn_activity_find_view(activity, kb->view_group);
    if (!out->text_view || !out->layer) return false;
    out->group = qn_layout_find_view(layout, kb->view_group, QN_LAYOUT_KIND_VIEWGROUP);
    out->cursor = reinterpret_cast<qn_imageview*>(
        qn_layout_find_view(layout, kb->cursor_view, QN_LAYOUT_KIND_IMAGEVIEW));
    out->font = qn_guimain_get_font(0);
    return true;
}

}  // namespace qn_kbd
