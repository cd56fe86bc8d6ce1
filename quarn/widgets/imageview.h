// The image view `qn_imageview`: a bitmap (or the part of it at an offset) in the view's
// rectangle, replaced by a focus bitmap while the focus flag is set. The layout engine hands it
// the pictures its element lists (up to eight, each with an optional focus picture); screens
// select one of them by index and read the selection back as the view's state. The view never
// owns its bitmaps.
//
// The image button `qn_imagebutton` puts an image view and a centred text view together.
#pragma once

#include <cstdint>

#include "quarn/widgets/view_base.h"

enum : int32_t { QN_IMAGEVIEW_PICTURES = 8 };

struct qn_imageview {
    qn_view base;
    // Each stores the value and marks the view changed when it differs; 0.
    int32_t (*set_image)(qn_imageview* view, qn_bitmap* image);
    int32_t (*set_focus_image)(qn_imageview* view, qn_bitmap* image);
    int32_t (*set_focus)(qn_imageview* view, int32_t focus);
    int32_t (*set_offset)(qn_imageview* view, int32_t x, int32_t y);
    qn_bitmap* image;        // drawn while focus is 0
    qn_bitmap* focus_image;  // drawn while focus is non-zero
    int32_t focus;
    int32_t offset_x;  // top-left corner of the part of the bitmap shown
    int32_t offset_y;

    // The element's pictures and focus pictures as the layout loaded them (null: none).
    qn_bitmap* pictures[QN_IMAGEVIEW_PICTURES];
    qn_bitmap* focus_pictures[QN_IMAGEVIEW_PICTURES];
    int32_t state;  // index of the selected picture, 0 at construction
    // Copies up to eight pictures (either array may be null); answers the number copied.
    int32_t (*set_pictures)(qn_imageview* view, qn_bitmap* const* pictures,
                            qn_bitmap* const* focus_pictures, int32_t count);
    // Shows picture `index` (none when the layout gave none there) and, when the element has
    // focus pictures, the focus picture of the same index; the index becomes the state.
    // 0, or -1 for an index outside 0..7 (nothing changes).
    int32_t (*select)(qn_imageview* view, int32_t index);
    int32_t (*get_state)(qn_imageview* view);
};

int32_t qn_imageview_register(void);
int32_t qn_imageview_unregister(void);

void qn_imageview_draw(wmt_view* layer, qn_view* view, qn_canvas* canvas);
int32_t qn_imageview_draw_rect(wmt_view* layer, qn_view* view, qn_canvas* canvas,
                               const wmt_rect* rect);

struct qn_textview;

struct qn_imagebutton {
    qn_view base;
    qn_imageview* image_view;  // owned; first child
    qn_textview* text_view;    // owned; second child
    void (*set_images)(qn_imagebutton* button, qn_bitmap* image, qn_bitmap* focus_image);
    void (*set_focus)(qn_imagebutton* button, int32_t focus);
    void (*set_text)(qn_imagebutton* button, const char16_t* text);
};

int32_t qn_imagebutton_register(void);
int32_t qn_imagebutton_unregister(void);
