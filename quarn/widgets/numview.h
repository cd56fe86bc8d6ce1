// The number view `qn_numview`: a short text of digits and a few signs drawn with one picture
// per character instead of a font (the status bar's clock, battery and volume figures, the
// screen saver's time). Its pictures are the theme's shared set of sixteen, loaded once at GUI
// start-up, or a set of its own loaded from a file-name prefix.
#pragma once

#include <cstdint>

#include "quarn/widgets/textview.h"
#include "quarn/widgets/view_base.h"

enum : int32_t {
    QN_NUMVIEW_IMAGES = 16,
    QN_NUMVIEW_TEXT_CHARS = 32,  // 31 characters and a 0
};

enum : int32_t {
    QN_NUMVIEW_SHARED = 0,  // the theme's shared pictures
    QN_NUMVIEW_OWN = 1,     // the view's own pictures
};

struct qn_numview {
    qn_view base;
    qn_bitmap* images[QN_NUMVIEW_IMAGES];  // the own set, in character-table order
    char16_t text[QN_NUMVIEW_TEXT_CHARS];
    int32_t spacing;  // gap after each drawn character but the text's last
    uint32_t align;   // QN_TEXT_LEFT/RIGHT/CENTER/TOP/BOTTOM/VCENTER
    int32_t source;   // QN_NUMVIEW_SHARED, QN_NUMVIEW_OWN; other values draw nothing

    // Copies min(count, 16) bitmaps into the own set from index 0; answers the number copied.
    int32_t (*set_images)(qn_numview* view, qn_bitmap* const* images, int32_t count);
    qn_numview* (*set_type)(qn_numview* view, int32_t source);
    qn_numview* (*set_align)(qn_numview* view, uint32_t align);
    // Texts of 32 characters or more are refused (logged); the previous text stays.
    void (*set_text)(qn_numview* view, const char16_t* text);
    qn_numview* (*set_digit_spacing)(qn_numview* view, int32_t spacing);
    // Loads the own set from prefix + "0.png" ... and makes it the view's source.
    void (*load_images)(qn_numview* view, const char* prefix);
};

int32_t qn_numview_register(void);
int32_t qn_numview_unregister(void);
// The shared set of the current theme: loaded once (GUI start-up), freed at shutdown.
void qn_numview_load_digits(void);
void qn_numview_free_digits(void);

// The picture of a character for the view's source, or null (other characters, empty slots).
const qn_bitmap* qn_numview_image_of(const qn_numview* view, char16_t c);
// Total width and greatest height of the view's text as drawn.
void qn_numview_measure(const qn_numview* view, int32_t* width, int32_t* height);
