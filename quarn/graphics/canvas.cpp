// Canvas lists: creation (at most two canvases of one name), look-up by name and rows, release
// marks, destruction, and the row copy from a canvas into a view's surface. Every operation but
// the creation step and the list set-up holds the owner's canvas lock for its whole run. The
// owner's look-ups run inside that lock (canvas lock before the layout's view-group lock); the
// view group's on_canvas is told after the lock is released, so it may use the list itself.
#include "quarn/graphics/canvas.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "quarn/host/host.h"

namespace {

constexpr const char* kTag = "qn_canvas";

// A canvas in its list: the links first, the record (the handle) right behind them.
struct canvas_node {
    qn_canvas_link link;
    qn_canvas canvas;
};

canvas_node* node_of(qn_canvas_link* link) { return reinterpret_cast<canvas_node*>(link); }

bool usable(const qn_canvas_list* list) { return list && list->head.next && list->head.prev; }

// Holds the owner's canvas lock for one operation.
class list_lock {
public:
    explicit list_lock(qn_canvas_list* list) : list_(list) {
        if (list_->ops && list_->ops->lock) list_->ops->lock(list_->owner);
    }
    ~list_lock() {
        if (list_->ops && list_->ops->unlock) list_->ops->unlock(list_->owner);
    }
    list_lock(const list_lock&) = delete;
    list_lock& operator=(const list_lock&) = delete;

private:
    qn_canvas_list* list_;
};

bool named(const qn_canvas& c, const char* name) {
    return std::strncmp(c.name, name, sizeof c.name) == 0;
}

void unlink(qn_canvas_link* link) {
    link->prev->next = link->next;
    link->next->prev = link->prev;
    link->next = nullptr;
    link->prev = nullptr;
}

void link_tail(qn_canvas_list* list, qn_canvas_link* link) {
    link->next = &list->head;
    link->prev = list->head.prev;
    list->head.prev->next = link;
    list->head.prev = link;
}

void free_node(canvas_node* node, bool zero_pixels) {
    qn_canvas& c = node->canvas;
    if (zero_pixels && c.pixels) std::memset(c.pixels, 0, size_t(c.width) * size_t(c.height) * 4);
    qn_free(c.pixels);
    qn_free(node);
}

// Makes the canvas the font's target and the font the canvas's.
void take_font(qn_canvas_list* list, qn_canvas* canvas) {
    qn_font* font = list->ops && list->ops->font ? list->ops->font(list->owner) : nullptr;
    if (!font) return;
    if (font->ops.set_canvas) font->ops.set_canvas(font, canvas);
    canvas->font = reinterpret_cast<qn_object*>(font);
}

// Calls fn(node) for every canvas in list order; fn may unlink and free the node it gets.
template <typename Fn>
void each(qn_canvas_list* list, Fn fn) {
    qn_canvas_link* link = list->head.next;
    while (link != &list->head) {
        qn_canvas_link* next = link->next;
        fn(node_of(link));
        link = next;
    }
}

bool covers(const qn_canvas& c, int32_t first_row, int32_t last_row) {
    return first_row >= c.first_row && last_row < c.first_row + c.height;
}

// The creation step; the view group whose oldest canvas was dropped goes to *dropped.
qn_canvas* make_canvas(qn_canvas_list* list, wmt_view* view, int32_t first_row, void** dropped) {
    const qn_canvas_owner_ops* ops = list->ops;
    if (!ops || !ops->find_group || !view->name) return nullptr;
    void* group = nullptr;
    int32_t width = 0, height = 0;
    if (ops->find_group(list->owner, view->name, &group, &width, &height) != 0) return nullptr;
    if (width <= 0 || height <= 0) {
        qn_log_error(kTag, "canvas of %s has no size %dx%d\n", view->name, width, height);
        return nullptr;
    }

    auto* node = static_cast<canvas_node*>(qn_malloc(sizeof(canvas_node)));
    if (!node) {
        qn_log_error(kTag, "canvas record malloc fail\n");
        return nullptr;
    }
    std::memset(node, 0, sizeof *node);
    qn_canvas& c = node->canvas;
    std::snprintf(c.name, sizeof c.name, "canvas_%s", view->name);
    // A canvas without its pixels would make every later draw write through null: none is made.
    const size_t bytes = size_t(width) * size_t(height) * 4;
    c.pixels = static_cast<uint32_t*>(qn_malloc(bytes));
    if (!c.pixels) {
        qn_log_error(kTag, "canvas pixels malloc fail %s %dx%d\n", c.name, width, height);
        qn_free(node);
        return nullptr;
    }
    std::memset(c.pixels, 0, bytes);
    c.format = 0;
    c.stride = width;
    c.first_row = first_row;
    c.width = width;
    c.height = height;
    take_font(list, &c);

    canvas_node* oldest = nullptr;
    int32_t count = 0;
    for (qn_canvas_link* l = list->head.next; l != &list->head; l = l->next) {
        if (!named(node_of(l)->canvas, c.name)) continue;
        if (!oldest) oldest = node_of(l);
        if (++count == 2) break;
    }
    if (count == 2) {
        *dropped = group;
        unlink(&oldest->link);
        free_node(oldest, false);
    }
    link_tail(list, &node->link);
    return &c;
}

void tell_dropped(qn_canvas_list* list, void* group) {
    if (group && list->ops->dropped) list->ops->dropped(list->owner, group);
}

qn_canvas* create_locked(qn_canvas_list* list, wmt_view* view, int32_t first_row, bool set_mark,
                         int32_t mark) {
    void* dropped = nullptr;
    qn_canvas* canvas = nullptr;
    {
        list_lock hold(list);
        canvas = make_canvas(list, view, first_row, &dropped);
        if (canvas && set_mark) canvas->release_mark = mark;
    }
    tell_dropped(list, dropped);
    return canvas;
}

}  // namespace

int32_t qn_canvas_list_init(qn_canvas_list* list) {
    if (!list) return -1;
    list->head.next = &list->head;
    list->head.prev = &list->head;
    return 0;
}

qn_canvas* qn_canvas_new(qn_canvas_list* list, wmt_view* view, int32_t first_row) {
    if (!usable(list) || !view) return nullptr;
    void* dropped = nullptr;
    qn_canvas* canvas = make_canvas(list, view, first_row, &dropped);
    tell_dropped(list, dropped);
    return canvas;
}

int32_t qn_canvas_create(qn_canvas_list* list, wmt_view* view, int32_t first_row, qn_canvas** out) {
    if (!usable(list) || !view) return -1;
    qn_canvas* canvas = create_locked(list, view, first_row, false, 0);
    if (out) *out = canvas;
    return 0;
}

int32_t qn_canvas_create_with_row(qn_canvas_list* list, wmt_view* view, int32_t first_row,
                                  int32_t mark) {
    if (!usable(list) || !view) return -1;
    create_locked(list, view, first_row, true, mark);
    return 0;
}

int32_t qn_canvas_get(qn_canvas_list* list, const char* name, int32_t row, qn_canvas** out) {
    if (!usable(list) || !name || !out) return -1;
    list_lock hold(list);
    *out = nullptr;
    each(list, [&](canvas_node* node) {
        qn_canvas& c = node->canvas;
        if (!named(c, name) || !covers(c, row, row)) return;
        take_font(list, &c);
        *out = &c;
    });
    return -1;
}

int32_t qn_canvas_take(qn_canvas_list* list, const char* name, int32_t first_row, int32_t last_row,
                       qn_canvas** out) {
    if (!usable(list) || !name || !out) return -1;
    list_lock hold(list);
    *out = nullptr;
    each(list, [&](canvas_node* node) {
        qn_canvas& c = node->canvas;
        if (!named(c, name) || !covers(c, first_row, last_row)) return;
        if (c.release_mark == 1) {
            c.release_mark = 0;
            unlink(&node->link);
            free_node(node, false);
            return;
        }
        take_font(list, &c);
        *out = &c;
    });
    return -1;
}

int32_t qn_canvas_mark_release(qn_canvas_list* list, const char* name, int32_t first_row,
                               int32_t last_row) {
    if (!usable(list) || !name) return -1;
    list_lock hold(list);
    each(list, [&](canvas_node* node) {
        if (named(node->canvas, name) && covers(node->canvas, first_row, last_row)) {
            node->canvas.release_mark = 1;
        }
    });
    return -1;
}

void qn_canvas_destroy(qn_canvas_list* list, const char* group_name) {
    if (!usable(list) || !group_name) return;
    char name[sizeof(qn_canvas::name)];
    std::snprintf(name, sizeof name, "canvas_%s", group_name);
    list_lock hold(list);
    each(list, [&](canvas_node* node) {
        if (!named(node->canvas, name)) return;
        unlink(&node->link);
        free_node(node, true);
    });
}

void qn_canvas_free_all(qn_canvas_list* list) {
    if (!usable(list)) return;
    list_lock hold(list);
    each(list, [&](canvas_node* node) {
        unlink(&node->link);
        free_node(node, false);
    });
}

int32_t qn_surface_copy_rect(wmt_surface* surface, const wmt_rect* destination,
                             const qn_point* source, const void* pixels, int32_t stride) {
    if (!surface || !surface->pixels || !destination || !source || !pixels) return -1;
    // Row addresses step by whole pixels: a stride is taken down to a multiple of 4 bytes.
    const int64_t dst_stride = surface->stride & ~3;
    const int64_t src_stride = stride & ~3;
    // Nothing is written outside the surface; the source is the caller's to keep in range.
    int32_t x = destination->x, y = destination->y, w = destination->w, h = destination->h;
    int32_t sx = source->x, sy = source->y;
    if (x < 0) {
        w += x;
        sx -= x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        sy -= y;
        y = 0;
    }
    if (x + w > surface->width) w = surface->width - x;
    if (y + h > surface->height) h = surface->height - y;
    if (w <= 0 || h <= 0) return 0;

    auto* dst = reinterpret_cast<uint8_t*>(surface->pixels) +
                ((int64_t(y) * surface->stride) & ~3) + int64_t(x) * 4;
    auto* src =
        static_cast<const uint8_t*>(pixels) + ((int64_t(sy) * stride) & ~3) + int64_t(sx) * 4;
    for (int32_t row = 0; row < h; ++row) {
        std::memcpy(dst, src, size_t(w) * 4);
        dst += dst_stride;
        src += src_stride;
    }
    return 0;
}
