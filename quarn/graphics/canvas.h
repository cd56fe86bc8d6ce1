// Canvases: the off-screen 32-bit pages that widgets draw into, one view group wide and high,
// each covering a band of the group's content rows from its first row. An owner (an activity)
// keeps its canvases in one circular list guarded by its canvas lock and finds them by name
// ("canvas_" + the graphics-layer view's name) and by the rows they cover; at most two canvases
// of one name exist. The owner lends the lock and the look-ups that lie above the graphics engine
// (its layout's view groups, the GUI font) through a small table of functions.
#pragma once

#include <cstdint>

#include "quarn/graphics/bitmap.h"
#include "quarn/graphics/draw.h"
#include "quarn/graphics/font.h"
#include "quarn/graphics/surface.h"
#include "quarn/graphics/view.h"

// The two links every canvas carries in front of its record; a list head is one of these.
struct qn_canvas_link {
    qn_canvas_link* next;
    qn_canvas_link* prev;
};

// What a canvas list needs from its owner. Every function takes the owner given in the list.
struct qn_canvas_owner_ops {
    // The owner's canvas lock: taken without a time limit, and released.
    int32_t (*lock)(void* owner);
    int32_t (*unlock)(void* owner);
    // The view group that the graphics-layer view of this name shows: 0 with its handle, width
    // and height written, or -1 when the owner's layout has none.
    int32_t (*find_group)(void* owner, const char* view_name, void** group, int32_t* width,
                          int32_t* height);
    // Tells a view group that its oldest canvas was dropped (its on_canvas with 1); may be null.
    void (*dropped)(void* owner, void* group);
    // The font every canvas draws its text with (the GUI's font 0), or null.
    qn_font* (*font)(void* owner);
};

// The canvas list of one owner. Lives in the owner's record; owner and ops are set by the owner
// before the list is used.
struct qn_canvas_list {
    qn_canvas_link head;  // circular; an empty list's head points to itself both ways
    void* owner;
    const qn_canvas_owner_ops* ops;
};

// Makes the list empty: 0, -1 for a null list.
int32_t qn_canvas_list_init(qn_canvas_list* list);
// Creates the canvas of the view group that `view` shows, with its first content row, under the
// lock; its handle (or null when none could be made) goes to *out when out is given. 0, or -1
// for a null list or view.
int32_t qn_canvas_create(qn_canvas_list* list, wmt_view* view, int32_t first_row, qn_canvas** out);
// The same, then the new canvas's release mark is set to `mark`. 0, or -1 for a null list or view.
int32_t qn_canvas_create_with_row(qn_canvas_list* list, wmt_view* view, int32_t first_row,
                                  int32_t mark);
// The creation step itself, run inside the lock its caller holds: the new canvas's handle, or
// null when the view group is unknown or memory is short. A third canvas of one name drops the
// oldest of the two before it.
qn_canvas* qn_canvas_new(qn_canvas_list* list, wmt_view* view, int32_t first_row);
// *out = the last canvas of that name, in list order, whose rows include `row`; the font is made
// to draw into it. Always answers -1: the result is in *out (null when none matches).
int32_t qn_canvas_get(qn_canvas_list* list, const char* name, int32_t row, qn_canvas** out);
// *out = the last canvas of that name covering first_row .. last_row; a covering canvas marked
// for release is freed instead. Always answers -1: the result is in *out.
int32_t qn_canvas_take(qn_canvas_list* list, const char* name, int32_t first_row, int32_t last_row,
                       qn_canvas** out);
// Marks every canvas of that name covering first_row .. last_row for release. -1.
int32_t qn_canvas_mark_release(qn_canvas_list* list, const char* name, int32_t first_row,
                               int32_t last_row);
// Frees every canvas named "canvas_" + the view group's name; nothing for a null name.
void qn_canvas_destroy(qn_canvas_list* list, const char* group_name);
// Frees every canvas of the list; nothing for a null list.
void qn_canvas_free_all(qn_canvas_list* list);

// Copies destination->h rows of destination->w 32-bit pixels from `pixels` (rows of `stride`
// bytes), starting at the source point, into the surface at the destination's position. Rows
// and columns that fall outside the surface are left out. 0, or -1 for a null argument.
int32_t qn_surface_copy_rect(wmt_surface* surface, const wmt_rect* destination,
                             const qn_point* source, const void* pixels, int32_t stride);
