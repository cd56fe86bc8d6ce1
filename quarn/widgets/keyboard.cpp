// The keyboard class: construction with its 103 key pictures and the key panel child, the
// binding to a screen's text field, the show-password switch, and destruction, which gives an
// emptied field its placeholder text back.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "quarn/graphics/graphics.h"
#include "quarn/guiservices/guiservices.h"
#include "quarn/widgets/keyboard_private.h"
#include "quarn/widgets/viewgroup.h"
#include "quarn/widgets/widgets_private.h"

using namespace qn_kbd;

namespace {

// Sets up an on-screen keyboard, ties it to a text field and lets go of it again. Construction
// loads the pictures first, because the panel and the background are made from the first one.
// Binding stores the field's names, limits and text and starts a timer that keeps working on the
// keyboard until destruction stops it. The field is looked up afresh by those names each time it
// is needed, and when the lookup fails the work on it is skipped.
int32_t g_live = 0;

int32_t construct(void* object);
int32_t destruct(void* object);

const qn_class_desc kClass = {
    .name = "qn_keyboardview",
    .parent = "qn_view",
    .kind = QN_CLASS_VIEW,
    .size = int32_t(sizeof(qn_keyboardview)),
    .live = &g_live,
    .reserved = 0,
    .construct = construct,
    .destruct = destruct,
};

// The texts an emptied field shows again, by a part of its text view's name; first match wins.
struct placeholder {
    // Searched for anywhere in the text view's name, with case respected.
    const char* name_part;
    const char* file;
    const char* key;
};

// Row order matters: a name holding both "password" and "user" gets the password text.
constexpr placeholder kPlaceholders[] = {
    {"password", "wifi.ini", "password_input"}, {"ssid", "wifi.ini", "ssid_input"},
    {"user", "wifi.ini", "user_input"},         {"vsef_input", "vsef.ini", "vsef_input"},
    {"playlist_name", "m3u.ini", "name_input"},
};

void load_images(qn_keyboardview* kb) {
    for (int32_t i = 0; i < QN_KEYBOARD_IMAGES; ++i) {
        // Picture ids are consecutive, so a slot's index is also its distance from the first id.
        kb->images[i] = qn_app_load_image(QN_KEYBOARD_FIRST_IMAGE + i);
        if (!kb->images[i]) break;  // the keys from here on are not drawn
    }
}

void make_panel(qn_keyboardview* kb) {
    auto* panel = static_cast<qn_imageview*>(qn_class_create_object(QN_CLASS_VIEW, "qn_imageview"));
    if (!panel) {
        qn_log_error(kTag, "imageview_init fail\n");
        return;
    }
    kb->panel = panel;
    // The panel is an image view used as a drawing surface: its draw functions are replaced by the
    // key drawing, and the user data leads from the panel back to its keyboard.
    qn_view_set_user_data(&panel->base, kb);
    qn_view_set_on_draw(&panel->base, draw_keys);
    qn_view_set_on_draw_rect(&panel->base, draw_keys_rect);
    view_add_view(&kb->base, &panel->base);
    const qn_bitmap* bg = kb->images[0];
    // Without the first picture the panel gets an empty rectangle.
    qn_view_set_rect_xywh(&panel->base, 0, 0, bg ? bg->width : 0, bg ? bg->height : 0);
}

int32_t construct(void* object) {
    auto* kb = static_cast<qn_keyboardview*>(object);
    qn_view* v = &kb->base;
    v->on_draw = qn_widgets::draw_background_slot;
    v->on_draw_rect = qn_widgets::draw_background_rect_slot;
    v->on_touch = on_touch;
    v->on_key = qn_view_key_ignore;
    v->on_wheel = qn_view_wheel_ignore;
    // The list must exist before make_panel adds the panel to it.
    v->children = qn_list_create(10, int32_t(sizeof(qn_view*)), 10);
    kb->set_show_password = qn_keyboardview_show_password;
    kb->bind = qn_keyboardview_bind;
    kb->page = QN_KEYBOARD_LOWER;
    kb->last_code = -1;
    kb->last_tap = qn_get_tick_count();
    kb->pressed = kb->clicked = -1;
    kb->show_password = 0;
    kb->window_start = 0;
    load_images(kb);
    make_panel(kb);
    qn_view_set_user_data(v, kb);
    if (kb->images[0]) qn_view_set_background(v, kb->images[0]);
    return 0;
}

void restore_placeholder(qn_keyboardview* kb) {
    targets t{};
    if (!resolve(kb, &t)) return;
    qn_textview* tv = t.text_view;
    const char16_t* current = tv->get_text(tv);
    char16_t text[QN_KEYBOARD_TEXT_CHARS] = {};
    // The placeholder is looked up only for an empty field, so typed text is never replaced.
    if ((!current || current[0] == 0) && placeholder_of(kb->text_view, text)) {
        tv->set_text(tv, text);
    }
    if (t.cursor) qn_view_set_hidden(&t.cursor->base, 1);
    qn_view_invalidate(t.layer, &tv->base);
}

int32_t destruct(void* object) {
    auto* kb = static_cast<qn_keyboardview*>(object);
    // The timer goes first because its callback is given this keyboard, which is about to lose its
    // pictures and panel.
    qn_timer_kill(QN_KEYBOARD_TIMER);
    restore_placeholder(kb);
    // Taken by reference so that the null lands in the array and no released bitmap stays
    // reachable.
    for (qn_bitmap*& image : kb->images) {
        qn_bitmap_release(image);
        image = nullptr;
    }
    qn_class_destroy_object(kb->panel);
    kb->panel = nullptr;
    qn_list_destroy(kb->base.children);
    kb->base.children = nullptr;
    return 0;
}

// "dns_set_tv_val" names the keyboard "dns_set_keyboard": the part before the character that
// precedes "tv_".
void name_after(qn_keyboardview* kb, const char* text_view) {
    const char* found = std::strstr(text_view, "tv_");
    if (!found) return;
    // In "dns_set_tv_val" the match is at 8, so 7 characters are kept. A name starting with "tv_"
    // would give -1, which printf takes as no limit and would print the whole name; 0 gives
    // "_keyboard".
    const int prefix = std::max(0, int(found - text_view) - 1);
    std::snprintf(kb->base.name, sizeof kb->base.name, "%.*s_keyboard", prefix, text_view);
    if (kb->panel) {
        std::snprintf(kb->panel->base.name, sizeof kb->panel->base.name, "%.*s_keyboard_iv", prefix,
                      text_view);
    }
}

}  // namespace

int32_t qn_keyboardview_register(void) {
    qn_class_register(&kClass);
    return 0;
}

int32_t qn_keyboardview_unregister(void) { return qn_class_module_unregister(&kClass, kTag); }

int32_t qn_keyboardview_bind(qn_keyboardview* kb, const qn_keyboard_binding* binding,
                             const char16_t* text) {
    if (!kb || !binding) {
        qn_log_error(kTag, "bind param error\n");
        return -1;
    }
    qn_widgets::copy_text(kb->text_view, binding->text_view);
    qn_widgets::copy_text(kb->view_group, binding->view_group);
    qn_widgets::copy_text(kb->cursor_view, binding->cursor);
    kb->write_back = binding->write_back;
    kb->page = binding->page;
    kb->flags = binding->flags;
    // Limits from 1 up to one below the buffer size are kept. Zero, negative or larger ones become
    // the buffer size less one, leaving room for the terminator.
    kb->max_length = binding->max_length > 0 && binding->max_length < QN_KEYBOARD_TEXT_CHARS
                         ? binding->max_length
                         : QN_KEYBOARD_TEXT_CHARS - 1;
    name_after(kb, kb->text_view);
    const int32_t n = text_length(text);
    // A null text is treated as an empty one.
    std::copy(text ? text : u"", (text ? text : u"") + n, kb->text);
    kb->text[n] = 0;
    // The screen counts the cursor on its text view, which may hold other text than `text`.
    kb->cursor = std::clamp(binding->cursor_position, 0, n);
    targets t{};
    // A field that cannot be found does not fail the binding: the timer still starts and the
    // answer is still 0.
    if (resolve(kb, &t)) place_cursor(kb, t, false);
    qn_timer_set(QN_KEYBOARD_TIMER, QN_KEYBOARD_TICK_MS, timer_tick, kb);
    return 0;
}

int32_t qn_keyboardview_show_password(qn_keyboardview* kb, int32_t value) {
    if (!kb) return -1;
    kb->show_password = value;
    kb->mask_pending = 1;
    targets t{};
    if (resolve(kb, &t)) {
        // Runs one tick at once, so the switch does not wait for the timer.
        tick(kb, t);
        qn_view_invalidate(t.layer, &t.text_view->base);
    }
    return 0;
}

void qn_keyboardview_set_spare(qn_keyboardview* kb, int32_t first, int32_t second) {
    if (!kb) return;
    kb->spare1 = first;
    kb->spare2 = second;
}

namespace qn_kbd {

// The buffer must hold QN_KEYBOARD_TEXT_CHARS units. The first matching row decides: if its text
// cannot be read the answer is false, and later rows are not tried.
bool placeholder_of(const char* text_view, char16_t* text) {
    for (const placeholder& p : kPlaceholders) {
        if (!std::strstr(text_view, p.name_part)) continue;
        return qn_get_text_from_ini(p.file, p.key, text, QN_KEYBOARD_TEXT_CHARS) == 0;
    }
    return false;
}

}  // namespace qn_kbd
