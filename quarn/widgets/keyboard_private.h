// Inside the keyboard: the key tables, the field window rules and the editing steps. The steps
// take the keyboard's targets (the bound text view with its layer, the cursor image, the font
// that measures) already resolved, so the resolution through the running activity stays in
// one place.
#pragma once

#include <string>

#include "quarn/graphics/font.h"
#include "quarn/widgets/keyboard.h"
#include "quarn/widgets/textview.h"

namespace qn_kbd {

constexpr const char* kTag = "qn_keyboardview";

// Key codes with a meaning of their own.
enum : int32_t {
    kCodeDigits = 11,
    kCodeLetters = 13,
    kCodeLeft = 32,
    kCodeRight = 33,
    kCodeDone = 34,
    kCodeDelete = 35,
    kCodeSpaceWide = 36,
    kCodeSpace = 37,
    kCodeToLower = 38,
    kCodeToUpper = 39,
    kCodeSymbols = 40,
    kCodeDigitMore = 12,
    kPressedOffset = 51,
    kKeysLetters = 18,
    kKeysDigits = 19,
    kMaxKeys = 19,
};

// The key code of key `index` on `page`, or -1.
int32_t key_code(int32_t page, int32_t index);
int32_t key_count(int32_t page);
// The key's rectangle in the keyboard's coordinates, for the current theme setting.
wmt_rect key_rect(int32_t page, int32_t index);
// The characters a key enters in order (multi-tap), or null for a key that enters none.
const char16_t* key_chars(int32_t page, int32_t code);
// The first key whose rectangle holds the point (left and top edges excluded, right and bottom
// included), or -1.
int32_t hit_test(int32_t page, int32_t x, int32_t y);

// What the editing steps work on. The text view and its layer are required.
struct targets {
    qn_textview* text_view;
    wmt_view* layer;       // of the view group holding the text view
    qn_view* group;        // that view group's widget, may be null
    qn_imageview* cursor;  // may be null
    qn_font* font;         // GUI font 0, may be null (every width is then 0)
};

// Finds the bound views through the running activity; false when the text view or the view
// group's layer is missing.
bool resolve(const qn_keyboardview* keyboard, targets* out);

// The run of characters the field shows: [start, end) of the display copy.
struct window {
    int32_t start;
    int32_t end;
};

// The field window rules over a display copy, with widths from `measure`.
class field {
public:
    using measure_fn = int32_t (*)(void* context, const char16_t* text, int32_t count);
    field(const std::u16string& display, int32_t limit, measure_fn measure, void* context)
        : text_(display),
          n_(int32_t(display.size())),
          limit_(limit),
          measure_(measure),
          context_(context) {}

    bool fits(int32_t from, int32_t to) const;
    int32_t width(int32_t from, int32_t to) const;
    int32_t longest_from(int32_t start) const;
    bool whole_fits() const { return fits(0, n_); }

    // Each answers the new window for cursor c and window start s; `moved` false: the field
    // keeps what it shows and only the cursor moves.
    window after_insert(int32_t c, int32_t s) const;
    window after_delete(int32_t c, int32_t s) const;
    window after_left(int32_t c, int32_t s, bool* moved) const;
    window after_right(int32_t c, int32_t s, bool* moved) const;
    window remask_plain(int32_t c, int32_t s) const;
    window remask_hidden(int32_t c, int32_t s) const;

private:
    const std::u16string& text_;
    int32_t n_;
    int32_t limit_;
    measure_fn measure_;
    void* context_;
};

// A field measure over a qn_font* context: the width of count characters as the font is set,
// 0 without a font.
int32_t font_measure(void* font, const char16_t* text, int32_t count);
// Sets the font to the text view's size, as the field and cursor measures need.
void use_text_size(const targets& t);

bool is_password(const qn_keyboardview* keyboard);
// The placeholder text an emptied field of that text view shows, looked up in the current
// language into `text` (260 characters): false when the name has none or it is not found.
bool placeholder_of(const char* text_view, char16_t* text);
int32_t text_length(const char16_t* text);

// The editing steps (keyboard_edit.cpp, keyboard_tick.cpp).
int32_t key_action(qn_keyboardview* keyboard, const targets& t);
int32_t clear_all(qn_keyboardview* keyboard, const targets* t);
void place_cursor(qn_keyboardview* keyboard, const targets& t, bool show);
void tick(qn_keyboardview* keyboard, const targets& t);
void write_back(qn_keyboardview* keyboard);
// Turns a pressed or clicked key into the views' reactions (keyboard_touch.cpp).
int32_t on_touch(wmt_view* layer, qn_view* view, wmt_event* event);
void timer_tick(intptr_t id, void* keyboard);
// The key panel's drawing (keyboard_draw.cpp).
void draw_keys(wmt_view* layer, qn_view* view, qn_canvas* canvas);
int32_t draw_keys_rect(wmt_view* layer, qn_view* view, qn_canvas* canvas, const wmt_rect* rect);

}  // namespace qn_kbd
