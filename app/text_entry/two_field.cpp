// The manual network entry and the streaming login share their two fields: the keyboard moves
// between them, the password field shows "*" per character unless the show/hide icon says
// otherwise, and the placeholders go when a field is opened for typing.
#include <cstdio>
#include <cstring>

#include "app/text_entry/text_entry_private.h"
#include "quarn/layout/layout.h"

namespace qn_text_entry {

// Moves one keyboard between the two fields and keeps the password's look in step with the
// show/hide icon. Opening a field closes the old keyboard, clears the placeholder, opens the
// keyboard on the record's buffer and then notes which field has it. toggle_password relies on
// that note to choose between the keyboard's flag and the text view. The binding helpers below
// connect a screen's elements to their handlers and record.
void keyboard_on_user(qn_activity* a, const two_field_def& def, const two_field_state& s) {
    qn_keyboard_close(a);
    clear_placeholder(a, def.group, def.user, def.user_placeholder);
    open_keyboard(a, def.group, def.user, def.user_cursor, s.user, def.done);
    *s.keyboard_on_password = 0;
}

void keyboard_on_password(qn_activity* a, const two_field_def& def, const two_field_state& s) {
    qn_keyboard_close(a);
    clear_placeholder(a, def.group, def.password, "password_input");
    qn_keyboard* kb = open_keyboard(a, def.group, def.password, def.password_cursor, s.password, def.done);
    // Hands the screen's choice to the new keyboard, so a password made visible earlier stays
    // visible when its field is reopened.
    qn_keyboard_set_show_password(kb, *s.show_password);
    *s.keyboard_on_password = 1;
}

// The screen's flag flips on both paths, so it is right for the next keyboard. With the keyboard
// on the password, the keyboard's own flag flips too and sets the icon. Otherwise the view is
// rewritten: "abc" when shown, "***" when hidden.
void toggle_password(qn_activity* a, const two_field_def& def, const two_field_state& s) {
    *s.show_password = !*s.show_password;
    qn_keyboard* kb = qn_keyboard_find(a);
    if (*s.keyboard_on_password && kb) {
        const int32_t shown = !qn_keyboard_get_show_password(kb);
        qn_keyboard_set_show_password(kb, shown);
        show_icon(a, def.group, def.icon, shown);
        return;
    }
    // A placeholder is left alone, as the buffer's text or its mask would overwrite it; the icon
    // still changes.
    if (!shows_placeholder(a, def.password, kWifiTexts, "password_input")) {
        char16_t masked[QN_TEXT_ENTRY_CHARS];
        mask(s.password, masked);
        set_text(a, def.group, def.password, *s.show_password ? s.password : masked);
    }
    show_icon(a, def.group, def.icon, *s.show_password);
}

void toggle_keyboard_password(qn_activity* a, const char* group, const char* icon) {
    qn_keyboard* kb = qn_keyboard_find(a);
    if (!kb) return;
    const int32_t shown = !qn_keyboard_get_show_password(kb);
    qn_keyboard_set_show_password(kb, shown);
    show_icon(a, group, icon, shown);
}

// Fills at most 8 entries, drops the rest and returns the number filled. The press look goes by
// name: "tidal_login_tv_no" gets it, "tidal_login_tv_user" does not.
int32_t make_bindings(const click_binding* clicks, int32_t count, qn_view_handler* out) {
    int32_t n = 0;
    for (int32_t i = 0; i < count && n < 8; ++i, ++n) {
        out[n] = {};
        std::snprintf(out[n].name, sizeof out[n].name, "%s", clicks[i].name);
        out[n].handlers.click = clicks[i].click;
        // The yes and no texts show when they are pressed.
        if (std::strstr(clicks[i].name, "_tv_yes") || std::strstr(clicks[i].name, "_tv_no")) {
            out[n].handlers.down = press_down;
            out[n].handlers.move = press_move;
            out[n].handlers.up = press_up;
        }
    }
    return n;
}

// Click handlers read their record from the view's user data, so an element left out of the names
// has none to work on. Each name is tried as a text view, then as an image view; one found as
// neither is skipped.
void give_record(qn_activity* a, const char* const* names, int32_t count, void* record) {
    if (!a || !a->layout) return;
    for (int32_t i = 0; i < count; ++i) {
        qn_view* v = qn_layout_find_view(a->layout, names[i], QN_LAYOUT_KIND_TEXTVIEW);
        if (!v) v = qn_layout_find_view(a->layout, names[i], QN_LAYOUT_KIND_IMAGEVIEW);
        if (v) v->user_data = record;
    }
}

}  // namespace qn_text_entry
