// The keyboard's key actions on its text: page changes, multi-tap characters, delete, cursor
// moves and clearing, each followed by the refit of the field window and the update of the
// bound text view; and the placement of the cursor image under the field.
#include <algorithm>
#include <cstring>

#include "quarn/guiservices/guiservices.h"
#include "quarn/widgets/keyboard_private.h"

namespace qn_kbd {

namespace {

// One of the 260 slots is kept for the terminating 0, so the longest text has 259 characters.
constexpr int32_t kMaxChars = QN_KEYBOARD_TEXT_CHARS - 1;
constexpr uint32_t kRepeatWindowMs = QN_KEYBOARD_TICK_MS;

struct page_key {
    int32_t code;
    int32_t target;       // the page the key leads to
    int32_t digits_lock;  // flag that disables the key on the digit page, 0 for none
};

constexpr page_key kPageKeys[] = {
    {kCodeDigits, QN_KEYBOARD_DIGITS, 0},
    {kCodeLetters, QN_KEYBOARD_LOWER, QN_KEYBOARD_NO_LETTERS},
    {kCodeToUpper, QN_KEYBOARD_UPPER, 0},
    {kCodeToLower, QN_KEYBOARD_LOWER, 0},
    {kCodeSymbols, QN_KEYBOARD_SYMBOLS, QN_KEYBOARD_NO_SYMBOLS},
};

// The keyboard's page, flags and binding carry no password mark: it is the bound view's name that
// decides, through is_password.
bool masked(const qn_keyboardview* kb) { return is_password(kb) && !kb->show_password; }

// What the field shows of the text: the text itself, or one "*" per character with at most
// the character before the cursor left readable.
std::u16string display_copy(const qn_keyboardview* kb, bool reveal_typed) {
    std::u16string copy(kb->text, size_t(text_length(kb->text)));
    if (!masked(kb)) return copy;
    for (size_t i = 0; i < copy.size(); ++i) {
        if (!(reveal_typed && int32_t(i) == kb->cursor - 1)) copy[i] = u'*';
    }
    return copy;
}

// Hands the window's run to the text view and asks for its redraw.
void show(qn_keyboardview* kb, const targets& t, const std::u16string& display, window w) {
    // Stored because the next rule starts from this window and place_cursor subtracts it from the
    // cursor.
    kb->window_start = w.start;
    const std::u16string run = display.substr(size_t(w.start), size_t(w.end - w.start));
    t.text_view->set_text(t.text_view, run.c_str());
    qn_view_invalidate(t.layer, &t.text_view->base);
}

template <typename Rule>
void refit(qn_keyboardview* kb, const targets& t, bool reveal_typed, Rule rule) {
    const std::u16string display = display_copy(kb, reveal_typed);
    // Must come before the rule runs, since the rule measures with t.font as it is currently set.
    use_text_size(t);
    const field f(display, t.text_view->base.rect.w, font_measure, t.font);
    // Starts true because the insert and delete rules never touch it and so always redraw. When a
    // cursor rule clears it, the window it returns is empty and must not be shown.
    bool moved = true;
    const window w = rule(f, &moved);
    if (moved) show(kb, t, display, w);
}

int32_t change_page(qn_keyboardview* kb, const page_key& key) {
    if (kb->page == QN_KEYBOARD_DIGITS && (kb->flags & key.digits_lock)) return 1;
    // The letters key keeps the upper-case page when pressed there.
    const bool keep_upper = key.code == kCodeLetters && kb->page == QN_KEYBOARD_UPPER;
    kb->page = keep_upper ? QN_KEYBOARD_UPPER : key.target;
    return 1;
}

// Only keys with several characters may cycle. A digit or a space pressed twice quickly has to
// enter two characters, so on the digit page only the ".,:" key qualifies.
bool repeatable(int32_t page, int32_t code) {
    if (page == QN_KEYBOARD_DIGITS) return code == kCodeDigitMore;
    return code != kCodeSpaceWide && code != kCodeSpace;
}

int32_t type_char(qn_keyboardview* kb, const targets& t, int32_t code, const char16_t* chars) {
    // Unsigned, so the elapsed time survives a wrap of the counter: from 0xFFFFFF00 to 0x10 gives
    // 0x110, that is 272 ms.
    const uint32_t now = qn_get_tick_count();
    // A repeat replaces the character before the cursor, so there must be one.
    const bool repeated = repeatable(kb->page, code) && code == kb->last_code &&
                          now - kb->last_tap <= kRepeatWindowMs && kb->cursor > 0;
    kb->last_code = code;
    kb->last_tap = now;
    if (!repeated) kb->tap_index = 0;

    const int32_t n = text_length(kb->text);
    if (repeated) {
        // Wraps round the key's list: four quick taps on "abc" give a, b, c, then a again. The
        // text keeps its length, so the limit below is not checked.
        kb->tap_index = (kb->tap_index + 1) % text_length(chars);
        kb->text[kb->cursor - 1] = chars[kb->tap_index];
    } else {
        if (n >= std::min(kMaxChars, kb->max_length > 0 ? kb->max_length : kMaxChars)) {
            qn_gui_post_message(QN_MSG_MAX_COUNT);
            return 1;
        }
        // Moves the tail with its 0 one place right, from the end because the ranges overlap. With
        // "abd" and the cursor at 2, "d" and the 0 move to 3 and 4, leaving 2 free. As n is at
        // most 258 here, the last write is at index 259.
        std::copy_backward(kb->text + kb->cursor, kb->text + n + 1, kb->text + n + 2);
        kb->text[kb->cursor] = chars[0];
        ++kb->cursor;
    }
    // Set for plain fields too, where it has no effect because tick asks is_password first.
    if (!kb->show_password) kb->mask_pending = 1;
    refit(kb, t, true,
          [&](const field& f, bool*) { return f.after_insert(kb->cursor, kb->window_start); });
    return 1;
}

int32_t delete_char(qn_keyboardview* kb, const targets& t) {
    if (kb->cursor > 0) {
        const int32_t n = text_length(kb->text);
        // Closes the gap over the character before the cursor, 0 included: "abcd" with the cursor
        // at 2 becomes "acd" with the cursor at 1.
        std::copy(kb->text + kb->cursor, kb->text + n + 1, kb->text + kb->cursor - 1);
        --kb->cursor;
        refit(kb, t, false,
              [&](const field& f, bool*) { return f.after_delete(kb->cursor, kb->window_start); });
    }
    qn_view_invalidate(t.layer, t.group ? t.group : &t.text_view->base);
    return 1;
}

int32_t move_cursor(qn_keyboardview* kb, const targets& t, int32_t step) {
    const int32_t n = text_length(kb->text);
    // At either end of the text the step is absorbed and the cursor stays put.
    kb->cursor = std::clamp(kb->cursor + step, 0, n);
    refit(kb, t, false, [&](const field& f, bool* moved) {
        return step < 0 ? f.after_left(kb->cursor, kb->window_start, moved)
                        : f.after_right(kb->cursor, kb->window_start, moved);
    });
    return 1;
}

}  // namespace

// Null counts as empty, and the scan stops at 259 even if no 0 has been met.
int32_t text_length(const char16_t* text) {
    int32_t n = 0;
    while (text && n < kMaxChars && text[n]) ++n;
    return n;
}

bool is_password(const qn_keyboardview* kb) {
    return std::strstr(kb->text_view, "password") != nullptr;
}

// Works on the clicked key, not the pressed one. Returns -1 when there is none, 0 for the done
// key, which changes nothing here, and 1 for the rest, even when the key was refused.
int32_t key_action(qn_keyboardview* kb, const targets& t) {
    const int32_t code = key_code(kb->page, kb->clicked);
    if (code < 0) return -1;
    for (const page_key& key : kPageKeys)
        if (key.code == code) return change_page(kb, key);
    if (code == kCodeDone) return 0;
    if (code == kCodeDelete) return delete_char(kb, t);
    if (code == kCodeLeft) return move_cursor(kb, t, -1);
    if (code == kCodeRight) return move_cursor(kb, t, +1);
    if (const char16_t* chars = key_chars(kb->page, code)) return type_char(kb, t, code, chars);
    return 1;
}

// With null targets only the keyboard's own state is emptied. The last key code stays, but a
// cursor at 0 rules out a repeat, so the next character is inserted.
int32_t clear_all(qn_keyboardview* kb, const targets* t) {
    kb->text[0] = 0;
    kb->cursor = 0;
    kb->window_start = 0;
    if (t) {
        t->text_view->set_text(t->text_view, u"");
        place_cursor(kb, *t, true);
    }
    return 1;
}

void place_cursor(qn_keyboardview* kb, const targets& t, bool show_it) {
    qn_textview* tv = t.text_view;
    if (t.cursor) {
        // Measures what the field shows, not kb->text, so in a masked field the width is that of
        // the stars.
        const char16_t* shown = tv->get_text(tv);
        // Counts from the window: cursor 7 with window start 3 measures the first 4 shown
        // characters.
        const int32_t before = std::clamp(kb->cursor - kb->window_start, 0, text_length(shown));
        int32_t width = 0;
        if (t.font && before > 0) {
            use_text_size(t);
            // The view's letter spacing is applied just for this measurement and the previous
            // value is put back afterwards.
            const int32_t old_spacing =
                t.font->ops.set_spacing ? t.font->ops.set_spacing(t.font, tv->spacing) : 0;
            width = font_measure(t.font, shown, before);
            if (t.font->ops.set_spacing) t.font->ops.set_spacing(t.font, old_spacing);
        }
        qn_view* cursor = &t.cursor->base;
        // Keeps the image's left edge inside the field: at x 10 and width 100, a run of 105 gives
        // 109 instead of 115.
        const int32_t x = std::min(tv->base.rect.x + width, tv->base.rect.x + tv->base.rect.w - 1);
        qn_view_set_rect_xywh(cursor, x, cursor->rect.y, cursor->rect.w, cursor->rect.h);
        // When show_it is false the hidden state is left alone, so the tick's blink carries on
        // undisturbed.
        if (show_it) qn_view_set_hidden(cursor, 0);
    }
    qn_view_invalidate(t.layer, &tv->base);
}

void write_back(qn_keyboardview* kb) {
    if (!kb->write_back) return;
    const int32_t n = text_length(kb->text);
    std::copy(kb->text, kb->text + n, kb->write_back);
    kb->write_back[n] = 0;
}

}  // namespace qn_kbd
