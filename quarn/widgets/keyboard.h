// The on-screen keyboard `qn_keyboardview`: a panel of image keys laid out like a phone keypad
// (five columns, four rows) with four pages (lower-case letters, upper-case letters, digits,
// symbols), multi-tap entry, cursor keys, delete and clear. It edits a text of its own and
// shows it in a text view of the screen that opened it, scrolled so that the cursor stays
// visible, with a blinking cursor image; password fields show "*" for every character but the
// one just typed. The screen acts on the done key itself.
#pragma once

#include <cstdint>

#include "quarn/widgets/imageview.h"
#include "quarn/widgets/view_base.h"

enum : int32_t {
    QN_KEYBOARD_IMAGES = 103,  // key image i is theme image 41 + i; 0 is the panel background
    QN_KEYBOARD_FIRST_IMAGE = 41,
    QN_KEYBOARD_TEXT_CHARS = 260,  // 259 characters and a 0
    QN_KEYBOARD_NAME_SIZE = 64,
    QN_KEYBOARD_DESC_NAME_SIZE = 260,
    QN_KEYBOARD_TIMER = 21,
    QN_KEYBOARD_TICK_MS = 800,  // cursor blink, password mask and multi-tap window
};

// Pages.
enum : int32_t {
    QN_KEYBOARD_LOWER = 0,
    QN_KEYBOARD_UPPER = 1,
    QN_KEYBOARD_DIGITS = 2,
    QN_KEYBOARD_SYMBOLS = 3,
};

// Flags: keys that lead to a page and do nothing.
enum : int32_t {
    QN_KEYBOARD_NO_LETTERS = 0x1,
    QN_KEYBOARD_NO_SYMBOLS = 0x10,
};

struct qn_keyboardview;

// What qn_keyboardview_bind takes.
struct qn_keyboard_binding {
    char text_view[QN_KEYBOARD_NAME_SIZE];   // the target text view
    char view_group[QN_KEYBOARD_NAME_SIZE];  // the view group (a layer) holding it
    char cursor[QN_KEYBOARD_NAME_SIZE];      // the cursor image view
    int32_t cursor_position;
    char16_t* write_back;  // the screen's buffer of 260 characters, or null
    int32_t page;
    int32_t flags;
    int32_t max_length;  // characters the field takes; 0 (or above 259): 259
};

// What a text-entry screen fills to open the keyboard on one of its fields.
struct qn_keyboard_desc {
    char text_view[QN_KEYBOARD_DESC_NAME_SIZE];
    char view_group[QN_KEYBOARD_DESC_NAME_SIZE];
    char cursor[QN_KEYBOARD_DESC_NAME_SIZE];
    char16_t* text;               // 260 characters, the screen's; kept current after every key
    void (*done)(int32_t value);  // called by the screen with 0 on the done key
    int32_t page;
    int32_t flags;
    int32_t max_length;  // characters the field takes; 0 (or above 259): 259
};

struct qn_keyboardview {
    qn_view base;
    qn_imageview* panel;  // draws the keys; named "<prefix>_keyboard_iv" at binding
    qn_bitmap* images[QN_KEYBOARD_IMAGES];  // index = key code; pressed looks at code + 51
    int32_t page;
    int32_t flags;
    int32_t spare1;
    int32_t cursor;        // characters before the cursor
    int32_t window_start;  // first character shown in the text field
    uint32_t last_tap;     // tick of the last character key
    int32_t last_code;     // code of the last character key, -1 at start
    int32_t tap_index;     // position in the last key's character list
    int32_t pressed;       // key index under the finger, -1 for none
    int32_t clicked;       // key index of the last touch down, -1 for none
    int32_t show_password;
    int32_t mask_pending;  // a typed character waits to be masked at the next tick
    int32_t spare2;
    char text_view[QN_KEYBOARD_NAME_SIZE];
    char view_group[QN_KEYBOARD_NAME_SIZE];
    char cursor_view[QN_KEYBOARD_NAME_SIZE];
    char16_t text[QN_KEYBOARD_TEXT_CHARS];
    char16_t* write_back;
    int32_t max_length;  // a key that would make the text longer is refused (1 .. 259)

    int32_t (*set_show_password)(qn_keyboardview* keyboard, int32_t value);
    int32_t (*bind)(qn_keyboardview* keyboard, const qn_keyboard_binding* binding,
                    const char16_t* text);
};

int32_t qn_keyboardview_register(void);
// -5 (logged "Can't unload %d.") while keyboards live.
int32_t qn_keyboardview_unregister(void);

// Takes the names, the write-back buffer, the cursor position, page, flags and maximum length
// and a copy of the text, names the keyboard after the text view and starts timer 21. 0, -1 for null.
int32_t qn_keyboardview_bind(qn_keyboardview* keyboard, const qn_keyboard_binding* binding,
                             const char16_t* text);
// 1 shows a password field in plain text, 0 masks it; the field is redrawn at once.
int32_t qn_keyboardview_show_password(qn_keyboardview* keyboard, int32_t value);
// Stores two words that nothing reads.
void qn_keyboardview_set_spare(qn_keyboardview* keyboard, int32_t first, int32_t second);
