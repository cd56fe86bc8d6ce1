// The keyboard's 800 ms tick (software timer 21): a password field's last typed character is
// masked again and the window refitted on the masked copy, then the cursor image blinks.
#include <string>

#include "quarn/widgets/keyboard_private.h"

namespace qn_kbd {

namespace {

void remask(qn_keyboardview* kb, const targets& t) {
    std::u16string display(kb->text, size_t(text_length(kb->text)));
    if (!kb->show_password) display.assign(display.size(), u'*');
    qn_textview* tv = t.text_view;
    use_text_size(t);
    const field f(display, tv->base.rect.w, font_measure, t.font);
    const window w = kb->show_password ? f.remask_plain(kb->cursor, kb->window_start)
                                       : f.remask_hidden(kb->cursor, kb->window_start);
    kb->window_start = w.start;
    const std::u16string run = display.substr(size_t(w.start), size_t(w.end - w.start));
    tv->set_text(tv, run.c_str());
    place_cursor(kb, t, false);
    kb->mask_pending = 0;
}

}  // namespace

void tick(qn_keyboardview* kb, const targets& t) {
    if (is_password(kb) && kb->mask_pending) remask(kb, t);
    if (t.cursor) qn_view_set_hidden(&t.cursor->base, t.cursor->base.hidden ? 0 : 1);
    qn_view_invalidate(t.layer, &t.text_view->base);
}

void timer_tick(intptr_t, void* keyboard) {
    auto* kb = static_cast<qn_keyboardview*>(keyboard);
    targets t{};
    if (kb && resolve(kb, &t)) tick(kb, t);
}

}  // namespace qn_kbd
