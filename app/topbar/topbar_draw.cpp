// The status bar's two drawings. The background shows the screen beneath the bar: the top rows
// of every lower scene view's canvas under the bar, copied pixel for pixel in z-order (a
// background colour, where the screen gives one, replaces the copy). The battery view draws its
// fill by the level, vertical in the first theme and horizontal in the others, under its frame.
#include <algorithm>
#include <cstring>

#include "app/topbar/topbar_private.h"
#include "quarn/sysdata/sysdata.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr int32_t kVerticalFillTheme = 0;

struct source {
    char name[QN_TOPBAR_NAME_BYTES + 8];  // "canvas_" + the scene view's name
    int32_t x;
    int32_t z;
};

// The lower scene views under the bar, in list order, at most 16.
int32_t collect(qn_topbar* bar, source* out) {
    int32_t count = 0;
    const wmt_rect mine = {bar->view->x, bar->view->y, bar->view->w, bar->view->h};
    qn_topbar_walk_live(bar->activity, [&](qn_live_view& live) {
        const wmt_view* v = live.view;
        if (std::strstr(v->name, "vg_topbar") || v->z >= bar->view->z) return false;
        const wmt_rect theirs = {v->x, v->y, v->w, v->h};
        wmt_rect common{};
        wmt_rect_intersect(&common, &mine, &theirs);
        if (common.w <= 0 || common.h <= 0) return false;
        std::snprintf(out[count].name, sizeof out[count].name, "canvas_%s", v->name);
        out[count].x = v->x;
        out[count].z = v->z;
        return ++count >= QN_TOPBAR_MAX_SOURCES;
    });
    return count;
}

// Copies the source canvas's rows 0.. into the bar's canvas, shifted by the source's x, never
// past either canvas.
void copy_rows(qn_canvas* to, const qn_canvas* from, int32_t x, int32_t rows) {
    const int32_t from_col = x < 0 ? -x : 0;
    const int32_t to_col = x < 0 ? 0 : x;
    const int32_t cols = std::min(to->width - to_col, from->width - from_col);
    rows = std::min({rows, from->height, to->height});
    if (cols <= 0 || !from->pixels || !to->pixels || from->format || to->format) return;
    for (int32_t r = 0; r < rows; ++r) {
        std::memcpy(to->pixels + size_t(r) * to->stride + to_col,
                    from->pixels + size_t(r) * from->stride + from_col, size_t(cols) * 4);
    }
}

// Draws the bitmap's part src at (x, y) of the canvas.
void draw_part(qn_canvas* canvas, const qn_bitmap* image, int32_t x, int32_t y,
               const wmt_rect& src) {
    const wmt_rect dst = {x, y, src.w, src.h};
    qn_draw_image_rect(canvas, image, &dst, &src);
}

void draw_battery_at(qn_view* view, qn_canvas* canvas, const wmt_rect& at, bool vertical) {
    auto* bar = static_cast<qn_topbar*>(view->user_data);
    auto* iv = reinterpret_cast<qn_imageview*>(view);
    const qn_bitmap* fill = qn_topbar_layout_image(view, QN_TOPBAR_BATTERY_FILL);
    int32_t level = 0;
    if (bar) level = std::clamp(qn_topbar_src().lister(SYSTEM_LISTER_BATTERY_LEVEL), 0, 100);
    if (fill && level > 0) {
        if (vertical) {
            const auto cut = int32_t(float(fill->height) * (1.0f - float(level) / 100.0f));
            draw_part(canvas, fill, at.x, at.y + cut, {0, cut, fill->width, fill->height - cut});
        } else {
            auto w = int32_t(float(fill->width) * (float(level) / 100.0f));
            if (w <= 0) w = 1;
            const int32_t x = at.x + std::max(0, (at.w - fill->width - 2) / 2);
            draw_part(canvas, fill, x, at.y, {0, 0, w, fill->height});
        }
    }
    if (iv->image) draw_part(canvas, iv->image, at.x, at.y, {0, 0, iv->image->width, iv->image->height});
}

}  // namespace

int32_t qn_topbar_draw_bg_rect(wmt_view*, qn_view* view, qn_canvas* canvas, const wmt_rect* rect) {
    auto* bar = view ? static_cast<qn_topbar*>(view->user_data) : nullptr;
    if (!bar || !canvas || !rect || !bar->view) return 0;
    if (view->bg_color) {
        qn_draw_fill_rect(canvas, rect, view->bg_color == 1 ? kBlack : view->bg_color);
        return 0;
    }
    source sources[QN_TOPBAR_MAX_SOURCES];
    const int32_t count = collect(bar, sources);
    std::stable_sort(sources, sources + count,
                     [](const source& a, const source& b) { return a.z < b.z; });
    qn_activity* a = bar->activity;
    for (int32_t i = 0; i < count; ++i) {
        qn_canvas* from = nullptr;
        qn_canvas_take(&a->canvases, sources[i].name, 0, 0, &from);
        if (from) copy_rows(canvas, from, sources[i].x, view->rect.h);
    }
    return 0;
}

int32_t qn_topbar_draw_battery_rect(wmt_view*, qn_view* view, qn_canvas* canvas,
                                    const wmt_rect* rect) {
    if (!view || !canvas || !rect) return 0;
    const bool vertical = qn_topbar_src().setting(SYS_DATA_THEME) == kVerticalFillTheme;
    draw_battery_at(view, canvas, *rect, vertical);
    return 0;
}

void qn_topbar_draw_battery(wmt_view*, qn_view* view, qn_canvas* canvas) {
    if (!view || !canvas) return;
    draw_battery_at(view, canvas, {canvas->origin_x, canvas->origin_y, view->rect.w, view->rect.h},
                    true);
}
