// The launcher's index dots: two image views whose focus picture marks the page in view. Their
// view group has no background of its own: it shows the part of the launcher's wallpaper that
// lies under it, copied from the launcher page's canvas at the page's scroll position, and is
// drawn again whenever the page moves.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "app/launcher/launcher_private.h"
#include "quarn/layout/layout.h"

namespace {

constexpr const char* kRoot = "vg_launcher_index_orlo";
constexpr const char* kPageCanvas = "canvas_vg_launcher_orlo";
constexpr int32_t kDots = 2;

int32_t g_page = 0;  // the page the dots show, for the whole program

void destroy_live(void* instance) {
    qn_launcher_index_destroy(static_cast<qn_launcher_index*>(instance));
}

qn_imageview* dot(qn_activity* a, int32_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "launcher_index_iv_%d", n);
    return reinterpret_cast<qn_imageview*>(
        qn_layout_find_view(a->layout, name, QN_LAYOUT_KIND_IMAGEVIEW));
}

// Copies the wallpaper under the dots from the launcher's canvas; rows and columns that the
// launcher's canvas does not hold are left as they are.
void copy_wallpaper(qn_view* group, qn_canvas* canvas) {
    auto* index = static_cast<qn_launcher_index*>(group->user_data);
    if (!index || !index->view || !canvas || !canvas->pixels || canvas->format) return;
    qn_activity* a = index->activity;
    wmt_view* page = qn_activity_find_view(a, "vg_launcher_orlo");
    if (!page) return;
    qn_canvas* from = nullptr;
    qn_canvas_take(&a->canvases, kPageCanvas, 0, 0, &from);
    if (!from || !from->pixels || from->format) return;
    const int32_t col = page->scroll_x + index->view->x;
    const int32_t cols = std::min({group->rect.w, canvas->width, from->width - col});
    if (col < 0 || cols <= 0) return;
    const int32_t rows = std::min({group->rect.h, canvas->height, from->height - index->view->y});
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t src_row = index->view->y + r;
        if (src_row < 0) continue;
        std::memcpy(canvas->pixels + size_t(r) * canvas->stride,
                    from->pixels + size_t(src_row) * from->stride + col, size_t(cols) * 4);
    }
}

void draw(wmt_view*, qn_view* group, qn_canvas* canvas) { copy_wallpaper(group, canvas); }

int32_t draw_rect(wmt_view*, qn_view* group, qn_canvas* canvas, const wmt_rect*) {
    // The walk draws into the dots' own canvas: the wallpaper goes in whatever the rectangle.
    copy_wallpaper(group, canvas);
    return 0;
}

}  // namespace

qn_launcher_index* qn_launcher_index_create(qn_activity* a, const char* name) {
    if (!name) return nullptr;
    qn_log_debug("qn_launcher", "qn_launcher_index_create %s\n", name);
    if (!a || !a->layout) return nullptr;
    auto* index = static_cast<qn_launcher_index*>(qn_malloc(sizeof(qn_launcher_index)));
    if (!index) return nullptr;
    std::memset(index, 0, sizeof *index);
    index->activity = a;
    index->screen = qn_launcher_layout(a, name);
    qn_view* group = qn_layout_find_view(a->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP);
    index->view = group && index->screen ? qn_activity_create_view(a, destroy_live, index) : nullptr;
    if (!index->view) {
        if (group) qn_layout_remove_viewgroup(a->layout, kRoot);
        std::free(index->screen);
        qn_free(index);
        return nullptr;
    }
    for (int32_t n = 0; n < kDots; ++n) {
        if (qn_imageview* d = dot(a, n)) {
            d->base.user_data = index;
            d->set_focus(d, n == 0);
        }
    }
    g_page = 0;
    group->user_data = index;
    group->on_draw = draw;
    group->on_draw_rect = draw_rect;
    qn_activity_attach_view(a, index->view);
    qn_canvas_create(&a->canvases, index->view, 0, nullptr);
    return index;
}

int32_t qn_launcher_index_destroy(qn_launcher_index* index) {
    if (!index) return -1;
    qn_launcher_close(index->activity, index->view, index->screen);
    qn_free(index);
    return 0;
}

void qn_launcher_index_follow(qn_activity* a) {
    wmt_view* shown = a && a->layout ? qn_activity_find_view(a, kRoot) : nullptr;
    qn_view* group = shown ? qn_layout_find_view(a->layout, kRoot, QN_LAYOUT_KIND_VIEWGROUP) : nullptr;
    if (group) qn_view_invalidate(shown, group);
}

void qn_launcher_index_set(qn_activity* a, int32_t page) {
    if (!a || page == g_page) return;
    g_page = page;
    wmt_view* shown = qn_activity_find_view(a, kRoot);
    for (int32_t n = 0; n < kDots; ++n) {
        qn_imageview* d = dot(a, n);
        if (!d) continue;
        d->set_focus(d, n == page);
        if (shown) qn_view_invalidate(shown, &d->base);
    }
}
