// The band page of the equalizer screen: a layer (at least the screen's width) that draws the band
// graph itself and takes its own touches. Created with its band state (the working copy of the
// current preset, the level, the curve's cosine table and the pictures), then the title page
// over it; the two are linked so that either one's going closes the other.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/equalizer/eq_private.h"
#include "quarn/graphics/graphics.h"
#include "quarn/graphics/image_load.h"
#include "quarn/layout/layout.h"
#include "quarn/sysdata/sysdata.h"

namespace {

constexpr int32_t kScreenWidth = 360;

constexpr const char* kGroup = "vg_equalizer_orlo";
constexpr const char* kTitleGroup = "vg_eq_title_orlo";
constexpr const char* kFile = "orlo_equalizer.view";
// One float step below the float nearest to pi: the curve's half-period.
constexpr float kPi = 3.1415925f;

enum : int32_t {
    kImageLabel = 1,  // 1..10
    kImageDigit = 11,  // 11..20
    kImagePlus = 21,
    kImageMinus = 22,
    kImageKnob = 23,
    kImageKnobSelected = 24,
};

void destroy_live(void* record) { qn_eq_title_destroy(record); }

void release_images(qn_eq_band_state* s) {
    qn_bitmap_release(s->knob);
    if (s->knob_selected != s->knob) qn_bitmap_release(s->knob_selected);
    for (qn_bitmap* b : s->labels) qn_bitmap_release(b);
    for (qn_bitmap* b : s->digits) qn_bitmap_release(b);
    qn_bitmap_release(s->plus);
    qn_bitmap_release(s->minus);
}

void load_images(qn_eq_band_state* s) {
    s->knob = qn_app_load_image(kImageKnob);
    // The light themes have one knob for both looks.
    s->knob_selected = sys_data_get(SYS_DATA_THEME) == 0 ? qn_app_load_image(kImageKnobSelected)
                                                         : s->knob;
    for (int32_t i = 0; i < QN_EQ_BANDS; ++i) s->labels[i] = qn_app_load_image(kImageLabel + i);
    for (int32_t i = 0; i < 10; ++i) s->digits[i] = qn_app_load_image(kImageDigit + i);
    s->plus = qn_app_load_image(kImagePlus);
    s->minus = qn_app_load_image(kImageMinus);
}

void free_state(qn_eq_band_state* s) {
    if (!s) return;
    release_images(s);
    qn_free(s->curve);
    qn_free(s->cosine);
    qn_free(s);
}

qn_eq_band_state* make_state(wmt_view* view) {
    auto* s = static_cast<qn_eq_band_state*>(qn_malloc(sizeof(qn_eq_band_state)));
    if (!s) {
        qn_log_debug(qn_eq::kScreenTag, "band state: no memory\n");
        return nullptr;
    }
    std::memset(s, 0, sizeof *s);
    s->view = view;
    // A page wider than the screen slides sideways to show the rest; one that fits stays put.
    s->min_x = std::min(0, kScreenWidth - view->w);
    s->max_x = 0;
    s->selected = -1;
    qn_eq::reload_band_state(s);
    s->count = view->w / 10;
    if (s->count > 0) {
        s->curve = static_cast<float*>(qn_malloc(sizeof(float) * size_t(s->count)));
        s->cosine = static_cast<float*>(qn_malloc(sizeof(float) * size_t(2 * s->count)));
    }
    if (!s->curve || !s->cosine) {
        qn_log_debug(qn_eq::kScreenTag, "curve tables: no memory\n");
        free_state(s);
        return nullptr;
    }
    for (int32_t k = 0; k < 2 * s->count; ++k)
        s->cosine[k] = std::cos(float(k) * kPi / float(s->count)) + 1.0f;
    load_images(s);
    return s;
}

// The root's gestures only leave a trace: the page takes its touches itself.
int32_t on_drag(qn_view*, wmt_view*, wmt_event*) {
    qn_log_debug(qn_eq::kScreenTag, "%d     scroll\n", __LINE__);
    return 1;
}
int32_t on_fling(qn_view*, wmt_view*, wmt_event*) {
    qn_log_debug(qn_eq::kScreenTag, "%d     fling\n", __LINE__);
    return 0;
}
int32_t on_scroll_end(qn_view*, wmt_view*, wmt_event*) {
    qn_log_debug(qn_eq::kScreenTag, "%d     end\n", __LINE__);
    return 0;
}
int32_t on_up(qn_view*, wmt_view*, wmt_event*) {
    qn_log_debug(qn_eq::kScreenTag, "%d     up\n", __LINE__);
    return 0;
}

}  // namespace

qn_view* qn_eq::add_layout(qn_activity* a, const char* file, const char* name, const char* group,
                           screen_layout* out) {
    if (!a || !a->layout || !file || !name || !out) return nullptr;
    if (std::strncmp(file, name, std::strlen(name)) != 0) return nullptr;
    *out = {};
    if (sys_data_layout_path(out->path, file) <= 0) return nullptr;
    std::snprintf(out->handler.name, sizeof out->handler.name, "%s", group);
    void* newest = qn_layout_last_node(a->layout, QN_LAYOUT_KIND_VIEWGROUP);
    qn_layout_add_file(a->layout, out->path, nullptr);
    if (qn_layout_last_node(a->layout, QN_LAYOUT_KIND_VIEWGROUP) == newest) return nullptr;
    return qn_layout_find_view(a->layout, group, QN_LAYOUT_KIND_VIEWGROUP);
}

void qn_eq::take_down(qn_activity* a, wmt_view* layer) {
    char name[64] = "";
    if (layer && layer->name) std::snprintf(name, sizeof name, "%s", layer->name);
    qn_activity_take_down_layer(a, name);
}

void qn_eq::reload_band_state(qn_eq_band_state* s) {
    if (!s) return;
    const int32_t type = int32_t(sys_data_get(SYS_DATA_EQ_TYPE));
    s->level = sys_data_get_eq_level(type);
    qn_get_equalizer_type_db(s->values, type);
}

void qn_eq::redraw_band_page(qn_eq_band_page* page) {
    if (page && page->view) wmt_view_invalidate(page->view, nullptr, 0);
}

void qn_eq::redraw_band_strip(qn_eq_band_page* page, int32_t band) {
    if (!page || !page->view) return;
    const int32_t w = page->view->w;
    // From the previous band's x over two band columns: the knob and both curve gaps beside it.
    const wmt_rect strip = {w * (2 * (band - 1) + 1) / 20, 0, w / 5 + 1, page->view->h};
    wmt_view_invalidate(page->view, &strip, 0);
}

qn_eq_band_state* qn_eq_band_state_of(qn_eq_band_page* page) { return page ? page->state : nullptr; }

qn_eq_band_page* qn_eq_title_create(qn_activity* a, const char* layout_name) {
    if (!a || !a->layout || !layout_name) return nullptr;
    auto* page = static_cast<qn_eq_band_page*>(qn_malloc(sizeof(qn_eq_band_page)));
    if (!page) return nullptr;
    std::memset(page, 0, sizeof *page);
    page->activity = a;
    qn_view* root = qn_eq::add_layout(a, kFile, layout_name, kGroup, &page->layout);
    if (!root) {
        qn_free(page);
        return nullptr;
    }
    page->view = qn_activity_create_view(a, destroy_live, page);
    if (!page->view) {
        qn_layout_remove_viewgroup(a->layout, kGroup);
        qn_free(page);
        return nullptr;
    }
    root->user_data = page;
    page->state = make_state(page->view);
    if (page->state) page->state->page = page;
    a->eq_page = page->state;
    page->view->on_draw = qn_eq_band_draw;
    page->view->on_event = qn_eq_band_on_event;
    qn_activity_attach_view(a, page->view);
    page->title = qn_eq_title_page_create(a, "orlo_eq_title");
    if (page->title) {
        page->title->band = page;
        page->title->band_destroy = qn_eq_title_destroy;
    }
    qn_view_gestures& g = page->layout.handler.handlers;
    g.drag = on_drag;
    g.fling = on_fling;
    g.scroll_end = on_scroll_end;
    g.up = on_up;
    qn_activity_bind_handlers(a, &page->layout.handler, 1);
    return page;
}

int32_t qn_eq_title_destroy(void* record) {
    auto* page = static_cast<qn_eq_band_page*>(record);
    if (!page) return -1;
    qn_activity* a = page->activity;
    if (a && a->eq_page == page->state) a->eq_page = nullptr;
    free_state(page->state);
    page->state = nullptr;
    qn_eq::take_down(a, page->view);
    qn_free(page->pixels);
    // Closed by its own name, the page takes its title page with it: left alone, that one
    // would stay over whatever opens next (and a reopened screen would bring a second one).
    if (qn_eq_title_page* title = page->title) {
        title->band = nullptr;
        title->band_destroy = nullptr;
        if (a) qn_activity_close_view(a, kTitleGroup);
    }
    qn_free(page);
    return 0;
}
