// Drawing of the progress bar's track and cursor children in the three styles. The track child
// draws the empty track and the fill; the cursor child places itself at the fill's end and draws
// the cursor. Both work from the bar's fields, so they draw wherever the walk reaches them.
#include <cmath>
#include <iterator>

#include "quarn/guiservices/guiservices.h"
#include "quarn/widgets/progress_bar_private.h"

namespace qn_progress {

namespace {

// Turns the bar's value into pixels for a horizontal, vertical or ring shape. The entry points
// find the bar from the child view, fix the base point and hand over to dispatch, which picks the
// track or cursor routine by style. Track routines draw the empty track first and the fill over
// it. The horizontal cursor depends on the fill and inset that its track routine stored, so the
// track must be drawn before it; the other cursors compute their place from the value again.
// Cursor routines also move the cursor view to where they draw.
constexpr const char* kTag = "qn_progress_bar";
// Together with kRingStart this runs the ring from 10 to 350 degrees, leaving a gap of 20 degrees
// centred on twelve o'clock.
constexpr float kSweepDegrees = 340.0f;
constexpr float kRingStart = 10.0f;  // degrees past twelve o'clock
constexpr float kRingRadius = 55.0f;
// Taken off to get from the cursor's centre to its corner; a fixed amount, not derived from the
// cursor image.
constexpr float kRingCursorHalf = 8.0f;
constexpr float kVisibleFraction = 0.000001f;

bool theme_zero() { return sys_data_get(SYS_DATA_THEME) == 0; }

// Top-left corner that centres an image of w x h in the bar, from the base point.
struct placed {
    int32_t x;
    int32_t y;
    // The horizontal offset alone, without the base point; the horizontal cursor needs it in this
    // form.
    int32_t inset;
};

// An image of 180 x 10 in a bar of 200 x 20 gets inset 10 and dy 5. An image larger than the bar
// gets a negative offset and starts outside it.
placed centre(const qn_progress_bar* bar, const qn_canvas* c, int32_t w, int32_t h) {
    const int32_t inset = (bar->base.rect.w - w) / 2;
    const int32_t dy = (bar->base.rect.h - h) / 2;
    return {int32_t(c->origin_x + 0.5 + inset), int32_t(c->origin_y + 0.5 + dy), inset};
}

void draw_track_image(qn_progress_bar* bar, qn_canvas* c) {
    const qn_bitmap* t = bar->track_image;
    if (!t) return;
    const placed p = centre(bar, c, t->width, t->height);
    const wmt_rect dst = {p.x, p.y, bar->base.rect.w, bar->base.rect.h};
    const wmt_rect src = {0, 0, t->width, t->height};
    qn_draw_image_rect(c, t, &dst, &src);
    bar->inset = p.inset;
}

void horizon_track(qn_progress_bar* bar, qn_canvas* c) {
    const float r = qn_progress_bar_fraction(bar);
    draw_track_image(bar, c);
    const qn_bitmap* p = bar->progress_image;
    if (!p) {
        // Without a progress image the fill is still computed, from the track's width, so that the
        // cursor has a place to go.
        if (bar->track_image) bar->fill = int32_t(float(bar->track_image->width) * r + 0.5f);
        return;
    }
    const placed at = centre(bar, c, p->width, p->height);
    // In theme 0 the cursor is centred on the fill's end, so the fill may use the full width. In
    // other themes the cursor starts at the fill's end and its width is kept free: with an image
    // of 180 and a cursor of 20, a full bar fills 160 and the cursor covers 160 to 180.
    const int32_t span = theme_zero() ? p->width : p->width - width_of(bar->cursor_image);
    const int32_t fill = int32_t(float(span) * r + 0.5f);
    const wmt_rect dst = {at.x, at.y, bar->base.rect.w, bar->base.rect.h};
    const wmt_rect src = {0, 0, fill, p->height};
    qn_draw_image_rect(c, p, &dst, &src);
    bar->fill = fill;
    // Replaces the inset stored by the track image, because the fill is measured from the progress
    // image's left edge.
    bar->inset = at.inset;
    if (bar->overlay_image) qn_draw_image_at(c, bar->overlay_image, &dst);
}

void horizon_cursor(qn_progress_bar* bar, qn_canvas* c) {
    const qn_bitmap* k = bar->cursor_image;
    if (!k) return;
    const float end = float(bar->inset + bar->fill);
    // With inset 10, fill 90 and a cursor 20 wide, the end is 100: theme 0 gives offset 90, which
    // centres the cursor on the end, and other themes give 100.
    const int32_t offset =
        theme_zero() ? int32_t(end - float(k->width) / 2 + 0.5f) : int32_t(end + 0.5f);
    const int32_t x = bar->base.rect.x + offset;
    const int32_t y =
        int32_t(float(bar->base.rect.y) + float(bar->base.rect.h - k->height) / 2 + 0.5f);
    // The child's rectangle is relative to the bar, so the bar's position is taken off again. It
    // follows the drawn cursor at each draw.
    qn_view_set_rect_xywh(&bar->cursor_view->base, x - bar->base.rect.x, y - bar->base.rect.y,
                          k->width, k->height);
    const wmt_rect dst = {x, y, k->width, k->height};
    qn_draw_image_at(c, k, &dst);
}

// Rows of the progress image above the fill: the fill grows upward from the bottom.
int32_t vertical_skip(const qn_progress_bar* bar, const qn_bitmap* image) {
    // An image 200 high at fraction 0.25 skips 50 rows and shows 150. Fraction 0 shows the whole
    // image and fraction 1 none of it.
    return int32_t(float(image->height) * qn_progress_bar_fraction(bar));
}

void vertical_track(qn_progress_bar* bar, qn_canvas* c) {
    draw_track_image(bar, c);
    const qn_bitmap* p = bar->progress_image;
    if (!p) return;
    const placed at = centre(bar, c, p->width, p->height);
    const int32_t skip = vertical_skip(bar, p);
    // The destination moves down by the same number of rows as the source skips, so the visible
    // rows stay where they would be in the whole image.
    const wmt_rect dst = {at.x, at.y + skip, bar->base.rect.w, bar->base.rect.h};
    const wmt_rect src = {0, skip, p->width, p->height - skip};
    qn_draw_image_rect(c, p, &dst, &src);
    bar->fill = p->height - skip;
}

// The cursor is centred on the top edge of the visible fill, where a touch also puts the value.
void vertical_cursor(qn_progress_bar* bar, qn_canvas* c) {
    const qn_bitmap* k = bar->cursor_image;
    // Falls back to the track image so that the cursor can be placed without a progress image.
    const qn_bitmap* ref = bar->progress_image ? bar->progress_image : bar->track_image;
    if (!k || !ref || bar->range <= 0.0f) return;
    const int32_t x = int32_t(float(c->origin_x) + float(bar->base.rect.w - k->width) / 2 + 0.5f);
    // For a bar 200 high and an image 180 high the image starts 10 below the base point. At
    // fraction 0.25 the skip is 45 and the top edge lies at 55, so a cursor 20 high starts at 45.
    const int32_t top = centre(bar, c, ref->width, ref->height).y + vertical_skip(bar, ref);
    const int32_t y = int32_t(float(top) - float(k->height) / 2 + 0.5f);
    qn_view_set_rect_xywh(&bar->cursor_view->base, x - bar->base.rect.x, y - bar->base.rect.y,
                          k->width, k->height);
    const wmt_rect dst = {x, y, k->width, k->height};
    qn_draw_image_at(c, k, &dst);
}

void circle_track(qn_progress_bar* bar, qn_canvas* c) {
    if (bar->range <= 0.0f) return;
    const float r = qn_progress_bar_fraction(bar);
    // At a fraction of practically 0 nothing is drawn, not even the ring's background, and
    // circle_cursor leaves out the cursor by the same test.
    if (!(r > kVisibleFraction)) return;
    draw_track_image(bar, c);
    const qn_bitmap* p = bar->progress_image;
    if (!p) return;
    const int32_t rx = p->width / 2, ry = p->height / 2;
    if (rx < 1 && ry < 1) return;
    const placed at = centre(bar, c, p->width, p->height);
    const wmt_rect dst = {at.x, at.y, p->width, p->height};
    const qn_sector_desc sector = {
        rx, ry, float(rx), float(ry), kRingStart, r * kSweepDegrees + kRingStart, 90.0f};
    qn_draw_image_sector(c, p, &dst, &sector);
}

void circle_cursor(qn_progress_bar* bar, qn_canvas* c) {
    const qn_bitmap* k = bar->cursor_image;
    if (!k || bar->range <= 0.0f) return;
    const float r = qn_progress_bar_fraction(bar);
    if (!(r > kVisibleFraction)) return;
    // Cosine and sine count from three o'clock, and with y growing downward the angle runs
    // clockwise. Twelve o'clock is -90 degrees, so -80 matches the ring's start of 10 degrees past
    // it. At fraction 0.5 the angle is 90, which puts the corner at x 47 and y 102 from the bar's
    // corner.
    const float a = (r * kSweepDegrees - 80.0f) * float(M_PI) / 180.0f;
    const float x =
        float(bar->base.rect.x) + kRingRadius + kRingRadius * std::cos(a) - kRingCursorHalf;
    const float y =
        float(bar->base.rect.y) + kRingRadius + kRingRadius * std::sin(a) - kRingCursorHalf;
    qn_view_set_rect_xywh(&bar->cursor_view->base, int32_t(x - float(bar->base.rect.x)),
                          int32_t(y - float(bar->base.rect.y)), k->width, k->height);
    const qn_float_rect dst = {x, y, float(bar->base.rect.w), float(bar->base.rect.h)};
    const wmt_rect src = {0, 0, k->width, k->height};
    qn_draw_image_float(c, k, &dst, &src);
}

typedef void (*style_draw)(qn_progress_bar*, qn_canvas*);

struct style_row {
    style_draw track;
    style_draw cursor;
};

// Indexed by style.
constexpr style_row kStyles[] = {
    {horizon_track, horizon_cursor},
    {vertical_track, vertical_cursor},
    {circle_track, circle_cursor},
};

// The member pointer selects the column of the table and the style its row, so one range check
// serves both children. The check is needed because set_bar_style stores any number; an unknown
// style is logged and draws nothing.
void dispatch(qn_progress_bar* bar, qn_canvas* c, style_draw style_row::*part) {
    if (!bar || !c) return;
    if (bar->style < 0 || bar->style >= int32_t(std::size(kStyles))) {
        qn_log_debug(kTag, "wrong style param.\n");
        return;
    }
    (kStyles[bar->style].*part)(bar, c);
}

}  // namespace

void track_draw(wmt_view*, qn_view* view, qn_canvas* canvas) {
    dispatch(bar_of(view), canvas, &style_row::track);
}

int32_t track_draw_rect(wmt_view*, qn_view* view, qn_canvas* canvas, const wmt_rect*) {
    qn_progress_bar* bar = bar_of(view);
    if (!bar || !canvas) return 0;
    // Works on a copy, so the caller's canvas keeps its origin.
    qn_canvas moved = *canvas;
    moved.origin_x = bar->base.rect.x + view->rect.x;
    moved.origin_y = bar->base.rect.y + view->rect.y;
    dispatch(bar, &moved, &style_row::track);
    return 0;
}

void cursor_draw(wmt_view*, qn_view* view, qn_canvas* canvas) {
    dispatch(bar_of(view), canvas, &style_row::cursor);
}

int32_t cursor_draw_rect(wmt_view*, qn_view* view, qn_canvas* canvas, const wmt_rect*) {
    qn_progress_bar* bar = bar_of(view);
    if (!bar || !canvas) return 0;
    qn_canvas moved = *canvas;
    // Unlike the track, the cursor view's own offset is not added: the cursor routines compute the
    // full position from the bar, and that offset is the result of their last draw, so adding it
    // would count it twice.
    moved.origin_x = bar->base.rect.x;
    moved.origin_y = bar->base.rect.y;
    dispatch(bar, &moved, &style_row::cursor);
    return 0;
}

}  // namespace qn_progress
