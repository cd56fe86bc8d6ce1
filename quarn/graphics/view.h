// Graphics-layer views and screens. A view is one rectangle of the display with a scroll origin
// into content of its own, a z-order, dirty rectangles in content coordinates and a cached
// surface; a screen is the set of views one layout shows, with one dirty region. The occlusion
// pass here finds the visible pieces of a screen's views for the render pass and the hit test.
//
// Coordinates: views and screens share scene space (display pixels). A view's content point
// (cx, cy) shows at (cx - scroll_x + x, cy - scroll_y + y); a screen's dirty region is relative
// to the screen.
#pragma once

#include <cstdint>

#include "quarn/graphics/list.h"
#include "quarn/graphics/rect.h"
#include "quarn/graphics/surface.h"
#include "quarn/host/host.h"

struct wmt_view;
struct wmt_screen;
struct wmt_scene;

// Paints ctx->source (content coordinates) into the surface at ctx->destination.
typedef int32_t (*wmt_draw_fn)(wmt_view* view, qn_clip_ctx* ctx);
// Receives one event; the record is valid only during the call.
typedef int32_t (*wmt_event_fn)(wmt_view* view, wmt_event* event);

// View flags.
enum : uint32_t {
    WMT_VIEW_SCROLL_X = 0x1,
    WMT_VIEW_SCROLL_Y = 0x2,
    WMT_VIEW_CONTENT_SIZE = 0x4,         // content_w and content_h are given
    WMT_VIEW_CLAMP_SCROLL = 0x8,         // scroll origin kept inside the content (with 0x4)
    WMT_VIEW_REDRAW_WHOLE = 0x40000000,  // a whole redraw is pending
};

// Flags of wmt_view_set_geometry and wmt_view_set_scroll.
enum : uint32_t {
    WMT_GEOM_X = 0x1,
    WMT_GEOM_Y = 0x2,
    WMT_GEOM_W = 0x4,
    WMT_GEOM_H = 0x8,
    WMT_GEOM_Z = 0x10,
    WMT_GEOM_RELATIVE = 0x10000,
    WMT_GEOM_SCROLL = 0x20000,
};

struct wmt_view_desc {
    const char* name;
    int32_t x, y, w, h;
    int32_t z;
    uint32_t flags;
    int32_t scroll_x, scroll_y;
    int32_t content_w, content_h;
    wmt_draw_fn on_draw;
    wmt_event_fn on_event;
    void* user;
};

struct wmt_view {
    const char* name;  // owned by the creator, not copied
    int32_t x, y, w, h;
    int32_t scroll_x, scroll_y;  // the content point shown at the view's top-left corner
    int32_t content_w, content_h;
    wmt_rect visible;  // scratch of the occlusion pass: the view clipped to its region
    wmt_list* dirty;   // copies of dirty rectangles (content coordinates) with their values
    int32_t z;         // a higher value covers a lower one
    uint32_t flags;
    wmt_screen* screen;
    wmt_surface* surface;  // owner slot of the surface: cleared when the surface is evicted
    wmt_draw_fn on_draw;
    wmt_event_fn on_event;
    void* user;
};

struct wmt_screen {
    void* owner;  // given at creation (the layout passes its name); not used by the engine
    int32_t x, y, w, h;
    wmt_rect dirty;          // relative to the screen
    const wmt_rect* region;  // region of the occlusion pass in progress
    wmt_list* views;         // item the view, value the screen; in the order of addition
    wmt_list* pieces;        // scratch list of the occlusion pass
    wmt_scene* scene;        // set when the screen is made current
};

// One visible piece of a view, allocated with wmt_malloc and freed by whoever takes the list.
struct wmt_piece {
    wmt_rect view_rect;    // relative to the view
    wmt_rect screen_rect;  // relative to the screen
    wmt_view* view;
    intptr_t reserved[2];
};

wmt_view* wmt_view_create(const wmt_view_desc* desc);
int32_t wmt_view_destroy(wmt_view* view);
int32_t wmt_view_invalidate(wmt_view* view, const wmt_rect* rect, intptr_t value);
int32_t wmt_view_set_geometry(wmt_view* view, const wmt_rect* r, int32_t z, uint32_t flags);
int32_t wmt_view_set_scroll(wmt_view* view, const wmt_rect* p, uint32_t flags);

wmt_screen* wmt_screen_create(void* owner, const wmt_rect* rect);
int32_t wmt_screen_destroy(wmt_screen* screen);
int32_t wmt_screen_add_view(wmt_screen* screen, wmt_view* view);
int32_t wmt_screen_remove_view(wmt_screen* screen, wmt_view* view);
int32_t wmt_screen_has_view(wmt_screen* screen, wmt_view* view);
int32_t wmt_screen_clear_views(wmt_screen* screen);
int32_t wmt_screen_set_rect(wmt_screen* screen, const wmt_rect* rect);
int32_t wmt_screen_add_dirty(wmt_screen* screen, const wmt_rect* rect);
// The wmt_piece list of the screen's views visible in the region (scene space), or null.
wmt_list* wmt_screen_visible_pieces(wmt_screen* screen, const wmt_rect* region);
